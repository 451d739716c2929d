#include "ViewKit/PlainTextWidgets.h"

#include "ViewKit/AccessibleNames.h"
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

namespace {

constexpr const char* kNameFromText = "tavrikAccessibleNameFromText";
constexpr const char* kDescriptionFromTip = "tavrikDescriptionFromToolTip";

// Gives `widget` the accessible name (or description) `words`, which follow what it shows,
// unless it has one of its own (set apart from what it shows).
void follow(QWidget* widget, bool name, const QString& words) {
    const char* property = name ? kNameFromText : kDescriptionFromTip;
    const QString own = name ? widget->accessibleName() : widget->accessibleDescription();
    if (!own.isEmpty() && own != widget->property(property).toString()) return;
    if (name) {
        AccessibleNames::setName(widget, words);
    } else {
        AccessibleNames::setDescription(widget, words);
    }
    widget->setProperty(property, words);
}

}  // namespace

void setLabelText(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(forLabel(text));
    // Read without the isolates around its names.
    follow(label, true, spoken(text));
}

void setToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(forToolTip(text));
    // Assistive technology reads a widget's tool tip as its description when it has none of its
    // own: it gets the words, never the tip's markup.
    follow(widget, false, spoken(text));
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

QAction* addNameMenuAction(QMenu* menu, const QString& text, const QString& toolTip,
                           const std::source_location& where) {
    int width = kMenuEntryWidth;
    if (const QScreen* screen = menu->screen()) width = std::min(width, screen->availableGeometry().width() / 2);
    QAction* action = addMenuAction(menu, ViewFonts::elidedMiddle(text, menu->font(), width, where));
    action->setToolTip(forToolTip(toolTip));
    return action;
}

void setButtonText(QAbstractButton* button, const QString& text) {
    button->setText(forMenu(text));
    follow(button, true, spoken(text));
}

}  // namespace PlainText
