#include "Map/Treemap/TreemapView.h"

#include "ViewKit/Theme.h"
#include "ViewKit/ScanProgressViews.h"
#include "Map/MapPaintColors.h"
#include "Map/MapPainting.h"
#include "Map/MapTexts.h"
#include "Map/Treemap/LeaningTile.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QRegion>
#include <QRadialGradient>
#include <QToolTip>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The motion of a change of emphasis: the inspection's spring, else the house curve over the
// change's time.
Animation emphasisAnimation(TreemapRules::EmphasisMotion change) {
    switch (change) {
    case TreemapRules::EmphasisMotion::inspection: return Animation::springy(0.3, 0.84);
    case TreemapRules::EmphasisMotion::cleanup: return Animation::house(0.2);
    case TreemapRules::EmphasisMotion::spotlight: return Animation::house(0.16);
    case TreemapRules::EmphasisMotion::category: return Animation::house(0.14);
    case TreemapRules::EmphasisMotion::none: break;
    }
    return Animation::none();
}

const Animation kFrames = Animation::house(0.28);
const Animation kTileHover = Animation::house(0.12);
const Animation kTilt = Animation::springy(0.26, 0.84);
const Animation kTilePress = Animation::house(0.1);
const Animation kExplorePress = Animation::house(0.12);

// The hit shape of every tile: a rounded rectangle of this radius over its drawn rectangle.
constexpr double kHitRadius = 6;

// Where a tile's texts stand: the name's top and the size badge's below the tile's top, and the
// large size text's inset from its left and bottom edges (and its name's from the left).
constexpr double kNameTop = 8;
constexpr double kBadgeTop = 9;
constexpr double kTextInset = 10;

QFont nameFont(const MapTileLook& look) {
    return ViewFonts::font(look.namePointSize, QFont::DemiBold);
}
QFont badgeFont() {
    return ViewFonts::font(11, QFont::Medium);
}
QFont largeSizeFont(const MapTileLook& look) {
    return ViewFonts::font(look.largeSizePointSize, QFont::Bold, FontDesign::rounded);
}

// The pixels of a picture at `ratio` that what is drawn within `rect` may touch, its
// antialiasing included.
QRegion picturePixels(const QRectF& rect, double ratio) {
    const QRectF pixels(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
    return QRegion(pixels.toAlignedRect().adjusted(-2, -2, 2, 2));
}

QRectF lerp(const QRectF& from, const QRectF& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// `top` laid over `bottom`, as the painter's source-over blends them.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    if (a <= 0) return Qt::transparent;
    const auto mix = [&](double t, double b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a;
    };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())), static_cast<float>(a));
}

QFont noticeTitleFont() {
    return ViewFonts::font(12, QFont::DemiBold);
}
QFont noticeDetailFont() {
    return ViewFonts::font(11, QFont::Normal);
}
QFont listButtonFont() {
    return ViewFonts::font(11, QFont::DemiBold);
}
QFont hintFont() {
    return ViewFonts::font(12, QFont::Medium);
}

const QString& listButtonTitle() {
    static const QString title = QStringLiteral("See results in List");
    return title;
}

// The search notice's parts, laid out around the view's centre.
struct NoticeLayout {
    QRectF box;
    QRectF symbol;
    QPointF titleBaseline;
    QRectF button;
    QPointF detailBaseline;
};

NoticeLayout noticeLayout(const TreemapSearchNotice& notice, const QSizeF& size) {
    const QFontMetricsF title(noticeTitleFont());
    const QFontMetricsF detail(noticeDetailFont());
    const QFontMetricsF button(listButtonFont());
    const double buttonWidth = 10 + 11 + 5 + button.horizontalAdvance(listButtonTitle()) + 10;
    const double lowerWidth = notice.showsListButton ? buttonWidth : detail.horizontalAdvance(notice.detail);
    const double lowerHeight = notice.showsListButton ? 27 : detail.height();
    const double contentWidth = std::max({25.0, title.horizontalAdvance(notice.title), lowerWidth});
    const double contentHeight = 25 + 7 + title.height() + 7 + lowerHeight;
    NoticeLayout layout;
    layout.box = QRectF(size.width() / 2 - contentWidth / 2 - 14, size.height() / 2 - contentHeight / 2 - 14,
                        contentWidth + 28, contentHeight + 28);
    const double centreX = layout.box.center().x();
    double y = layout.box.top() + 14;
    layout.symbol = QRectF(centreX - 12.5, y, 25, 25);
    y += 25 + 7;
    layout.titleBaseline = QPointF(centreX - title.horizontalAdvance(notice.title) / 2, y + title.ascent());
    y += title.height() + 7;
    layout.button = QRectF(centreX - buttonWidth / 2, y, buttonWidth, 27);
    layout.detailBaseline = QPointF(centreX - lowerWidth / 2, y + detail.ascent());
    return layout;
}

QRectF cleanupHintRect(const QSizeF& size) {
    const QFontMetricsF metrics(hintFont());
    const double width = metrics.horizontalAdvance(TreemapRules::cleanupHint()) + 24;
    const double height = metrics.height() + 16;
    return {size.width() / 2 - width / 2, size.height() / 2 - height / 2, width, height};
}


}  // namespace

TreemapView::TreemapView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()) {
    inputs_.root = std::make_shared<const DiskNode>();
    driver_ = new AnimationDriver(this, [this] { return isAnimating(); });
    indicator_ = new ScanOrbitIndicator(25, environment, this);
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->hide();
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) { setReduceMotion(reduce); });
    setMouseTracking(true);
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
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop().has_value());
}

std::optional<QColor> TreemapView::backdrop() const {
    if (isWindow()) {
        // As the window's background is filled: its palette's window brush, when one colour.
        const QBrush window = palette().brush(QPalette::Window);
        if (window.style() == Qt::SolidPattern && window.isOpaque()) return window.color();
        return std::nullopt;
    }
    if (!hostBackdrop_) return std::nullopt;
    const QColor colour = hostBackdrop_();
    return colour.alpha() == 255 ? std::optional<QColor>(colour) : std::nullopt;
}

void TreemapView::fillBackdrop(QPainter& painter, const QRectF& area) const {
    const std::optional<QColor>& colour = frameBackdrop_;
    if (!colour) return;
    // As the window's background is filled: its colour in place of what was there.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area.isEmpty() ? QRectF(rect()) : area & QRectF(rect()), *colour);
    painter.restore();
}

TreemapView::~TreemapView() = default;

void TreemapView::placeScanIndicator() {
    const bool shows = pass_.overlay == TreemapOverlay::searchNotice &&
                       TreemapRules::searchNotice(inputs_).showsScanIndicator;
    indicator_->setVisible(shows);
    if (!shows) return;
    const QRectF symbol = noticeLayout(TreemapRules::searchNotice(inputs_), QSizeF(size())).symbol;
    const QSize hint = indicator_->sizeHint();
    indicator_->setGeometry(QRectF(symbol.center().x() - hint.width() / 2.0,
                                   symbol.center().y() - hint.height() / 2.0, hint.width(), hint.height())
                                .toAlignedRect());
}

