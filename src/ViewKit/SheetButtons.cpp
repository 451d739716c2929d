#include "ViewKit/SheetButtons.h"

#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// Marks a button as its sheet's default, so that settling leaves it alone.
constexpr const char* kNamedDefault = "tavrikSheetDefault";
// Marks the button a sheet without a default opens on.
constexpr const char* kFirstFocus = "tavrikSheetFirstFocus";
// The watcher's name, so a tree is never watched twice.
constexpr const char* kWatcherName = "tavrikSheetButtons";

// Settled before the dialog shows or a button takes the focus, so a button that is the default
// now was made so by its sheet.
void settleButton(QPushButton* button) {
    if (button->property(kNamedDefault).toBool() || button->isDefault()) {
        // Named again now that it is inside the dialog: the dialog keeps a default named while
        // the button was elsewhere only until the button first loses the focus (another button
        // takes it, or the window goes to the background).
        if (button->isDefault() && qobject_cast<QDialog*>(button->window())) {
            button->setDefault(false);
            button->setDefault(true);
        }
        return;
    }
    button->setAutoDefault(false);
}

// Watches a sheet's widgets: every widget below the root carries the watcher, so a widget added
// anywhere in the tree is seen (ChildAdded), and a push button is settled once it is whole
// (Polish, sent before it first shows) or when it arrives already polished (ChildPolished).
class Watcher final : public QObject {
public:
    explicit Watcher(QWidget* root) : QObject(root) {
        setObjectName(QString::fromLatin1(kWatcherName));
        watchTree(root);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // Still being made: only its QWidget part exists, so it is watched now and settled
            // when it is polished.
            if (child->isWidgetType()) watch(static_cast<QWidget*>(child));
            break;
        }
        case QEvent::ChildPolished: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) watchTree(static_cast<QWidget*>(child));
            break;
        }
        case QEvent::Polish:
            if (auto* button = qobject_cast<QPushButton*>(watched)) settleButton(button);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watch(QWidget* widget) {
        widget->removeEventFilter(this);  // never twice
        widget->installEventFilter(this);
    }
    void watchTree(QWidget* top) {
        watch(top);
        if (auto* button = qobject_cast<QPushButton*>(top)) settleButton(button);
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            watch(widget);
            if (auto* button = qobject_cast<QPushButton*>(widget)) settleButton(button);
        }
    }
};

}  // namespace

namespace SheetButtons {

void setDefault(QPushButton* button) {
    button->setProperty(kNamedDefault, true);
    button->setAutoDefault(true);
    button->setDefault(true);
}

void setFirstFocus(QPushButton* button) {
    button->setProperty(kFirstFocus, true);
}

QPushButton* openingFocus(QWidget* root) {
    const QList<QPushButton*> buttons = root->findChildren<QPushButton*>();
    const auto usable = [root](const QPushButton* button) {
        return button->isVisibleTo(root) && button->isEnabled();
    };
    for (QPushButton* button : buttons) {
        if (button->isDefault() && usable(button)) return button;
    }
    for (QPushButton* button : buttons) {
        if (button->property(kFirstFocus).toBool() && usable(button)) return button;
    }
    for (QWidget* next = root->nextInFocusChain(); next && next != root; next = next->nextInFocusChain()) {
        auto* button = qobject_cast<QPushButton*>(next);
        if (button && root->isAncestorOf(button) && usable(button) && (button->focusPolicy() & Qt::TabFocus))
            return button;
    }
    return nullptr;
}

void settle(QWidget* root) {
    if (root->findChild<QObject*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly)) return;
    new Watcher(root);
}

}  // namespace SheetButtons
