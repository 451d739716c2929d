#include "MenuBar/MenuBarPanelBinding.h"

#include "DiskMap/DiskMapModel.h"
#include "MenuBar/MenuBarMenus.h"
#include "MenuBar/MenuBarPanel.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "Tools/ToolNavigation.h"

#include <QMenu>

MenuBarPanelBinding::MenuBarPanelBinding(DiskMapModel& model, ToolNavigation& toolNavigation, Hooks hooks,
                                         QObject* parent)
    : QObject(parent),
      model_(model),
      toolNavigation_(toolNavigation),
      hooks_(std::move(hooks)),
      reading_(hooks_.volumes),
      volumeRefreshID_(model.environment().volumeRefreshID) {
    if (hooks_.homeDirectory.empty()) hooks_.homeDirectory = Paths::homeDirectory();
    reading_.setSelectedPath(model_.map().selectedURL);
    const auto request = [this] { refresh_.request(); };
    connect(&model_, &DiskMapModel::stateChanged, this, request);
    connect(&reading_, &LiveVolumeReading::liveVolumeChanged, this, request);
    connect(&reading_, &LiveVolumeReading::periodicReadingFinished, &model_, &DiskMapModel::refreshMapFreshness);
}

MenuBarPanelBinding::~MenuBarPanelBinding() = default;

void MenuBarPanelBinding::setOnboarding(bool onboarding) {
    if (onboarding == onboarding_) return;
    onboarding_ = onboarding;
    refresh_.request();
}

MenuBarPanelInputs MenuBarPanelBinding::inputs() const {
    MenuBarPanelInputs in;
    in.map = model_.map();
    in.scanActivity = model_.scanActivity();
    in.notices = model_.notices();
    in.recentFolders = model_.environment().recentFolders;
    in.isCleaning = model_.cleanup().isCleaning;
    in.isMovingDuplicates = model_.duplicateFinder().state().isMovingDuplicates;
    in.liveVolume = reading_.liveVolume();
    in.isOnboarding = onboarding_;
    in.homeDirectory = hooks_.homeDirectory;
    return in;
}

MenuBarPanel* MenuBarPanelBinding::makePanel() {
    auto* panel = new MenuBarPanel(hooks_.environment);
    panel_ = panel;
    connect(panel, &MenuBarPanel::actionRequested, this, &MenuBarPanelBinding::perform);
    connect(panel, &MenuBarPanel::appeared, this, &MenuBarPanelBinding::panelAppeared);
    connect(panel, &MenuBarPanel::disappeared, this, &MenuBarPanelBinding::panelDisappeared);
    panel->setInputs(inputs());
    return panel;
}

void MenuBarPanelBinding::bindTrayMenu(QMenu* menu) {
    trayMenu_ = menu;
    shownTrayMenu_.reset();
    refresh_.runNow();
}

void MenuBarPanelBinding::perform(const MenuBarAction& action) {
    using Kind = MenuBarAction::Kind;
    auto closePanel = [this] {
        if (hooks_.closePanel) hooks_.closePanel();
    };
    switch (action.kind) {
    case Kind::openMainWindow:
        closePanel();
        if (hooks_.openMainWindow) hooks_.openMainWindow();
        break;
    case Kind::scan:
        model_.scan(action.path);
        break;
    case Kind::stopScan:
        model_.cancelScan();
        break;
    case Kind::scanRecent:
        model_.scanRecent(action.path);
        break;
    case Kind::chooseFolder:
        // The picker is modal: the panel, which stays on top, must not cover it.
        closePanel();
        model_.chooseFolder();
        break;
    case Kind::openTool:
        // The request is in place before the main window opens, so that it finds it there.
        toolNavigation_.setPendingTool(action.tool);
        closePanel();
        if (hooks_.openMainWindow) hooks_.openMainWindow();
        break;
    case Kind::openLocation: {
        const MenuBarPanelInputs shown = inputs();
        FinderActions::openFolder(MenuBarPanelRules::shownFolder(shown), hooks_.environment.fileManagerToUse());
        break;
    }
    case Kind::quit:
        if (hooks_.quit) hooks_.quit();
        break;
    }
}

void MenuBarPanelBinding::refresh() {
    // Another folder forgets the last reading first, so that the panel never shows it for this one.
    reading_.setSelectedPath(model_.map().selectedURL);
    const QUuid refreshID = model_.environment().volumeRefreshID;
    if (refreshID != volumeRefreshID_) {
        volumeRefreshID_ = refreshID;
        if (reading_.isShown()) reading_.refresh();
    }
    const MenuBarPanelInputs in = inputs();
    if (panel_ && panel_->isVisible()) panel_->setInputs(in);
    if (trayMenu_) {
        MenuBarPanelRules::TrayMenu menu = MenuBarPanelRules::trayMenu(in);
        if (shownTrayMenu_ != menu) {
            MenuBarMenus::fillTray(*trayMenu_, menu, [this](const MenuBarAction& action) { perform(action); });
            shownTrayMenu_ = std::move(menu);
        }
    }
}

void MenuBarPanelBinding::panelAppeared() {
    reading_.setSelectedPath(model_.map().selectedURL);
    reading_.setShown(true);
    volumeRefreshID_ = model_.environment().volumeRefreshID;
    model_.refreshMapFreshness();
    if (panel_) panel_->setInputs(inputs());
}

void MenuBarPanelBinding::panelDisappeared() {
    reading_.setShown(false);
}