double TreemapView::now() const {
    return frameTime_ ? *frameTime_ : timeline_.now();
}

void TreemapView::prepareTileFontsOnPool() {
    // Names (whose direction isolates send Qt through every fallback family, the costliest to
    // load), size badges, and the smallest size of a large tile's size text, the most common.
    PoolPainting::prepareEachThread([] {
        ViewFonts::prepare({{13, QFont::DemiBold},
                            {12, QFont::DemiBold},
                            {11, QFont::Medium},
                            {14, QFont::Bold, FontDesign::rounded}});
    });
}

void TreemapView::setInputs(const TreemapInputs& inputs) {
    const bool scanStarted = inputs.isScanning && !inputs_.isScanning;
    const int64_t bytesBefore = inputs_.root->bytes;
    // A new emphasis of the same tiles eases in: the tiles as they were fade out over the tiles
    // as they are (at once under reduce motion, or while the view is off screen).
    const TreemapRules::EmphasisMotion change = TreemapRules::emphasisMotion(inputs_, inputs);
    const bool sameTiles = inputs.root == inputs_.root && (inputs.root ? inputs.root->bytes : 0) == bytesBefore;
    if (change != TreemapRules::EmphasisMotion::none && sameTiles && !reduceMotion_ && isVisible()) {
        emphasisFrom_ = grab();
        emphasisFade_.jumpTo(1);
        emphasisFade_.setTarget(0, emphasisAnimation(change), now());
    }
    inputs_ = inputs;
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
    relayout(inputs_.root->bytes != bytesBefore);
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

void TreemapView::relayout(bool animate) {
    const double at = now();
    std::unordered_map<std::string, QRectF> before;
    if (animate && !reduceMotion_) {
        for (const MapTile& tile : pass_.tiles)
            before.emplace(tile.id(), drawnRect(tile.id()));
    }
    const std::vector<MapTile> old = animate && !reduceMotion_ ? pass_.tiles : std::vector<MapTile>{};

    DiskNodePtr hoveredNode;
    if (hoveredID_) {
        if (const MapTile* hovered = tile(*hoveredID_)) hoveredNode = hovered->node;
    }
    pass_ = TreemapPass::compute(inputs_, QSizeF(size()));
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
                m.from = TreemapRules::drawnRect(tile.frame);
                m.presence.jumpTo(0);
                m.presence.setTarget(1, kFrames, at);
            }
            motions_.emplace(id, std::move(m));
        }
        std::erase_if(departing_, [at](const Departing& d) { return !d.presence.isAnimating(at); });
        for (const MapTile& tile : old) {
            const std::string id = tile.id();
            if (indexByID_.count(id) != 0) continue;
            Departing gone{tile, before[id], AnimatedValue(1)};
            gone.presence.setTarget(0, kFrames, at);
            departing_.push_back(std::move(gone));
        }
        frameProgress_.jumpTo(0);
        frameProgress_.setTarget(1, kFrames, at);
    } else if (!animate) {
        // A resize or a change that keeps the root's bytes: tiles stand in their cells at once.
        motions_.clear();
        frameProgress_.jumpTo(1);
    } else {
        motions_.clear();
        departing_.clear();
        frameProgress_.jumpTo(1);
    }

    // A tile that left the map forgets its state; a dimmed tile comes back upright.
    std::erase_if(states_, [this](const auto& entry) { return indexByID_.count(entry.first) == 0; });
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
    placeScanIndicator();
    if (pointer_) pointerAt(*pointer_);
    AccessibleItems::notifyChanged(this);
    update();
    refreshAnimation();
}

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
    const QRectF target = TreemapRules::drawnRect(found->frame);
    const auto motion = motions_.find(id);
    if (motion == motions_.end()) return target;
    const double progress = frameProgress_.valueAt(now());
    return progress >= 1 ? target : lerp(motion->second.from, target, progress);
}

std::optional<QRectF> TreemapView::exploreButtonRect(const MapTile& tile) const {
    const DiskNode& node = *tile.node;
    if (!MapTexts::isExplorable(node) || !(tile.frame.width() > 130) || !(tile.frame.height() > 65) ||
        inputs_.isScanning)
        return std::nullopt;
    const TreemapRules::ExploreButton button = TreemapRules::exploreButton(tile.level);
    const QRectF drawn = drawnRect(tile.id());
    return QRectF(drawn.right() - button.inset - button.side, drawn.top() + button.inset, button.side,
                  button.side);
}

std::optional<QRectF> TreemapView::overlayRect() const {
    if (pass_.overlay == TreemapOverlay::searchNotice)
        return noticeLayout(TreemapRules::searchNotice(inputs_), QSizeF(size())).box;
    if (pass_.overlay == TreemapOverlay::cleanupHint) return cleanupHintRect(QSizeF(size()));
    return std::nullopt;
}

std::optional<QRectF> TreemapView::listButtonRect() const {
    if (pass_.overlay != TreemapOverlay::searchNotice) return std::nullopt;
    const TreemapSearchNotice notice = TreemapRules::searchNotice(inputs_);
    if (!notice.showsListButton) return std::nullopt;
    return noticeLayout(notice, QSizeF(size())).button;
}

qsizetype TreemapView::keptPictureBytes() const {
    const qsizetype fading = static_cast<qsizetype>(emphasisFrom_.width()) * emphasisFrom_.height() *
                             emphasisFrom_.depth() / 8;
    return resting_.sizeInBytes() + nested_.sizeInBytes() + fading;
}

TreemapView::Hit TreemapView::hitAt(const QPointF& point) const {
    Hit hit;
    if (pass_.overlay == TreemapOverlay::searchNotice && overlayRect()->contains(point)) {
        const std::optional<QRectF> button = listButtonRect();
        hit.listButton = button && button->contains(point);
        return hit;
    }
    for (auto it = pass_.tiles.rbegin(); it != pass_.tiles.rend(); ++it) {
        // The hit shape and the explore button lie within the drawn rectangle: a tile whose
        // rectangle misses the point is passed over without building either.
        const QRectF drawn = drawnRect(it->id());
        if (!drawn.contains(point)) continue;
        if (const std::optional<QRectF> button = exploreButtonRect(*it);
            button && Painting::circle(button->center(), button->width() / 2).contains(point)) {
            hit.tile = &*it;
            hit.explore = true;
            return hit;
        }
        if (Painting::roundedRect(drawn, kHitRadius).contains(point)) {
            hit.tile = &*it;
            return hit;
        }
    }
    return hit;
}

