#include "ViewKit/FocusChain.h"

#include <QWidget>

namespace FocusChain {

void follow(QWidget* anchor, const std::vector<QWidget*>& widgets) {
    QWidget* previous = anchor;
    for (QWidget* widget : widgets) {
        if (!widget || widget == previous) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

std::vector<QWidget*> inTreeOrder(const QWidget* root) {
    std::vector<QWidget*> widgets;
    if (!root) return widgets;
    for (QObject* child : root->children()) {
        if (!child->isWidgetType()) continue;
        auto* widget = static_cast<QWidget*>(child);
        if (widget->isWindow()) continue;
        if (widget->focusPolicy() & Qt::TabFocus) widgets.push_back(widget);
        const std::vector<QWidget*> inside = inTreeOrder(widget);
        widgets.insert(widgets.end(), inside.begin(), inside.end());
    }
    return widgets;
}

}  // namespace FocusChain
