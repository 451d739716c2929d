#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/PaintedRowList.h"

#include "ViewKit/AnimationDriver.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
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

bool PaintedRowDelegate::isAnimating() const {
    return false;
}

PaintedRowList::PaintedRowList(PaintedRowDelegate& delegate, ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(delegate), timeline_(environment.viewTimeline()) {
    AccessibleItems::install();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    driver_ = new AnimationDriver(this, [this] { return isAnimating(); });
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setSingleStep(20);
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
    afterChange();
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
    afterChange();
}

void PaintedRowList::rowsChanged(const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        updateRow(id);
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
    auto paintRow = [&](int index) {
        const QRectF rect = rowRect(index);
        if (!rect.intersects(visible)) return;
        PaintedRowState state;
        state.hovered = hoveredID_ && *hoveredID_ == ids_[index];
        if (state.hovered) state.hoveredRegion = hoveredRegion_;
        if (pressedID_ && *pressedID_ == ids_[index] && state.hovered && hoveredRegion_ == pressedRegion_)
            state.pressedRegion = pressedRegion_;
        painter.save();
        if (const auto fade = appearing_.find(ids_[index]); fade != appearing_.end())
            painter.setOpacity(std::clamp(fade->second.valueAt(at), 0.0, 1.0));
        delegate_.paintRow(painter, index, rect, state);
        painter.restore();
        ++painted;
    };
    for (int index = first; index <= last; ++index) {
        if (!moving_.count(ids_[index])) paintRow(index);
    }
    // Sliding rows last, over the settled ones; finished slides are forgotten.
    for (auto it = moving_.begin(); it != moving_.end();) {
        const int index = indexOf(it->first);
        if (index >= 0) paintRow(index);
        it = it->second.isAnimating(at) ? std::next(it) : moving_.erase(it);
    }
    // Rows that left, fading where they stood; finished fades are forgotten.
    for (const Leaving& gone : leaving_) {
        painter.setOpacity(std::clamp(gone.opacity.valueAt(at), 0.0, 1.0));
        painter.drawPixmap(gone.rect.topLeft(), gone.picture);
    }
    painter.setOpacity(1);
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
    const Hit hit = hitAt(event->pos());
    if (hit.index < 0) return;
    emit rowContextMenuRequested(ids_[hit.index], event->globalPos());
}

bool PaintedRowList::event(QEvent* event) {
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

// Keys carry the identifier's bytes one to one, so any file name survives the round trip; a
// button inside a row adds a NUL (which no identifier holds) and its region's number.
std::vector<AccessibleItem> PaintedRowList::accessibleItems() const {
    std::vector<AccessibleItem> items;
    const QRectF visible(rect());
    const auto [first, last] = slotRange(currentScrollOffset());
    for (int index = first; index <= last; ++index) {
        const QRectF rect = rowRect(index);
        if (!rect.intersects(visible)) continue;
        const QString key = QString::fromLatin1(ids_[index]);
        AccessibleItem item = delegate_.accessibleItem(index);
        item.key = key;
        item.rect = rect;
        items.push_back(std::move(item));
        for (PaintedRowDelegate::RegionItem& region : delegate_.accessibleRegions(index, rect.size())) {
            region.item.key = key + QChar(0) + QString::number(region.region);
            region.item.rect = region.item.rect.translated(rect.topLeft());
            items.push_back(std::move(region.item));
        }
    }
    return items;
}

void PaintedRowList::activateAccessibleItem(const QString& key) {
    const qsizetype separator = key.lastIndexOf(QChar(0));
    const int region = separator < 0 ? PaintedRowDelegate::kBodyRegion : key.mid(separator + 1).toInt();
    const QByteArray bytes = (separator < 0 ? key : key.left(separator)).toLatin1();
    const std::string id(bytes.constData(), static_cast<size_t>(bytes.size()));
    const int index = indexOf(id);
    if (index >= 0 && delegate_.isRegionEnabled(index, region)) emit rowClicked(id, region);
}