void TreemapView::pointerAt(const QPointF& point) {
    pointer_ = point;
    const Hit hit = hitAt(point);
    if (press_) {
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
    if (inputs_.isScanning) return;
    setHoveredTile(hit.tile);
    if (hit.tile) updateTilt(hit.tile, point - drawnRect(hit.tile->id()).topLeft());
}

void TreemapView::pointerGone() {
    pointer_.reset();
    if (inputs_.isScanning) return;
    setHoveredTile(nullptr);
}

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

bool TreemapView::isPressed(const std::string& id, bool explore) const {
    return press_ && press_->id == id && press_->explore == explore && !press_->listButton;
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
    if (event->button() != Qt::LeftButton) return;
    const Hit hit = hitAt(event->position());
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
    pointerAt(event->position());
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
    const MapTile* pressed = tile(press.id);
    if (!pressed) return;
    const DiskNodePtr node = pressed->node;
    if (press.explore) {
        if (exploreButtonRect(*pressed)) emit exploreRequested(node);
    } else if (!(inputs_.isScanning && MapTexts::isExplorable(*node))) {
        emit selectRequested(node);
    }
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    const Hit hit = hitAt(event->pos());
    if (!hit.tile) return;
    const DiskNodePtr node = hit.tile->node;
    NodeMenuServices services;
    services.clipboard = &environment_.clipboardToUse();
    services.fileManager = &environment_.fileManagerToUse();
    services.inspect = [this, node](const DiskNode&) { emit inspectRequested(node); };
    services.explore = [this, node](const DiskNode&) { emit exploreRequested(node); };
    QMenu* menu = NodeContextMenu::create(this, node, {inputs_.isScanning, false}, std::move(services));
    menu->popup(event->globalPos());
}

bool TreemapView::event(QEvent* event) {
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
    const qsizetype separator = key.indexOf(QChar(0));
    const MapTile* found = tile((separator < 0 ? key : key.left(separator)).toStdString());
    if (!found) return;
    if (separator >= 0) {
        if (exploreButtonRect(*found)) emit exploreRequested(found->node);
        return;
    }
    if (!(inputs_.isScanning && MapTexts::isExplorable(*found->node))) emit selectRequested(found->node);
}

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
    painter.setRenderHint(QPainter::Antialiasing);
    // One instant for the whole frame: parts of it are drawn on several threads at once, and
    // they must agree on where every tile stands.
    frameTime_ = timeline_.now();
    // Only where nothing else paints beneath: the attribute follows the backdrop between paints.
    frameBackdrop_ = testAttribute(Qt::WA_OpaquePaintEvent) ? backdrop() : std::nullopt;
    const auto unfreeze = qScopeGuard([this] {
        frameTime_.reset();
        frameBackdrop_.reset();
    });
    const double at = now();
    // Tiles that have faded out are gone for good.
    std::erase_if(departing_, [at](const Departing& d) { return !d.presence.isAnimating(at); });
    // While tiles move between cells or fade, everything is drawn as it stands this frame.
    if (frameProgress_.isAnimating(at) || !departing_.empty()) {
        // What a tile draws reaches past its rectangle by its shadow and its accent glow.
        constexpr double kReach = 16;
        const auto paintMoving = [&](QPainter& on, const QRectF& band) {
            fillBackdrop(on, band);
            const auto meets = [&](const QRectF& rect) {
                return band.isEmpty() || rect.adjusted(-kReach, -kReach, kReach, kReach).intersects(band);
            };
            for (const Departing& gone : departing_) {
                const double presence = gone.presence.valueAt(at);
                if (presence > 0 && meets(gone.rect))
                    paintTile(on, gone.tile, gone.rect, presence, false, TilePart::whole, band);
            }
            for (size_t i = 0; i < pass_.tiles.size(); ++i) {
                if (meets(drawnRect(pass_.tiles[i].id()))) paintTiles(on, i, i + 1, false, TilePart::whole, band);
            }
        };
        // Into a picture of ours (a window's backing store), in bands on the pool's threads, as
        // the resting pictures are drawn: a moving frame redraws every tile.
        if (!PoolPainting::paintOverInBands(painter, QRectF(rect()),
                                            [&](const std::vector<QPainter*>& painters, const QRectF& band) {
                                                paintMoving(*painters[0], band);
                                            }))
            paintMoving(painter, QRectF());
    } else {
        paintResting(painter);
    }
    if (pass_.overlay == TreemapOverlay::searchNotice) paintSearchNotice(painter);
    if (pass_.overlay == TreemapOverlay::cleanupHint) paintCleanupHint(painter);
    if (emphasisFade_.isAnimating(at)) {
        painter.setOpacity(std::clamp(emphasisFade_.valueAt(at), 0.0, 1.0));
        painter.drawPixmap(QPointF(0, 0), emphasisFrom_);
    } else if (!emphasisFrom_.isNull()) {
        emphasisFrom_ = QPixmap();  // the picture is let go once it has faded
    }
}

void TreemapView::paintTiles(QPainter& painter, size_t first, size_t last, bool rest, TilePart part,
                             const QRectF& area, NestedOver* over) const {
    const double at = now();
    for (size_t i = first; i < last; ++i) {
        const MapTile& tile = pass_.tiles[i];
        const std::string id = tile.id();
        const QRectF rect = drawnRect(id);
        if (rect.width() <= 0 || rect.height() <= 0) continue;
        double presence = 1;
        if (const auto m = motions_.find(id); m != motions_.end())
            presence = std::clamp(m->second.presence.valueAt(at), 0.0, 1.0);
        const std::optional<QRectF> button = exploreButtonRect(tile);
        // The explore button goes over the body and the nested tiles over the button: they
        // are not laid with the body there.
        if (over && button) over->pixels -= picturePixels(*button, over->picture->devicePixelRatio());
        paintTile(painter, tile, rect, presence, rest, part, area, over);
        if (part == TilePart::shadow) continue;
        if (button && (area.isEmpty() || button->intersects(area))) {
            painter.save();
            painter.setOpacity(presence);
            paintExploreButton(painter, tile, *button);
            painter.restore();
        }
    }
}

bool TreemapView::isLive(const MapTile& tile) const {
    const std::string id = tile.id();
    if (press_ && press_->id == id) return true;
    const TileState* state = tileState(id);
    if (!state) return false;
    const double at = now();
    return state->hovering || state->hover.valueAt(at) > 0 || state->hover.isAnimating(at) ||
           state->tiltX.valueAt(at) != 0 || state->tiltY.valueAt(at) != 0 || state->tiltX.isAnimating(at) ||
           state->tiltY.isAnimating(at);
}

size_t TreemapView::subtreeEnd(size_t index) const {
    const int level = pass_.tiles[index].level;
    size_t end = index + 1;
    while (end < pass_.tiles.size() && pass_.tiles[end].level > level)
        ++end;
    return end;
}

double TreemapView::paintRatio(const QPainter& painter) const {
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22())
        return device.m11();
    return devicePixelRatioF();
}

bool TreemapView::hasRestingPictures(double ratio) const {
    return hasLayers_ && layerKey_ == LayerKey{size(), ratio, revision_, static_cast<int>(Theme::appearance())};
}

void TreemapView::ensureRestingPictures(double ratio, const RestingBand& then) {
    if (hasRestingPictures(ratio)) return;
    const LayerKey key{size(), ratio, revision_, static_cast<int>(Theme::appearance())};
    // Drawn anew into the pictures there are when they keep their size: new inputs then cost
    // no new storage, which the bands would first have to fault in page by page.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    std::vector<QImage> pictures{std::move(resting_), std::move(nested_)};
    for (QImage& picture : pictures) {
        if (picture.size() != pixels || picture.devicePixelRatio() != ratio) {
            picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
        }
    }
    PoolPainting::paintInBands(pictures, QPoint(0, 0), [&](const std::vector<QPainter*>& painters, const QRectF& band) {
        paintRestingTiles(*painters[0], *painters[1], band);
        // Then the band's nested tiles over its top-level ones, pixel for pixel.
        const auto* nested = static_cast<const QImage*>(painters[1]->device());
        painters[0]->resetTransform();
        painters[0]->drawImage(QPointF(0, 0), *nested);
        if (!then) return;
        painters[0]->end();
        painters[1]->end();
        then(band, pictures[0], pictures[1]);
    });
    resting_ = std::move(pictures[0]);
    nested_ = std::move(pictures[1]);
    layerKey_ = key;
    hasLayers_ = true;
}

