#pragma once
// The Tab chain's order where widgets come and go. Qt puts a widget made later at the end of its
// window's chain, wherever it is drawn; a row of crumbs or chips made again after every change
// would otherwise be reached after everything else. `follow` puts them back where they are seen.
// A scroll area shows what takes the focus inside it (`keepInView`).
// GUI thread only.

#include <vector>

class QScrollArea;
class QWidget;

namespace FocusChain {

// Puts `widgets`, in their order, right after `anchor` in the Tab chain; null entries are left
// out. The rest of the chain keeps its order.
void follow(QWidget* anchor, const std::vector<QWidget*>& widgets);
// The widgets below `root` that Tab stops at, in the order of the widget tree (a parent before
// its children, siblings in the order they joined it): the order a column of rows is seen in.
std::vector<QWidget*> inTreeOrder(const QWidget* root);
// Scrolls `area` up or down, whenever a widget inside it takes the focus, until that widget is
// in view with a little room around it, wherever the focus came from. (Qt's scroll area follows
// only a focus that moves from one of its own widgets to another, and sideways as well.)
// With `keyboardOnly`, only a focus the keyboard brings is followed (a click's focus lands where the
// pointer is, seen already, and a part of a tall widget may be what the user is looking at).
void keepInView(QScrollArea* area, bool keyboardOnly = false);

}  // namespace FocusChain
