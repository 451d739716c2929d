#include "App/AppMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {
// Menus read "&" as a mnemonic marker; titles show it literally.
QString menuText(const QString& title) {
    QString text = title;
    return text.replace('&', "&&");
}
}  // namespace

AppMenus::AppMenus(QMenuBar* menuBar, std::function<void(MenuCommand)> handler) : QObject(menuBar) {
    const MenuState initial;
    for (const MenuSpec& menuSpec : MenuCommands::menus()) {
        QMenu* menu = menuBar->addMenu(menuText(menuSpec.title));
        menu->setObjectName(menuSpec.title);
        for (const MenuEntry& entry : menuSpec.entries) {
            if (!entry.command) {
                menu->addSeparator();
                continue;
            }
            const MenuCommand command = *entry.command;
            auto* action = new QAction(menuText(MenuCommands::title(command, initial)), menu);
            const QString shortcut = MenuCommands::shortcut(command);
            if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
            if (command == MenuCommand::quit) action->setMenuRole(QAction::QuitRole);
            connect(action, &QAction::triggered, this, [handler, command] { handler(command); });
            menu->addAction(action);
            actions_.insert(command, action);
        }
    }
}

void AppMenus::refresh(const MenuState& state) {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        it.value()->setText(menuText(MenuCommands::title(it.key(), state)));
        it.value()->setEnabled(MenuCommands::isEnabled(it.key(), state));
    }
}
