#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/PaintedRowList.h"

#include "ViewKit/AnimationDriver.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PointerHover.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_set>
#include <cmath>

int PaintedRowDelegate::regionAt(int, const QPointF&, const QSizeF&) const {
    return kBodyRegion;
}

bool PaintedRowDelegate::isRegionEnabled(int, int) const {
    return true;
}

QString PaintedRowDelegate::toolTip(int, int) const {
    return {};
}

std::vector<PaintedRowDelegate::RegionItem> PaintedRowDelegate::accessibleRegions(int, const QSizeF&) const {
    return {};
}

AccessibleItem PaintedRowDelegate::accessibleItem(int) const {
    return {};
}

std::vector<PaintedControl> PaintedRowDelegate::controls(int, const QSizeF&) const {
    return {};
}

std::vector<PaintedControl> PaintedRowDelegate::rowAndButtons(const QRectF& rect, double radius, AccessibleItem row,
                                                               std::vector<RegionItem> buttons) {
    std::vector<PaintedControl> controls;
    PaintedControl whole;
    whole.region = kBodyRegion;
    whole.rect = rect;
    whole.radius = radius;
    whole.item = std::move(row);
    controls.push_back(std::move(whole));
    for (RegionItem& button : buttons) {
        PaintedControl control;
        control.region = button.region;
        control.rect = button.item.rect;
        control.radius = std::min(button.item.rect.width(), button.item.rect.height()) / 2;
        control.item = std::move(button.item);
        controls.push_back(std::move(control));
    }
    return controls;
}

bool PaintedRowDelegate::isAnimating() const {
    return false;
}

PaintedRowList::PaintedRowList(PaintedRowDelegate& delegate, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(delegate), timeline_(environment.viewTimeline()) {
    AccessibleItems::install();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    driver_ = new AnimationDriver(this, [this] { return isAnimating(); });
    // Past a menu or a sheet no Leave comes: the hover follows where the pointer is then.
    pointerHover_ = new PointerHover(this, [this](const std::optional<QPointF>& at) {
        if (at) {
            pointerAt(*at);
        } else {
            pointerGone();
        }
    });
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setSingleStep(20);
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    // A slim indicator over the rows' right edge rather than a desktop scroll bar with arrows.
    scrollBar_->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
        " min-height: 24px; margin: 2px 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (syncingScrollBar_) return;
        scroll_.jumpTo(clampOffset(value));
        afterChange();
    });
    updateScrollBar();
}

PaintedRowList::~PaintedRowList() = default;

double PaintedRowList::now() const {
    return timeline_.now();
}

void PaintedRowList::setRowHeight(double height) {
    rowHeight_ = std::max(1.0, height);
    updateScrollBar();
    afterChange();
}

void PaintedRowList::setRowSpacing(double spacing) {
    rowSpacing_ = std::max(0.0, spacing);
    updateScrollBar();
    afterChange();
}

void PaintedRowList::setContentMargins(const QMarginsF& margins) {
    margins_ = margins;
    updateScrollBar();
    afterChange();
}

void PaintedRowList::setRows(std::vector<std::string> ids, const Animation& moveAnimation) {
    setRows(std::move(ids), {}, moveAnimation);
}

void PaintedRowList::setRows(std::vector<std::string> ids, std::vector<double> heights,
                             const Animation& moveAnimation) {
    std::vector<double> above;
    if (!heights.empty()) {
        heights.resize(ids.size(), rowHeight_);
        above.reserve(heights.size() + 1);
        above.push_back(0);
        for (double& height : heights) {
            height = std::max(1.0, height);
            above.push_back(above.back() + height);
        }
    }
    const auto newSlotTop = [&](size_t index) {
        const double rows = above.empty() ? index * rowHeight_ : above[index];
        return margins_.top() + rows + index * rowSpacing_;
    };
    const double at = now();
    std::unordered_map<std::string, AnimatedValue> moving;
    const bool animated = moveAnimation.kind != Animation::Kind::none;
    std::vector<bool> listedBefore;  // with an animation: which new rows were listed already
    if (animated) {
        // Each row that stays starts from where it is drawn now and slides to its new slot. The
        // old rows are looked up by identifier; when no index of them was needed so far (a long
        // search list giving way to a folder's rows), the old list is gone through once instead.
        std::unordered_map<std::string_view, int> scanned;
        if (!indexed_) {
            std::unordered_map<std::string_view, int> wanted;
            for (size_t index = 0; index < ids.size(); ++index)
                wanted.emplace(ids[index], static_cast<int>(index));
            for (size_t index = 0; index < ids_.size() && scanned.size() < wanted.size(); ++index) {
                if (wanted.count(ids_[index]) != 0) scanned.emplace(ids_[index], static_cast<int>(index));
            }
        }
        const std::unordered_map<std::string_view, int>& before = indexed_ ? indexByID_ : scanned;
        listedBefore.assign(ids.size(), false);
        for (size_t index = 0; index < ids.size(); ++index) {
            const auto old = before.find(ids[index]);
            if (old == before.end()) continue;
            listedBefore[index] = true;
            const double drawnAt = slotTop(old->second) + moveOffset(ids[index], at);
            const double offset = drawnAt - newSlotTop(index);
            if (std::abs(offset) < 0.5) continue;
            AnimatedValue value(offset);
            value.setTarget(0, moveAnimation, at);
            moving.emplace(ids[index], value);
        }
        // The rows that were on screen and leave fade out from the picture taken before.
        if (!heldRects_.empty()) {
            const std::unordered_set<std::string_view> staying(ids.begin(), ids.end());
            const double ratio = heldPicture_.devicePixelRatio();
            for (const auto& [id, rect] : heldRects_) {
                if (staying.count(id) != 0) continue;
                const QRect source = QRectF(rect.topLeft() * ratio, rect.size() * ratio).toAlignedRect();
                Leaving gone{rect, heldPicture_.copy(source), AnimatedValue(1)};
                gone.opacity.setTarget(0, moveAnimation, at);
                leaving_.push_back(std::move(gone));
            }
        }
    }
    moving_ = std::move(moving);
    heldPicture_ = QPixmap();
    heldRects_.clear();
    indexByID_.clear();
    ids_ = std::move(ids);
    heights_ = std::move(heights);
    heightsAbove_ = std::move(above);
    indexed_ = false;
    listedRows_.reset();
    if (pressedID_ && indexOf(*pressedID_) < 0) pressedID_.reset();
    updateScrollBar();
    if (scroll_.target() > maximumScrollOffset()) scroll_.jumpTo(maximumScrollOffset());
    syncScrollBar();
    if (animated) {
        // The new rows on screen fade in (only those: a long list is not gone through for rows
        // no one sees).
        const auto [first, last] = slotRange(scroll_.valueAt(at));
        for (int index = first; index <= last; ++index) {
            if (listedBefore[static_cast<size_t>(index)]) continue;
            AnimatedValue fade(0);
            fade.setTarget(1, moveAnimation, at);
            appearing_.insert_or_assign(ids_[static_cast<size_t>(index)], fade);
        }
    }
    settleFocus();
    afterChange();
    // Rebuilt under a pointer that stays: the hover is read again where the pointer is, once the
    // rows are laid out (a pointer the list had not heard of yet included).
    if (isVisible()) pointerHover_->recheckSoon();
    AccessibleItems::notifyChanged(this);
}

