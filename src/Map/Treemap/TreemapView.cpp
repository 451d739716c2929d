/*
 * Shows a folder's treemap and turns pointer, keyboard and screen reader input into hover, press
 * and selection signals. New inputs or a new size go through one relayout, which computes a fresh
 * pass of tiles and carries hover, keyboard tile and motion over to it by tile id. Pointers and
 * indexes into the pass hold just until the next relayout, so lasting state is kept by id or by
 * node. Moving values are animated numbers read at an instant; painting freezes that instant and
 * hands the renderer a snapshot of where each tile stands. Code that sets a new target calls for a
 * repaint and a refresh of the animation driver.
 */
#include "Map/Treemap/TreemapView.h"

#include "Map/MapTexts.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "Map/OpenedFolderSpeech.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PointerHover.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// The motion of a change of emphasis: the inspection's spring, else the house curve over the
// change's time.
Animation emphasisAnimation(TreemapRules::EmphasisMotion change) {
    // The switch has no default, so a compiler that warns of unhandled enumerators can point here
    // when a kind of change is added. The case without motion breaks out to the return at the end.
    switch (change) {
    case TreemapRules::EmphasisMotion::inspection: return Animation::springy(0.3, 0.84);
    case TreemapRules::EmphasisMotion::cleanup: return Animation::house(0.2);
    case TreemapRules::EmphasisMotion::spotlight: return Animation::house(0.16);
    case TreemapRules::EmphasisMotion::category: return Animation::house(0.14);
    case TreemapRules::EmphasisMotion::none: break;
    }
    return Animation::none();
}

// One curve for the slide to new cells, the fade in of arriving tiles and the fade out of leaving
// ones. The relayout starts them at the same instant, and isAnimating relies on arrivals and slide
// ending together.
const Animation kFrames = Animation::house(0.28);
const Animation kTileHover = Animation::house(0.12);
const Animation kTilt = Animation::springy(0.26, 0.84);
const Animation kTilePress = Animation::house(0.1);
const Animation kExplorePress = Animation::house(0.12);

// The hit shape of every tile: a rounded rectangle of this radius over its drawn rectangle.
constexpr double kHitRadius = 6;

// Mixes position and size separately; t is not clamped here. From x 10 to x 30 at t 0.25 gives 10
// + 20 * 0.25 = 15.
QRectF lerp(const QRectF& from, const QRectF& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}


}  // namespace

TreemapView::TreemapView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()) {
    // The root is never left null: setInputs puts an empty node in place of a null one too, and
    // the code here reads its bytes, path and id without a check.
    inputs_.root = std::make_shared<const DiskNode>();
    // The driver learns through this callback whether anything still moves, so a new animated
    // value has to be counted in isAnimating as well.
    driver_ = new AnimationDriver(this, [this] { return isAnimating(); });
    indicator_ = new ScanOrbitIndicator(25, environment, this);
    // The indicator is a child widget lying over the map. Without this it would take the moves and
    // clicks made on it instead of letting them through to the view.
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->hide();
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) { setReduceMotion(reduce); });
    // Without tracking, Qt sends move events just while a button is held, and neither hover nor
    // tilt would follow a free pointer.
    setMouseTracking(true);
    // Past a menu or a sheet no Leave comes: the hover follows where the pointer is then. A
    // hover the keys gave a tile stays with the keys.
    new PointerHover(this, [this](const std::optional<QPointF>& at) {
        // While the keys own the hover, the position is merely remembered: pointerAt would clear
        // keyHover_ and move the hover to the tile under the pointer.
        if (keyHover_) {
            pointer_ = at;
        } else if (at) {
            pointerAt(*at);
        } else {
            pointerGone();
        }
    });
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Treemap"));
    AccessibleItems::install();
    updateBackdrop();
}

void TreemapView::setBackdrop(std::function<QColor()> colour) {
    hostBackdrop_ = std::move(colour);
    updateBackdrop();
    update();
}

void TreemapView::updateBackdrop() {
    // The attribute tells Qt that painting covers each pixel, so Qt clears nothing beforehand. It
    // may be set just when there is an opaque colour to fill with; otherwise stale pixels would
    // show between and through the tiles.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop().has_value());
}

std::optional<QColor> TreemapView::backdrop() const {
    if (isWindow()) {
        // As the window's background is filled: its palette's window brush, when one colour.
        const QBrush window = palette().brush(QPalette::Window);
        // A patterned or translucent window brush cannot be repeated by filling with one colour,
        // so such a window gets no backdrop and Qt goes on painting its background.
        if (window.style() == Qt::SolidPattern && window.isOpaque()) return window.color();
        return std::nullopt;
    }
    if (!hostBackdrop_) return std::nullopt;
    const QColor colour = hostBackdrop_();
    // Anything short of full opacity counts as no backdrop: alpha 255 passes, alpha 254 does not.
    return colour.alpha() == 255 ? std::optional<QColor>(colour) : std::nullopt;
}

