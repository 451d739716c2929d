#pragma once
// Whether views reduce motion. It is on when any of these asks for it: the application's own
// setting "tavrikReduceMotion", the desktop's animations switch being off (where the desktop
// publishes one), or TAVRIK_REDUCE_MOTION=1 in the environment (for tests and screenshots).
// Views read `reduceMotion()` and follow `reduceMotionChanged`; while it is on they drop
// animations, turn movement into plain fades and show their resting state.
// Main thread only.

#include "Platform/SettingsKeys.h"

#include <QObject>

#include <memory>

class DesktopAnimationSwitch;
class SettingsStore;

class MotionPreferences : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSettingKey = SettingsKeys::kReduceMotion;
    static constexpr const char* kEnvironmentVariable = "TAVRIK_REDUCE_MOTION";

    // `settings` must outlive this object; `desktop` may be null (no desktop switch).
    MotionPreferences(SettingsStore& settings, std::shared_ptr<DesktopAnimationSwitch> desktop,
                      bool environmentAsks, QObject* parent = nullptr);
    ~MotionPreferences() override;

    // The application's preferences: the user defaults, the desktop's switch and the
    // environment, created on first use.
    static MotionPreferences& shared();
    // True when TAVRIK_REDUCE_MOTION is "1" (or any other non-zero number).
    static bool environmentAsksForReducedMotion();

    bool reduceMotion() const { return reduceMotion_; }

    bool appSetting() const;
    // Stores the application's setting and updates `reduceMotion`.
    void setAppSetting(bool reduce);

    // Reads every source again; emits when the result changed.
    void refresh();

signals:
    void reduceMotionChanged(bool reduceMotion);

private:
    bool compute() const;

    SettingsStore& settings_;
    std::shared_ptr<DesktopAnimationSwitch> desktop_;
    bool environmentAsks_;
    bool reduceMotion_ = false;
};
