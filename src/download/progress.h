#pragma once
// What the progress panel shows for a running total of received bytes.

#include <QString>
#include <optional>

namespace lirana {

// The bar's maximum for a file size: whole KiB, truncated; 0 for an unknown
// (-1) or sub-KiB size. Kept within the bar's 32-bit range.
int progressMaximum(qint64 size);

struct ProgressView {
    std::optional<int> position; // unset in byte mode: the bar is left alone
    QString label;               // "73728 bytes" or "57%"
    bool percent() const { return position.has_value(); }
};

// Below a maximum of 1 the label counts bytes; otherwise the position is the
// count in KiB held within [0, maximum] and the label its share in percent.
ProgressView progressView(qint64 count, int maximum);

} // namespace lirana
