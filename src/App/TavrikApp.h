#pragma once
// The application: the objects it owns for the whole run, all made with one set of services
// (AppServices), created once in this order: the termination hook, the disk map model, the
// update manager,
// the crash-report manager and the tool navigation object; then its two scenes, the main
// window "main" (the first-run guide until onboarding is complete, else the main window
// content, with the welcome, update settings and crash report sheets) and the menu-bar extra
// shown while "zembrolShowMenuBarExtra" is on; and the menu commands. Every title, disabled
// rule, scene and sheet follows the owned state; actions forward to one model operation or set
// one flag. The termination hook runs when the application is about to quit.
// Main thread only.

#include "App/TerminationHook.h"
#include "DiskMap/CommandLineFolder.h"
#include "DiskMap/DiskMapModel.h"
#include "MainWindow/MenuCommands.h"
#include "MenuBar/MenuBarExtra.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Support/CrashReportManager.h"
#include "Support/UpdateManager.h"
#include "Tools/TavrikTool.h"
#include "Tools/ToolNavigation.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppMenus;
class AppServices;
class FolderChooser;
class MainWindowState;
class OnboardingView;
class MainWindowTools;
class MenuBarPanelBinding;
class ToolWindowHost;
class QWidget;
class ShellWindow;

class TavrikApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDidCompleteOnboardingKey = SettingsKeys::kDidCompleteOnboarding;
    static constexpr const char* kShowMenuBarExtraKey = SettingsKeys::kShowMenuBarExtra;
    static constexpr const char* kOnboardingStepKey = SettingsKeys::kOnboardingStep;

    struct Environment {
        SettingsStore* settings = nullptr;  // required; outlives the application
        // What every object below is made with; none: the system's, made here over `settings`
        // and `commandLine`. Outlives the application.
        AppServices* services = nullptr;
        CommandLineFolder commandLine;  // what the command line asked, when no services are given
        // None: a disk map model over the services'.
        std::function<std::unique_ptr<DiskMapModel>()> makeModel;
        std::function<std::unique_ptr<UpdaterController>()> makeUpdaterController;  // optional
        // None: the services'; a null `settings` in it means the application's.
        std::optional<CrashReportManager::Services> crashReportServices;
        MenuBarExtra::Environment tray;  // MenuBarExtra::systemEnvironment() in the application
        std::shared_ptr<FolderChooser> folderChooser;  // for the tool windows; none: the file dialog
        // What the first-run guide and the welcome guide check and run on (none: the services');
        // their settings and start-scan action are the application's own.
        std::optional<OnboardingServices> onboarding;
    };

    explicit TavrikApp(Environment environment, QObject* parent = nullptr);
    ~TavrikApp() override;

    // Builds the scenes from the current state and puts the main window on screen.
    void show();

    // --- Owned state
    TerminationHook& terminationHook() { return terminationHook_; }
    DiskMapModel& model() { return *model_; }
    UpdateManager& updates() { return *updates_; }
    CrashReportManager& crashReports() { return *crashReports_; }
    ToolNavigation& toolNavigation() { return *toolNavigation_; }
    ShellWindow& mainWindow() { return *window_; }
    // The main window's state; null until the main window content was built.
    MainWindowState* mainWindowState() { return mainWindowState_.get(); }
    // The tool models the main window owns.
    MainWindowTools& mainWindowTools() { return *mainWindowTools_; }
    // Presents the tool windows as the main window's tool sheet.
    ToolWindowHost& toolWindows() { return *toolWindows_; }
    MenuBarExtra& menuBarExtra() { return *menuBarExtra_; }
    AppMenus& menus() { return *menus_; }

    // What the command line asked to map, as the model came to know it: a folder until the
    // model found none there (the services' asked it, unread).
    const CommandLineFolder& commandLine() const;
    bool didCompleteOnboarding() const;
    bool showMenuBarExtra() const;
    void setShowMenuBarExtra(bool show);
    bool isShowingWelcome() const { return isShowingWelcome_; }
    void setShowingWelcome(bool showing);
    bool isShowingUpdates() const { return isShowingUpdates_; }
    void setShowingUpdates(bool showing);
    // The first-run guide is pending: onboarding not completed and no folder to map given on the
    // command line (a path turns out to be none once the model read it: the guide comes then).
    bool isOnboarding() const;
    MenuState menuState() const;

    // --- Actions
    // Runs a menu command when its rule allows it now.
    void perform(MenuCommand command);
    // The start-scan action of the first-run guide and the welcome sheet. Tells `answer` (when
    // given) once the model settled the request: none when a scan started, which completes
    // onboarding, else the message for the guide to show.
    void beginScan(const std::string& path, OnboardingServices::ScanAnswer answer = {});
    // What the guide says when a scan did not start: the model's message, else a general one.
    static QString scanRefusal(const std::optional<QString>& modelError);
    void openTool(TavrikTool tool);
    void showMainWindow();
    // What a second launch's command line asked, handed over. The window comes forward. A folder
    // behind the first-run guide starts a scan as the guide does (`beginScan`, which completes
    // onboarding; a refusal shows in the guide's alert); otherwise it goes to the model's
    // `scanFolderAskedFor`, which reads it off the main thread (showing the request waiting
    // meanwhile), refuses what is no folder with its reason and keeps the map on screen.
    // A refused argument is said as at a launch (`showCommandLineRefusal`).
    void openHandedOver(const CommandLineFolder& request);
    // Says why the command line's argument was refused where the user is: in the alert of the
    // first-run guide while it is up, else in the main window's notice, with the map on screen
    // kept.
    void showCommandLineRefusal(const QString& message);
    // The termination hook; runs once (also from QCoreApplication::aboutToQuit).
    void applicationWillTerminate();
    // What a request to show `folder` in the file manager shows when none answered: a message
    // over the frontmost window naming the folder. The message on screen, or null.
    void showNoFileManager(const std::string& folder);
    QMessageBox* noFileManagerNotice() const { return noFileManagerNotice_; }