TreemapView::~TreemapView() = default;

// Depends on the pass, the inputs and the view's size, so it runs at the end of a relayout, once
// all three are current.
void TreemapView::placeScanIndicator() {
    const bool shows = pass_.overlay == TreemapOverlay::searchNotice &&
                       TreemapRules::searchNotice(inputs_).showsScanIndicator;
    indicator_->setVisible(shows);
    if (!shows) return;
    const QRectF symbol = TreemapRenderer::noticeLayout(TreemapRules::searchNotice(inputs_), QSizeF(size())).symbol;
    const QSize hint = indicator_->sizeHint();
    // The indicator is centred on the notice's symbol and then widened to whole pixels. A hint of
    // 25 by 25 centred on (100, 100) spans 87.5 to 112.5 and becomes 87 to 113.
    indicator_->setGeometry(QRectF(symbol.center().x() - hint.width() / 2.0,
                                   symbol.center().y() - hint.height() / 2.0, hint.width(), hint.height())
                                .toAlignedRect());
}

double TreemapView::now() const {
    // Outside a paint each call reads the timeline afresh, so two calls may differ slightly.
    // Methods whose values must agree take the time once and pass it on.
    return frameTime_ ? *frameTime_ : timeline_.now();
}

void TreemapView::prepareTileFontsOnPool() {
    TreemapRenderer::prepareFontsOnPool();
}

