#include "App/TavrikApp.h"

#include "App/AppMenus.h"
#include "App/AppServices.h"
#include "App/FileDialogFolderChooser.h"
#include "ViewKit/SheetHost.h"
#include "App/ShellWindow.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowTools.h"
#include "MainWindow/MainWindowView.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarPanelBinding.h"
#include "Support/CrashReportView.h"
#include "Support/MessageBoxUpdatePrompts.h"
#include "Support/UpdatesView.h"
#include "ToolWindows/ToolWindowCatalog.h"
#include "ToolWindows/ToolWindowHost.h"
#include "Onboarding/OnboardingScanChoiceRules.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/DesktopFileManager.h"
#include "Scanning/PlatformWords.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/WindowTitles.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>

#include <utility>

namespace {

constexpr const char* kWelcomeSheet = "welcome";
constexpr const char* kUpdatesSheet = "updates";
constexpr const char* kCrashReportSheet = "crashReport";
const QString kCouldNotOpenFolder = "Tavrik could not open that folder. Choose another location.";

// The first-run guide's folder panel: folders only, starting at home, its message as the title.
std::optional<std::string> chooseFolderToScan(QWidget* parent, const std::string& home) {
    FileDialogFolderChooser::Options options;
    options.home = home;
    FileDialogFolderChooser chooser(parent, std::move(options));
    return chooser.chooseFolderWithMessage(home, QString::fromUtf8(OnboardingScanChoiceRules::kFolderPanelPrompt),
                                           QString::fromUtf8(OnboardingScanChoiceRules::kFolderPanelMessage));
}

}  // namespace

TavrikApp::TavrikApp(Environment environment, QObject* parent)
    : QObject(parent),
      settings_(environment.settings),
      ownServices_(environment.services
                       ? nullptr
                       : std::make_unique<AppServices>(*environment.settings, std::move(environment.commandLine))),
      services_(environment.services ? environment.services : ownServices_.get()),
      onboardingServices_(std::move(environment.onboarding)),
      folderChooser_(environment.folderChooser ? environment.folderChooser
                                               : std::make_shared<FileDialogFolderChooser>()) {
    // The state objects, once per process, in this order.
    model_ = environment.makeModel ? environment.makeModel() : std::make_unique<DiskMapModel>(services_->diskMap());
    // Work still running at quit is stopped first, so that it ends while the process's stores
    // are still flushing rather than after them.
    connect(qApp, &QCoreApplication::aboutToQuit, model_.get(), [model = model_.get()] { model->stopBackgroundWork(); });
    // The updater's messages come over the sheet that is up (Update Settings, when the check came
    // from it or from the menu while it is open), else over the window.
    const auto messagesHost = [this]() -> SheetHost* { return &window_->sheets().frontmost(); };
    updates_ = std::make_unique<UpdateManager>(environment.makeUpdaterController
                                                   ? environment.makeUpdaterController()
                                                   : makeStandardUpdater(settings_, messagesHost));
    CrashReportManager::Services crashReportServices =
        environment.crashReportServices.value_or(services_->crashReports());
    if (!crashReportServices.settings) crashReportServices.settings = settings_;
    crashReports_ = std::make_unique<CrashReportManager>(std::move(crashReportServices));
    toolNavigation_ = std::make_unique<ToolNavigation>();

    window_ = std::make_unique<ShellWindow>();
    mainWindowTools_ = std::make_unique<MainWindowTools>(services_->aiStorage(), services_->devCleanup());
    toolWindows_ = std::make_unique<ToolWindowHost>(
        window_->sheets(),
        ToolWindowContext{*model_, model_->duplicateFinder(), mainWindowTools_->aiStorage(),
                          mainWindowTools_->devCleanup(), services_->activity(), *folderChooser_, *settings_, {}});
    ToolWindowCatalog::registerAll(*toolWindows_);
    // A search still running at quit stops at once, so quit waits only for a move.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { mainWindowTools_->stopBackgroundWork(); });
    // A request to show a folder that no file manager took is said so on screen.
    DesktopFileManager::shared().setUnansweredNotice([this](const std::string& folder) { showNoFileManager(folder); });
    menus_ = new AppMenus(window_->menuBar(), [this](MenuCommand command) { perform(command); });
    // The menus stay live over every sheet; over one that holds the whole window they offer Quit.
    connect(&window_->sheets(), &SheetHost::sheetShown, this,
            [this] { menus_->refresh(menuState(), window_->sheets().holdsWholeWindow()); });
    connect(&window_->sheets(), &SheetHost::sheetsGone, this,
            [this] { menus_->refresh(menuState(), window_->sheets().holdsWholeWindow()); });
    menuBarExtra_ = new MenuBarExtra(std::move(environment.tray), this);
    bindMenuBarPanel();

    connect(model_.get(), &DiskMapModel::stateChanged, this, [this] {
        refreshMenus();
        followCommandLine();
    });
    connect(crashReports_.get(), &CrashReportManager::pendingReportChanged, this, &TavrikApp::syncSheets);
    connect(crashReports_.get(), &CrashReportManager::sendingChanged, this, &TavrikApp::syncSheets);
    connect(window_.get(), &ShellWindow::contentShown, this, &TavrikApp::onContentShown);
    connect(menuBarExtra_, &MenuBarExtra::openMainWindowRequested, this, &TavrikApp::showMainWindow);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TavrikApp::applicationWillTerminate);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        // The main window checks Full Disk Access first, then the map's freshness.
        if (mainWindowState_)
            mainWindowState_->applicationBecameActive();
        else
            model_->refreshMapFreshness();
    });
    refresh();
    followCommandLine();
}

