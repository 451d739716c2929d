#include "App/ShellWindow.h"

#include "ViewKit/ScreenFit.h"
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
    fitToScreen_ = ScreenFit::follow(this, [this] { return minimumForContent(); });
    resize(firstSize(ScreenFit::room(this)));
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

QSize ShellWindow::firstSize(QSize room) {
    return ScreenFit::within(QSize(kDefaultWidth, kDefaultHeight), room);
}

QSize ShellWindow::minimumForContent() const {
    const QWidget* bar = menuWidget();
    const int barHeight = bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
    return QSize(kMinimumWidth, (onboarding_ ? kOnboardingMinimumHeight : kContentMinimumHeight) + barHeight);
}

void ShellWindow::setContent(QWidget* content, bool isOnboarding) {
    onboarding_ = isOnboarding;
    setCentralWidget(content);
    fitToScreen_();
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