// What depends on the difference between old and new inputs is worked out before inputs_ is
// overwritten. What depends on the new tiles waits until after the relayout.
void TreemapView::setInputs(const TreemapInputs& inputs) {
    const bool scanStarted = inputs.isScanning && !inputs_.isScanning;
    const int64_t bytesBefore = inputs_.root->bytes;
    // A new emphasis of the same tiles eases in: the tiles as they were fade out over the tiles
    // as they are (at once under reduce motion, or while the view is off screen).
    const TreemapRules::EmphasisMotion change = TreemapRules::emphasisMotion(inputs_, inputs);
    // The roots are compared as pointers: a new node object with equal contents counts as other
    // tiles and gets no cross-fade.
    const bool sameTiles = inputs.root == inputs_.root && (inputs.root ? inputs.root->bytes : 0) == bytesBefore;
    if (change != TreemapRules::EmphasisMotion::none && sameTiles && !reduceMotion_ && isVisible()) {
        // Grabbing paints the widget at once, so it must come before inputs_ changes to catch the
        // old look. A fade still under way is painted into the grab, and a second change therefore
        // starts from the blend on screen.
        emphasisFrom_ = grab();
        // This value is the opacity of the old picture. It starts from 1 even when an earlier fade
        // had brought it lower, because the new grab already holds that mixture.
        emphasisFade_.jumpTo(1);
        emphasisFade_.setTarget(0, emphasisAnimation(change), now());
    }
    // Another folder shown: the keys go on to the folder they leave, where the new map shows it
    // (back in a parent folder), else to the new map's first tile; a hover they gave a tile ends.
    const bool otherFolder = inputs_.root && inputs.root && inputs.root->path != inputs_.root->path;
    // Holding the old root keeps its node alive past the assignment below, so the speech at the
    // end can still compare the two folders.
    const DiskNodePtr shownBefore = inputs_.root;
    if (keyTileID_ && otherFolder) keyTileID_ = inputs_.root->id();
    const bool keysLeaveHover = otherFolder && keyHover_;
    inputs_ = inputs;
    // From here on the root may be dereferenced, even when the caller passed none.
    if (!inputs_.root) inputs_.root = std::make_shared<const DiskNode>();
    if (scanStarted) {
        // A scan clears every tile's hover and tilt at once, without reports.
        for (auto& [id, state] : states_) {
            state.hovering = false;
            state.hover.setTarget(0, motion(kTileHover), now());
            state.tiltX.setTarget(0, motion(kTilt), now());
            state.tiltY.setTarget(0, motion(kTilt), now());
        }
        hoveredID_.reset();
    }
    // With the keyboard here and no tile held, the new map's first one takes the keys.
    if (otherFolder && hasFocus() && !keyTileID_) keyTileID_ = inputs_.root->id();
    // Tiles move just when the root's byte count changed. This also covers opening another folder
    // of a different size, where ids found in both maps slide and the rest fade.
    relayout(inputs_.root->bytes != bytesBefore);
    // The relayout may already have cleared keyHover_, by moving the keys to another tile or by
    // giving the hover to the pointer. Testing the flag again here keeps a hover the pointer has
    // just taken from being ended.
    if (keysLeaveHover && std::exchange(keyHover_, false) && !inputs_.isScanning) setHoveredTile(nullptr);
    // The tile a screen reader was on is gone with the old map: the new folder is said, then the
    // tile the keys are on.
    OpenedFolderSpeech::sayIfOpened(this, shownBefore.get(), inputs_.root.get(),
                                    keyTileID_ ? QString::fromStdString(*keyTileID_) : QString());
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

// Replaces the pass and then settles everything that refers to its tiles: motions, states, hover,
// keyboard tile, indicator and accessible items. With `animate` the tiles travel from where they
// were drawn, unless reduce motion is on. MapTile pointers taken before the call must not be used
// after it.
void TreemapView::relayout(bool animate) {
    const double at = now();
    std::unordered_map<std::string, QRectF> before;
    // The old rectangles are read before pass_ is replaced, since drawnRect looks ids up in the
    // current pass. They are the places on screen, not the cells: a tile 40% of the way from x 100
    // to x 200 starts its next move at 140 and does not jump.
    if (animate && !reduceMotion_) {
        for (const MapTile& tile : pass_.tiles)
            before.emplace(tile.id(), drawnRect(tile.id()));
    }
    const std::vector<MapTile> old = animate && !reduceMotion_ ? pass_.tiles : std::vector<MapTile>{};

    // The node is kept by shared pointer because the hovered tile may be missing from the new
    // pass, and the end of its hover still has to be reported with its node.
    DiskNodePtr hoveredNode;
    if (hoveredID_) {
        if (const MapTile* hovered = tile(*hoveredID_)) hoveredNode = hovered->node;
    }
    pass_ = TreemapPass::compute(inputs_, QSizeF(size()));
    // The scene carries this number to the renderer. It goes up when the pass is replaced and when
    // reduce motion changes, but not for hover, press or plain animation frames.
    ++revision_;
    indexByID_.clear();
    indexByID_.reserve(pass_.tiles.size());
    for (size_t i = 0; i < pass_.tiles.size(); ++i)
        indexByID_.emplace(pass_.tiles[i].id(), i);

    if (animate && !reduceMotion_) {
        motions_.clear();
        for (const MapTile& tile : pass_.tiles) {
            const std::string id = tile.id();
            const auto found = before.find(id);
            Motion m;
            if (found != before.end()) {
                m.from = found->second;
            } else {
                // A tile new to the map starts at its final rectangle, so it fades in on the spot
                // and does not slide.
                m.from = TreemapRules::drawnRect(tile.frame);
                m.presence.jumpTo(0);
                m.presence.setTarget(1, kFrames, at);
            }
            motions_.emplace(id, std::move(m));
        }
        // Painting drops finished departures as well, but several relayouts can pass without a
        // paint in between, so the list is trimmed here before it grows.
        std::erase_if(departing_, [at](const Departing& d) { return !d.presence.isAnimating(at); });
        for (const MapTile& tile : old) {
            const std::string id = tile.id();
            if (indexByID_.count(id) != 0) continue;
            // The lookup finds an entry, because `before` and `old` were filled from the same
            // tiles under the same condition. The leaving tile stays at the rectangle it was last
            // drawn in while it fades from 1 to 0.
            Departing gone{tile, before[id], AnimatedValue(1)};
            gone.presence.setTarget(0, kFrames, at);
            departing_.push_back(std::move(gone));
        }
        // Progress restarts together with the newly taken starting rectangles. Keeping the old
        // progress would place the tiles part of the way along their new paths in the first frame.
        frameProgress_.jumpTo(0);
        frameProgress_.setTarget(1, kFrames, at);
    } else if (!animate) {
        // A resize or a change that keeps the root's bytes: tiles stand in their cells at once.
        motions_.clear();
        // departing_ is not cleared in this branch, so tiles already fading out finish their fade.
        // The reduce motion branch below drops them at once.
        frameProgress_.jumpTo(1);
    } else {
        motions_.clear();
        departing_.clear();
        frameProgress_.jumpTo(1);
    }

    // A tile that left the map forgets its state; a dimmed tile comes back upright.
    std::erase_if(states_, [this](const auto& entry) { return indexByID_.count(entry.first) == 0; });
    // Looking up the index cannot fail here: the erase above has just removed the states whose id
    // is not in the new map.
    for (auto& [id, state] : states_) {
        if (look(pass_.tiles[indexByID_.at(id)]).dimmed) {
            state.tiltX.setTarget(0, motion(kTilt), at);
            state.tiltY.setTarget(0, motion(kTilt), at);
        }
    }
    if (hoveredID_ && indexByID_.count(*hoveredID_) == 0) {
        // The hovered tile left the map: the pointer is no longer on it.
        hoveredID_.reset();
        if (hoveredNode) emit hoverReported(hoveredNode, false);
    }
    // The keys stay on a top-level tile: the one showing their node, else (their node left the
    // map) the new map's first one while the view has the keyboard.
    if (keyTileID_) {
        std::optional<size_t> kept = TreemapRules::topLevelTile(pass_.tiles, *keyTileID_);
        // Without keyboard focus no replacement is chosen and the keys' tile is simply forgotten;
        // focusInEvent picks the first tile when focus comes in by other means than the mouse.
        if (!kept && hasFocus()) kept = TreemapRules::keyStep(pass_.tiles, std::nullopt, Qt::Key_Home, {});
        const std::optional<std::string> id = kept ? std::optional<std::string>(pass_.tiles[*kept].id()) : std::nullopt;
        if (id != keyTileID_) {
            keyTileID_ = id;
            // The hover the keys gave their former tile goes with it.
            if (std::exchange(keyHover_, false) && !inputs_.isScanning) setHoveredTile(nullptr);
        }
    }
    placeScanIndicator();
    // The tiles may have moved under a resting pointer, so its last position is tested again. This
    // needs the new index and motions in place, and outside a scan it takes the hover back from
    // the keys.
    if (pointer_) pointerAt(*pointer_);
    AccessibleItems::notifyChanged(this);
    update();
    refreshAnimation();
}

// Turning reduce motion on ends running motion at once: tilts go flat, while hover and press jump
// to their targets, so a hovered tile stays bright and a held one stays pressed. Turning it off
// needs no such step, as later changes animate again.
void TreemapView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    ++revision_;
    if (!reduce) return;
    for (auto& [id, state] : states_) {
        state.tiltX.jumpTo(0);
        state.tiltY.jumpTo(0);
        state.hover.jumpTo(state.hover.target());
    }
    motions_.clear();
    departing_.clear();
    frameProgress_.jumpTo(1);
    pressed_.jumpTo(pressed_.target());
    update();
}