void PaintedRowList::holdLeavingRows() {
    if (!isVisible()) return;
    heldRects_.clear();
    const auto [first, last] = slotRange(scroll_.valueAt(now()));
    const QRectF visible(rect());
    for (int index = first; index <= last; ++index) {
        const QRectF row = rowRect(index);
        if (row.intersects(visible)) heldRects_.emplace(ids_[index], row);
    }
    heldPicture_ = heldRects_.empty() ? QPixmap() : grab();
}

const std::unordered_map<std::string_view, int>& PaintedRowList::indexByID() const {
    if (!indexed_) {
        indexByID_.reserve(ids_.size());
        for (size_t index = 0; index < ids_.size(); ++index)
            indexByID_.emplace(ids_[index], static_cast<int>(index));
        indexed_ = true;
    }
    return indexByID_;
}

int PaintedRowList::indexOf(const std::string& id) const {
    const std::unordered_map<std::string_view, int>& index = indexByID();
    const auto found = index.find(id);
    return found == index.end() ? -1 : found->second;
}

void PaintedRowList::rowsChanged() {
    listedRows_.reset();
    settleFocus();
    afterChange();
}

void PaintedRowList::rowsChanged(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        updateRow(id);
    if (focus_ && std::find(ids.begin(), ids.end(), focus_->id) != ids.end()) settleFocus();
    if (pointer_) setHover(hitAt(*pointer_));
    driver_->refresh();
}

void PaintedRowList::updateRow(const std::optional<std::string>& id) {
    if (!id) return;
    const int index = indexOf(*id);
    if (index < 0) return;
    const QRectF rect = rowRect(index).intersected(QRectF(this->rect()));
    if (!rect.isEmpty()) update(rect.toAlignedRect());
}

double PaintedRowList::slotTop(int index) const {
    const double rows =
        heightsAbove_.empty() ? index * rowHeight_ : heightsAbove_[static_cast<size_t>(index)];
    return margins_.top() + rows + index * rowSpacing_;
}

double PaintedRowList::slotHeight(int index) const {
    return heights_.empty() ? rowHeight_ : heights_[static_cast<size_t>(index)];
}

