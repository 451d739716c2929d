#pragma once
// The desktop's own "animations" switch, where the desktop publishes one: GNOME and the desktops
// built on its settings (GSettings "org.gnome.desktop.interface" key "enable-animations",
// watched for changes), and KDE Plasma ("AnimationDurationFactor" of the [KDE] group in
// kdeglobals, 0 meaning off, read when asked). Elsewhere there is no switch. Main thread only:
// the GSettings change arrives through the GLib main context that Qt's event loop runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DesktopAnimationSwitch {
public:
    virtual ~DesktopAnimationSwitch() = default;
    // True when the desktop lets applications animate, false when the user turned animations
    // off; nothing when the desktop publishes no such switch.
    virtual std::optional<bool> animationsEnabled() const = 0;
    // `changed` is called whenever the switch may have changed; one handler, replaced by the next.
    virtual void setChangeHandler(std::function<void()> changed) = 0;
};

class SystemDesktopAnimationSwitch final : public DesktopAnimationSwitch {
public:
    // Picks the source from XDG_CURRENT_DESKTOP: KDE's file under KDE, the GNOME settings
    // elsewhere when their schema is installed.
    SystemDesktopAnimationSwitch();
    ~SystemDesktopAnimationSwitch() override;

    std::optional<bool> animationsEnabled() const override;
    void setChangeHandler(std::function<void()> changed) override;

    // The switch as kdeglobals text states it: AnimationDurationFactor in [KDE]; nothing when
    // the key is absent or not a number.
    static std::optional<bool> kdeAnimationsEnabled(const std::string& kdeglobals);

private:
    struct GSettingsSource;
    std::unique_ptr<GSettingsSource> gsettings_;
    std::string kdeglobalsPath_;
    std::function<void()> changed_;
};