// Returns null for an id not in the current pass. The pointer leads into pass_.tiles and is good
// until the next relayout.
const MapTile* TreemapView::tile(const std::string& id) const {
    const auto found = indexByID_.find(id);
    return found == indexByID_.end() ? nullptr : &pass_.tiles[found->second];
}

const TreemapView::TileState* TreemapView::tileState(const std::string& id) const {
    const auto found = states_.find(id);
    return found == states_.end() ? nullptr : &found->second;
}

QPointF TreemapView::tilt(const std::string& id) const {
    const TileState* state = tileState(id);
    if (!state) return {};
    return {state->tiltX.valueAt(now()), state->tiltY.valueAt(now())};
}

MapTileLook TreemapView::look(const MapTile& tile) const {
    const TileState* state = tileState(tile.id());
    return MapTileRules::look(tile, inputs_.emphasis, pass_.query, pass_.flags(tile, inputs_),
                              inputs_.isScanning, state && state->hovering);
}

QRectF TreemapView::drawnRect(const std::string& id) const {
    const MapTile* found = tile(id);
    if (!found) return {};
    const auto motion = motions_.find(id);
    return drawnRect(*found, motion == motions_.end() ? nullptr : &motion->second);
}

// Gives the rectangle between the tile's starting place and its cell. Press and lean are not part
// of it, so hit testing, the focus ring and accessible items use the upright shape. The caller
// passes the motion in, which lets scene() look it up once for both rectangle and presence.
QRectF TreemapView::drawnRect(const MapTile& tile, const Motion* motion) const {
    const QRectF target = TreemapRules::drawnRect(tile.frame);
    if (!motion) return target;
    const double progress = frameProgress_.valueAt(now());
    return progress >= 1 ? target : lerp(motion->from, target, progress);
}

std::optional<QRectF> TreemapView::exploreButtonRect(const MapTile& tile) const {
    return TreemapRenderer::exploreButtonRect(tile, drawnRect(tile.id()), inputs_.isScanning);
}

std::optional<QRectF> TreemapView::overlayRect() const {
    return TreemapRenderer::overlayRect(inputs_, pass_, QSizeF(size()));
}

std::optional<QRectF> TreemapView::listButtonRect() const {
    if (pass_.overlay != TreemapOverlay::searchNotice) return std::nullopt;
    const TreemapSearchNotice notice = TreemapRules::searchNotice(inputs_);
    if (!notice.showsListButton) return std::nullopt;
    return TreemapRenderer::noticeLayout(notice, QSizeF(size())).button;
}

qsizetype TreemapView::keptPictureBytes() const {
    // Widening the first factor makes the whole product qsizetype, so a large picture does not
    // overflow int. At 2000 by 1000 pixels and 32 bits this is 8,000,000 bytes; a picture already
    // let go counts as 0.
    const qsizetype fading = static_cast<qsizetype>(emphasisFrom_.width()) * emphasisFrom_.height() *
                             emphasisFrom_.depth() / 8;
    return renderer_.keptPictureBytes() + fading;
}