signals:
    // After any change of what the scenes or menus show.
    void stateChanged();

private:
    void refresh();
    void refreshMenus();
    // Once the model found that the command line's folder is none, says so where the user is.
    void followCommandLine();
    void syncSheets();
    void onContentShown();
    QWidget* makeOnboardingView(std::function<void()> onClose);
    QWidget* makeContentView();
    void bindMenuBarPanel();

    TerminationHook terminationHook_;
    SettingsStore* settings_;
    std::unique_ptr<AppServices> ownServices_;  // when none was given
    AppServices* services_;
    std::unique_ptr<DiskMapModel> model_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<CrashReportManager> crashReports_;
    std::unique_ptr<ToolNavigation> toolNavigation_;
    std::optional<OnboardingServices> onboardingServices_;
    bool isShowingWelcome_ = false;
    bool isShowingUpdates_ = false;

    std::shared_ptr<FolderChooser> folderChooser_;
    // Of the main window content, once built; the tools before the state that coordinates them.
    std::unique_ptr<MainWindowTools> mainWindowTools_;
    std::unique_ptr<MainWindowState> mainWindowState_;
    std::unique_ptr<ShellWindow> window_;
    std::unique_ptr<ToolWindowHost> toolWindows_;
    AppMenus* menus_ = nullptr;
    MenuBarExtra* menuBarExtra_ = nullptr;
    MenuBarPanelBinding* menuBarPanel_ = nullptr;
    std::optional<bool> contentIsOnboarding_;
    bool saidCommandLineRefusal_ = false;
    std::optional<bool> trayInserted_;
    std::optional<QString> presentedCrashReportID_;
    QPointer<OnboardingView> guideView_;  // the first-run guide while it is the window's content
    // Folder panels of a guide (the first-run guide or the welcome sheet) now open, each in an
    // event loop of its own; while any is, no guide is taken down.
    int openGuidePanels_ = 0;
    QPointer<QMessageBox> noFileManagerNotice_;
};
