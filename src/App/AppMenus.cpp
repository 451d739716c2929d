#include "App/AppMenus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "ViewKit/ApplicationQuit.h"

namespace {

// Quit's keys from wherever the keyboard is. The window's own shortcut does not reach a window
// the toolkit holds behind a modal window (a file chooser) nor that window itself: the toolkit
// gives a held window's shortcuts nothing. Typed there, the keys arrive as a plain key press,
// which this takes for the menu's Quit. Where the shortcut works, its key press never arrives.
// A window held behind a sheet lets the keys through as the keys that quit (ApplicationQuit).
class QuitKeys final : public QObject {
public:
    QuitKeys(QAction* quit, QObject* parent) : QObject(parent), quit_(quit) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !quit_->isEnabled()) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QKeySequence typed(key->keyCombination());
        if (quit_->shortcut().isEmpty() || typed.matches(quit_->shortcut()) != QKeySequence::ExactMatch) return false;
        quit_->trigger();
        return true;
    }

private:
    QAction* quit_;
};

}  // namespace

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
    if (QAction* quit = actions_.value(MenuCommand::quit)) {
        new QuitKeys(quit, this);
        ApplicationQuit::setKeys(quit->shortcut());
    }
    refresh(initial);
}

void AppMenus::refresh(const MenuState& state, bool onlyQuit) {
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
            action->setEnabled(MenuCommands::isEnabled(commands[i], state) &&
                               (!onlyQuit || commands[i] == MenuCommand::quit));
        }
    }
}
