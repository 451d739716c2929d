#include "App/ToolkitPanels.h"

#include <QApplication>
#include <QFileDialog>
#include <QWindow>

#include <utility>
#include <vector>

namespace ToolkitPanels {

namespace {

struct Kept {
    Kind kind;
    QFileDialog* panel;
    bool inUse;
};

// Every panel made, for the life of the process.
std::vector<Kept>& kept() {
    static auto* panels = new std::vector<Kept>;
    return *panels;
}

}  // namespace

QFileDialog* take(Kind kind, QWidget* over) {
    QFileDialog* panel = nullptr;
    for (Kept& entry : kept()) {
        if (entry.kind == kind && !entry.inUse) {
            entry.inUse = true;
            panel = entry.panel;
            break;
        }
    }
    if (!panel) {
        // Without a parent: a window that goes would take it along, and wait for its listing.
        panel = new QFileDialog;
        kept().push_back({kind, panel, true});
    }
    QWidget* window = over ? over->window() : QApplication::activeWindow();
    panel->winId();  // its window exists from now on, and can be told whose it is
    if (QWindow* shown = panel->windowHandle())
        shown->setTransientParent(window && window != panel ? window->windowHandle() : nullptr);
    return panel;
}

void giveBack(QFileDialog* panel) {
    panel->hide();
    if (QWindow* shown = panel->windowHandle()) shown->setTransientParent(nullptr);
    for (QObject* use : panel->findChildren<QObject*>(QString::fromLatin1(kUseObjectName), Qt::FindDirectChildrenOnly))
        delete use;
    for (Kept& entry : kept()) {
        if (entry.panel == panel) entry.inUse = false;
    }
}

}  // namespace ToolkitPanels
