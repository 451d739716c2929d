#pragma once
// The menu commands of the main window: their menus, order, titles, shortcuts and the rules
// that disable them. Nothing is stored here: the shell evaluates every title and rule again
// from a `MenuState` whenever the model or one of its flags changes. Pure; any thread.

#include <QString>

#include "Tools/TavrikTool.h"

#include <optional>
#include <vector>

// What the titles and rules read: the disk map model's busy flags and the shell's own flags.
struct MenuState {
    bool isOnboarding = false;
    bool isScanning = false;
    bool isCleaning = false;
    bool isMovingDuplicates = false;
    bool wasScanStopped = false;
    bool canExportSummary = false;
    bool showMenuBarExtra = true;
    bool isShowingWelcome = false;
};

enum class MenuCommand {
    scanStartupDisk,
    chooseFolder,
    scanAgain,
    saveSummary,
    checkForUpdates,
    updateSettings,
    reviewCrashReport,
    showWelcome,
    toggleMenuBarExtra,
    duplicateFinder,
    aiStorage,
    devCleanup,
    spaceTracker,
    quit,
};

// One entry of a menu: a command, or a divider when `command` is none.
struct MenuEntry {
    std::optional<MenuCommand> command;
};

struct MenuSpec {
    QString title;  // with no mnemonic marker
    std::vector<MenuEntry> entries;
};

namespace MenuCommands {

// "File", "Tools" and "Help", in menu-bar order.
const std::vector<MenuSpec>& menus();
// The title as the user reads it ("AI Cache & Logs"); menus escape "&" themselves.
QString title(MenuCommand command, const MenuState& state);
// Portable shortcut text ("Ctrl+Shift+R"); empty when the command has none.
QString shortcut(MenuCommand command);
bool isEnabled(MenuCommand command, const MenuState& state);
// The tool a Tools menu command opens; none for the other commands.
std::optional<TavrikTool> tool(MenuCommand command);

// The texts a row of menu titles is shown with (the menu bar's menus, one menu's items), each
// with its Alt+letter marked: "&" before the first letter that starts one of its words and is no
// earlier title's letter yet, else before its first letter that is none (case does not matter),
// else none; a literal "&" is doubled. In the order given.
std::vector<QString> withMnemonics(const std::vector<QString>& titles);

}  // namespace MenuCommands