TavrikApp::~TavrikApp() {
    DesktopFileManager::shared().setUnansweredNotice({});
    // Sheets and panels go before the objects they show.
    delete menuBarExtra_;
    delete menuBarPanel_;
    toolWindows_.reset();
    window_.reset();
    mainWindowState_.reset();
    mainWindowTools_.reset();
}

void TavrikApp::show() {
    refresh();
    showMainWindow();
}

bool TavrikApp::didCompleteOnboarding() const {
    return settings_->boolValue(kDidCompleteOnboardingKey, false);
}

bool TavrikApp::showMenuBarExtra() const {
    return settings_->boolValue(kShowMenuBarExtraKey, true);
}

void TavrikApp::setShowMenuBarExtra(bool show) {
    settings_->setValue(kShowMenuBarExtraKey, show);
    refresh();
}

void TavrikApp::setShowingWelcome(bool showing) {
    isShowingWelcome_ = showing;
    refresh();
}

void TavrikApp::setShowingUpdates(bool showing) {
    isShowingUpdates_ = showing;
    refresh();
}

const CommandLineFolder& TavrikApp::commandLine() const {
    return model_->commandLine();
}

void TavrikApp::followCommandLine() {
    if (commandLine().kind != CommandLineFolder::Kind::refused || saidCommandLineRefusal_) return;
    saidCommandLineRefusal_ = true;
    // On a first run the guide comes back; in the main window the model's notice says it already.
    refresh();
    if (guideView_) guideView_->model().showScanRefusal(commandLine().refusalText());
}

bool TavrikApp::isOnboarding() const {
    return !didCompleteOnboarding() && commandLine().kind != CommandLineFolder::Kind::folder;
}

MenuState TavrikApp::menuState() const {
    MenuState state;
    state.isOnboarding = isOnboarding();
    state.isScanning = model_->scanActivity().isScanning;
    state.isCleaning = model_->cleanup().isCleaning;
    state.isMovingDuplicates = model_->duplicateFinder().state().isMovingDuplicates;
    state.wasScanStopped = model_->scanActivity().wasScanStopped;
    state.canExportSummary = model_->canExportSummary();
    state.showMenuBarExtra = showMenuBarExtra();
    state.isShowingWelcome = isShowingWelcome_;
    return state;
}

void TavrikApp::perform(MenuCommand command) {
    if (!MenuCommands::isEnabled(command, menuState())) return;
    if (auto tool = MenuCommands::tool(command)) {
        openTool(*tool);
        return;
    }
    switch (command) {
        case MenuCommand::scanStartupDisk:
            model_->scan("/");
            break;
        case MenuCommand::chooseFolder:
            // On the first run the menu does what the guide's button does.
            if (!isOnboarding())
                model_->chooseFolder();
            else if (guideView_)
                guideView_->model().startChoice(ScanChoiceKind::chooseFolder);
            break;
        case MenuCommand::scanAgain:
            model_->scan(model_->map().selectedURL);
            break;
        case MenuCommand::saveSummary:
            model_->saveSummary();
            break;
        case MenuCommand::checkForUpdates:
            updates_->controller().checkForUpdates();
            break;
        case MenuCommand::updateSettings:
            setShowingUpdates(true);
            break;
        case MenuCommand::reviewCrashReport:
            crashReports_->reviewLatestReport();
            break;
        case MenuCommand::showWelcome:
            setShowingWelcome(true);
            break;
        case MenuCommand::toggleMenuBarExtra:
            setShowMenuBarExtra(!showMenuBarExtra());
            break;
        case MenuCommand::quit:
            QCoreApplication::quit();
            break;
        default:
            break;
    }
}