int PaintedRowList::slotAt(double y) const {
    if (heightsAbove_.empty()) return static_cast<int>(std::floor(y / (rowHeight_ + rowSpacing_)));
    if (y < 0) return -1;
    // The last row whose top lies at or above `y`.
    int low = 0;
    int high = static_cast<int>(ids_.size());
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (heightsAbove_[static_cast<size_t>(middle)] + middle * rowSpacing_ <= y) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

double PaintedRowList::moveOffset(const std::string& id, double at) const {
    const auto found = moving_.find(id);
    return found == moving_.end() ? 0.0 : found->second.valueAt(at);
}

double PaintedRowList::contentHeight() const {
    const double heights = heightsAbove_.empty() ? ids_.size() * rowHeight_ : heightsAbove_.back();
    const double rows = ids_.empty() ? 0.0 : heights + (ids_.size() - 1) * rowSpacing_;
    return margins_.top() + rows + margins_.bottom();
}

double PaintedRowList::maximumScrollOffset() const {
    return std::max(0.0, contentHeight() - height());
}

double PaintedRowList::clampOffset(double offset) const {
    return std::clamp(offset, 0.0, maximumScrollOffset());
}

double PaintedRowList::currentScrollOffset() const {
    return scroll_.valueAt(now());
}

QRectF PaintedRowList::rowRect(int index) const {
    if (index < 0 || index >= static_cast<int>(ids_.size())) return {};
    const double at = now();
    const double top = slotTop(index) + moveOffset(ids_[index], at) - scroll_.valueAt(at);
    const double right = scrollBar_->isVisible() ? scrollBar_->x() : width();
    return {margins_.left(), top, std::max(0.0, right - margins_.left() - margins_.right()),
            slotHeight(index)};
}

void PaintedRowList::scrollTo(const std::string& id, Alignment alignment, const Animation& animation) {
    const int index = indexOf(id);
    if (index < 0) return;
    const double top = slotTop(index);
    const double offset =
        alignment == Alignment::top ? top - margins_.top() : top + slotHeight(index) / 2 - height() / 2.0;
    scrollToOffset(offset, animation);
}

void PaintedRowList::scrollToOffset(double offset, const Animation& animation) {
    const double target = clampOffset(offset);
    if (animation.kind == Animation::Kind::none) {
        scroll_.jumpTo(target);
    } else {
        scroll_.setTarget(target, animation, now());
    }
    syncScrollBar();
    afterChange();
}

void PaintedRowList::clearHover() {
    hoveredID_.reset();
    hoveredRegion_ = PaintedRowDelegate::kNoRegion;
    update();
}

bool PaintedRowList::isAnimating() const {
    const double at = now();
    if (scroll_.isAnimating(at) || delegate_.isAnimating()) return true;
    const auto moves = [at](const auto& entry) { return entry.second.isAnimating(at); };
    return std::any_of(moving_.begin(), moving_.end(), moves) ||
           std::any_of(appearing_.begin(), appearing_.end(), moves) ||
           std::any_of(leaving_.begin(), leaving_.end(),
                       [at](const Leaving& gone) { return gone.opacity.isAnimating(at); });
}

bool PaintedRowList::isTicking() const {
    return driver_->isTicking();
}

void PaintedRowList::afterChange() {
    if (pointer_) setHover(hitAt(*pointer_));
    update();
    driver_->refresh();
}

void PaintedRowList::updateScrollBar() {
    const double maximum = maximumScrollOffset();
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setRange(0, static_cast<int>(std::ceil(maximum)));
    scrollBar_->setPageStep(std::max(1, height()));
    const int barWidth = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
    scrollBar_->setVisible(maximum > 0);
}

void PaintedRowList::syncScrollBar() {
    syncingScrollBar_ = true;
    scrollBar_->setValue(static_cast<int>(std::lround(scroll_.valueAt(now()))));
    syncingScrollBar_ = false;
}

PaintedRowList::Hit PaintedRowList::hitAt(const QPointF& position) const {
    if (scrollBar_->isVisible() && position.x() >= scrollBar_->x()) return {};
    const double at = now();
    const double contentY = position.y() + scroll_.valueAt(at);
    // The slot under the point, then any sliding row drawn over it.
    std::vector<int> candidates;
    const int slot = slotAt(contentY - margins_.top());
    if (slot >= 0 && slot < static_cast<int>(ids_.size())) candidates.push_back(slot);
    for (const auto& [id, value] : moving_) {
        if (value.isAnimating(at)) candidates.push_back(indexOf(id));
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const QRectF rect = rowRect(*it);
        if (!rect.contains(position)) continue;
        return {*it, delegate_.regionAt(*it, position - rect.topLeft(), rect.size())};
    }
    return {};
}

void PaintedRowList::setHover(const Hit& hit) {
    std::optional<std::string> id;
    if (hit.index >= 0) id = ids_[hit.index];
    if (id == hoveredID_) {
        if (hit.region != hoveredRegion_) {
            hoveredRegion_ = hit.region;
            updateRow(id);
        }
        return;
    }
    const std::optional<std::string> old = hoveredID_;
    hoveredID_ = id;
    hoveredRegion_ = hit.region;
    updateRow(old);
    updateRow(id);
    if (old) emit rowHovered(*old, false);
    if (id) emit rowHovered(*id, true);
}

void PaintedRowList::pointerAt(const QPointF& position) {
    pointer_ = position;
    setHover(hitAt(position));
}

void PaintedRowList::pointerGone() {
    pointer_.reset();
    setHover({});
}

QPainterPath PaintedRowList::leavingRowArea(const QRectF& place, const std::vector<QRectF>& solidRows) {
    QPainterPath area;
    area.addRect(place);
    QPainterPath covered;
    covered.setFillRule(Qt::WindingFill);
    for (const QRectF& row : solidRows)
        if (row.intersects(place)) covered.addRect(row);
    return covered.isEmpty() ? area : area.subtracted(covered);
}

void PaintedRowList::paintEvent(QPaintEvent* event) {
    if (scroll_.isAnimating(now()) || scrollBar_->value() != std::lround(scroll_.valueAt(now())))
        syncScrollBar();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double at = now();
    const double offset = scroll_.valueAt(at);
    const auto [first, last] = slotRange(offset);
    const QRectF visible(event->rect());
    int painted = 0;
    // Rows that left fade first, under the rows of this frame and only where none of the rows
    // that stay is drawn (a row sliding through the place of one that left is never written over
    // by its picture); finished fades are forgotten.
    if (!leaving_.empty()) {
        std::vector<QRectF> solid;
        for (int index = first; index <= last; ++index)
            if (!appearing_.count(ids_[index])) solid.push_back(rowRect(index));
        for (const auto& [id, slide] : moving_) {
            const int index = indexOf(id);
            if (index >= 0 && (index < first || index > last) && !appearing_.count(id)) solid.push_back(rowRect(index));
        }
        for (const Leaving& gone : leaving_) {
            painter.save();
            painter.setClipPath(leavingRowArea(gone.rect, solid), Qt::IntersectClip);
            painter.setOpacity(std::clamp(gone.opacity.valueAt(at), 0.0, 1.0));
            painter.drawPixmap(gone.rect.topLeft(), gone.picture);
            painter.restore();
        }
    }
    // Sliding rows are drawn over the settled ones, those rising to an earlier place over those
    // sinking; each row shows only where no row drawn after it lies, so two rows that trade places
    // pass one over the other rather than through each other (their texts never mix).
    std::vector<std::pair<int, QRectF>> sliding;
    for (const auto& [id, slide] : moving_) {
        if (const int index = indexOf(id); index >= 0) sliding.emplace_back(index, rowRect(index));
    }
    std::sort(sliding.begin(), sliding.end(), [&](const auto& a, const auto& b) {
        const bool aRises = moveOffset(ids_[a.first], at) > 0, bRises = moveOffset(ids_[b.first], at) > 0;
        return aRises != bRises ? bRises : a.first < b.first;
    });
    auto paintRow = [&](int index, std::size_t coveredFrom) {
        const QRectF rect = rowRect(index);
        if (!rect.intersects(visible)) return;
        std::vector<QRectF> over;
        for (std::size_t later = coveredFrom; later < sliding.size(); ++later)
            if (sliding[later].first != index && sliding[later].second.intersects(rect)) over.push_back(sliding[later].second);
        PaintedRowState state;
        state.hovered = hoveredID_ && *hoveredID_ == ids_[index];
        if (state.hovered) state.hoveredRegion = hoveredRegion_;
        if (pressedID_ && *pressedID_ == ids_[index] && state.hovered && hoveredRegion_ == pressedRegion_)
            state.pressedRegion = pressedRegion_;
        painter.save();
        if (!over.empty()) painter.setClipPath(leavingRowArea(rect, over), Qt::IntersectClip);
        if (const auto fade = appearing_.find(ids_[index]); fade != appearing_.end())
            painter.setOpacity(std::clamp(fade->second.valueAt(at), 0.0, 1.0));
        delegate_.paintRow(painter, index, rect, state);
        painter.restore();
        ++painted;
    };
    for (int index = first; index <= last; ++index) {
        if (!moving_.count(ids_[index])) paintRow(index, 0);
    }
    for (std::size_t order = 0; order < sliding.size(); ++order) paintRow(sliding[order].first, order + 1);
    // Finished slides are forgotten.
    std::erase_if(moving_, [at](const auto& entry) { return !entry.second.isAnimating(at); });
    painter.setOpacity(1);
    if (showsFocusRing()) {
        if (const std::optional<FocusedControl> focused = focusedNow())
            FocusRing::paint(painter, focused->control.rect.translated(rowRect(focused->index).topLeft()),
                             focused->control.radius);
    }
    std::erase_if(leaving_, [at](const Leaving& gone) { return !gone.opacity.isAnimating(at); });
    std::erase_if(appearing_, [at](const auto& entry) { return !entry.second.isAnimating(at); });
    lastPainted_ = painted;
}

void PaintedRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScrollBar();
    if (scroll_.target() > maximumScrollOffset()) scroll_.jumpTo(maximumScrollOffset());
    syncScrollBar();
    afterChange();
}

