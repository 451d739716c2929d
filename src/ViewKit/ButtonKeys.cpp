/*
 * A filter on the whole application turns plain Return on a focused button into Space. The key
 * comes through twice: accepted first as a ShortcutOverride, which makes Qt deliver it as a key
 * press instead of firing a shortcut, then swallowed as press and release, each replaced by a
 * Space. Areas marked with a dynamic property also require the focus ring.
 */
#include "ViewKit/ButtonKeys.h"

#include "ViewKit/FocusRing.h"
#include "ViewKit/KeyboardRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

constexpr const char* kFollowsTheRing = "tavrikReturnFollowsTheRing";

// Whether `button` stands in an area where Return follows the ring.
bool followsTheRing(const QWidget* button) {
    for (const QWidget* at = button; at; at = at->parentWidget()) {
        if (at->property(kFollowsTheRing).toBool()) return true;
    }
    return false;
}

class ReturnLikeSpace final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Only the button the key was meant for: a key a focused field passed on to its parent
        // is not the button's.
        if (!button || !button->isEnabled() || !button->hasFocus()) return false;
        if (followsTheRing(button) && !FocusRing::shows(button)) return false;
        if (ButtonKeys::claimReturn(event)) return true;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride || !KeyboardRules::isReturn(key->key(), key->modifiers())) return false;
        // The type is carried over, so a press becomes a press and a release a release. The Space
        // passes through this filter again and goes on to the button, not being Return.
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
        // The click may delete the button: don't touch it after this.
        QCoreApplication::sendEvent(button, &space);
        return true;
    }
};

}  // namespace

namespace ButtonKeys {

bool claimReturn(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!KeyboardRules::isReturn(key->key(), key->modifiers())) return false;
    event->accept();
    return true;
}

void returnFollowsTheRing(QWidget* area) {
    area->setProperty(kFollowsTheRing, true);
}

void install() {
    // Clears itself when the application deletes the filter, so a later application gets its own.
    static QPointer<ReturnLikeSpace> installed;
    if (installed || !qApp) return;
    installed = new ReturnLikeSpace(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace ButtonKeys
