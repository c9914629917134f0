/*
 * Scans the table for the errno value; an unlisted one is named by number.
 */
#include "core/syserror.h"

namespace lirana {

QString systemErrorText(int number)
{
    for (const SystemErrorText &known : kSystemErrorTexts)
        if (known.number == number)
            return QString::fromUtf8(known.text);
    return QString::fromUtf8(kOtherSystemError).arg(number);
}

} // namespace lirana