// Finds what lies under a point: first the search notice, then the tiles from last to first. An
// empty hit means bare ground or the notice outside its button.
TreemapView::Hit TreemapView::hitAt(const QPointF& point) const {
    Hit hit;
    // The notice hides the tiles beneath it, so a point inside returns here even when it misses
    // the button. The dereference relies on overlayRect having a value whenever the overlay is the
    // search notice.
    if (pass_.overlay == TreemapOverlay::searchNotice && overlayRect()->contains(point)) {
        const std::optional<QRectF> button = listButtonRect();
        hit.listButton = button && button->contains(point);
        return hit;
    }
    // Going backwards lets the later tile win where rectangles overlap, as they can while tiles
    // slide to new cells.
    for (auto it = pass_.tiles.rbegin(); it != pass_.tiles.rend(); ++it) {
        // The hit shape and the explore button lie within the drawn rectangle: a tile whose
        // rectangle misses the point is passed over without building either.
        const QRectF drawn = drawnRect(it->id());
        if (!drawn.contains(point)) continue;
        // The button is hit as a circle, not as its square. For a button 24 wide centred on (100,
        // 100), the point (110, 110) is about 14 away, beyond the radius of 12, and falls to the
        // tile instead.
        if (const std::optional<QRectF> button = exploreButtonRect(*it);
            button && Painting::circle(button->center(), button->width() / 2).contains(point)) {
            hit.tile = &*it;
            hit.explore = true;
            return hit;
        }
        // A point in the cut-off corner misses this tile, and the loop goes on to the tiles before
        // it.
        if (Painting::roundedRect(drawn, kHitRadius).contains(point)) {
            hit.tile = &*it;
            return hit;
        }
    }
    return hit;
}

// Settles press, cursor, hover and tilt for a pointer position. The position is stored even during
// a scan, so that a later relayout can test it again.
void TreemapView::pointerAt(const QPointF& point) {
    pointer_ = point;
    const Hit hit = hitAt(point);
    if (press_) {
        // A press stays tied to what it began on: sliding off lets it out, and coming back presses
        // it in again. Moving from a tile's body to its explore button counts as leaving, because
        // both the id and the part must match.
        const bool same = hit.listButton
                              ? press_->listButton
                              : hit.tile && hit.tile->id() == press_->id && hit.explore == press_->explore;
        if (same != pressInside_) {
            pressInside_ = same;
            pressed_.setTarget(same ? 1 : 0, motion(press_->explore ? kExplorePress : kTilePress), now());
            update();
            refreshAnimation();
        }
    }
    setCursor(hit.tile || hit.listButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A scan suspends hover and tilt, but a held press and the cursor have already been dealt with
    // above and go on working.
    if (inputs_.isScanning) return;
    keyHover_ = false;
    setHoveredTile(hit.tile);
    if (hit.tile) updateTilt(hit.tile, point - drawnRect(hit.tile->id()).topLeft());
}

void TreemapView::pointerGone() {
    pointer_.reset();
    if (inputs_.isScanning) return;
    setHoveredTile(nullptr);
}

// Ends the hover of one tile and starts that of another, reporting the end before the start. The
// same id returns at once, so moving within a tile neither restarts its brightening nor reports it
// again. Null just ends the current hover.
void TreemapView::setHoveredTile(const MapTile* tile) {
    const std::optional<std::string> id = tile ? std::optional<std::string>(tile->id()) : std::nullopt;
    if (id == hoveredID_) return;
    const double at = now();
    if (hoveredID_) {
        const std::string oldID = *hoveredID_;
        hoveredID_.reset();
        TileState& state = states_[oldID];
        state.hovering = false;
        state.hover.setTarget(0, motion(kTileHover), at);
        // A tile that has left the map has no node to report here; the relayout reports that case
        // itself from the node it kept.
        if (const MapTile* old = this->tile(oldID)) {
            updateTilt(old, std::nullopt);
            emit hoverReported(old->node, false);
        }
    }
    if (tile) {
        hoveredID_ = id;
        TileState& state = states_[*id];
        state.hovering = true;
        state.hover.setTarget(1, motion(kTileHover), at);
        emit hoverReported(tile->node, true);
    }
    update();
    refreshAnimation();
}

void TreemapView::updateTilt(const MapTile* tile, const std::optional<QPointF>& point) {
    const std::optional<MapTileTilt> tilt =
        MapTileRules::pointerTilt(*tile, look(*tile).dimmed, inputs_.isScanning, reduceMotion_, point);
    // With no tilt from the rules, the state stays as it is. Otherwise the angles ease to their
    // targets while the highlight's centre jumps to the pointer.
    if (!tilt) return;
    TileState& state = states_[tile->id()];
    const double at = now();
    state.tiltX.setTarget(tilt->x, motion(kTilt), at);
    state.tiltY.setTarget(tilt->y, motion(kTilt), at);
    state.highlightCenter = tilt->highlightCenter;
    update();
    refreshAnimation();
}

std::vector<NodeMenuItem> TreemapView::menuItems(const std::string& id) const {
    const MapTile* found = tile(id);
    if (!found) return {};
    return NodeMenu::items(*found->node, {inputs_.isScanning, false});
}

QString TreemapView::toolTipAt(const QPointF& point) const {
    const Hit hit = hitAt(point);
    if (!hit.tile) return {};
    if (hit.explore) return TreemapRules::exploreToolTip(*hit.tile->node);
    return look(*hit.tile).toolTip;
}

double TreemapView::pressAmount() const {
    return std::clamp(pressed_.valueAt(now()), 0.0, 1.0);
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerGone();
}

void TreemapView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pointerGone();
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    // A right press opens the tile's menu: the keys go to that tile first, so they are there when
    // the menu and what it opened (the inspector) have gone, and a screen reader names that tile.
    if (event->button() == Qt::RightButton) {
        const Hit hit = hitAt(event->position());
        if (hit.tile && keyTileID_ != hit.tile->id()) {
            keyTileID_ = hit.tile->id();
            update();
            if (hasFocus()) AccessibleItems::notifyFocus(this, QString::fromStdString(*keyTileID_), -1);
        }
        // Nothing more happens for the right button here: the menu itself opens from the context
        // menu event.
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const Hit hit = hitAt(event->position());
    // A press whose release never arrived is dropped first, so a click on bare ground cannot leave
    // it held.
    press_.reset();
    if (hit.listButton) {
        press_ = Press{{}, false, true};
    } else if (hit.tile) {
        // A folder or remainder tile takes no click while a scan runs.
        if (!hit.explore && inputs_.isScanning && MapTexts::isExplorable(*hit.tile->node)) return;
        press_ = Press{hit.tile->id(), hit.explore, false};
    }
    if (!press_) return;
    pressInside_ = true;
    pressed_.setTarget(1, motion(press_->explore ? kExplorePress : kTilePress), now());
    update();
    refreshAnimation();
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !press_) return;
    // Runs the release position through the same path as a move, so pressInside_ is up to date
    // before it is read below.
    pointerAt(event->position());
    // The press is copied and cleared before any signal goes out, so a receiver that sets new
    // inputs finds no press held.
    const Press press = *press_;
    const bool inside = pressInside_;
    press_.reset();
    pressInside_ = false;
    pressed_.setTarget(0, motion(press.explore ? kExplorePress : kTilePress), now());
    update();
    refreshAnimation();
    if (!inside) return;
    if (press.listButton) {
        emit showListRequested();
        return;
    }
    // The tile is looked up again by id, since the map may have been laid out anew between press
    // and release. If it has gone, the click does nothing.
    const MapTile* pressed = tile(press.id);
    if (!pressed) return;
    const DiskNodePtr node = pressed->node;
    if (press.explore) {
        // The button is asked for again because a change since the press may have taken it away.
        if (exploreButtonRect(*pressed)) emit exploreRequested(node);
    } else if (!(inputs_.isScanning && MapTexts::isExplorable(*node))) {
        emit selectRequested(node);
    }
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key as the desktop reports it: the keys' tile's menu, unless the key's own press
    // opened it already.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The flag is set when the key press itself opened the menu. Reading it also clears it, so
        // just the one event that follows is swallowed.
        if (!std::exchange(menuKeyPressed_, false)) openKeyboardMenu();
        return;
    }
    const Hit hit = hitAt(event->pos());
    if (!hit.tile) return;
    showMenu(hit.tile->node, event->globalPos());
}

