#include "ViewKit/FocusChain.h"

#include "ViewKit/FocusRing.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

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

void keepInView(QScrollArea* area, bool keyboardOnly) {
    constexpr int kRoom = 8;
    QWidget* self = area;
    QObject::connect(qApp, &QApplication::focusChanged, area, [self, keyboardOnly](QWidget*, QWidget* now) {
        // An area being destroyed is a scroll area no longer (its own part has gone first) while
        // the focus still leaves the widgets inside it.
        auto* area = qobject_cast<QScrollArea*>(self);
        if (!area) return;
        QWidget* content = area->widget();
        if (!now || !content || !content->isAncestorOf(now)) return;
        if (keyboardOnly && !FocusRing::shows(now)) return;
        const int top = now->mapTo(content, QPoint(0, 0)).y() - kRoom;
        const int bottom = top + now->height() + 2 * kRoom;
        QScrollBar* bar = area->verticalScrollBar();
        const int shown = area->viewport()->height();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + shown)
            bar->setValue(std::min(top, bottom - shown));
    });
}

}  // namespace FocusChain
