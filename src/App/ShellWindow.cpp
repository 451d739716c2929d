#include "App/ShellWindow.h"

#include "ViewKit/SheetHost.h"
#include "ViewKit/Theme.h"

#include <QScreen>
#include <QShowEvent>
#include <QWindow>

ShellWindow::ShellWindow(QWidget* parent) : QMainWindow(parent), sheets_(new SheetHost(this)) {
    setObjectName("main");
    setWindowTitle("Tavrik");
    resize(firstSize(screen() ? screen()->availableGeometry() : QRect()));
    setMinimumSize(kMinimumWidth, kContentMinimumHeight);
    applyTint();
    connect(&Theme::instance(), &Theme::appearanceChanged, this, &ShellWindow::applyTint);
}

QSize ShellWindow::firstSize(const QRect& available, int minimumHeight) {
    const QSize wanted(kDefaultWidth, kDefaultHeight);
    if (!available.isValid()) return wanted;
    return wanted.boundedTo(available.size()).expandedTo(QSize(kMinimumWidth, minimumHeight));
}

void ShellWindow::setContent(QWidget* content, bool isOnboarding) {
    setMinimumSize(kMinimumWidth, isOnboarding ? kOnboardingMinimumHeight : kContentMinimumHeight);
    setCentralWidget(content);
}

void ShellWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    QWindow* handle = windowHandle();
    if (handle && handle->isExposed()) {
        emit contentShown();
        return;
    }
    announceExposure_ = true;
    if (handle) handle->installEventFilter(this);
}

void ShellWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) announceExposure_ = false;
}

bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && announceExposure_ &&
        windowHandle()->isExposed()) {
        announceExposure_ = false;
        watched->removeEventFilter(this);
        // After the exposure itself has been handled.
        QMetaObject::invokeMethod(this, &ShellWindow::contentShown, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void ShellWindow::applyTint() {
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, Theme::accent().resolved());
    setPalette(tinted);
}
