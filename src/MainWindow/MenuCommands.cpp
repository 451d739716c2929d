#include "MainWindow/MenuCommands.h"
#include "Scanning/PlatformWords.h"

namespace MenuCommands {

const std::vector<MenuSpec>& menus() {
    using C = MenuCommand;
    static const std::vector<MenuSpec> specs = {
        {"File",
         {{C::scanStartupDisk}, {C::chooseFolder}, {C::scanAgain}, {}, {C::saveSummary}, {}, {C::quit}}},
        {"Tools", {{C::duplicateFinder}, {C::aiStorage}, {C::devCleanup}, {C::spaceTracker}}},
        {"Help",
         {{C::checkForUpdates},
          {C::updateSettings},
          {C::reviewCrashReport},
          {},
          {C::showWelcome},
          {C::toggleMenuBarExtra}}},
    };
    return specs;
}

QString title(MenuCommand command, const MenuState& state) {
    switch (command) {
        case MenuCommand::scanStartupDisk:
            return "Scan Startup Disk";
        case MenuCommand::chooseFolder:
            return "Choose Folder…";
        case MenuCommand::scanAgain:
            return "Scan Again";
        case MenuCommand::saveSummary:
            if (state.isScanning) return "Save Scan Progress…";
            if (state.wasScanStopped) return "Save Partial Scan…";
            return "Save Scan Summary…";
        case MenuCommand::checkForUpdates:
            return "Check for Updates…";
        case MenuCommand::updateSettings:
            return "Update Settings…";
        case MenuCommand::reviewCrashReport:
            return "Review Crash Report…";
        case MenuCommand::showWelcome:
            return "Show Welcome…";
        case MenuCommand::toggleMenuBarExtra:
            return PlatformWords::text(state.showMenuBarExtra ? PlatformWords::kHideTrayPimmo : PlatformWords::kShowTrayPimmo);
        case MenuCommand::duplicateFinder:
        case MenuCommand::aiStorage:
        case MenuCommand::devCleanup:
        case MenuCommand::spaceTracker:
            return QString::fromUtf8(menuTitle(*tool(command)));
        case MenuCommand::quit:
            return "Quit Tavrik";
    }
    return {};
}

QString shortcut(MenuCommand command) {
    switch (command) {
        case MenuCommand::scanStartupDisk:
            return "Ctrl+Shift+R";
        case MenuCommand::chooseFolder:
            return "Ctrl+O";
        case MenuCommand::scanAgain:
            return "Ctrl+R";
        case MenuCommand::saveSummary:
            return "Ctrl+S";
        case MenuCommand::duplicateFinder:
            return "Ctrl+Alt+1";
        case MenuCommand::aiStorage:
            return "Ctrl+Alt+2";
        case MenuCommand::devCleanup:
            return "Ctrl+Alt+3";
        case MenuCommand::spaceTracker:
            return "Ctrl+Alt+4";
        case MenuCommand::quit:
            return "Ctrl+Q";
        default:
            return {};
    }
}

std::optional<TavrikTool> tool(MenuCommand command) {
    switch (command) {
        case MenuCommand::duplicateFinder:
            return TavrikTool::duplicates;
        case MenuCommand::aiStorage:
            return TavrikTool::aiStorage;
        case MenuCommand::devCleanup:
            return TavrikTool::devCleanup;
        case MenuCommand::spaceTracker:
            return TavrikTool::activity;
        default:
            return std::nullopt;
    }
}

bool isEnabled(MenuCommand command, const MenuState& state) {
    const bool blockedByCleanup = state.isCleaning || state.isMovingDuplicates;
    switch (command) {
        case MenuCommand::scanStartupDisk:
        case MenuCommand::scanAgain:
        case MenuCommand::duplicateFinder:
            return !(state.isOnboarding || state.isScanning || blockedByCleanup);
        case MenuCommand::chooseFolder:
            // On the first run it chooses the guide's first folder.
            return !blockedByCleanup;
        case MenuCommand::aiStorage:
        case MenuCommand::devCleanup:
        case MenuCommand::spaceTracker:
            return !(state.isOnboarding || blockedByCleanup);
        case MenuCommand::saveSummary:
            return state.canExportSummary;
        case MenuCommand::showWelcome:
            return !(state.isOnboarding || state.isShowingWelcome);
        case MenuCommand::checkForUpdates:
        case MenuCommand::updateSettings:
        case MenuCommand::reviewCrashReport:
        case MenuCommand::toggleMenuBarExtra:
        case MenuCommand::quit:
            return true;
    }
    return false;
}

std::vector<QString> withMnemonics(const std::vector<QString>& titles) {
    std::vector<QString> texts;
    QString used;  // lower case
    for (const QString& title : titles) {
        const auto free = [&](qsizetype at) {
            return title[at].isLetter() && !used.contains(title[at].toLower());
        };
        qsizetype chosen = -1;
        for (qsizetype at = 0; at < title.size() && chosen < 0; ++at) {
            const bool startsWord = at == 0 || title[at - 1].isSpace();
            if (startsWord && free(at)) chosen = at;
        }
        for (qsizetype at = 0; at < title.size() && chosen < 0; ++at) {
            if (free(at)) chosen = at;
        }
        QString text;
        for (qsizetype at = 0; at < title.size(); ++at) {
            if (at == chosen) text += QLatin1Char('&');
            text += title[at];
            if (title[at] == QLatin1Char('&')) text += QLatin1Char('&');
        }
        if (chosen >= 0) used += title[chosen].toLower();
        texts.push_back(text);
    }
    return texts;
}

}  // namespace MenuCommands