void PaintedRowList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown under a pointer that stays (a page of rows put up in place of another): no event
    // tells of the pointer, its place is read.
    pointerHover_->recheckSoon();
}

void PaintedRowList::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The list moved under a pointer that stayed: the rows under it are others now.
    if (pointer_) pointerHover_->recheckSoon();
}

void PaintedRowList::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void PaintedRowList::leaveEvent(QEvent* event) {
    pointerGone();
    QWidget::leaveEvent(event);
}

void PaintedRowList::mousePressEvent(QMouseEvent* event) {
    pointerAt(event->position());
    if (event->button() == Qt::LeftButton && hoveredID_ && hoveredRegion_ != PaintedRowDelegate::kNoRegion) {
        pressedID_ = hoveredID_;
        pressedRegion_ = hoveredRegion_;
        // A click moves the keyboard focus to the control it lands on, without the ring.
        if (focusPolicy() != Qt::NoFocus) {
            keyboardFocus_ = false;
            const int index = indexOf(*hoveredID_);
            const std::vector<PaintedControl> controls = controlsOf(index);
            if (const PaintedControl* control = findControl(controls, hoveredRegion_); control && control->focusable)
                focusLine(index, control->line, 0, control->region);
        }
        update();
    } else if (event->button() == Qt::RightButton && hoveredID_ && focusPolicy() != Qt::NoFocus) {
        // The keys go to the row whose menu the pointer opens (the control pressed, else the
        // row's first), so they are there when the menu and what it opens have gone; no ring.
        keyboardFocus_ = false;
        const int index = indexOf(*hoveredID_);
        const std::vector<PaintedControl> controls = controlsOf(index);
        const PaintedControl* control = findControl(controls, hoveredRegion_);
        if (!control || !control->focusable) {
            const auto first = std::find_if(controls.begin(), controls.end(),
                                            [](const PaintedControl& each) { return each.focusable; });
            control = first == controls.end() ? nullptr : &*first;
        }
        if (control) focusLine(index, control->line, 0, control->region);
        update();
    }
    event->accept();
}

