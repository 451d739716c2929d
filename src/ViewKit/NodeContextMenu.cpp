#include "ViewKit/NodeContextMenu.h"

#include "ViewKit/PlainTextWidgets.h"

#include <QAction>
#include <QMenu>

namespace NodeContextMenu {

void populate(QMenu& menu, DiskNodePtr node, const NodeMenuOptions& options, NodeMenuServices services) {
    if (!node) return;
    for (const NodeMenuItem& item : NodeMenu::items(*node, options)) {
        QAction* action = PlainText::addMenuAction(&menu, item.title);
        action->setEnabled(item.enabled);
        const NodeMenuAction kind = item.action;
        QObject::connect(action, &QAction::triggered, &menu,
                         [node, kind, services] { NodeMenu::perform(kind, *node, services); });
    }
}

QMenu* create(QWidget* parent, DiskNodePtr node, const NodeMenuOptions& options, NodeMenuServices services) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    populate(*menu, std::move(node), options, std::move(services));
    return menu;
}

}  // namespace NodeContextMenu
