#pragma once
// The download bar. A maximum of 0 means the size is unknown: the bar stays
// empty beside the byte count instead of Qt's striped "busy" look.

#include <QProgressBar>

namespace lirana {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void initStyleOption(QStyleOptionProgressBar *option) const override;
};

} // namespace lirana