void PaintedRowList::mouseReleaseEvent(QMouseEvent* event) {
    pointerAt(event->position());
    if (event->button() != Qt::LeftButton || !pressedID_) return;
    const std::string id = *pressedID_;
    const int region = pressedRegion_;
    pressedID_.reset();
    pressedRegion_ = PaintedRowDelegate::kNoRegion;
    update();
    if (hoveredID_ != id || hoveredRegion_ != region) return;
    const int index = indexOf(id);
    if (index >= 0 && delegate_.isRegionEnabled(index, region)) emit rowClicked(id, region);
}

void PaintedRowList::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const double delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 3 * 20;
    scrollToOffset(scroll_.target() - delta, Animation::none());
    event->accept();
}

void PaintedRowList::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key as the desktop reports it: the focused control's menu, unless the key's own
    // press opened it already.
    if (event->reason() == QContextMenuEvent::Keyboard && focusPolicy() != Qt::NoFocus) {
        const bool opened = menuKeyPressed_;
        menuKeyPressed_ = false;
        if (const std::optional<FocusedControl> focused = focusedNow(); !opened && focused)
            openMenuOf(focused->index, focused->control);
        return;
    }
    const Hit hit = hitAt(event->pos());
    if (hit.index < 0) return;
    const std::string id = ids_[hit.index];
    emit rowContextMenuRequested(id, event->globalPos());
    emit regionMenuRequested(id, hit.region, event->globalPos());
}

bool PaintedRowList::event(QEvent* event) {
    // Return presses the focused control, before any shortcut of the window.
    if (focusPolicy() != Qt::NoFocus && ButtonKeys::claimReturn(event)) return true;
    if (event->type() == QEvent::ToolTip) {
        const Hit hit = hitAt(static_cast<QHelpEvent*>(event)->pos());
        PlainText::showToolTip(this, event, hit.index >= 0 ? delegate_.toolTip(hit.index, hit.region) : QString());
        return true;
    }
    return QWidget::event(event);
}

std::pair<int, int> PaintedRowList::slotRange(double offset) const {
    const int count = static_cast<int>(ids_.size());
    const int first = std::max(0, slotAt(offset - margins_.top()));
    const int last = std::min(count - 1, slotAt(offset + height() - margins_.top()));
    return {first, last};
}

// --- The keyboard

void PaintedRowList::setKeyboardNavigable(bool navigable) {
    setFocusPolicy(navigable ? Qt::StrongFocus : Qt::NoFocus);
}

std::vector<PaintedControl> PaintedRowList::controlsOf(int index) const {
    if (index < 0 || index >= static_cast<int>(ids_.size())) return {};
    const double right = scrollBar_->isVisible() ? scrollBar_->x() : width();
    const QSizeF size(std::max(0.0, right - margins_.left() - margins_.right()), slotHeight(index));
    return delegate_.controls(index, size);
}

