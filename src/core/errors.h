#pragma once
// Errors the user may see. Every failure that can reach the error report is
// a lirana::Error carrying the text shown to the operator.

#include <QString>
#include <new>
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

inline constexpr char kOutOfMemoryText[] = "No hay memoria suficiente";
inline constexpr char kInternalErrorText[] = "Error interno del programa";

// The message of any exception, as the error report shows it. The standard
// library's own texts are English: only ours are shown as they are.
inline QString errorText(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Error *>(&e))
        return own->text();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QString::fromUtf8(kOutOfMemoryText);
    return QString::fromUtf8(kInternalErrorText);
}

} // namespace lirana
