#include "ViewKit/MenuKeys.h"

#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {


class MenuKeyRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                keyboardLast_ = true;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                keyboardLast_ = false;
                break;
            case QEvent::Show:
                if (keyboardLast_) startAtTheFirstItem(watched);
                break;
            default:
                break;
        }
        if (event->type() == QEvent::KeyRelease && isAlt(static_cast<QKeyEvent*>(event)->key())) chordSinceAlt_ = false;
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isAlt(key->key())) {
            // A screen reader's bridge hands every key it passed on back to the application later,
            // Alt's press after the chord it was held for went to the window's shortcuts. That late
            // press is no lone Alt: the bar never hears of it, or Alt's release would put the
            // keyboard on the bar. A press from the desktop itself starts afresh.
            if (event->spontaneous()) chordSinceAlt_ = false;
            return chordSinceAlt_;
        }
        if ((key->modifiers() & Qt::AltModifier) && !MenuKeys::isModifier(key->key())) chordSinceAlt_ = true;
        leaveTheBarToChords(watched, key);
        return false;
    }

private:
    static bool isAlt(int key) { return key == Qt::Key_Alt || key == Qt::Key_Meta; }

    // The last key or button went to the application as a key: what opens now, the keyboard opened.
    bool keyboardLast_ = false;

    // A menu of its own (no submenu, none of the menu bar's, which the toolkit looks after) makes
    // its first item current once it is up, after the toolkit told it opened.
    static void startAtTheFirstItem(QObject* watched) {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isWindow() || isSubmenu(menu)) return;
        QTimer::singleShot(0, menu, [menu] {
            if (!menu->isVisible() || menu->activeAction()) return;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible() || !action->isEnabled() || action->isSeparator()) continue;
                // Made current, a submenu's item would open its submenu.
                if (!action->menu()) menu->setActiveAction(action);
                return;
            }
        });
    }
    static bool isSubmenu(QMenu* menu) {
        for (QObject* holder : menu->menuAction()->associatedObjects()) {
            if (holder != menu && (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder))) return true;
        }
        return false;
    }

    // A key was pressed with Alt since Alt's last release.
    bool chordSinceAlt_ = false;

    // Every key is first offered to the focused widget as a shortcut override: the bar holding the
    // keyboard (a lone Alt put it there, no menu open) hears of a chord's key there.
    static void leaveTheBarToChords(QObject* watched, const QKeyEvent* key) {
        auto* bar = qobject_cast<QMenuBar*>(watched);
        if (!bar || !bar->hasFocus() || QApplication::activePopupWidget()) return;
        if (!(key->modifiers() & Qt::AltModifier) || MenuKeys::isModifier(key->key())) return;
        // Escape ends the bar's keyboard mode, which gives the focus back where it was; the
        // override, not taken, lets the window's shortcuts have the chord.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &escape);
    }
};

}  // namespace

namespace MenuKeys {

void install() {
    static QPointer<MenuKeyRules> installed;
    if (installed || !qApp) return;
    installed = new MenuKeyRules(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace MenuKeys

bool MenuKeys::isModifier(int key) {
    switch (key) {
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}