std::vector<int> PaintedRowList::linesOf(const std::vector<PaintedControl>& controls) const {
    std::vector<int> lines;
    for (const PaintedControl& control : controls) {
        if (control.focusable) lines.push_back(control.line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

const PaintedControl* PaintedRowList::findControl(const std::vector<PaintedControl>& controls, int region) const {
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [region](const PaintedControl& control) { return control.region == region; });
    return found == controls.end() ? nullptr : &*found;
}

std::optional<std::pair<std::string, int>> PaintedRowList::focusedControl() const {
    if (!focus_) return std::nullopt;
    return std::make_pair(focus_->id, focus_->region);
}

bool PaintedRowList::focusControl(const std::string& id, int region) {
    const int index = indexOf(id);
    const std::vector<PaintedControl> controls = controlsOf(index);
    const PaintedControl* control = findControl(controls, region);
    if (!control || !control->focusable) return false;
    keyboardFocus_ = true;
    return focusLine(index, control->line, 0, region);
}

std::optional<PaintedRowList::FocusedControl> PaintedRowList::focusedNow() const {
    if (!focus_) return std::nullopt;
    const int index = indexOf(focus_->id);
    const std::vector<PaintedControl> controls = controlsOf(index);
    const PaintedControl* control = findControl(controls, focus_->region);
    if (!control) return std::nullopt;
    return FocusedControl{index, *control};
}

QRectF PaintedRowList::focusedControlRect() const {
    const std::optional<FocusedControl> focused = focusedNow();
    if (!focused) return {};
    const QRectF rect = focused->control.rect.translated(rowRect(focused->index).topLeft());
    return rect.intersects(QRectF(this->rect())) ? rect : QRectF();
}

bool PaintedRowList::focusLine(int index, int line, int slot, std::optional<int> region) {
    const std::vector<PaintedControl> controls = controlsOf(index);
    std::vector<const PaintedControl*> onLine;
    for (const PaintedControl& control : controls) {
        if (control.focusable && control.line == line) onLine.push_back(&control);
    }
    if (onLine.empty()) return false;
    int chosen = std::clamp(slot, 0, static_cast<int>(onLine.size()) - 1);
    if (region) {
        for (size_t i = 0; i < onLine.size(); ++i) {
            if (onLine[i]->region == *region) chosen = static_cast<int>(i);
        }
    }
    const PaintedControl& control = *onLine[static_cast<size_t>(chosen)];
    focus_ = Focus{ids_[static_cast<size_t>(index)], index, control.region, line, chosen};
    focusedChecked_ = control.item.checkable ? std::optional(control.item.checked) : std::nullopt;
    if (keyboardFocus_) scrollIntoView(index, control.rect);
    focusChanged();
    return true;
}

bool PaintedRowList::stepLine(bool forward) {
    if (!focus_) {
        focusEnd(!forward);
        return focus_.has_value();
    }
    const int count = static_cast<int>(ids_.size());
    int index = indexOf(focus_->id);
    if (index < 0) return false;
    std::vector<int> lines = linesOf(controlsOf(index));
    auto here = std::find(lines.begin(), lines.end(), focus_->line);
    if (here != lines.end()) {
        if (forward && std::next(here) != lines.end()) return focusLine(index, *std::next(here), focus_->slot);
        if (!forward && here != lines.begin()) return focusLine(index, *std::prev(here), focus_->slot);
    }
    for (index += forward ? 1 : -1; index >= 0 && index < count; index += forward ? 1 : -1) {
        lines = linesOf(controlsOf(index));
        if (lines.empty()) continue;
        return focusLine(index, forward ? lines.front() : lines.back(), focus_->slot);
    }
    return false;
}

void PaintedRowList::stepInLine(bool forward) {
    if (!focus_) {
        focusEnd(false);
        return;
    }
    focusLine(indexOf(focus_->id), focus_->line, focus_->slot + (forward ? 1 : -1));
}

void PaintedRowList::focusEnd(bool last) {
    const int count = static_cast<int>(ids_.size());
    for (int i = 0; i < count; ++i) {
        const int index = last ? count - 1 - i : i;
        const std::vector<int> lines = linesOf(controlsOf(index));
        if (lines.empty()) continue;
        focusLine(index, last ? lines.back() : lines.front(), 0);
        return;
    }
}

void PaintedRowList::pageFocus(bool forward) {
    if (!focus_) {
        focusEnd(!forward);
        return;
    }
    // Line by line until the focus has moved about one visible height.
    const auto contentTop = [this] {
        const std::optional<FocusedControl> focused = focusedNow();
        return focused ? slotTop(focused->index) + focused->control.rect.top() : 0.0;
    };
    const double start = contentTop();
    const double page = std::max(1.0, height() - 40.0);
    while (stepLine(forward)) {
        if (std::abs(contentTop() - start) >= page) break;
    }
}

void PaintedRowList::scrollIntoView(int index, const QRectF& controlRect) {
    constexpr double kRoom = 6;
    const double top = slotTop(index) + controlRect.top() - kRoom;
    const double bottom = slotTop(index) + controlRect.bottom() + kRoom;
    const double offset = scroll_.target();
    if (top < offset) {
        scrollToOffset(top, Animation::none());
    } else if (bottom > offset + height()) {
        scrollToOffset(std::min(top, bottom - height()), Animation::none());
    }
}

void PaintedRowList::settleFocus() {
    if (!focus_) return;
    if (ids_.empty()) {
        focus_.reset();
        focusedChecked_.reset();
        return;
    }
    int index = indexOf(focus_->id);
    if (index < 0) index = std::min(focus_->index, static_cast<int>(ids_.size()) - 1);
    const std::vector<PaintedControl> controls = controlsOf(index);
    if (const PaintedControl* control = findControl(controls, focus_->region); control && control->focusable) {
        const std::optional<bool> before = focusedChecked_;
        const bool otherRow = focus_->id != ids_[static_cast<size_t>(index)];
        focus_->id = ids_[static_cast<size_t>(index)];
        focus_->index = index;
        focus_->line = control->line;
        focusedChecked_ = control->item.checkable ? std::optional(control->item.checked) : std::nullopt;
        if (before && focusedChecked_ && *before != *focusedChecked_ && hasFocus())
            AccessibleItems::notifyCheckedChanged(this, QString::fromLatin1(focus_->id),
                                                  accessiblePart(focus_->region));
        // Another row in the place of the focused one: a screen reader is told of it, as the
        // row it was on is gone.
        if (otherRow) focusChanged();
        return;
    }
    // The control left: the nearest line of the row (or of the nearest row) takes the focus.
    const std::vector<int> lines = linesOf(controls);
    const bool hadRing = keyboardFocus_;
    keyboardFocus_ = false;  // no scrolling for a change the user did not make
    bool settled = false;
    if (!lines.empty()) {
        const auto at = std::lower_bound(lines.begin(), lines.end(), focus_->line);
        settled = focusLine(index, at == lines.end() ? lines.back() : *at, focus_->slot);
    }
    if (!settled) {
        const int oldIndex = index;
        focus_->index = oldIndex;
        focus_->id = ids_[static_cast<size_t>(oldIndex)];
        settled = stepLine(true) || stepLine(false);
    }
    keyboardFocus_ = hadRing;
    if (!settled) {
        focus_.reset();
        focusedChecked_.reset();
    }
}

void PaintedRowList::focusChanged() {
    update();
    if (!focus_ || !hasFocus()) return;
    AccessibleItems::notifyFocus(this, QString::fromLatin1(focus_->id), accessiblePart(focus_->region));
}

int PaintedRowList::accessiblePart(int region) const {
    // A control in the body region is the row itself to assistive technology.
    return region == PaintedRowDelegate::kBodyRegion ? -1 : region;
}

const PaintedControl* PaintedRowList::rowControl(const std::vector<PaintedControl>& controls) const {
    const PaintedControl* body = findControl(controls, PaintedRowDelegate::kBodyRegion);
    return body && (body->focusable || body->item.pressable) ? body : nullptr;
}

void PaintedRowList::pressFocused() {
    const std::optional<FocusedControl> focused = focusedNow();
    if (!focused || !focused->control.item.pressable || focused->control.item.disabled) return;
    if (!delegate_.isRegionEnabled(focused->index, focused->control.region)) return;
    emit rowClicked(focus_->id, focused->control.region);
}

void PaintedRowList::openMenuOf(int index, const PaintedControl& control) {
    const QRectF rect = control.rect.translated(rowRect(index).topLeft());
    const QPoint global = mapToGlobal(QPointF(rect.left(), rect.bottom()).toPoint());
    const std::string id = ids_[static_cast<size_t>(index)];
    emit rowContextMenuRequested(id, global);
    emit regionMenuRequested(id, control.region, global);
}

void PaintedRowList::keyPressEvent(QKeyEvent* event) {
    if (focusPolicy() == Qt::NoFocus) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    keyboardFocus_ = true;
    menuKeyPressed_ = false;
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (!plain) break;
            stepLine(event->key() == Qt::Key_Down);
            return;
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (!plain) break;
            stepInLine((event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight));
            return;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            if (!plain) break;
            pageFocus(event->key() == Qt::Key_PageDown);
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!plain) break;
            focusEnd(event->key() == Qt::Key_End);
            return;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!plain) break;
            if (!focus_) focusEnd(false);
            pressFocused();
            return;
        case Qt::Key_Menu:
        case Qt::Key_F10:
            if (event->key() == Qt::Key_F10 ? modifiers != Qt::ShiftModifier : !plain) break;
            if (const std::optional<FocusedControl> focused = focusedNow()) {
                menuKeyPressed_ = true;
                openMenuOf(focused->index, focused->control);
            }
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void PaintedRowList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Back in an active window, or back from a menu the list opened, the ring shows as it did
    // before.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    // Entering from the keyboard lands on the control last focused while it is still in view,
    // else on the first line in view that holds a control the keys can use (a header whose
    // button is disabled is passed over), else on the first line in view.
    if (reason != Qt::MouseFocusReason) {
        const QRectF shown = focusedControlRect();
        if (!focus_ || shown.isEmpty() || !QRectF(rect()).contains(shown)) {
            const auto [first, last] = slotRange(scroll_.target());
            focus_.reset();
            for (const bool enabledOnly : {true, false}) {
                for (int index = first; index <= last && index < static_cast<int>(ids_.size()) && !focus_; ++index) {
                    const std::vector<PaintedControl> controls = controlsOf(index);
                    for (int line : linesOf(controls)) {
                        const auto onLine = std::find_if(controls.begin(), controls.end(), [&](const PaintedControl& c) {
                            return c.focusable && c.line == line &&
                                   !(enabledOnly && (c.item.disabled || !delegate_.isRegionEnabled(index, c.region)));
                        });
                        if (onLine == controls.end()) continue;
                        const QRectF rect = onLine->rect.translated(rowRect(index).topLeft());
                        if (rect.top() < 0) continue;
                        if (focusLine(index, line, 0, onLine->region)) break;
                    }
                }
                if (focus_) break;
            }
            if (!focus_) focusEnd(false);
        }
    }
    focusChanged();
    AccessibleItems::notifyFocusEntered(this);
}

