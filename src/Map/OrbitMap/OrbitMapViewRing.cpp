/*
 * Draws the ring from the view's state and turns pointer, key, menu and accessibility events on it
 * into calls on the view, which holds the hover and the inputs. Every paint, region query and
 * early start builds a new OrbitScene from the view at that moment. Pointer positions arrive in
 * the widget's coordinates and are moved by origin_ into the square's before the circle is tested;
 * the renderer's drawing and regions are moved by shift() instead. The scenes refer to the view's
 * data and to the kept identifiers, so itemsChanged() has to run once the view's items or labels
 * are replaced, before another scene is built.
 */
#include "Map/OrbitMap/OrbitMapViewParts.h"

#include "Map/MapTexts.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PointerHover.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <utility>

using namespace OrbitMapViewParts;

OrbitMapView::Ring::Ring(OrbitMapView& view) : QWidget(&view), view_(view) {
    AccessibleItems::install();
    // Without tracking, moves would arrive only while a button is held, and the hover lives on the
    // others.
    setMouseTracking(true);
    // Past a menu or a sheet no Leave comes: the hover follows where the pointer is then. A
    // slice the keys lifted stays lifted.
    new PointerHover(this, [this](const std::optional<QPointF>& at) {
        if (view_.keyHover_) return;
        if (at) {
            view_.ringPointerAt(toSquare(*at));
        } else {
            view_.ringPointerGone();
        }
    });
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The edge counts as inside. With a diameter of 200, (170, 170) lies 98.99 from the centre and
// hits, while (171, 171) lies 100.4 away and misses, as the square's corners do.
bool OrbitMapView::Ring::inCircle(const QPointF& squarePoint) const {
    const double r = diameter() / 2;
    return std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= r;
}

// False at the top folder, wherever the point lies. The ratio is of diameters, so half the product
// is the disc's radius; the centre's hover scale is left out, so the button's edge does not move
// as it grows.
bool OrbitMapView::Ring::inCentreButton(const QPointF& squarePoint) const {
    const double r = diameter() / 2;
    return view_.inputs_.canGoBack &&
           std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= diameter() * kCentreDiscRatio / 2;
}

// The slices in the view's order, then the Back button. Keys are node identifiers or "back", which
// the two methods below look up again; rectangles are in the ring's own coordinates.
std::vector<AccessibleItem> OrbitMapView::Ring::accessibleItems() const {
    std::vector<AccessibleItem> items;
    const double d = diameter();
    // Each slice, as the keys reach it: Return inspects it.
    const DiskNodePtr chosen = view_.keyboardNode();
    const bool focused = hasFocus();
    const int64_t rootBytes = view_.inputs_.root ? view_.inputs_.root->bytes : 0;
    for (const OrbitItem& slice : view_.items_) {
        const DiskNode& node = *slice.node;
        AccessibleItem item;
        item.key = QString::fromStdString(node.id());
        item.role = QAccessible::Button;
        const double radius = d / 2;
        // A slice is stood for by an upright square as wide as the band, at the middle of its
        // span. With a radius of 100 and an inner ratio of 0.5, the square would be centred 75 out
        // with sides of 50.
        const QPointF middle = OrbitGeometry::pointAt(QPointF(radius, radius), (slice.start + slice.end) / 2,
                                                      radius * (1 + OrbitGeometry::kInnerRatio) / 2);
        const double side = radius * (1 - OrbitGeometry::kInnerRatio);
        item.rect = QRectF(middle - QPointF(side / 2, side / 2), QSizeF(side, side)).translated(origin_);
        item.label = MapTexts::nameInText(node) + QStringLiteral(", ") + MapTexts::size(node.bytes, false) +
                     QStringLiteral(", ") + MapTexts::share(node.bytes, rootBytes) + QStringLiteral(" of this view");
        item.hint = QStringLiteral("Press Return to inspect");
        // The keyboard's slice is reported as focused only while the ring itself has the focus.
        item.focused = focused && chosen == slice.node;
        item.selected = view_.inputs_.emphasis.inspectedNodeID == node.id();
        item.hasMenu = true;
        items.push_back(std::move(item));
    }
    if (view_.inputs_.canGoBack) {
        const double side = d * kCentreDiscRatio;
        AccessibleItem back;
        back.key = QStringLiteral("back");
        back.role = QAccessible::Button;
        back.rect = QRectF(origin_.x() + (d - side) / 2, origin_.y() + (d - side) / 2, side, side);
        back.label = QStringLiteral("Back to parent folder");
        items.push_back(std::move(back));
    }
    return items;
}

// The key may come from an older list, so everything is checked anew: Back needs a parent folder
// still, and a slice that has gone does nothing.
void OrbitMapView::Ring::activateAccessibleItem(const QString& key) {
    if (key == QStringLiteral("back")) {
        if (view_.inputs_.canGoBack) emit view_.backRequested();
        return;
    }
    if (const OrbitItem* item = orbitItemWithID(view_.items_, key.toStdString())) emit view_.inspectRequested(item->node);
}

// There is no pointer to open at, so the menu opens at the ring's middle. A key that finds no
// slice opens none.
void OrbitMapView::Ring::showAccessibleMenu(const QString& key, int) {
    if (const OrbitItem* item = orbitItemWithID(view_.items_, key.toStdString()))
        view_.showMenu(item->node, mapToGlobal(rect().center()), true);
}


// Zero at the default origin. Where the view's edge cuts 6 points off the room on the left,
// origin_.x() is kBleed - 6 and the drawing moves 6 points left.
QPoint OrbitMapView::Ring::shift() const {
    return origin_ - QPoint(static_cast<int>(kBleed), static_cast<int>(kBleed));
}

void OrbitMapView::Ring::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.translate(shift());
    const OrbitScene now = scene();
    // The renderer takes the dirty area in its own coordinates, so the shift is taken off again.
    // It gets one rectangle round all the dirty pieces.
    renderer_.paint(painter, now, QRectF(event->region().boundingRect().translated(-shift())));
    // Cleared only once painted: until then changedRegion() has to keep including the centre.
    centreChanged_ = false;
}

