#pragma once
// A check box bound to a switch setting file ("1" or "0"): read at start,
// saved at once at every click, a failed save said once (SaveReport).

#include "core/savereport.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;

namespace lirana {

class SettingSwitch : public QObject {
    Q_OBJECT
public:
    // apply puts the choice in force and answers what is in force then (a
    // switch that cannot come on answers false). Owned by the box. With
    // onWithoutFile, a switch whose file was never written starts on.
    SettingSwitch(QCheckBox *box, QString settingPath, std::function<bool(bool on)> apply,
                  bool onWithoutFile = false);

    // The start-up loading: the box shows the stored choice and it is put
    // in force when on; a switch that answers it cannot come on is saved off.
    void load();
    // A click: applied, then the state in force saved, even when applying
    // failed, so that the choice holds at the next start.
    void clicked();

private:
    QCheckBox *box_;
    QString path_;
    std::function<bool(bool)> apply_;
    bool onWithoutFile_;
    SaveReport report_;
};

} // namespace lirana
