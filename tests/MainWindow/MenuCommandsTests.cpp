#include <gtest/gtest.h>

#include "MainWindow/MenuCommands.h"

#include <QRegularExpression>

#include <set>
#include <vector>

namespace {

using C = MenuCommand;

std::vector<MenuCommand> allCommands() {
    std::vector<MenuCommand> commands;
    for (const MenuSpec& menu : MenuCommands::menus()) {
        for (const MenuEntry& entry : menu.entries) {
            if (entry.command) commands.push_back(*entry.command);
        }
    }
    return commands;
}

struct EnableCase {
    const char* name;
    MenuState state;
    std::set<MenuCommand> disabled;  // every other command is enabled
};

MenuState make(std::initializer_list<bool MenuState::*> flags) {
    MenuState state;
    for (auto flag : flags)
        state.*flag = true;
    return state;
}

MenuState withoutMenuBarExtra(MenuState state) {
    state.showMenuBarExtra = false;
    return state;
}

const std::set<MenuCommand> kScanCommands = {C::scanStartupDisk, C::chooseFolder, C::scanAgain};
const std::set<MenuCommand> kTools = {C::duplicateFinder, C::aiStorage, C::devCleanup, C::spaceTracker};

std::set<MenuCommand> unite(std::initializer_list<std::set<MenuCommand>> sets) {
    std::set<MenuCommand> result;
    for (const auto& set : sets)
        result.insert(set.begin(), set.end());
    return result;
}

}  // namespace

TEST(MenuCommands, EnableRules) {
    const std::vector<EnableCase> cases = {
        {"idle with a map", make({&MenuState::canExportSummary}), {}},
        {"idle without a map", make({}), {C::saveSummary}},
        {"scanning",
         make({&MenuState::isScanning, &MenuState::canExportSummary}),
         {C::scanStartupDisk, C::scanAgain, C::duplicateFinder}},
        // On the first run "Choose Folder…" does what the guide's own button does.
        {"onboarding", make({&MenuState::isOnboarding}),
         unite({{C::scanStartupDisk, C::scanAgain}, kTools, {C::showWelcome, C::saveSummary}})},
        {"onboarding with an exportable map", make({&MenuState::isOnboarding, &MenuState::canExportSummary}),
         unite({{C::scanStartupDisk, C::scanAgain}, kTools, {C::showWelcome}})},
        {"cleaning", make({&MenuState::isCleaning, &MenuState::canExportSummary}),
         unite({kScanCommands, kTools})},
        {"moving duplicates", make({&MenuState::isMovingDuplicates}),
         unite({kScanCommands, kTools, {C::saveSummary}})},
        {"welcome sheet open",
         make({&MenuState::isShowingWelcome, &MenuState::canExportSummary}),
         {C::showWelcome}},
        {"menu bar extra hidden", withoutMenuBarExtra(make({&MenuState::canExportSummary})), {}},
    };
    for (const EnableCase& row : cases) {
        for (MenuCommand command : allCommands()) {
            EXPECT_EQ(MenuCommands::isEnabled(command, row.state), !row.disabled.count(command))
                << row.name << ": " << MenuCommands::title(command, row.state).toStdString();
        }
    }
}

TEST(MenuCommands, SaveTitleFollowsTheScan) {
    struct Row {
        bool scanning, stopped;
        const char* title;
    };
    for (const Row& row : {Row{true, false, "Save Scan Progress…"}, Row{true, true, "Save Scan Progress…"},
                           Row{false, true, "Save Partial Scan…"}, Row{false, false, "Save Scan Summary…"}}) {
        MenuState state;
        state.isScanning = row.scanning;
        state.wasScanStopped = row.stopped;
        EXPECT_EQ(MenuCommands::title(C::saveSummary, state), row.title);
    }
}

TEST(MenuCommands, MenuBarItemTitleFollowsTheSetting) {
    MenuState state;
    state.showMenuBarExtra = true;
    EXPECT_EQ(MenuCommands::title(C::toggleMenuBarExtra, state), "Hide Tray Pimmo");
    state.showMenuBarExtra = false;
    EXPECT_EQ(MenuCommands::title(C::toggleMenuBarExtra, state), "Show Tray Pimmo");
}