namespace {

std::vector<std::string> idsOf(const std::vector<OrbitItem>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const OrbitItem& item : items)
        ids.push_back(item.id());
    return ids;
}

}  // namespace

// Position i here must belong to position i in the view's lists, as scene() pairs them by index.
// Replacing the strings ends any view a former scene held on them.
void OrbitMapView::Ring::itemsChanged() {
    itemIDs_ = idsOf(view_.items_);
    labelIDs_ = idsOf(view_.labels_);
}

OrbitScene OrbitMapView::Ring::scene() const {
    const OrbitMapView& v = view_;
    // One reading of the clock for the whole scene, so that a slice's start, end, hover and label
    // all stand at the same instant.
    const double at = v.now();
    OrbitScene scene;
    scene.inputs = &v.inputs_;
    scene.focus = &v.focus_;
    scene.hoveredID = v.hover_.hoveredID();
    scene.diameter = diameter();
    scene.devicePixelRatio = devicePixelRatioF();
    scene.revision = v.layerRevision_;
    scene.reveal = v.revealProgress();
    // Counts on past the sweep until the last labels have had time to appear; while it holds,
    // changedRegion() gives the whole ring.
    scene.sweeping = at - v.sweepStart_ < kSweepDuration + kLabelReveal.duration;
    scene.reduceMotion = v.reduceMotion();
    scene.focused = v.ringShowsFocus();
    // Values alone cannot tell a slice at rest from one about to lift: both have hover 0. The
    // target and the moving flags let the renderer prepare the lift and repaint its place.
    const auto standing = [at](const SliceMotion& motion, const DiskNodePtr& node, std::string_view id) {
        return OrbitSceneSlice{OrbitItem{node, motion.start.valueAt(at), motion.end.valueAt(at)},
                               id,
                               motion.hover.valueAt(at),
                               motion.presence.valueAt(at),
                               motion.hover.target(),
                               motion.start.isAnimating(at) || motion.end.isAnimating(at),
                               motion.hover.isAnimating(at),
                               motion.presence.isAnimating(at)};
    };
    scene.slices.reserve(v.items_.size());
    for (size_t i = 0; i < v.items_.size(); ++i) {
        const std::string& id = itemIDs_[i];
        const auto found = v.slices_.find(id);
        // A slice with no motion yet is left out of the scene rather than drawn at a guessed
        // place.
        if (found != v.slices_.end()) scene.slices.push_back(standing(found->second, v.items_[i].node, id));
    }
    for (const SliceMotion& motion : v.departing_)
        scene.departing.push_back(standing(motion, motion.node, {}));
    for (size_t i = 0; i < v.labels_.size(); ++i) {
        const OrbitItem& item = v.labels_[i];
        const std::string& id = labelIDs_[i];
        const auto found = v.labelMotions_.find(id);
        if (found == v.labelMotions_.end()) continue;
        const AnimatedValue& scale = found->second.scale;
        scene.labels.push_back({item, id, scale.valueAt(at), v.labelRevealed((item.start + item.end) / 2, at),
                                scale.isAnimating(at)});
    }
    OrbitSceneCentre& centre = scene.centre;
    centre.shown = &v.centreShown_;
    // Null when no former content is fading out; the renderer then draws the shown texts at full
    // opacity.
    centre.leaving = v.centreLeaving_ ? &*v.centreLeaving_ : nullptr;
    centre.size = &v.centreSize_;
    centre.now = at;
    centre.mascot = &v.environment_.mascotArtwork();
    centre.scale = v.centreScale_.valueAt(at);
    centre.tiltX = v.tiltX_.valueAt(at);
    centre.tiltY = v.tiltY_.valueAt(at);
    centre.fade = v.centreFade_.valueAt(at);
    centre.moving = v.centreScale_.isAnimating(at) || v.tiltX_.isAnimating(at) || v.tiltY_.isAnimating(at) ||
                    v.centreFade_.isAnimating(at);
    // Covers what the sampled numbers miss, such as new texts at an unchanged scale.
    centre.changed = centreChanged_;
    return scene;
}

