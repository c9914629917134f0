#pragma once
// Timestamps for the benchmarks under bench/: when LIRANA_BENCH_LOG names a
// file, each mark appends a line "<name> <nanoseconds since the epoch>".
// Without the variable a mark costs one cached test.

namespace lirana {

void benchMark(const char *name);

} // namespace lirana

class QWidget;

namespace lirana {

// Marks name once, when widget has first been painted and the paint has
// reached the window (the mark is taken back in the event loop after it).
void benchMarkFirstPaint(QWidget *widget, const char *name);

} // namespace lirana