TEST(MenuCommands, MenusOrderTitlesAndShortcuts) {
    const MenuState state;
    std::vector<std::vector<std::pair<QString, QString>>> seen;
    std::vector<QString> menuTitles;
    for (const MenuSpec& menu : MenuCommands::menus()) {
        menuTitles.push_back(menu.title);
        auto& entries = seen.emplace_back();
        for (const MenuEntry& entry : menu.entries) {
            if (!entry.command) {
                entries.emplace_back("-", "");
                continue;
            }
            entries.emplace_back(MenuCommands::title(*entry.command, state),
                                 MenuCommands::shortcut(*entry.command));
        }
    }
    using Entries = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(menuTitles, (std::vector<QString>{"File", "Tools", "Help"}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Entries{{"Scan Startup Disk", "Ctrl+Shift+R"},
                                {"Choose Folder…", "Ctrl+O"},
                                {"Scan Again", "Ctrl+R"},
                                {"-", ""},
                                {"Save Scan Summary…", "Ctrl+S"},
                                {"-", ""},
                                {"Quit Tavrik", "Ctrl+Q"}}));
    EXPECT_EQ(seen[1], (Entries{{"Duplicate Finder", "Ctrl+Alt+1"},
                                {"AI Cache & Logs", "Ctrl+Alt+2"},
                                {"Dev Cleanup", "Ctrl+Alt+3"},
                                {"Space Tracker", "Ctrl+Alt+4"}}));
    EXPECT_EQ(seen[2], (Entries{{"Check for Updates…", ""},
                                {"Update Settings…", ""},
                                {"Review Crash Report…", ""},
                                {"-", ""},
                                {"Show Welcome…", ""},
                                {"Hide Tray Pimmo", ""}}));
}

// Every menu and every item of a menu has its own Alt+letter: the first free letter that starts a
// word, else the first free letter; "&" in a title stays literal.
TEST(MenuCommands, EachMenuAndItemGetsALetterOfItsOwn) {
    EXPECT_EQ(MenuCommands::withMnemonics({"File", "Tools", "Help"}),
              (std::vector<QString>{"&File", "&Tools", "&Help"}));
    EXPECT_EQ(MenuCommands::withMnemonics({"Scan Startup Disk", "Choose Folder…", "Scan Again", "Save Scan Summary…",
                                           "Quit Tavrik"}),
              (std::vector<QString>{"&Scan Startup Disk", "&Choose Folder…", "Scan &Again", "Sa&ve Scan Summary…",
                                    "&Quit Tavrik"}));
    EXPECT_EQ(MenuCommands::withMnemonics({"Duplicate Finder", "AI Cache & Logs", "Dev Cleanup"}),
              (std::vector<QString>{"&Duplicate Finder", "&AI Cache && Logs", "Dev &Cleanup"}));
    EXPECT_EQ(MenuCommands::withMnemonics({"ab", "ba", "…"}), (std::vector<QString>{"&ab", "&ba", "…"}));
    // Every shipped menu: no letter twice within a menu, none twice across the menu bar.
    const MenuState state;
    std::vector<QString> bar;
    for (const MenuSpec& menu : MenuCommands::menus()) {
        bar.push_back(menu.title);
        std::vector<QString> titles;
        for (const MenuEntry& entry : menu.entries)
            if (entry.command) titles.push_back(MenuCommands::title(*entry.command, state));
        QString letters;
        for (const QString& text : MenuCommands::withMnemonics(titles)) {
            const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            ASSERT_GE(at, 0) << text.toStdString();
            const QChar letter = text[at + 1].toLower();
            EXPECT_FALSE(letters.contains(letter)) << menu.title.toStdString() << ": " << text.toStdString();
            letters += letter;
        }
    }
    EXPECT_EQ(MenuCommands::withMnemonics(bar), (std::vector<QString>{"&File", "&Tools", "&Help"}));
}