void PaintedRowList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// --- Assistive technology
// An item's key is its row's identifier, byte for byte as Latin-1, so any identifier survives the
// round trip; a control inside the row is the part named by its region.

int PaintedRowList::indexOfKey(const QString& key) const {
    const QByteArray bytes = key.toLatin1();
    return indexOf(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

AccessibleItem PaintedRowList::rowItem(int index, const std::vector<PaintedControl>& controls, int* title) const {
    *title = PaintedRowDelegate::kNoRegion;
    const QString key = QString::fromLatin1(ids_[static_cast<size_t>(index)]);
    const QRectF rect = rowRect(index);
    // A row that acts as a whole is its body control.
    if (const PaintedControl* body = rowControl(controls)) {
        AccessibleItem item = body->item;
        item.key = key;
        item.part = -1;
        item.rect = body->rect.translated(rect.topLeft());
        item.focusable = body->focusable;
        item.focused = hasFocus() && focus_ && focus_->id == ids_[static_cast<size_t>(index)] &&
                       focus_->region == PaintedRowDelegate::kBodyRegion;
        return item;
    }
    AccessibleItem item = delegate_.accessibleItem(index);
    item.key = key;
    item.part = -1;
    item.rect = rect;
    item.focused = false;
    if (!item.label.isEmpty() || controls.empty()) return item;
    // A row of controls only: an entry that holds them, and a card (a group) named by its title
    // when it opens with one.
    item.pressable = false;
    item.focusable = false;
    const PaintedControl& first = controls.front();
    const bool isTitle = !first.focusable && !first.item.pressable &&
                         (first.item.role == QAccessible::StaticText || first.item.role == QAccessible::Heading);
    if (isTitle) {
        *title = first.region;
        // Text across the row's body names an entry (a download); a title above controls, a card.
        const bool entry = first.region == PaintedRowDelegate::kBodyRegion && first.item.role == QAccessible::StaticText;
        item.role = entry ? QAccessible::ListItem : QAccessible::Grouping;
        item.label = first.item.label;
        item.value = first.item.value;
        item.hint = first.item.hint;
    } else {
        // An entry is called what its first control says.
        item.label = first.item.label;
        item.value = first.item.value;
    }
    return item;
}

std::vector<AccessibleItem> PaintedRowList::rowParts(int index, const std::vector<PaintedControl>& controls,
                                                     int title) const {
    std::vector<AccessibleItem> parts;
    const QRectF rect = rowRect(index);
    const QString key = QString::fromLatin1(ids_[static_cast<size_t>(index)]);
    // A button the keyboard reaches is told once, as that control.
    for (PaintedRowDelegate::RegionItem& region : delegate_.accessibleRegions(index, rect.size())) {
        if (findControl(controls, region.region)) continue;
        region.item.key = key;
        region.item.part = region.region;
        region.item.rect = region.item.rect.translated(rect.topLeft());
        parts.push_back(std::move(region.item));
    }
    const bool focused = hasFocus();
    const PaintedControl* row = rowControl(controls);
    for (const PaintedControl& control : controls) {
        if (control.region == title || &control == row) continue;
        AccessibleItem item = control.item;
        item.key = key;
        item.part = control.region;
        item.rect = control.rect.translated(rect.topLeft());
        item.focusable = control.focusable;
        item.focused = focused && focus_ && focus_->id == ids_[static_cast<size_t>(index)] && focus_->region == control.region;
        parts.push_back(std::move(item));
    }
    return parts;
}

std::vector<AccessibleItem> PaintedRowList::accessibleItems() const {
    std::vector<AccessibleItem> items;
    const QRectF visible(rect());
    const auto [first, last] = slotRange(currentScrollOffset());
    for (int index = first; index <= last; ++index) {
        if (!rowRect(index).intersects(visible)) continue;
        const std::vector<PaintedControl> controls = controlsOf(index);
        int title = PaintedRowDelegate::kNoRegion;
        AccessibleItem row = rowItem(index, controls, &title);
        if (!row.label.isEmpty()) items.push_back(std::move(row));
        for (AccessibleItem& part : rowParts(index, controls, title))
            items.push_back(std::move(part));
    }
    return items;
}

const std::vector<int>& PaintedRowList::listedRows() const {
    if (!listedRows_) {
        std::vector<int> listed;
        listed.reserve(ids_.size());
        for (int index = 0; index < static_cast<int>(ids_.size()); ++index) {
            if (!delegate_.accessibleItem(index).label.isEmpty() || !controlsOf(index).empty())
                listed.push_back(index);
        }
        listedRows_ = std::move(listed);
    }
    return *listedRows_;
}

int PaintedRowList::accessibleRowCount() const {
    return static_cast<int>(listedRows().size());
}

int PaintedRowList::accessibleRowIndex(const QString& key) const {
    const int index = indexOfKey(key);
    if (index < 0) return -1;
    const std::vector<int>& listed = listedRows();
    const auto found = std::lower_bound(listed.begin(), listed.end(), index);
    return found != listed.end() && *found == index ? static_cast<int>(found - listed.begin()) : -1;
}

AccessibleItem PaintedRowList::accessibleRow(int index) const {
    const int row = listedRows()[static_cast<size_t>(index)];
    int title = PaintedRowDelegate::kNoRegion;
    return rowItem(row, controlsOf(row), &title);
}

std::vector<AccessibleItem> PaintedRowList::accessibleRowParts(int index) const {
    const int row = listedRows()[static_cast<size_t>(index)];
    const std::vector<PaintedControl> controls = controlsOf(row);
    int title = PaintedRowDelegate::kNoRegion;
    rowItem(row, controls, &title);
    return rowParts(row, controls, title);
}

void PaintedRowList::activateAccessibleItem(const QString& key) {
    activateAccessiblePart(key, PaintedRowDelegate::kBodyRegion);
}

void PaintedRowList::activateAccessiblePart(const QString& key, int part) {
    const int index = indexOfKey(key);
    if (index < 0) return;
    const int region = part < 0 ? PaintedRowDelegate::kBodyRegion : part;
    const std::vector<PaintedControl> controls = controlsOf(index);
    if (const PaintedControl* control = findControl(controls, region);
        control && (!control->item.pressable || control->item.disabled))
        return;
    if (delegate_.isRegionEnabled(index, region)) emit rowClicked(ids_[static_cast<size_t>(index)], region);
}

void PaintedRowList::showAccessibleMenu(const QString& key, int part) {
    const int index = indexOfKey(key);
    const std::vector<PaintedControl> controls = controlsOf(index);
    if (const PaintedControl* control = findControl(controls, part)) openMenuOf(index, *control);
}
