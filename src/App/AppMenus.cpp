#include "App/AppMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

AppMenus::AppMenus(QMenuBar* menuBar, std::function<void(MenuCommand)> handler) : QObject(menuBar) {
    const MenuState initial;
    std::vector<QString> menuTitles;
    for (const MenuSpec& menuSpec : MenuCommands::menus()) menuTitles.push_back(menuSpec.title);
    const std::vector<QString> menuTexts = MenuCommands::withMnemonics(menuTitles);
    for (size_t i = 0; i < MenuCommands::menus().size(); ++i) {
        const MenuSpec& menuSpec = MenuCommands::menus()[i];
        QMenu* menu = menuBar->addMenu(menuTexts[i]);
        menu->setObjectName(menuSpec.title);
        for (const MenuEntry& entry : menuSpec.entries) {
            if (!entry.command) {
                menu->addSeparator();
                continue;
            }
            const MenuCommand command = *entry.command;
            auto* action = new QAction(menu);
            const QString shortcut = MenuCommands::shortcut(command);
            if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
            if (command == MenuCommand::quit) {
                action->setMenuRole(QAction::QuitRole);
                // Ctrl+Q quits from any of the application's windows, also from a sheet that
                // leaves the menus live (the crash report), not from the main window alone.
                action->setShortcutContext(Qt::ApplicationShortcut);
            }
            connect(action, &QAction::triggered, this, [handler, command] { handler(command); });
            menu->addAction(action);
            actions_.insert(command, action);
        }
    }
    refresh(initial);
}

void AppMenus::refresh(const MenuState& state) {
    // Each menu's titles with their letters, as they read now.
    for (const MenuSpec& menuSpec : MenuCommands::menus()) {
        std::vector<MenuCommand> commands;
        std::vector<QString> titles;
        for (const MenuEntry& entry : menuSpec.entries) {
            if (!entry.command) continue;
            commands.push_back(*entry.command);
            titles.push_back(MenuCommands::title(*entry.command, state));
        }
        const std::vector<QString> texts = MenuCommands::withMnemonics(titles);
        for (size_t i = 0; i < commands.size(); ++i) {
            QAction* action = actions_.value(commands[i]);
            action->setText(texts[i]);
            action->setEnabled(MenuCommands::isEnabled(commands[i], state));
        }
    }
}
