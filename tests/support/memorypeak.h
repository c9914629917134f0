#pragma once
// The process's resident memory as /proc tells it, for tests that bound
// what a piece of work takes.

#include <QtGlobal>

namespace lirana::test {

// Kilobytes of one line of /proc/self/status ("VmRSS:", "VmHWM:"); -1 when unreadable.
qint64 statusKb(const char *field);
// The peak resident size starts again from the present one.
bool resetPeak();

} // namespace lirana::test
