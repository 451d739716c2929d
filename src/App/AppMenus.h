#pragma once
// The main window's menus ("File", "Tools", "Help") built from MenuCommands. `refresh` sets
// every title and enabled state again from a MenuState; a triggered item calls the handler
// with its command. Menus keep no state of their own. Main thread only.

#include "MainWindow/MenuCommands.h"

#include <QMap>
#include <QObject>

#include <functional>

class QAction;
class QMenuBar;

class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(QMenuBar* menuBar, std::function<void(MenuCommand)> handler);

    // `onlyQuit`: a sheet holds the whole window, and of the menus only Quit acts.
    void refresh(const MenuState& state, bool onlyQuit = false);
    QAction* action(MenuCommand command) const { return actions_.value(command); }

private:
    QMap<MenuCommand, QAction*> actions_;
};
