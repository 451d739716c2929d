#include "MenuBar/MenuBarExtra.h"

#include "Platform/SystemTrayIcon.h"
#include "ViewKit/MenuBarPimmoIcon.h"
#include "ViewKit/Theme.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kIconGap = 4;

}  // namespace

MenuBarExtra::Environment MenuBarExtra::systemEnvironment() {
    Environment environment;
    environment.isTrayAvailable = &SystemTrayIcon::isAvailable;
    environment.makeIcon = [](MenuBarExtra& extra, QMenu* menu) -> std::unique_ptr<TrayIcon> {
        return std::make_unique<SystemTrayIcon>(icon(), QStringLiteral("Tavrik"), [&extra] { extra.togglePanel(); },
                                                menu);
    };
    return environment;
}

MenuBarExtra::MenuBarExtra(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), menu_(std::make_unique<QMenu>()) {}

MenuBarExtra::~MenuBarExtra() {
    // The icon lets go of the menu before the menu goes.
    icon_.reset();
    delete panel_.data();
}

void MenuBarExtra::setPanelFactory(std::function<QWidget*()> makePanel) {
    makePanel_ = std::move(makePanel);
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    const bool available = environment_.isTrayAvailable && environment_.isTrayAvailable();
    if (shouldShowIcon(inserted, available)) {
        if (!icon_ && environment_.makeIcon) icon_ = environment_.makeIcon(*this, menu_.get());
        if (icon_) icon_->setVisible(true);
        return;
    }
    if (icon_) icon_->setVisible(false);
    closePanel();
    // The next activation comes from an icon inserted anew, never from the click that closed it.
    closedOnDeactivationAt_.reset();
}

void MenuBarExtra::togglePanel() {
    if (isPanelVisible()) {
        closePanel();
        return;
    }
    if (closedOnDeactivationAt_ && now() - *closedOnDeactivationAt_ < kReopenGuardMilliseconds) {
        closedOnDeactivationAt_.reset();
        return;
    }
    showPanel();
}

void MenuBarExtra::showPanel() {
    if (!inserted_) return;
    if (!panel_ && makePanel_) {
        panel_ = makePanel_();
        if (panel_) {
            panel_->setParent(nullptr);
            panel_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            panel_->setWindowTitle(QStringLiteral("Tavrik"));
            panel_->installEventFilter(this);
        }
    }
    if (!panel_) {
        emit openMainWindowRequested();
        return;
    }
    closedOnDeactivationAt_.reset();
    panel_->adjustSize();
    const QRect anchor = icon_ ? icon_->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    anchor_ = anchor.isValid() ? std::optional<QRect>(anchor) : std::nullopt;
    pointer_ = pointer;
    placePanel();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void MenuBarExtra::placePanel() {
    const QRect anchor = anchor_.value_or(QRect());
    QScreen* screen = QGuiApplication::screenAt(anchor.isValid() ? anchor.center() : pointer_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    panel_->move(panelPosition(anchor, pointer_, panel_->size(), available));
}

void MenuBarExtra::closePanel() {
    if (panel_) panel_->hide();
}

QPoint MenuBarExtra::panelPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& panel,
                                   const QRect& available) {
    const bool hasIcon = iconGeometry.isValid();
    const int centre = hasIcon ? iconGeometry.center().x() : pointer.x();
    const int below = hasIcon ? iconGeometry.bottom() + 1 + kIconGap : pointer.y() + kIconGap;
    const int above = (hasIcon ? iconGeometry.top() : pointer.y()) - kIconGap - panel.height();
    QPoint place(centre - panel.width() / 2, below);
    if (available.isValid()) {
        // A tray at the bottom of the screen: the panel opens upwards.
        if (below + panel.height() > available.bottom() + 1 && above >= available.top()) place.setY(above);
        place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - panel.width())));
        place.setY(std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - panel.height())));
    }
    return place;
}

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_.data()) {
        if (event->type() == QEvent::WindowDeactivate && panel_->isVisible()) {
            closedOnDeactivationAt_ = now();
            closePanel();
        } else if (event->type() == QEvent::Resize && panel_->isVisible()) {
            // The panel's height follows its cards: placed again for its new height, it stays
            // against the icon (a panel that opened upwards keeps its bottom edge there).
            placePanel();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            closePanel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int64_t MenuBarExtra::now() const {
    if (environment_.clock) return environment_.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QIcon MenuBarExtra::icon() {
    // Trays here do not recolour template images, so the mascot outline is drawn in the light
    // appearance's accent, which reads on light and dark panels alike.
    return MenuBarPimmoIcon::tinted(Theme::accent().resolved(Appearance::light));
}