// The renderer answers nothing when it cannot tell what changed, which means the whole ring; its
// answer is otherwise moved to the ring's place and cut to the widget.
QRegion OrbitMapView::Ring::changedRegion() const {
    const QRegion whole(rect());
    const std::optional<QRegion> changed = renderer_.changedRegion(scene());
    return changed ? changed->translated(shift()) & whole : whole;
}

void OrbitMapView::Ring::updateChanged() {
    const QRegion changed = changedRegion();
    if (!changed.isEmpty()) update(changed);
}

// A hidden ring starts nothing; its next paint makes the picture itself if none fits.
void OrbitMapView::Ring::startRestingPicture() {
    if (isVisible()) renderer_.startRestingPicture(scene());
}

// Hidden, a part already started is dropped, and a later paint clears the moving slices' places
// itself.
void OrbitMapView::Ring::startHoverParts() {
    if (isVisible())
        renderer_.startHoverParts(scene());
    else
        renderer_.forgetHoverParts();
}

void OrbitMapView::Ring::mousePressEvent(QMouseEvent* event) {
    if (!inCircle(toSquare(event->position()))) {
        // Ignored, a press in the square's corners goes on to the parent widget.
        event->ignore();
        return;
    }
    // A right press opens the slice's menu: the keys go to that slice first, so the focus
    // arrives there and stays there when the menu and what it opens have gone.
    if (event->button() == Qt::RightButton) view_.ringMenuPressed(toSquare(event->position()));
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) pressTarget_ = view_.ringTarget(toSquare(event->position()));
    event->accept();
}

void OrbitMapView::Ring::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click is a press and a release on the same slice or on the centre: a press on a slice
    // released over the centre neither opens the slice nor goes back.
    const QPointF point = toSquare(event->position());
    // Taken and cleared at once, so one press serves one release. Whether anything was pressed is
    // asked first, as two empty targets would compare equal.
    const std::optional<std::string> pressed = std::exchange(pressTarget_, std::nullopt);
    if (pressed && pressed == view_.ringTarget(point)) view_.ringClicked(point);
}

void OrbitMapView::Ring::keyPressEvent(QKeyEvent* event) {
    // Reset by each key press, so that a flag no context menu event came for cannot swallow a
    // later one.
    menuKeyPressed_ = false;
    // Arrows on the keypad carry this modifier and would otherwise fail the test for none below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (KeyboardRules::pressesFocused(event->key(), modifiers)) {
        view_.ringActivate();
        return;
    }
    if (KeyboardRules::opensMenu(event->key(), modifiers)) {
        menuKeyPressed_ = true;
        view_.showKeyboardMenu();
        return;
    }
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            view_.ringArrowKey(-1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            view_.ringArrowKey(+1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void OrbitMapView::Ring::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Arriving by a key, the keys are on an item from the start: the first row of the list
    // beside the ring where none is current.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ShortcutFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        view_.ringKeysArrived();
    update();
    // Told last, so that the keyboard's item is settled when the accessible items are asked for.
    AccessibleItems::notifyFocusEntered(this);
}

void OrbitMapView::Ring::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A menu the keys opened, or another window in front, leaves the keyboard's slice lifted.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        view_.ringKeysLeft();
    update();
}

void OrbitMapView::Ring::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key as the desktop reports it: the keyboard slice's menu, unless the key's own
    // press opened it already.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The flag is used up here, so just one event is passed over for each press.
        if (!std::exchange(menuKeyPressed_, false)) view_.showKeyboardMenu();
        return;
    }
    // The slice under the pointer, though an arrow key lifted another since the pointer last moved.
    view_.ringPointerAt(toSquare(event->pos()));
    // Asked after the hover has moved, since the menu is for what now lies under the pointer.
    if (view_.ringMenuItems().empty()) return;
    view_.showMenu(view_.hoveredNode(), event->globalPos(), true);
}

bool OrbitMapView::Ring::event(QEvent* event) {
    // Return inspects the keyboard slice, before any shortcut of the window.
    if (ButtonKeys::claimReturn(event)) return true;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF point = toSquare(help->pos());
        if (!inCircle(point)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The centre is tested first; elsewhere the text is the view's own.
        const QString text =
            inCentreButton(point) ? QStringLiteral("Back to parent folder") : view_.ringToolTip();
        QToolTip::showText(help->globalPos(), PlainText::forToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

