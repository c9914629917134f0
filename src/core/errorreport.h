#pragma once
// The default error report: an error that escapes an event handler is shown
// to the operator and the program goes on with the next event.

#include <QString>
#include <functional>

namespace lirana {

// The report's text: the message with a full stop appended, unless it is
// empty or already ends with a character of code 46 (".") or below.
QString reportText(const QString &message);

// Where escaped errors go; the main window points it at its message boxes.
using ErrorSink = std::function<void(const QString &text)>;
void setErrorSink(ErrorSink sink);

// Shows an error's text as an escaped one is shown, without stopping the
// work under way.
void reportError(const QString &message);

// Runs one event handler; whatever escapes it goes to the error sink.
void guarded(const std::function<void()> &handler);

} // namespace lirana
