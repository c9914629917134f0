#pragma once
// Errors the user may see. Every failure that can reach the error report is
// a lirana::Error carrying the text shown to the operator.

#include <QString>
#include <stdexcept>

namespace lirana {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const noexcept { return text_; }

private:
    QString text_;
};

// The list error of the playlist and the cue list: "List index out of bounds (%d)".
class ListIndexError : public Error {
public:
    explicit ListIndexError(int index)
        : Error(QStringLiteral("List index out of bounds (%1)").arg(index)) {}
};

// The message of any exception, as the error report shows it.
inline QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Error *>(&e))
        return own->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace lirana