void TreemapView::paintRestingTiles(QPainter& top, QPainter& nested, const QRectF& band) const {
    // What a tile draws reaches past its rectangle by its shadow and its accent glow.
    constexpr double kReach = 16;
    for (size_t i = 0; i < pass_.tiles.size(); ++i) {
        const MapTile& tile = pass_.tiles[i];
        if (!drawnRect(tile.id()).adjusted(-kReach, -kReach, kReach, kReach).intersects(band)) continue;
        paintTiles(tile.level == 0 ? top : nested, i, i + 1, true, TilePart::whole, band);
    }
}

double TreemapView::placeRadius(const MapTile& tile) {
    return tile.level == 0 ? 9.0 : 6.0;
}

QPainterPath TreemapView::place(const MapTile& tile) const {
    return Painting::roundedRect(drawnRect(tile.id()), placeRadius(tile));
}

namespace {

// A tile's place: a rounded rectangle.
struct Place {
    QRectF rect;
    double radius = 0;
};

// How a rounded place meets the device pixels at a density: the pixels it covers whole, the
// pixels along its straight sides that it covers in part (each side's by the same fraction),
// and the squares of its rounded corners.
struct PlacePixels {
    QRegion whole;
    struct Side {
        QRect pixels;
        double covered = 0;
    };
    std::vector<Side> sides;
    // Each corner's square, and the place's shape there: a rounded rectangle of the place's
    // corner, no larger than the place, reaching well past the square (the place's whole shape
    // when it is too small for its corners to stand apart). A clip of the whole shape would cost
    // every row the place spans.
    struct Corner {
        QRect square;
        QPainterPath shape;
    };
    std::vector<Corner> corners;
    // Every pixel it touches.
    QRegion touched;
};

PlacePixels pixelsOf(const Place& place, double ratio) {
    PlacePixels pixels;
    const QRectF d(place.rect.x() * ratio, place.rect.y() * ratio, place.rect.width() * ratio,
                   place.rect.height() * ratio);
    const double k = std::clamp(place.radius * ratio, 0.0, std::min(d.width(), d.height()) / 2);
    if (d.width() <= 0 || d.height() <= 0) return pixels;
    const auto up = [](double v) { return static_cast<int>(std::ceil(v)); };
    const auto down = [](double v) { return static_cast<int>(std::floor(v)); };
    // Columns and rows: the sides' outer and inner whole pixels, and where the corners end.
    const int left = down(d.left()), fullLeft = up(d.left());
    const int right = up(d.right()), fullRight = down(d.right());
    const int top = down(d.top()), fullTop = up(d.top());
    const int bottom = up(d.bottom()), fullBottom = down(d.bottom());
    const int cornerLeft = std::min(up(d.left() + k), right), cornerRight = std::max(down(d.right() - k), left);
    const int cornerTop = std::min(up(d.top() + k), bottom), cornerBottom = std::max(down(d.bottom() - k), top);
    const auto span = [](int x0, int y0, int x1, int y1) {  // [x0, x1) × [y0, y1)
        return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
    };
    pixels.touched = QRegion(span(left, top, right, bottom));
    if (cornerLeft > cornerRight || cornerTop > cornerBottom) {
        // Too small for its corners to stand apart: all of it through a clip.
        pixels.corners.push_back({span(left, top, right, bottom), Painting::roundedRect(place.rect, place.radius)});
        return pixels;
    }
    pixels.whole = QRegion(span(fullLeft, cornerTop, fullRight, cornerBottom)) +
                   QRegion(span(cornerLeft, fullTop, cornerRight, fullBottom));
    const auto side = [&](const QRect& rect, double covered) {
        if (!rect.isEmpty() && covered > 0) pixels.sides.push_back({rect, covered});
    };
    if (fullLeft > left) side(span(left, cornerTop, fullLeft, cornerBottom), fullLeft - d.left());
    if (right > fullRight) side(span(fullRight, cornerTop, right, cornerBottom), d.right() - fullRight);
    if (fullTop > top) side(span(cornerLeft, top, cornerRight, fullTop), fullTop - d.top());
    if (bottom > fullBottom) side(span(cornerLeft, fullBottom, cornerRight, bottom), d.bottom() - fullBottom);
    const QRectF& r = place.rect;
    const QSizeF reach(std::min(r.width(), 2 * (place.radius + 2)), std::min(r.height(), 2 * (place.radius + 2)));
    const std::pair<QRect, QPointF> corners[] = {
        {span(left, top, cornerLeft, cornerTop), r.topLeft()},
        {span(cornerRight, top, right, cornerTop), QPointF(r.right() - reach.width(), r.top())},
        {span(left, cornerBottom, cornerLeft, bottom), QPointF(r.left(), r.bottom() - reach.height())},
        {span(cornerRight, cornerBottom, right, bottom),
         QPointF(r.right() - reach.width(), r.bottom() - reach.height())}};
    for (const auto& [square, at] : corners) {
        if (!square.isEmpty()) pixels.corners.push_back({square, Painting::roundedRect(QRectF(at, reach), place.radius)});
    }
    return pixels;
}

// The part of `picture` (drawn at the painter's density, its top-left at the view's) within
// `area` (its pixels) that lies inside the places `within` (all of it when there are none) and
// outside the places `without`, which lie each inside one of `within` or apart from them; the
// places' rims come out antialiased. Places of one list never overlap (sibling tiles). The
// pixels the places cover whole or leave whole are copied one to one, a place's straight sides
// with the part of them it covers as opacity, and only its rounded corners through a clip: a
// clip costs every row it spans. Of the pixels it would copy whole, those `laid` already (laid
// over a tile's body as the body was drawn) are left as they are.
void drawPicturePart(QPainter& painter, const QImage& picture, const std::vector<Place>& within,
                     const std::vector<Place>& without, const QRect& area, const QRegion& laid = {}) {
    const double ratio = picture.devicePixelRatio();
    const auto logical = [ratio](const QRect& pixels) {
        return QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio);
    };
    const QRegion bounds = area & QRect(QPoint(0, 0), picture.size());
    const double opacity = painter.opacity();
    const auto copy = [&](const QRegion& region, double part) {
        if (part <= 0) return;
        painter.setOpacity(opacity * std::min(part, 1.0));
        for (const QRect& rect : region & bounds)
            painter.drawImage(logical(rect), picture, QRectF(rect));
    };
    // A rounded corner through a clip of the place's shape there (or of the square less it).
    const auto corner = [&](const PlacePixels::Corner& corner, bool inside, const QRegion& skip) {
        const QRegion region = (QRegion(corner.square) & bounds) - skip;
        if (region.isEmpty()) return;
        QPainterPath clip = corner.shape;
        if (!inside) {
            clip.addRect(logical(corner.square));
            clip.setFillRule(Qt::OddEvenFill);
        }
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        for (const QRect& rect : region)
            painter.drawImage(logical(rect), picture, QRectF(rect));
        painter.restore();
    };
    std::vector<PlacePixels> in, out;
    QRegion outTouched;
    for (const Place& place : within)
        in.push_back(pixelsOf(place, ratio));
    for (const Place& place : without) {
        out.push_back(pixelsOf(place, ratio));
        outTouched += out.back().touched;
    }
    QRegion whole;
    if (within.empty()) {
        whole = bounds;
    } else {
        for (const PlacePixels& pixels : in)
            whole += pixels.whole;
    }
    copy(whole - outTouched - laid, 1);
    for (size_t i = 0; i < in.size(); ++i) {
        for (const PlacePixels::Side& side : in[i].sides)
            copy(QRegion(side.pixels) - outTouched, side.covered);
        painter.setOpacity(opacity);
        for (const PlacePixels::Corner& square : in[i].corners)
            corner(square, true, outTouched);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // Around a cut-out place: what it leaves whole of its pixels, and its rim in part.
        QRegion rim;
        for (const PlacePixels::Side& side : out[i].sides)
            rim += side.pixels;
        for (const PlacePixels::Corner& square : out[i].corners)
            rim += square.square;
        QRegion open = out[i].touched - out[i].whole - rim;
        if (!within.empty()) open &= whole;
        copy(open, 1);
        for (const PlacePixels::Side& side : out[i].sides)
            copy(within.empty() ? QRegion(side.pixels) : QRegion(side.pixels) & whole, 1 - side.covered);
        painter.setOpacity(opacity);
        for (const PlacePixels::Corner& square : out[i].corners)
            corner(square, false, within.empty() ? QRegion() : QRegion(square.square) - whole);
    }
    painter.setOpacity(opacity);
}

}  // namespace

