#include "App/ShellWindow.h"

#include "ViewKit/SheetHost.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/WindowExposure.h"

#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

ShellWindow::ShellWindow(QWidget* parent) : QMainWindow(parent), sheets_(new SheetHost(this)) {
    setObjectName("main");
    setWindowTitle("Tavrik");
    resize(firstSize(screen() ? screen()->availableGeometry() : QRect()));
    setMinimumSize(kMinimumWidth, kContentMinimumHeight);
    ThemeBinding::setColor(this, {QPalette::Highlight}, Theme::accent());
    // F10 opens the first menu, as on the rest of the desktop (a lone Alt highlights it; Alt and a
    // menu's letter opens that menu).
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, &ShellWindow::openFirstMenu);
}

void ShellWindow::openFirstMenu() {
    QMenuBar* bar = menuBar();
    for (QAction* action : bar->actions()) {
        if (action->menu() && action->isVisible() && action->isEnabled()) {
            bar->setActiveAction(action);
            return;
        }
    }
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
    if (event->spontaneous() || announcing_) return;
    announcing_ = true;
    WindowExposure::whenSettled(this, this, [this] {
        announcing_ = false;
        emit contentShown();
    });
}
