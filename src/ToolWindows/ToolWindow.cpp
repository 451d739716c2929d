#include "ToolWindows/ToolWindow.h"

#include "ViewKit/SheetHost.h"
#include "ViewKit/WindowTitles.h"

ToolWindow::ToolWindow(TavrikTool tool, QWidget* parent)
    : QWidget(parent), tool_(tool), sheets_(new SheetHost(this)) {
    // The sheet and the window's own sheets carry it, so the window list tells the tools apart.
    setWindowTitle(title(tool));
}

QString ToolWindow::title(TavrikTool tool) {
    const std::string_view name = menuTitle(tool);
    return WindowTitles::named(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

ToolWindow::~ToolWindow() = default;

bool ToolWindow::mayClose() const {
    return true;
}

void ToolWindow::appeared() {}

void ToolWindow::disappeared() {}

void ToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared();
}

void ToolWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disappeared();
}
