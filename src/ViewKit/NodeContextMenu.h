#pragma once
// The shared node menu as a QMenu: the items of NodeMenu::items with their titles shown
// literally, each running NodeMenu::perform for the node. The node is held by the actions, so
// the menu stays valid when the view's tree changes while it is open. GUI thread only.

#include "Scanning/DiskNode.h"
#include "ViewKit/NodeMenu.h"

class QMenu;
class QWidget;

namespace NodeContextMenu {

// Appends the node's items to `menu`.
void populate(QMenu& menu, DiskNodePtr node, const NodeMenuOptions& options, NodeMenuServices services);
// A new menu (deleted when closed) with the node's items, for QMenu::popup.
QMenu* create(QWidget* parent, DiskNodePtr node, const NodeMenuOptions& options, NodeMenuServices services);

}  // namespace NodeContextMenu
