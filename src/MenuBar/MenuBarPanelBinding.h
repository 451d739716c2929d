#pragma once
// Connects the tray panel and the tray's context menu to the disk map model and the tool
// navigation: both are given the inputs read from the model's slices at most once per
// event-loop turn after a change, and what they ask for becomes a model operation, a tool
// request or a hook of the application. The panel is refreshed only while it is on screen
// (and at once when it comes on screen); the menu whenever what it offers changes.
//
// While the panel is on screen the binding reads the live capacity of the selected folder's
// volume (LiveVolumeReading): at once, then every 30 seconds, each later reading followed by a
// map freshness check; a renewal of the model's volume refresh id reads it again. Coming on
// screen also asks the model for a freshness check.
//
// Actions: the scan button scans the selected folder as it stands or stops the running scan;
// "Startup Disk" and "Home Folder" scan those folders, a recent folder is reopened through the
// model's recent-folder path, "Choose Folder…" closes the panel and asks the model's folder
// picker; a tool entry sets the pending tool and then opens the main window; the main button
// closes the panel and opens the main window; the location button opens the selected folder (or
// its nearest existing parent) in the file manager; Quit asks the application to quit.
// Main thread only.

#include "MenuBar/LiveVolumeReading.h"
#include "MenuBar/MenuBarPanelRules.h"
#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ViewEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>

class DiskMapModel;
class MenuBarPanel;
class QMenu;
class ToolNavigation;

class MenuBarPanelBinding : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Brings the main window forward and activates the application.
        std::function<void()> openMainWindow;
        // Asks the application to quit (its termination hook then runs).
        std::function<void()> quit;
        // Closes the panel's window, if it is open.
        std::function<void()> closePanel;
        std::string homeDirectory;  // empty: the platform's
        LiveVolumeReading::Services volumes = LiveVolumeReading::Services::standard();
        ViewEnvironment environment;  // its file manager opens the location
    };

    MenuBarPanelBinding(DiskMapModel& model, ToolNavigation& toolNavigation, Hooks hooks, QObject* parent = nullptr);
    ~MenuBarPanelBinding() override;

    // First-run mode, as the application decides it.
    void setOnboarding(bool onboarding);
    // What the panel and the menu are drawn from now.
    MenuBarPanelInputs inputs() const;

    // A new panel bound to the model (its window is the caller's to own).
    MenuBarPanel* makePanel();
    // The tray's context menu, kept filled with the panel's actions.
    void bindTrayMenu(QMenu* menu);

    void perform(const MenuBarAction& action);

    const LiveVolumeReading& volumeReading() const { return reading_; }

private:
    void refresh();
    void panelAppeared();
    void panelDisappeared();

    DiskMapModel& model_;
    ToolNavigation& toolNavigation_;
    Hooks hooks_;
    LiveVolumeReading reading_;
    QPointer<MenuBarPanel> panel_;
    QPointer<QMenu> trayMenu_;
    std::optional<MenuBarPanelRules::TrayMenu> shownTrayMenu_;
    bool onboarding_ = false;
    QUuid volumeRefreshID_;
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
};
