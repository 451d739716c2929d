#include "App/MenuBarExtra.h"

#include "Platform/SystemTrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

MenuBarExtra::Environment MenuBarExtra::systemEnvironment() {
    return {&SystemTrayIcon::isAvailable, [](MenuBarExtra& extra) -> std::unique_ptr<TrayIcon> {
                SystemTrayIcon::Actions actions;
                actions.onActivated = [&extra] { extra.togglePanel(); };
                actions.openMainWindow = [&extra] { emit extra.openMainWindowRequested(); };
                actions.quit = [&extra] { emit extra.quitRequested(); };
                return std::make_unique<SystemTrayIcon>(icon(), "Tavrik", std::move(actions));
            }};
}

MenuBarExtra::MenuBarExtra(Environment environment, std::function<QWidget*()> makePanelContent,
                           QObject* parent)
    : QObject(parent), environment_(std::move(environment)), makePanelContent_(std::move(makePanelContent)) {}

MenuBarExtra::~MenuBarExtra() {
    delete panel_.data();
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    const bool available = environment_.isTrayAvailable && environment_.isTrayAvailable();
    if (shouldShowIcon(inserted, available)) {
        if (!icon_ && environment_.makeIcon) icon_ = environment_.makeIcon(*this);
        if (icon_) icon_->setVisible(true);
        return;
    }
    if (icon_) icon_->setVisible(false);
    closePanel();
}

void MenuBarExtra::togglePanel() {
    if (panel_) {
        closePanel();
        return;
    }
    if (!inserted_) return;
    auto* panel = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    panel->setObjectName("menuBarPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(panel);
    if (makePanelContent_) layout->addWidget(makePanelContent_());
    panel->adjustSize();

    // Under the icon when the tray says where it is, else at the pointer; kept on screen.
    const QRect anchor = icon_ ? icon_->geometry() : QRect();
    const QPoint origin = anchor.isValid()
                              ? QPoint(anchor.center().x() - panel->width() / 2, anchor.bottom() + 4)
                              : QCursor::pos();
    if (QScreen* screen = QGuiApplication::screenAt(anchor.isValid() ? anchor.center() : origin)) {
        const QRect area = screen->availableGeometry();
        QPoint place = origin;
        if (place.y() + panel->height() > area.bottom()) {
            place.setY((anchor.isValid() ? anchor.top() : origin.y()) - panel->height() - 4);
        }
        place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() - panel->width())));
        place.setY(qBound(area.top(), place.y(), qMax(area.top(), area.bottom() - panel->height())));
        panel->move(place);
    } else {
        panel->move(origin);
    }
    panel_ = panel;
    panel->show();
}

void MenuBarExtra::closePanel() {
    if (panel_) panel_->close();
}

QIcon MenuBarExtra::icon() {
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2.5, 3.5, 13, 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(6, 7.5, 2, 2.4));
    painter.drawEllipse(QRectF(10, 7.5, 2, 2.4));
    QPainterPath ears;
    ears.moveTo(4, 5);
    ears.lineTo(5, 1);
    ears.lineTo(8, 4);
    ears.moveTo(14, 5);
    ears.lineTo(13, 1);
    ears.lineTo(10, 4);
    painter.setPen(QPen(Qt::black, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ears);
    painter.end();
    QIcon icon(pixmap);
    icon.setIsMask(true);
    return icon;
}
