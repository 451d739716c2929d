#pragma once
// The icon that stands in for a menu-bar item: an icon in the desktop's system tray. The menu-bar
// extra decides when it is shown; this interface lets tests record that without a tray.
// Main thread only.

#include <QRect>

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Where the icon sits on screen; empty when the tray does not say.
    virtual QRect geometry() const = 0;
};