void TreemapView::showMenu(const DiskNodePtr& node, const QPoint& globalPosition) {
    NodeMenuServices services;
    services.clipboard = &environment_.clipboardToUse();
    services.fileManager = &environment_.fileManagerToUse();
    // The lambdas capture the node's shared pointer, which keeps the node alive for as long as the
    // callbacks exist, even if the map changes under the open menu.
    services.inspect = [this, node](const DiskNode&) { emit inspectRequested(node); };
    services.explore = [this, node](const DiskNode&) { emit exploreRequested(node); };
    QMenu* menu = NodeContextMenu::create(this, node, {inputs_.isScanning, false}, std::move(services));
    // popup returns at once, unlike exec, so the map goes on painting and taking new inputs while
    // the menu is open.
    menu->popup(globalPosition);
}

void TreemapView::openKeyboardMenu() {
    const MapTile* chosen = keyTileID_ ? tile(*keyTileID_) : nullptr;
    if (!chosen) return;
    const QRectF drawn = drawnRect(chosen->id());
    // The menu opens just inside the tile's corner: a tile drawn at (40, 60) gets it at (48, 68)
    // in the view, then mapped to the screen.
    showMenu(chosen->node, mapToGlobal(QPointF(drawn.left() + 8, drawn.top() + 8).toPoint()));
}

// `index` must be valid in the current pass, as the result of keyStep is used here. During a scan
// the keys still move from tile to tile, but no hover follows them.
void TreemapView::setKeyboardTile(size_t index) {
    const MapTile& chosen = pass_.tiles[index];
    keyTileID_ = chosen.id();
    if (!inputs_.isScanning) {
        keyHover_ = true;
        setHoveredTile(&chosen);
    }
    update();
    AccessibleItems::notifyFocus(this, QString::fromStdString(*keyTileID_), -1);
}

