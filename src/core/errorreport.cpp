/*
 * Turns an exception that escapes a handler into text and passes it, closed by a full stop where
 * needed, to one process-wide sink, or to Qt's log while none is set.
 */
#include "core/errorreport.h"

#include "core/errors.h"

#include <QDebug>
#include <exception>

namespace lirana {

namespace {
ErrorSink &sink()
{
    static ErrorSink s;
    return s;
}
} // namespace

QString reportText(const QString &message)
{
    // "Listo!" stays as it is (! is 33), but "¿Seguir?" gains a stop, since ? is 63.
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + QLatin1Char('.');
}

void setErrorSink(ErrorSink s) { sink() = std::move(s); }

void guarded(const std::function<void()> &handler)
{
    QString text;
    try {
        handler();
        return;
    } catch (const std::exception &e) {
        text = errorText(e);
    } catch (...) {
        text = QStringLiteral("Error desconocido");
    }
    reportError(text);
}

void reportError(const QString &message)
{
    if (sink())
        sink()(reportText(message));
    else
        qWarning().noquote() << reportText(message);
}

} // namespace lirana
