#include "ViewKit/ApplicationQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>

namespace {

bool quitting = false;

QKeySequence& quitKeys() {
    static QKeySequence keys;
    return keys;
}

// Sees the quit arrive at the application object before the application closes its windows for
// it; the quit is over (done or called off) by the next turn of the event loop.
class QuitWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == qApp) {
            quitting = true;
            QTimer::singleShot(0, this, [] { quitting = false; });
        }
        return false;
    }
};

}  // namespace

namespace ApplicationQuit {

void watch() {
    static QPointer<QuitWatch> watcher;
    if (watcher || !qApp) return;
    watcher = new QuitWatch(qApp);
    qApp->installEventFilter(watcher);
}

bool inProgress() {
    return quitting;
}

}  // namespace ApplicationQuit

namespace ApplicationQuit {

void setKeys(const QKeySequence& keys) {
    quitKeys() = keys;
}

bool areKeys(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const QKeySequence& keys = quitKeys();
    if (keys.isEmpty()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return QKeySequence(key->keyCombination()).matches(keys) == QKeySequence::ExactMatch;
}

}  // namespace ApplicationQuit
