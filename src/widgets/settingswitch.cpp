#include "widgets/settingswitch.h"

#include "core/errorreport.h"
#include "core/settingfile.h"

#include <QCheckBox>
#include <QFileInfo>

#include <exception>

namespace lirana {

SettingSwitch::SettingSwitch(QCheckBox *box, QString settingPath, std::function<bool(bool)> apply,
                             bool onWithoutFile)
    : QObject(box), box_(box), path_(std::move(settingPath)), apply_(std::move(apply)), onWithoutFile_(onWithoutFile)
{
    // Like the panel's buttons: clicking never takes the keyboard focus.
    box_->setFocusPolicy(Qt::NoFocus);
    connect(box_, &QCheckBox::clicked, this, [this] { guarded([this] { clicked(); }); });
}

void SettingSwitch::load()
{
    const bool on = onWithoutFile_ && !QFileInfo::exists(path_) ? true : readSwitchSetting(path_);
    box_->setChecked(on);
    if (!on)
        return;
    try {
        if (apply_(true))
            return;
    } catch (...) {
        // Not reported at start: the switch shows the choice, the program
        // runs on without it.
        return;
    }
    // It cannot come on (and has said why): off from now on.
    box_->setChecked(false);
    report_.save([this] { writeSwitchSetting(path_, false); });
}

void SettingSwitch::clicked()
{
    bool on = box_->isChecked();
    std::exception_ptr failed;
    try {
        on = apply_(on);
    } catch (...) {
        failed = std::current_exception();
    }
    box_->setChecked(on);
    report_.save([this, on] { writeSwitchSetting(path_, on); });
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace lirana