void TreemapView::keyPressEvent(QKeyEvent* event) {
    // Cleared with each key press, so a flag left over from a menu key that brought no context
    // menu event cannot swallow a later one.
    menuKeyPressed_ = false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const MapTile* chosen = keyTileID_ ? tile(*keyTileID_) : nullptr;
    if (KeyboardRules::pressesFocused(event->key(), modifiers)) {
        if (chosen && !(inputs_.isScanning && MapTexts::isExplorable(*chosen->node)))
            emit selectRequested(chosen->node);
        return;
    }
    if (KeyboardRules::opensMenu(event->key(), modifiers)) {
        menuKeyPressed_ = true;
        openKeyboardMenu();
        return;
    }
    // `chosen` points into pass_.tiles, so the distance from the first element is its index: the
    // third tile gives 2. With no tile held, keyStep starts from none.
    const std::optional<size_t> from =
        chosen ? std::optional<size_t>(static_cast<size_t>(chosen - pass_.tiles.data())) : std::nullopt;
    if (const std::optional<size_t> next = TreemapRules::keyStep(pass_.tiles, from, event->key(), modifiers)) {
        setKeyboardTile(*next);
        return;
    }
    // The base class ignores keys it does not use, which lets them travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

void TreemapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Entered from the keyboard, the keys hold a tile at once (the first one when they held none).
    if (event->reason() != Qt::MouseFocusReason && (!keyTileID_ || !tile(*keyTileID_))) {
        // This makes the tile current but gives it no hover, unlike a step made with the keys. On
        // an empty map there is no first tile and nothing is held.
        if (const std::optional<size_t> first = TreemapRules::keyStep(pass_.tiles, std::nullopt, Qt::Key_Home, {})) {
            keyTileID_ = pass_.tiles[*first].id();
        }
    }
    update();
    AccessibleItems::notifyFocusEntered(this);
}

void TreemapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A hover the keys set goes with the keyboard, but not for a menu they opened.
    const Qt::FocusReason reason = event->reason();
    // The exchange stands after the reason tests on purpose: when a popup or a window switch takes
    // the focus, keyHover_ keeps its value and the tile stays hovered.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && std::exchange(keyHover_, false) &&
        !inputs_.isScanning)
        setHoveredTile(nullptr);
    update();
}

bool TreemapView::event(QEvent* event) {
    // Return opens the keys' tile, before any shortcut of the window.
    if (ButtonKeys::claimReturn(event)) return true;
    // A new parent can turn the view into a window or back, and a new palette changes the window's
    // brush; either may change whether the backdrop is opaque.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) updateBackdrop();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

// Lists the tiles in pass order, each followed directly by its explore button where it has one.
// Rectangles are those drawn now, so they can be midway through a move.
std::vector<AccessibleItem> TreemapView::accessibleItems() const {
    std::vector<AccessibleItem> items;
    items.reserve(pass_.tiles.size());
    for (const MapTile& tile : pass_.tiles) {
        const MapTileLook tileLook = look(tile);
        AccessibleItem item;
        item.key = QString::fromStdString(tile.id());
        item.role = QAccessible::Button;
        item.rect = drawnRect(tile.id());
        item.label = tileLook.accessibilityLabel;
        item.hint = tileLook.accessibilityHint;
        item.selected = pass_.flags(tile, inputs_).isInspected;
        item.focused = hasFocus() && keyTileID_ == item.key.toStdString();
        item.hasMenu = true;
        // Matches the refusal in activateAccessibleItem, so an item announced as enabled does act
        // when activated.
        item.disabled = inputs_.isScanning && MapTexts::isExplorable(*tile.node);
        items.push_back(std::move(item));
        // The tile's explore button is an item of its own; its key adds a NUL, which no id holds.
        if (const std::optional<QRectF> button = exploreButtonRect(tile)) {
            AccessibleItem explore;
            explore.key = QString::fromStdString(tile.id()) + QChar(0) + QStringLiteral("explore");
            explore.role = QAccessible::Button;
            explore.rect = *button;
            explore.label = TreemapRules::exploreToolTip(*tile.node);
            explore.hint = QStringLiteral("Shows this item's contents in Explorer");
            items.push_back(std::move(explore));
        }
    }
    return items;
}

void TreemapView::activateAccessibleItem(const QString& key) {
    // Undoes the key built in accessibleItems. For a tile \"a\" the button's key is a, NUL,
    // explore: the separator is at 1 and the part before it is the id. A key without NUL is the
    // tile itself.
    const qsizetype separator = key.indexOf(QChar(0));
    const MapTile* found = tile((separator < 0 ? key : key.left(separator)).toStdString());
    if (!found) return;
    if (separator >= 0) {
        if (exploreButtonRect(*found)) emit exploreRequested(found->node);
        return;
    }
    if (!(inputs_.isScanning && MapTexts::isExplorable(*found->node))) emit selectRequested(found->node);
}

// Arriving tiles' fades are not asked about: they start with frameProgress_ on the same curve, so
// they end with it. Departures are asked separately, because they can outlast a relayout that sets
// progress straight to 1.
bool TreemapView::isAnimating() const {
    const double at = now();
    if (frameProgress_.isAnimating(at) || pressed_.isAnimating(at) || emphasisFade_.isAnimating(at)) return true;
    if (std::any_of(departing_.begin(), departing_.end(),
                    [at](const Departing& d) { return d.presence.isAnimating(at); }))
        return true;
    return std::any_of(states_.begin(), states_.end(), [at](const auto& entry) {
        const TileState& s = entry.second;
        return s.hover.isAnimating(at) || s.tiltX.isAnimating(at) || s.tiltY.isAnimating(at);
    });
}

bool TreemapView::isTicking() const {
    return driver_->isTicking();
}

void TreemapView::refreshAnimation() {
    driver_->refresh();
}

void TreemapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One instant for the whole frame: parts of it are drawn on several threads at once, and
    // they must agree on where every tile stands.
    frameTime_ = timeline_.now();
    // The guard releases the frozen time however the method is left. Were it to stay set, now()
    // would stand still and no animation would ever end.
    const auto unfreeze = qScopeGuard([this] { frameTime_.reset(); });
    const double at = now();
    // Tiles that have faded out are gone for good.
    std::erase_if(departing_, [at](const Departing& d) { return !d.presence.isAnimating(at); });
    renderer_.paint(painter, scene());
    // The old picture is laid over the finished new one with falling opacity, so the new look
    // shows through more and more.
    if (emphasisFade_.isAnimating(at)) {
        painter.setOpacity(std::clamp(emphasisFade_.valueAt(at), 0.0, 1.0));
        painter.drawPixmap(QPointF(0, 0), emphasisFrom_);
        painter.setOpacity(1);
    } else if (!emphasisFrom_.isNull()) {
        emphasisFrom_ = QPixmap();  // the picture is let go once it has faded
    }
    // Drawn last so that neither the tiles nor the fading picture cover it. The time is still
    // frozen, so the ring sits exactly on the tile's rectangle in this frame, even midway through
    // a move.
    if (keyTileID_ && FocusRing::shows(this)) FocusRing::paint(painter, drawnRect(*keyTileID_), kHitRadius);
}

