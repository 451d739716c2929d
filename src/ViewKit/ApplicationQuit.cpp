#include "ViewKit/ApplicationQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

bool quitting = false;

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
