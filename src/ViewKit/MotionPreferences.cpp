/*
 * Folds three requests for reduced motion into one cached flag and signals when that flag changes.
 * The constructor computes it without a signal; later a change of the desktop switch and
 * setAppSetting() both go through refresh(), which recomputes, compares and only then emits.
 */
#include "ViewKit/MotionPreferences.h"

#include "Platform/DesktopAnimations.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>

MotionPreferences::MotionPreferences(SettingsStore& settings, std::shared_ptr<DesktopAnimationSwitch> desktop,
                                     bool environmentAsks, QObject* parent)
    : QObject(parent), settings_(settings), desktop_(std::move(desktop)), environmentAsks_(environmentAsks) {
    reduceMotion_ = compute();
    if (desktop_) {
        // The switch is shared and may outlive this object, so its handler holds a guarded pointer
        // that turns null on destruction.
        QPointer<MotionPreferences> self(this);
        desktop_->setChangeHandler([self] {
            if (self) self->refresh();
        });
    }
}

MotionPreferences::~MotionPreferences() {
    if (desktop_) desktop_->setChangeHandler({});
}

MotionPreferences& MotionPreferences::shared() {
    static QSettingsStore settings;
    static MotionPreferences* preferences =
        new MotionPreferences(settings, std::make_shared<SystemDesktopAnimationSwitch>(),
                              environmentAsksForReducedMotion(), QCoreApplication::instance());
    return *preferences;
}

bool MotionPreferences::environmentAsksForReducedMotion() {
    bool isNumber = false;
    const int value = qEnvironmentVariableIntValue(kEnvironmentVariable, &isNumber);
    return isNumber && value != 0;
}

bool MotionPreferences::appSetting() const {
    return settings_.boolValue(kSettingKey, false);
}

void MotionPreferences::setAppSetting(bool reduce) {
    settings_.setValue(kSettingKey, reduce);
    refresh();
}

void MotionPreferences::refresh() {
    const bool next = compute();
    if (next == reduceMotion_) return;
    // Stored before the signal goes out, so a slot that reads reduceMotion() sees the new value.
    reduceMotion_ = next;
    emit reduceMotionChanged(next);
}

bool MotionPreferences::compute() const {
    if (environmentAsks_ || appSetting()) return true;
    return desktop_ && desktop_->animationsEnabled() == false;
}
