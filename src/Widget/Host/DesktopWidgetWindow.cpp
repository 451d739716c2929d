#include "Widget/Host/DesktopWidgetWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/PlainText.h"
#include "Widget/Host/WidgetContainer.h"

namespace {

QString familyTitle(WidgetFamily family) {
    return family == WidgetFamily::systemMedium ? DesktopWidgetWindow::tr("Medium")
                                                : DesktopWidgetWindow::tr("Small");
}

}  // namespace

DesktopWidgetWindow::DesktopWidgetWindow(const WidgetPlugin& plugin, WidgetFamily family, bool darkDesktop,
                                         QWidget* parent)
    // A plain window: window managers may hide tool windows of an application that is not active,
    // and the host never is.
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint), plugin_(plugin),
      family_(family), darkDesktop_(darkDesktop) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(plugin.configuration().displayName);
    // A picture to assistive technology, named by the widget's kind and described by its words.
    AccessibleItems::makePicture(this);
    setAccessibleName(PlainText::spoken(plugin.configuration().displayName));
    redrawTimer_.setSingleShot(true);
    connect(&redrawTimer_, &QTimer::timeout, this, &DesktopWidgetWindow::redraw);
    applySize();
}

void DesktopWidgetWindow::applySize() {
    setFixedSize(plugin_.familySize(family_).toSize());
    // Without a compositor the corners outside the rounded frame would show black; the offscreen
    // platform has no masks at all.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) setMask(WidgetContainer::mask(size()));
}

void DesktopWidgetWindow::setFamily(WidgetFamily family) {
    if (family == family_) return;
    family_ = family;
    applySize();
    keepOnScreen();
    redraw();
}

void DesktopWidgetWindow::keepOnScreen() {
    // A widget that grew past the edge of its screen moves back onto it, as little as it can.
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QPoint inside(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
                        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (inside != frame.topLeft()) move(pos() + (inside - frame.topLeft()));
}

void DesktopWidgetWindow::setEntry(std::shared_ptr<const WidgetEntry> entry) {
    entry_ = std::move(entry);
    redraw();
}

void DesktopWidgetWindow::redraw() {
    redrawTimer_.stop();
    if (!entry_) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double ratio = windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
    const WidgetPicture picture = plugin_.render(*entry_, family_, ratio, now);
    picture_ = WidgetContainer::framed(picture.image, darkDesktop_ ? WidgetContainer::Appearance::dark
                                                                   : WidgetContainer::desktopAppearance());
    AccessibleNames::setDescription(this,
                                    PlainText::spoken(picture.accessibleTexts.join(QStringLiteral(", "))));
    if (picture.redrawAt) {
        const qint64 wait = std::clamp<qint64>(now.msecsTo(*picture.redrawAt), 0, 24LL * 3600 * 1000);
        redrawTimer_.start(static_cast<int>(wait));
    }
    update();
}

bool DesktopWidgetWindow::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange) redraw();
    return QWidget::event(event);
}

void DesktopWidgetWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (windowHandle() && !screenWatched_) {
        screenWatched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &DesktopWidgetWindow::redraw);
    }
    redraw();
}

void DesktopWidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!picture_.isNull()) painter.drawImage(QPointF(0, 0), picture_);
}

void DesktopWidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; otherwise it follows the pointer here.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void DesktopWidgetWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_) move(event->globalPosition().toPoint() - *dragOffset_);
}

void DesktopWidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragOffset_.reset();
        emit placed(pos());
    }
}

void DesktopWidgetWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move by the window manager ends without a release reaching the window: every move of a
    // window on show is where the widget now stands.
    if (isVisible()) emit placed(pos());
}

void DesktopWidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A popup, not a nested event loop: the window may be removed while the menu is open.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* families = new QActionGroup(menu);
    for (WidgetFamily family : plugin_.configuration().supportedFamilies) {
        QAction* action = menu->addAction(familyTitle(family));
        action->setCheckable(true);
        action->setChecked(family == family_);
        families->addAction(action);
        connect(action, &QAction::triggered, this, [this, family] { emit familyRequested(family); });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Open Tavrik")), &QAction::triggered, this, &DesktopWidgetWindow::openAppRequested);
    connect(menu->addAction(tr("Add Widget")), &QAction::triggered, this, &DesktopWidgetWindow::addRequested);
    menu->addSeparator();
    connect(menu->addAction(tr("Remove Widget")), &QAction::triggered, this, &DesktopWidgetWindow::removeRequested);
    menu->popup(event->globalPos());
}
