#pragma once
// Whether the texts of a laid-out window show whole, from their geometry: every text widget shown
// (a line, a wrapped paragraph, a label) is at least as tall as its text needs at its width, lies
// inside each widget around it (a scroll area's content may reach past its viewport: it is
// scrolled to), and no two of them overlap. Each fault is one finding naming the text.

#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

#include "ViewKit/SheetParts.h"

namespace tavrik::test {

inline QString textOf(const QWidget* widget) {
    if (const auto* line = qobject_cast<const TextLine*>(widget)) return line->text();
    if (const auto* lines = qobject_cast<const WrappedLines*>(widget)) return lines->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    return {};
}

inline bool isText(const QWidget* widget) {
    return qobject_cast<const TextLine*>(widget) || qobject_cast<const WrappedLines*>(widget) ||
           (qobject_cast<const QLabel*>(widget) && !textOf(widget).isEmpty());
}

// The height `widget`'s text needs at its width.
inline int neededHeight(const QWidget* widget) {
    if (widget->hasHeightForWidth()) return widget->heightForWidth(widget->width());
    return widget->sizeHint().height();
}

inline std::vector<std::string> cutTexts(const QWidget* root) {
    std::vector<std::string> findings;
    std::vector<std::pair<const QWidget*, QRect>> shown;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !isText(widget)) continue;
        const std::string name = "\"" + textOf(widget).toStdString() + "\"";
        if (widget->height() < neededHeight(widget))
            findings.push_back(name + " is " + std::to_string(widget->height()) + " high, its text needs " +
                               std::to_string(neededHeight(widget)));
        // Inside every widget around it, up to `root`, but a scroll area's viewport.
        QRect rect = widget->rect();
        const QWidget* inner = widget;
        for (const QWidget* outer = widget->parentWidget(); outer; inner = outer, outer = outer->parentWidget()) {
            rect.translate(inner->pos());
            const auto* area = qobject_cast<const QAbstractScrollArea*>(outer->parentWidget());
            const bool viewport = area && area->viewport() == outer;
            if (viewport) {
                // Reached by scrolling: from here on the viewport stands for it.
                rect = outer->rect();
            } else if (!outer->rect().contains(rect)) {
                findings.push_back(name + " runs out of " + outer->metaObject()->className() + " " +
                                   outer->objectName().toStdString());
            }
            if (outer == root) break;
        }
        shown.emplace_back(widget, QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()));
    }
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            if (shown[a].second.intersects(shown[b].second) && !shown[a].first->isAncestorOf(shown[b].first) &&
                !shown[b].first->isAncestorOf(shown[a].first))
                findings.push_back("\"" + textOf(shown[a].first).toStdString() + "\" and \"" +
                                   textOf(shown[b].first).toStdString() + "\" overlap");
    return findings;
}

}  // namespace tavrik::test
