#include "MenuBar/MenuBarMenus.h"

#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"

#include <QAction>
#include <QMenu>

namespace MenuBarMenus {
namespace {

QAction* addEntry(QMenu& menu, const MenuBarPanelRules::MenuEntry& entry, const Perform& perform, bool withSymbol) {
    // An entry with a tool tip names a folder, whose names may be long.
    QAction* action = entry.toolTip.isEmpty() ? PlainText::addMenuAction(&menu, entry.title)
                                              : PlainText::addNameMenuAction(&menu, entry.title, entry.toolTip);
    if (withSymbol && !entry.symbol.isEmpty()) {
        action->setIcon(SymbolCatalog::qicon(entry.symbol, Theme::ink(), Theme::secondary().withOpacity(0.6)));
    }
    QObject::connect(action, &QAction::triggered, &menu, [perform, request = entry.action] { perform(request); });
    return action;
}

}  // namespace

void fillLocations(QMenu& menu, const MenuBarPanelRules::LocationsMenu& locations, const Perform& perform,
                   bool withSymbols) {
    menu.clear();
    menu.setToolTipsVisible(true);
    for (const MenuBarPanelRules::MenuEntry& entry : locations.places)
        addEntry(menu, entry, perform, withSymbols);
    if (!locations.recent.empty()) {
        menu.addSection(locations.recentTitle);
        for (const MenuBarPanelRules::MenuEntry& entry : locations.recent)
            addEntry(menu, entry, perform, withSymbols);
    }
    menu.addSeparator();
    addEntry(menu, locations.chooseFolder, perform, withSymbols);
}

void fillTools(QMenu& menu, const MenuBarPanelRules::ToolsMenu& tools, const Perform& perform, bool withSymbols) {
    menu.clear();
    for (const MenuBarPanelRules::MenuEntry& entry : tools.entries)
        addEntry(menu, entry, perform, withSymbols);
}

void fillTray(QMenu& menu, const MenuBarPanelRules::TrayMenu& tray, const Perform& perform) {
    menu.clear();
    // The submenus of the last fill are children of the menu, which clear() leaves behind.
    for (QMenu* submenu : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete submenu;
    PlainText::addMenuAction(&menu, tray.glance)->setEnabled(false);
    if (tray.capacity) PlainText::addMenuAction(&menu, *tray.capacity)->setEnabled(false);
    menu.addSeparator();
    addEntry(menu, tray.main, perform, false);
    if (tray.scan) addEntry(menu, *tray.scan, perform, false)->setEnabled(tray.scanEnabled);
    if (tray.locations.present || tray.tools.present) menu.addSeparator();
    if (tray.locations.present) {
        QMenu* locations = menu.addMenu(PlainText::forMenu(tray.locations.title));
        fillLocations(*locations, tray.locations, perform, false);
        locations->menuAction()->setEnabled(tray.locations.enabled);
    }
    if (tray.tools.present) {
        QMenu* tools = menu.addMenu(PlainText::forMenu(tray.tools.title));
        fillTools(*tools, tray.tools, perform, false);
    }
    menu.addSeparator();
    addEntry(menu, tray.quit, perform, false);
}

}  // namespace MenuBarMenus