void TreemapView::paintResting(QPainter& painter) {
    const double ratio = paintRatio(painter);
    std::vector<int> levels;
    std::vector<bool> live;
    levels.reserve(pass_.tiles.size());
    live.reserve(pass_.tiles.size());
    for (const MapTile& tile : pass_.tiles) {
        levels.push_back(tile.level);
        live.push_back(isLive(tile));
    }
    const TreemapRules::LiveCuts cuts = TreemapRules::liveCuts(levels, live);
    const auto placeOf = [this](size_t index) {
        const MapTile& tile = pass_.tiles[index];
        return Place{drawnRect(tile.id()), placeRadius(tile)};
    };
    // The top-level tile each live nested tile lies in, and whether that one is live too.
    const auto topOf = [this](size_t index) {
        while (index > 0 && pass_.tiles[index].level > 0)
            --index;
        return index;
    };
    const auto isLiveTop = [&cuts](size_t index) {
        return std::binary_search(cuts.ground.begin(), cuts.ground.end(), index);
    };
    std::vector<Place> groundCuts, nestedCuts, cutOfResting;
    for (const size_t index : cuts.ground) {
        groundCuts.push_back(placeOf(index));
        cutOfResting.push_back(groundCuts.back());
    }
    for (const size_t index : cuts.nested) {
        nestedCuts.push_back(placeOf(index));
        // One in a live top-level tile is cut with it.
        if (!isLiveTop(topOf(index))) cutOfResting.push_back(nestedCuts.back());
    }
    // In drawing order: the tiles at rest around the live ones and the live top-level tiles'
    // shadows; the live top-level tiles with the nested tiles at rest inside them; the live
    // nested tiles over what encloses them. Every pixel of it is drawn by one band with every
    // part in order.
    // The live nested tiles, each with the enclosing tiles at rest that show through its cut-out
    // place (a live top-level one is there already).
    struct LiveNested {
        size_t index = 0;
        std::vector<size_t> ancestors;
        QPainterPath place;
        QRectF reach;
    };
    // Where each live top-level tile draws: leaning, it reaches past its rectangle.
    std::vector<QRectF> groundReach;
    for (const size_t index : cuts.ground) {
        const MapTile& tile = pass_.tiles[index];
        const QRectF rect = drawnRect(tile.id());
        groundReach.push_back((tileTransform(tile, rect, false, nullptr).mapRect(rect) | rect).adjusted(-16, -16, 16, 16));
    }
    std::vector<LiveNested> liveNested;
    for (const size_t index : cuts.nested) {
        LiveNested live{index, {}, place(pass_.tiles[index]), {}};
        // What a tile draws reaches past its rectangle by its shadow and its accent glow.
        live.reach = drawnRect(pass_.tiles[index].id()).adjusted(-16, -16, 16, 16);
        int level = pass_.tiles[index].level;
        for (size_t j = index; j-- > 0 && level > 0;) {
            if (pass_.tiles[j].level == level - 1) {
                if (level > 1 || !isLiveTop(j)) live.ancestors.push_back(j);
                --level;
            }
        }
        liveNested.push_back(std::move(live));
    }
    // Where the nested picture may go over each live top-level tile's body as the body is
    // written (its pixels): what the tile's place covers whole, less the live nested tiles' places
    // and what the other live top-level tiles reach (drawn after it).
    std::vector<QRegion> laidOver;
    {
        QRegion cut;
        for (const Place& live : nestedCuts)
            cut += pixelsOf(live, ratio).touched;
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            QRegion pixels = pixelsOf(groundCuts[i], ratio).whole - cut;
            for (size_t j = 0; j < cuts.ground.size(); ++j) {
                if (j != i) pixels -= picturePixels(groundReach[j], ratio);
            }
            laidOver.push_back(std::move(pixels));
        }
    }
    const auto paintBand = [&](QPainter& on, const QRectF& band, const QImage& resting, const QImage& nested) {
        const QRect pixels = QRect(QPoint(static_cast<int>(std::floor(band.left() * ratio)),
                                          static_cast<int>(std::floor(band.top() * ratio))),
                                   QPoint(static_cast<int>(std::ceil(band.right() * ratio)) - 1,
                                          static_cast<int>(std::ceil(band.bottom() * ratio)) - 1));
        fillBackdrop(on, band);
        drawPicturePart(on, resting, {}, cutOfResting, pixels);
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            if (groundReach[i].intersects(band))
                paintTiles(on, cuts.ground[i], cuts.ground[i] + 1, false, TilePart::shadow, band);
        }
        QRegion laid;
        for (size_t i = 0; i < cuts.ground.size(); ++i) {
            if (!groundReach[i].intersects(band)) continue;
            // Laid with the body at full opacity only: the copy below takes the painter's.
            NestedOver over{&nested, on.opacity() == 1 ? laidOver[i] : QRegion()};
            paintTiles(on, cuts.ground[i], cuts.ground[i] + 1, false, TilePart::body, band, &over);
            if (over.laid) laid += over.pixels;
        }
        if (!cuts.ground.empty()) drawPicturePart(on, nested, groundCuts, nestedCuts, pixels, laid);
        // The live nested tiles over what encloses them.
        for (const LiveNested& live : liveNested) {
            if (!live.reach.intersects(band)) continue;
            if (!live.ancestors.empty()) {
                on.save();
                on.setClipPath(live.place, Qt::IntersectClip);
                for (auto it = live.ancestors.rbegin(); it != live.ancestors.rend(); ++it)
                    paintTiles(on, *it, *it + 1, true, TilePart::body, live.place.boundingRect());
                on.restore();
            }
            // Drawn whole in every band it meets, as small as it is: its thin edges then come
            // out as one drawing of it gives them.
            paintTiles(on, live.index, subtreeEnd(live.index), false);
        }
    };
    // Drawn in bands on the pool's threads straight into what the painter draws on: the large
    // copies and fills run there inline and side by side, where on this thread every few hundred
    // rows of them would be handed to the pool and waited for, and no picture of the frame is
    // kept or copied. A device that is no picture of ours to write into takes it all from here.
    const QTransform onDevice = painter.deviceTransform();
    QImage* image = PoolPainting::writablePixels(painter);
    if (!image) {
        ensureRestingPictures(ratio);
        paintBand(painter, QRectF(rect()), resting_, nested_);
    } else {
        // The live top-level tiles' kept shadows, drawn here before the bands start if they are
        // not kept yet (their copies into a pixel of nothing cost next to nothing): a band's
        // thread would otherwise draw one in the middle of the frame, and every other band
        // meeting it draw it again.
        {
            QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
            QPainter ahead(&none);
            ahead.setTransform(onDevice);
            for (const size_t index : cuts.ground) {
                if (tileState(pass_.tiles[index].id()))
                    paintTiles(ahead, index, index + 1, false, TilePart::shadow, QRectF(rect()));
            }
        }
        const QRect whole = onDevice.mapRect(QRectF(rect())).toAlignedRect();
        const auto [area, within] = PoolPainting::writableArea(painter, *image, QRectF(rect()));
        // Resting pictures drawn anew for a paint of all of the view, row for row over the
        // device's rows, draw each band of the frame as soon as the band's rows of them are done:
        // one hand-over to the pool rather than two, and the rows copied while they are fresh.
        const QPointF shift = onDevice.map(QPointF(0, 0));
        const bool together = !hasRestingPictures(ratio) && within.isEmpty() && area == whole &&
                              onDevice.m11() == ratio && onDevice.m22() == ratio &&
                              shift == QPointF(std::round(shift.x()), std::round(shift.y())) &&
                              whole.size() == (QSizeF(size()) * ratio).toSize();
        if (together) {
            ensureRestingPictures(ratio, [&](const QRectF& band, const QImage& resting, const QImage& nested) {
                const QRect rows = onDevice.mapRect(band).toAlignedRect() & area;
                PoolPainting::paintOver(*image, rows, onDevice, QRegion(),
                                        [&](const std::vector<QPainter*>& painters, const QRectF& part) {
                                            paintBand(*painters[0], part, resting, nested);
                                        });
            });
        } else {
            // A frame comes out the same however its rows are split, but this thread is left out
            // of the bands: taking them in strips of a few rows (each drawing whole again every
            // live nested tile it meets, and setting the leaning tile up again) made these frames
            // no faster, on a busy machine or an idle one.
            ensureRestingPictures(ratio);
            PoolPainting::paintOverInBands(*image, area, onDevice, within,
                                           [&](const std::vector<QPainter*>& painters, const QRectF& band) {
                                               paintBand(*painters[0], band, resting_, nested_);
                                           });
        }
    }
}

