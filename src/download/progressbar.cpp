/*
 * Widens an empty range by one in the style option only, so the widget's own range stays as set.
 */
#include "download/progressbar.h"

#include <QStyleOptionProgressBar>

namespace lirana {

void ProgressBar::initStyleOption(QStyleOptionProgressBar *option) const
{
    QProgressBar::initStyleOption(option);
    if (option->minimum == option->maximum) {
        option->maximum = option->minimum + 1;
        option->progress = option->minimum;
    }
}

} // namespace lirana