// Takes the snapshot the renderer draws from. It points at inputs_ and pass_ without copying them,
// so it must be used before either is replaced.
TreemapScene TreemapView::scene() const {
    const double at = now();
    TreemapScene scene;
    scene.inputs = &inputs_;
    scene.pass = &pass_;
    scene.size = size();
    scene.devicePixelRatio = devicePixelRatioF();
    scene.revision = revision_;
    scene.reduceMotion = reduceMotion_;
    // Only where nothing else paints beneath: the attribute follows the backdrop between paints.
    if (testAttribute(Qt::WA_OpaquePaintEvent)) scene.backdrop = backdrop();
    scene.tiles.reserve(pass_.tiles.size());
    for (const MapTile& tile : pass_.tiles) {
        const std::string id = tile.id();
        TreemapSceneTile& standing = scene.tiles.emplace_back();
        // The check for emptiness spares a lookup per tile when nothing has moved. Motions stay
        // stored after they finish, and drawnRect then gives the plain cell rectangle.
        const auto m = motions_.empty() ? motions_.end() : motions_.find(id);
        const Motion* motion = m == motions_.end() ? nullptr : &m->second;
        standing.drawn = drawnRect(tile, motion);
        if (motion) standing.presence = std::clamp(motion->presence.valueAt(at), 0.0, 1.0);
        const TileState* state = states_.empty() ? nullptr : tileState(id);
        if (state) {
            standing.state = TreemapTileState{state->hovering, std::clamp(state->hover.valueAt(at), 0.0, 1.0),
                                              state->tiltX.valueAt(at), state->tiltY.valueAt(at),
                                              state->highlightCenter};
        }
        standing.live = isLive(id, state);
    }
    scene.cellsMoving = frameProgress_.isAnimating(at);
    for (const Departing& gone : departing_)
        scene.departing.push_back({gone.tile, gone.rect, gone.presence.valueAt(at)});
    // A press on the list button is left out, since it belongs to no tile and has no id.
    if (press_ && !press_->listButton) scene.press = TreemapScenePress{press_->id, press_->explore, pressAmount()};
    return scene;
}

// Both the value and the animation are asked about. A hover that has just begun still reads 0, and
// a springing tilt can pass through 0 on its way, yet neither tile is at rest. A held press counts
// even when the pointer has slid off the tile.
bool TreemapView::isLive(const std::string& id, const TileState* state) const {
    if (press_ && press_->id == id) return true;
    if (!state) return false;
    const double at = now();
    return state->hovering || state->hover.valueAt(at) > 0 || state->hover.isAnimating(at) ||
           state->tiltX.valueAt(at) != 0 || state->tiltY.valueAt(at) != 0 || state->tiltX.isAnimating(at) ||
           state->tiltY.isAnimating(at);
}

