#pragma once
// TrayIcon over QSystemTrayIcon. A click (or double click) on the icon calls `onActivated`;
// trays that only offer menus get a context menu with the same entry points. Main thread only.

#include "Platform/TrayIcon.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

class SystemTrayIcon final : public TrayIcon {
public:
    struct Actions {
        std::function<void()> onActivated;  // open or close the panel
        std::function<void()> openMainWindow;
        std::function<void()> quit;
    };

    SystemTrayIcon(const QIcon& icon, const QString& toolTip, Actions actions);
    ~SystemTrayIcon() override;

    static bool isAvailable();

    void setVisible(bool visible) override;
    bool isVisible() const override;
    QRect geometry() const override;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};