void TavrikApp::beginScan(const std::string& path, OnboardingServices::ScanAnswer answer) {
    model_->scan(path, std::nullopt, [this, answer = std::move(answer)](bool started) {
        if (!started) {
            if (answer) answer(scanRefusal(model_->notices().scanError));
            return;
        }
        if (answer) answer(std::nullopt);
        settings_->setValue(kDidCompleteOnboardingKey, true);
        settings_->remove(kOnboardingStepKey);
        isShowingWelcome_ = false;
        refresh();
    });
}

QString TavrikApp::scanRefusal(const std::optional<QString>& modelError) {
    return modelError.value_or(kCouldNotOpenFolder);
}

void TavrikApp::openTool(TavrikTool tool) {
    toolNavigation_->setPendingTool(tool);
    showMainWindow();
}

void TavrikApp::showMainWindow() {
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    // A sheet stays above its window and keeps the keyboard, whoever brought the window forward.
    // Only the one that takes the keyboard is activated: activating the window under a sheet as
    // well hands the keyboard to the window and back, and a screen reader says the sheet twice.
    if (window_->sheets().shownKey().isEmpty()) window_->activateWindow();
    else window_->sheets().raiseShown();
}

void TavrikApp::openHandedOver(const CommandLineFolder& request) {
    showMainWindow();
    if (request.kind == CommandLineFolder::Kind::refused) {
        showCommandLineRefusal(request.refusalText());
        return;
    }
    if (request.kind != CommandLineFolder::Kind::folder) return;
    // Behind the first-run guide the folder starts the guide's own scan, which completes it, and
    // a refusal comes up in the guide's alert as a refused choice of its own does; otherwise the
    // model reads the folder (the second launch did not) and refuses what is no folder with its
    // reason, keeping the map on screen.
    if (isOnboarding()) {
        if (guideView_) {
            guideView_->model().startScan(request.path);
        } else {
            beginScan(request.path);
        }
    } else {
        model_->scanFolderAskedFor(request.path);
    }
}

void TavrikApp::showCommandLineRefusal(const QString& message) {
    if (isOnboarding() && guideView_) {
        guideView_->model().showScanRefusal(message);
    } else {
        model_->setScanError(message);
    }
}

void TavrikApp::showNoFileManager(const std::string& folder) {
    const QString message = PlatformWords::text(PlatformWords::kNoFileManagerHere) +
                            QStringLiteral(" The folder is at ") + PlainText::fromBytes(folder) + QStringLiteral(".");
    // One message at a time, however often the file manager fails to answer: the one up (or
    // waiting its turn) names the latest folder.
    if (noFileManagerNotice_) {
        noFileManagerNotice_->setInformativeText(message);
        if (noFileManagerNotice_->isVisible()) {
            noFileManagerNotice_->raise();
            noFileManagerNotice_->activateWindow();
        }
        return;
    }
    // Over the sheet the request came from, if one is up (the inspector, a tool window).
    SheetHost& sheets = window_->sheets().frontmost();
    QMessageBox* box = AlertBoxes::make(sheets.window(), AlertSymbol::Kind::notice,
                                        PlatformWords::text(PlatformWords::kShowInFileManager),
                                        PlatformWords::text(PlatformWords::kNoFileManager), message);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStandardButtons(QMessageBox::Ok);
    noFileManagerNotice_ = box;
    sheets.presentMessage(QStringLiteral("noFileManager"), box);
}

void TavrikApp::applicationWillTerminate() {
    terminationHook_.run();
}

void TavrikApp::refresh() {
    const bool onboarding = isOnboarding();
    if (contentIsOnboarding_ != onboarding && openGuidePanels_ == 0) {
        contentIsOnboarding_ = onboarding;
        QWidget* content = onboarding ? makeOnboardingView({}) : makeContentView();
        guideView_ = onboarding ? qobject_cast<OnboardingView*>(content) : nullptr;
        window_->setContent(content, onboarding);
    }
    if (menuBarPanel_) menuBarPanel_->setOnboarding(onboarding);
    const bool inserted = showMenuBarExtra();
    if (trayInserted_ != inserted) {
        trayInserted_ = inserted;
        menuBarExtra_->setInserted(inserted);
        // With an icon in the tray the application lives on after its window is closed.
        QApplication::setQuitOnLastWindowClosed(!menuBarExtra_->isIconVisible());
    }
    syncSheets();
    refreshMenus();
}

void TavrikApp::refreshMenus() {
    menus_->refresh(menuState(), window_->sheets().holdsWholeWindow());
    emit stateChanged();
}

