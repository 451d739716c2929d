#pragma once
// The menu-bar extra: an icon in the system tray that opens the tray panel in a small frameless
// window of its own. It is inserted while the user keeps "zembrolShowMenuBarExtra" on; the icon
// is shown only where a tray exists, and without one the setting still toggles and nothing else
// changes. The tray check is made again at each insertion, since a tray can appear after launch.
//
// The panel opens under the icon when the tray says where the icon is, else beside the pointer,
// kept on the screen, and closes again on a second activation, on Escape, when it loses
// activation, and when the extra is removed. It is an ordinary frameless window that stays on
// top (a popup would grab the pointer, and Wayland places popups only against a parent window).
// A tray that only shows menus gets the context menu, which its owner fills with the panel's
// actions. Main thread only.

#include "Platform/TrayIcon.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    // An activation this soon after the panel closed for losing activation closes it for good:
    // a click on the icon takes activation away from the panel before it reaches the tray.
    static constexpr int64_t kReopenGuardMilliseconds = 400;

    struct Environment {
        std::function<bool()> isTrayAvailable;
        // Makes the icon with `menu` as its context menu; its activation calls `togglePanel`.
        std::function<std::unique_ptr<TrayIcon>(MenuBarExtra& extra, QMenu* menu)> makeIcon;
        // Monotonic milliseconds; a steady clock when empty.
        std::function<int64_t()> clock;
    };
    // The system tray.
    static Environment systemEnvironment();

    explicit MenuBarExtra(Environment environment, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Builds the panel the first time it opens; the extra owns it from then on. Without one,
    // activating the icon asks for the main window.
    void setPanelFactory(std::function<QWidget*()> makePanel);
    // The icon's context menu, owned by the extra.
    QMenu* contextMenu() const { return menu_.get(); }

    // True when the icon should be on screen: inserted and a tray exists.
    static bool shouldShowIcon(bool isInserted, bool isTrayAvailable) {
        return isInserted && isTrayAvailable;
    }

    void setInserted(bool inserted);
    bool isInserted() const { return inserted_; }
    bool isIconVisible() const { return icon_ && icon_->isVisible(); }

    void togglePanel();
    void showPanel();
    void closePanel();
    bool isPanelVisible() const { return panel_ && panel_->isVisible(); }
    QWidget* panel() const { return panel_; }

    // Where a panel of `panel` size opens: centred under the icon (above it when there is no room
    // below), or without an icon geometry centred under the pointer; always inside `available`.
    static QPoint panelPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& panel,
                                const QRect& available);

    // The mascot outline of the menu-bar item (MenuBarPimmoIcon), coloured for the tray.
    static QIcon icon();

signals:
    void openMainWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int64_t now() const;
    // Moves the panel where a panel of its size opens for the icon (or pointer) it opened at.
    void placePanel();

    Environment environment_;
    std::function<QWidget*()> makePanel_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<TrayIcon> icon_;
    QPointer<QWidget> panel_;
    bool inserted_ = false;
    std::optional<int64_t> closedOnDeactivationAt_;
    // Where the panel was last opened: the icon's geometry when the tray told it, and the pointer.
    std::optional<QRect> anchor_;
    QPoint pointer_;
};
