#include "ViewKit/PlainTextWidgets.h"

#include "ViewKit/PlainText.h"
#include "ViewKit/ViewFonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace PlainText {

void setLabelText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(forLabel(text));
}

void setToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(forToolTip(text));
}

void showToolTip(QWidget* widget, QEvent* event, const QString& text) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), forToolTip(text), widget);
    }
}

void setActionText(QAction* action, const QString& text) {
    action->setText(forMenu(text));
    // The derived tool tip and icon text would drop single ampersands: give them the text too.
    action->setIconText(forLabel(text));
    action->setToolTip(forToolTip(text));
}

QAction* addMenuAction(QMenu* menu, const QString& text) {
    QAction* action = menu->addAction(QString());
    setActionText(action, text);
    return action;
}

QAction* addNameMenuAction(QMenu* menu, const QString& text, const QString& toolTip) {
    int width = kMenuEntryWidth;
    if (const QScreen* screen = menu->screen()) width = std::min(width, screen->availableGeometry().width() / 2);
    QAction* action = addMenuAction(menu, ViewFonts::elidedMiddle(text, menu->font(), width));
    action->setToolTip(forToolTip(toolTip));
    return action;
}

void setButtonText(QAbstractButton* button, const QString& text) {
    button->setText(forMenu(text));
}

}  // namespace PlainText