void TavrikApp::syncSheets() {
    SheetHost& sheets = window_->sheets();
    if (isShowingWelcome_ && !sheets.isPresented(kWelcomeSheet)) {
        QWidget* welcome = makeOnboardingView([this] { setShowingWelcome(false); });
        welcome->setWindowTitle(WindowTitles::named(QStringLiteral("Welcome")));
        sheets.present(
            kWelcomeSheet, welcome,
            [this] { setShowingWelcome(false); },
            QSize(ShellWindow::kMinimumWidth, ShellWindow::kOnboardingMinimumHeight));
    } else if (!isShowingWelcome_ && sheets.isPresented(kWelcomeSheet) && openGuidePanels_ == 0) {
        sheets.dismiss(kWelcomeSheet);
    }

    if (isShowingUpdates_ && !sheets.isPresented(kUpdatesSheet)) {
        auto* view = new UpdatesView(*updates_);
        connect(view, &UpdatesView::dismissRequested, this, [this] { setShowingUpdates(false); });
        // The window's menus stay live over it, so Help › Check for Updates… works while it is up.
        sheets.present(kUpdatesSheet, view, [this] { setShowingUpdates(false); }, std::nullopt, {},
                       SheetHost::Holds::content);
    } else if (!isShowingUpdates_ && sheets.isPresented(kUpdatesSheet)) {
        sheets.dismiss(kUpdatesSheet);
    }

    const auto& report = crashReports_->pendingReport();
    const std::optional<QString> reportID = report ? std::optional<QString>(report->id) : std::nullopt;
    if (presentedCrashReportID_ != reportID || (reportID && !sheets.isPresented(kCrashReportSheet))) {
        sheets.dismiss(kCrashReportSheet);
        presentedCrashReportID_ = reportID;
        if (report) {
            // It comes up as the application starts: the window's menus stay live over it, so
            // File › Quit (and Ctrl+Q) end the application without an answer to it.
            sheets.present(
                kCrashReportSheet, new CrashReportView(*crashReports_, *report),
                [this] { crashReports_->setPendingReport(std::nullopt); }, std::nullopt, {},
                SheetHost::Holds::content);
        }
    }
    // A report being sent stays on screen until the answer comes.
    sheets.setUserClosable(kCrashReportSheet, !crashReports_->isSending());
}

void TavrikApp::onContentShown() {
    model_->refreshMapFreshness();
    crashReports_->checkOnLaunch();
    updates_->controller().windowDidAppear();
}

QWidget* TavrikApp::makeOnboardingView(std::function<void()> onClose) {
    OnboardingServices services = onboardingServices_ ? *onboardingServices_ : services_->onboarding();
    services.settings = settings_;
    services.startScan = [this](const std::string& folder, OnboardingServices::ScanAnswer answer) {
        beginScan(folder, std::move(answer));
    };
    std::function<std::optional<std::string>()> choose = services.chooseFolder;
    if (!choose) choose = [this] { return chooseFolderToScan(window_.get(), services_->homeDirectory); };
    // The panel runs an event loop of its own, in which onboarding may end (a folder handed over
    // by another launch starts its scan): the guide, whose code goes on once the panel returns,
    // stays in place until then, and the switch it missed comes after.
    services.chooseFolder = [this, choose = std::move(choose)] {
        ++openGuidePanels_;
        std::optional<std::string> folder = choose();
        if (--openGuidePanels_ == 0) QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
        return folder;
    };
    const auto presentation =
        onClose ? OnboardingModel::Presentation::welcomeGuide : OnboardingModel::Presentation::firstRun;
    auto* view = new OnboardingView(std::make_unique<OnboardingModel>(presentation, std::move(services)));
    if (onClose) connect(view, &OnboardingView::closeRequested, this, std::move(onClose));
    return view;
}

QWidget* TavrikApp::makeContentView() {
    mainWindowState_ = std::make_unique<MainWindowState>(*model_, *toolNavigation_,
                                                         services_->mainWindow(),
                                                         mainWindowTools_->movingTools());
    return new MainWindowView(*model_, *mainWindowState_, window_->sheets(), {}, nullptr, toolWindows_.get());
}

void TavrikApp::bindMenuBarPanel() {
    MenuBarPanelBinding::Hooks hooks;
    hooks.openMainWindow = [this] { showMainWindow(); };
    hooks.quit = [] { QCoreApplication::quit(); };
    hooks.closePanel = [this] { menuBarExtra_->closePanel(); };
    menuBarPanel_ = new MenuBarPanelBinding(*model_, *toolNavigation_, std::move(hooks), this);
    menuBarExtra_->setPanelFactory([this] { return menuBarPanel_->makePanel(); });
    menuBarPanel_->bindTrayMenu(menuBarExtra_->contextMenu());
}