QTransform TreemapView::tileTransform(const MapTile& tile, const QRectF& rect, bool rest, double* opacity) const {
    const std::string id = tile.id();
    const TileState* state = rest ? nullptr : tileState(id);
    const double at = now();
    QTransform transform;
    const QPointF centre = rect.center();
    transform.translate(centre.x(), centre.y());
    if (!rest && isPressed(id, false)) {
        const double amount = pressAmount();
        const MapPressLook press = MapTileRules::pressLook(false, true, reduceMotion_);
        const double scale = 1 + (press.scale - 1) * amount;
        transform.scale(scale, scale);
        if (opacity) *opacity *= 1 + (press.opacity - 1) * amount;
    }
    if (state) {
        const double tiltX = state->tiltX.valueAt(at);
        const double tiltY = state->tiltY.valueAt(at);
        if (tiltX != 0) transform.rotate(tiltX, Qt::XAxis);
        if (tiltY != 0) transform.rotate(tiltY, Qt::YAxis);
    }
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

void TreemapView::paintTile(QPainter& painter, const MapTile& tile, const QRectF& rect, double presence,
                            bool rest, TilePart part, const QRectF& area, NestedOver* nested) const {
    const DiskNode& node = *tile.node;
    const std::string id = tile.id();
    const TileState* state = rest ? nullptr : tileState(id);
    const MapTileLook tileLook =
        MapTileRules::look(tile, inputs_.emphasis, pass_.query, pass_.flags(tile, inputs_),
                           inputs_.isScanning, state && state->hovering);
    const double at = now();
    const double hover = state ? std::clamp(state->hover.valueAt(at), 0.0, 1.0) : 0.0;
    const QColor spotlight = inputs_.emphasis.spotlightColor;
    const DiskCategory category = tileLook.colorCategory;
    const QColor fill = Theme::categoryFill(category);
    const QColor ink = Theme::categoryInk(category);
    const double w = tile.frame.width();
    const double h = tile.frame.height();

    painter.save();
    double opacity = presence;
    const QPointF centre = rect.center();
    const QTransform transform = tileTransform(tile, rect, rest, &opacity);
    // A leaning tile's outline, edges and texts follow the lean; its fills are laid out flat
    // (the brushes at the lean near where they matter) and clipped to the leaning outline. At
    // the few degrees a tile leans the two look alike, and a flat brush fills many times faster
    // than one in perspective.
    const bool leaning = !transform.isAffine();
    painter.setOpacity(painter.opacity() * opacity);
    // The shadow stays on the ground while the tile leans; a live tile's is kept as a picture.
    if (tileLook.shadow.color != MapColor::clear && part != TilePart::body) {
        const QColor shadow = MapPaintColors::resolve(tileLook.shadow, category, spotlight);
        if (state && !frameProgress_.isAnimating(at))
            liftedShadows_.paint(painter, rect, tileLook.cornerRadius, shadow, tileLook.shadowRadius,
                                 tileLook.shadowOffset);
        else
            MapPainting::paintSoftShadow(painter, rect, tileLook.cornerRadius, shadow, tileLook.shadowRadius,
                                         tileLook.shadowOffset, area);
    }
    if (part == TilePart::shadow) {
        painter.restore();
        return;
    }
    const QTransform ground = painter.transform();
    if (!leaning) painter.setTransform(transform, true);
    // Runs `draw` with the painter leaning as the tile does around `anchor`.
    const auto leaningAt = [&](const QPointF& anchor, const auto& draw) {
        if (!leaning) {
            draw();
            return;
        }
        painter.setTransform(LeaningTile::locallyAffine(transform, anchor) * ground);
        draw();
        painter.setTransform(ground);
    };

    // Within a band of a picture, an upright tile's shapes as far as they show there.
    const QRectF within = transform.isIdentity() ? area : QRectF();
    const QPainterPath fullShape = Painting::roundedRect(rect, tileLook.cornerRadius);
    const QPainterPath shape = MapPainting::roundedRectWithin(rect, tileLook.cornerRadius, within);
    const double ratio = paintRatio(painter);
    LeaningTile::Look lean;
    lean.rect = rect;
    lean.cornerRadius = tileLook.cornerRadius;
    // Upright, the painter is moved and scaled with the tile already.
    lean.lean = leaning ? transform : QTransform();
    // Fills `brush` (laid out flat, leaning with the tile around `anchor`) over the tile's shape.
    // `reach`, when not empty, bounds where the brush is other than clear (flat).
    const auto fillBody = [&](QBrush brush, const QPointF& anchor, const QRectF& reach = {}) {
        if (!leaning)
            MapPainting::fillRoundedRect(painter, rect, tileLook.cornerRadius, brush, 0, within);
        else
            LeaningTile::fillFlat(painter, lean, std::move(brush), anchor, reach);
    };
    // Whether something drawn within `bounds` (flat) shows in `area`.
    const auto shows = [&](const QRectF& bounds) {
        return area.isEmpty() || (leaning ? transform.mapRect(bounds) : bounds).adjusted(-4, -4, 4, 4).intersects(area);
    };
    // The even washes over the body: the hover's, then the spotlight's.
    std::vector<QColor> washes;
    if (tileLook.liveHover && hover > 0) washes.push_back(Painting::withOpacity(Qt::white, 0.13 * hover));
    if (tileLook.spotlightWashOpacity > 0)
        washes.push_back(Painting::withOpacity(spotlight, tileLook.spotlightWashOpacity));
    // A leaning tile takes them into the body's gradient, one fill for three: a wash laid over a
    // gradient is the gradient of its stops washed.
    // So does a live one large enough to lean, upright (as it starts to lean, or has settled),
    // where the painter lets it be written a pixel at a time: the whole tile in one pass, as in
    // the frames around it.
    const bool washedBody =
        !tileLook.safeMarked &&
        (leaning || (state && tileLook.hasPointerHighlight && LeaningTile::rasterizes(painter)));
    lean.from = Painting::withOpacity(fill, tileLook.bodyOpacityFrom);
    lean.to = Painting::withOpacity(fill, tileLook.bodyOpacityTo);
    if (washedBody) {
        for (const QColor& wash : washes) {
            lean.from = over(wash, lean.from);
            lean.to = over(wash, lean.to);
        }
    }
    if (tileLook.hasPointerHighlight && tileLook.liveHover && state && hover > 0) {
        lean.glows = true;
        lean.glow = {QPointF(rect.left() + state->highlightCenter.x() * rect.width(),
                             rect.top() + state->highlightCenter.y() * rect.height()),
                     0.68 * std::max(w, h), 0.27 * hover, 0.07 * hover};
    }
    const QColor innerEdge = Painting::withOpacity(Qt::white, tileLook.innerEdgeOpacity);
    const QColor outerEdge = MapPaintColors::resolve(tileLook.outerEdge.paint, category, spotlight);
    // An accent glow goes between the edges, a dashed edge in place of the outer one.
    const bool plainEdges = tileLook.glowOpacity <= 0 && tileLook.outerEdge.dashOn <= 0;
    if (washedBody) {
        // Body, washes, glow and, where plain, the edges: on a picture of ours a pixel at a time.
        if (plainEdges) {
            lean.hasEdges = true;
            lean.inner = {1, 1, innerEdge};
            lean.outer = {0, tileLook.outerEdge.width, outerEdge};
        }
        // The nested tiles over the body as it is written, but where the tile's texts go
        // over them (they come later): its header's and its size's rows.
        LeaningTile::Overlay overlay;
        if (nested && nested->picture && !nested->pixels.isEmpty() && plainEdges) {
            const double pictureRatio = nested->picture->devicePixelRatio();
            // With a few points to spare: the texts lean with the tile, and antialias.
            constexpr double kSpare = 6;
            const double header =
                kBadgeTop + std::max(QFontMetricsF(nameFont(tileLook)).height(), QFontMetricsF(badgeFont()).height()) +
                kSpare;
            overlay.picture = nested->picture;
            overlay.pixels = nested->pixels;
            const auto spare = [&](const QRectF& flat) {
                overlay.pixels -= picturePixels(transform.mapRect(flat), pictureRatio);
            };
            if (tileLook.showsName || tileLook.size == MapTileSize::badge)
                spare(QRectF(rect.left(), rect.top(), rect.width(), header));
            if (tileLook.size == MapTileSize::large) {
                const double height = QFontMetricsF(largeSizeFont(tileLook)).height() + kTextInset + kSpare;
                spare(QRectF(rect.left(), rect.bottom() - height, rect.width(), height));
            }
            nested->pixels = overlay.pixels;
        }
        const bool laid = LeaningTile::draw(painter, lean, area, ratio, overlay.picture ? &overlay : nullptr);
        if (nested) nested->laid = laid && overlay.picture;
    } else {
        if (leaning) {
            painter.save();
            LeaningTile::clipToOutline(painter, lean, area);
        }
        QLinearGradient body(rect.topLeft(), rect.bottomRight());
        body.setColorAt(0, lean.from);
        body.setColorAt(1, lean.to);
        fillBody(body, centre);
        if (tileLook.safeMarked) {
            painter.save();
            if (!leaning) painter.setClipPath(shape, Qt::IntersectClip);
            painter.setPen(QPen(Painting::withOpacity(ink, 0.16), 1));
            std::vector<QLineF> lines = MapTileRules::safeHatching(rect.size());
            for (QLineF& line : lines) {
                line.translate(rect.topLeft());
                // Straight lines stay straight in perspective: their ends are all that lean.
                if (leaning) line = transform.map(line);
            }
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
            painter.restore();
        }
        for (const QColor& wash : washes)
            fillBody(wash, centre);
        if (lean.glows) {
            QRadialGradient glow = LeaningTile::glowGradient(lean.glow);
            // Clear past its circle: a leaning tile's fill spares what lies beyond.
            fillBody(glow, lean.glow.centre, LeaningTile::glowReach(lean.glow));
        }
        if (leaning) painter.restore();
    }
    // Inner edge, inset by a point, then the outer edge with its glow.
    const auto fillEdge = [&](const QRectF& band, double width, const QBrush& brush) {
        if (leaning)
            LeaningTile::drawEdge(painter, lean, band, width, brush, ratio);
        else
            MapPainting::fillRoundedEdge(painter, band, tileLook.cornerRadius, width, brush, within);
    };
    // Within a band of a picture, an upright tile's plain edges are written pixel by pixel, both
    // at once: their fills cost far more in setup than in pixels. A leaning tile's come with its
    // body.
    const bool edgesDrawn =
        lean.hasEdges ||
        (!within.isEmpty() && plainEdges &&
         MapPainting::fillRoundedEdgesDirectly(painter,
                                               {{rect.adjusted(1, 1, -1, -1), tileLook.cornerRadius, 1, innerEdge},
                                                {rect, tileLook.cornerRadius, tileLook.outerEdge.width, outerEdge}}));
    if (!edgesDrawn) fillEdge(rect.adjusted(1, 1, -1, -1), 1, innerEdge);
    if (tileLook.glowOpacity > 0 || tileLook.outerEdge.dashOn > 0) {
        // Rare on a leaning tile (an inspected or focused one, the remainder): drawn in perspective.
        if (leaning) painter.setTransform(transform * ground);
        if (tileLook.glowOpacity > 0)
            MapPainting::paintSoftShadow(painter, rect, tileLook.cornerRadius,
                                         Painting::withOpacity(Theme::accent(), tileLook.glowOpacity), 6, {},
                                         within);
        if (tileLook.outerEdge.dashOn > 0) {
            QPen edge = MapPaintColors::pen(tileLook.outerEdge, category, spotlight);
            edge.setCapStyle(Qt::FlatCap);
            // Filled as an outline: dashes stroked by the painter would break at a band's edge.
            painter.fillPath(Painting::insideStroke(fullShape, edge), edge.brush());
        }
        if (leaning) painter.setTransform(ground);
    }
    if (!edgesDrawn && tileLook.outerEdge.dashOn <= 0) fillEdge(rect, tileLook.outerEdge.width, outerEdge);

    const QColor text = Painting::withOpacity(ink, tileLook.inkOpacity);
    if (tileLook.showsName) {
        const QFont font = nameFont(tileLook);
        const QFontMetricsF metrics(font);
        double x = rect.left() + kTextInset;
        double width = tileLook.nameWidth;
        const double top = rect.top() + kNameTop;
        if (shows(QRectF(x, top, std::max(0.0, width), metrics.height()))) leaningAt(QPointF(x, top), [&] {
            if (!tileLook.symbol.isEmpty()) {
                const double side = tileLook.symbolPointSize;
                SymbolCatalog::paint(painter, QRectF(x, top + (metrics.height() - side) / 2, side, side),
                                     tileLook.symbol, text, node.isSummary ? QFont::Normal : QFont::DemiBold);
                x += side + 5;
                width -= side + 5;
            }
            MapPainting::paintHighlightedLine(painter, SearchHighlightedName::runs(node.name, pass_.query), font,
                                              QPointF(x, top + metrics.ascent()), std::max(0.0, width), text,
                                              Theme::accent());
        });
    }
    if (tileLook.size == MapTileSize::large) {
        const ViewFonts::FittedText fitted = ViewFonts::fitted(
            tileLook.sizeText, largeSizeFont(tileLook), std::max(0.0, rect.width() - 2 * kTextInset), 0.65);
        const QFontMetricsF metrics(fitted.font);
        const QPointF baseline(rect.left() + kTextInset, rect.bottom() - kTextInset - metrics.descent());
        const QRectF bounds(baseline.x(), baseline.y() - metrics.ascent(), rect.width(), metrics.height());
        if (shows(bounds)) leaningAt(baseline, [&] {
            painter.setFont(fitted.font);
            painter.setPen(text);
            painter.drawText(baseline, fitted.text);
        });
    } else if (tileLook.size == MapTileSize::badge) {
        const QFont font = badgeFont();
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(tileLook.sizeText);
        const QPointF baseline(rect.right() - tileLook.badgeRightPadding - width,
                               rect.top() + kBadgeTop + metrics.ascent());
        if (shows(QRectF(baseline.x(), baseline.y() - metrics.ascent(), width, metrics.height()))) leaningAt(baseline, [&] {
            painter.setFont(font);
            painter.setPen(Painting::withOpacity(ink, 0.75));
            painter.drawText(baseline, tileLook.sizeText);
        });
    }
    painter.restore();
}

void TreemapView::paintExploreButton(QPainter& painter, const MapTile& tile, const QRectF& rect) const {
    const DiskCategory category = tile.node->category;
    painter.save();
    if (isPressed(tile.id(), true)) {
        const double amount = pressAmount();
        const MapPressLook press = MapTileRules::pressLook(true, true, reduceMotion_);
        const double scale = 1 + (press.scale - 1) * amount;
        painter.translate(rect.center());
        painter.scale(scale, scale);
        painter.translate(-rect.center());
        painter.setOpacity(painter.opacity() * (1 + (press.opacity - 1) * amount));
    }
    const QPainterPath disc = Painting::ellipse(rect);
    painter.fillPath(disc, QColor(Theme::categoryFill(category)));
    Painting::strokeInside(painter, disc, QPen(Painting::withOpacity(Theme::categoryInk(category), 0.3), 1));
    const double glyph = 10;
    SymbolCatalog::paint(painter,
                         QRectF(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph),
                         QStringLiteral("arrow.right"), Theme::categoryInk(category), QFont::Bold);
    painter.restore();
}

void TreemapView::paintSearchNotice(QPainter& painter) const {
    const TreemapSearchNotice notice = TreemapRules::searchNotice(inputs_);
    const NoticeLayout layout = noticeLayout(notice, QSizeF(size()));
    const QPainterPath box = Painting::roundedRect(layout.box, 12);
    Painting::drawShadow(painter, box, Painting::withOpacity(Theme::accent(), 0.1), 8, QPointF(0, 3));
    painter.fillPath(box, Painting::withOpacity(Theme::surface(), 0.96));
    Painting::strokeInside(painter, box, QPen(QColor(Theme::border()), 1));
    // The scan indicator is a child widget placed over the symbol's frame.
    if (!notice.showsScanIndicator)
        SymbolCatalog::paint(painter, layout.symbol.adjusted(3, 3, -3, -3),
                             QStringLiteral("sparkle.magnifyingglass"), Theme::accent(), QFont::Medium);
    painter.setFont(noticeTitleFont());
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(layout.titleBaseline, notice.title);
    if (notice.showsListButton) {
        const QRectF button = layout.button;
        painter.fillPath(Painting::capsule(button), QColor(Theme::accentSoft()));
        const QFont font = listButtonFont();
        const QFontMetricsF metrics(font);
        SymbolCatalog::paint(painter, QRectF(button.left() + 10, button.center().y() - 5.5, 11, 11),
                             QStringLiteral("list.bullet"), Theme::accent(), QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor(Theme::accent()));
        painter.drawText(QPointF(button.left() + 10 + 11 + 5,
                                 button.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                         listButtonTitle());
    } else {
        painter.setFont(noticeDetailFont());
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(layout.detailBaseline, notice.detail);
    }
}

void TreemapView::paintCleanupHint(QPainter& painter) const {
    const QRectF rect = cleanupHintRect(QSizeF(size()));
    const QPainterPath capsule = Painting::capsule(rect);
    painter.fillPath(capsule, Painting::withOpacity(Theme::surface(), 0.94));
    Painting::strokeInside(painter, capsule, QPen(QColor(Theme::border()), 1));
    const QFont font = hintFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(QPointF(rect.left() + 12, rect.top() + 8 + metrics.ascent()),
                     TreemapRules::cleanupHint());
}
