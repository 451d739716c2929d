/*
 * Builds a sheet once, in the inspector's constructor, from a single node, and paints the
 * proportional bar that sits in it. The bar stores no geometry: painting, hit testing, keys and
 * accessibility each ask segments(), which derives the rectangles from groups_ and the current
 * width, so they agree after a resize. Clicks, keys and assistive presses meet in activate(),
 * which opens the Other menu or goes on to childChosen(); that emits a signal the inspector turns
 * into exploring or revealing. Pointer movement takes another path, through pointerOver() into
 * hoveredID_, which drives both the lift and the readout line above the bar.
 */
#include "MainWindow/Details/NodeDetailSheet.h"

#include "Scanning/PlatformWords.h"
#include "ViewKit/StatusViewPainting.h"
#include "Map/Treemap/MapTileRules.h"
#include "Scanning/FinderActions.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/CopyFeedbackButton.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/PointerHover.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/WindowTitles.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using SheetParts::name;
using SheetParts::text;
namespace Rules = NodeInspectorRules;

namespace {

QString symbolOf(DiskCategory category) { return MapTileRules::categorySymbol(category); }

// The header icon: the category symbol on a gradient disc, with the share ring around it.
class NodeIcon : public QWidget {
public:
    // `fraction` is the share at rest; paintEvent() scales it by the entrance. The ring is
    // switched by `showsRing` rather than by a zero fraction, because a share of zero still shows
    // its empty track.
    NodeIcon(const DiskNode& node, double fraction, bool showsRing, const ViewEnvironment& environment)
        : entrance_(new Entrance(this, Animation::springy(0.34, 0.82), environment)),
          category_(node.category),
          symbol_(text(Rules::headerSymbol(node, symbolOf(node.category).toStdString()))),
          fraction_(fraction),
          showsRing_(showsRing) {
        setFixedSize(76, 76);
        // Hidden from assistive technology: the category and the share it pictures are also in the
        // sheet as text pills.
        AccessibleItems::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Grows from 0.84 and fades in from 0.5 as the sheet appears; the ring sweeps with it.
        const double appeared = entrance_->growIn(painter, size());
        const QColor fill = Theme::categoryFill(category_).resolved();
        const QColor ink = Theme::categoryInk(category_).resolved();
        const QPointF centre(width() / 2.0, height() / 2.0);
        const QRectF disc(centre.x() - 32, centre.y() - 32, 64, 64);
        // The gradient starts at the top left corner of the disc's bounding square, not at its
        // centre. The disc's middle lies about 45.3 from that corner, so the disc spans distances
        // of roughly 13.3 to 77.3; beyond 68 the last colour simply continues.
        QRadialGradient gradient(disc.topLeft(), 68);
        gradient.setColorAt(2.0 / 68, fill);
        gradient.setColorAt(1, Painting::withOpacity(fill, 0.62));
        const QPainterPath circle = Painting::ellipse(disc);
        painter.fillPath(circle, gradient);
        Painting::strokeInside(painter, circle, 1, Painting::withOpacity(ink, 0.24));
        SymbolCatalog::paint(painter, QRectF(centre.x() - 14, centre.y() - 14, 28, 28), symbol_, ink, QFont::DemiBold);
        if (!showsRing_)
            return;
        // The track is 73 across and 3 thick, drawn inwards, so it covers radii 33.5 to 36.5. That
        // leaves 1.5 free outside the disc of radius 32 and 1.5 to the edge of the 76 wide widget.
        const QRectF ring(centre.x() - 36.5, centre.y() - 36.5, 73, 73);
        Painting::strokeInside(painter, Painting::ellipse(ring), 3, Painting::withOpacity(ink, 0.12));
        // The entrance scales the share, so a node with half of the view shows a quarter turn when
        // the entrance is at 0.5. The clamp keeps a value outside 0 to 1, from either factor, from
        // drawing a negative arc or more than a full turn.
        const double fraction = std::clamp(fraction_ * appeared, 0.0, 1.0);
        if (fraction <= 0)
            return;
        StatusViewPainting::strokeArc(painter, centre, 36.5, 0, fraction, 3, ink, Qt::RoundCap);
    }

private:
    Entrance* entrance_;
    DiskCategory category_;
    QString symbol_;
    double fraction_;
    bool showsRing_;
};

}  // namespace

ChildrenBar::ChildrenBar(QWidget* parent) : QWidget(parent) {
    AccessibleItems::install();
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // reach mouseMoveEvent().
    setMouseTracking(true);
    // Tab alone gives the bar the keyboard; a click acts on a segment without moving the focus
    // there.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Inside this folder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Room for a fully lifted segment: 24 * 1.14 is 27.36, rounded up to 28. Segments at rest
    // stand on the bottom edge and leave the top 4 free, so a lift is not cut off by the widget's
    // edge.
    setFixedHeight(static_cast<int>(std::ceil(kBarHeight * kLift)));
    // A second source of pointer positions beside the mouse events. Both may report the same
    // segment, which is harmless because pointerOver() ignores a repeat.
    new PointerHover(this, [this](const std::optional<QPointF>& at) {
        pointerOver(at ? idAt(*at) : std::nullopt);
    });
}

QSize ChildrenBar::sizeHint() const { return {408, height()}; }

void ChildrenBar::setInputs(const Rules::ChildGroups& groups, bool isScanning, bool reduceMotion) {
    groups_ = groups;
    isScanning_ = isScanning;
    reduceMotion_ = reduceMotion;
    // The keys' segment is remembered by identifier, not by index, so it survives a reordering of
    // the children. If its child is no longer among the segments the memory is dropped, and the
    // next focus or arrow key chooses again.
    const std::vector<Segment> shown = segments();
    if (keyID_ && std::none_of(shown.begin(), shown.end(), [this](const Segment& s) { return s.id == *keyID_; }))
        keyID_.reset();
    update();
    AccessibleItems::notifyChanged(this);
}

QString ChildrenBar::helpText(const std::string& id) const {
    if (id == Rules::kOtherSegmentID)
        return text(Rules::otherSegmentHelp(groups_.otherBytes));
    for (const DiskNodePtr& child : groups_.largest) {
        // The rule's sentence is taken to begin with the child's raw name. Those bytes are cut off
        // and the name is put back through name(), as elsewhere in the sheet: for a child called
        // "Music" the first 5 bytes go. The cut counts bytes of the std::string, so it has to
        // happen before the conversion to QString.
        if (child->id() == id)
            return name(child->name) + text(Rules::childSegmentHelp(*child, isScanning_).substr(child->name.size()));
    }
    return {};
}

// Built afresh at each call from the same segments() the painting uses. The item's key is the
// segment's identifier, which is what activateAccessibleItem() hands back to activate().
std::vector<AccessibleItem> ChildrenBar::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (const Segment& segment : segments()) {
        AccessibleItem item;
        item.key = QString::fromStdString(segment.id);
        item.role = QAccessible::Button;
        item.rect = segment.rect;
        item.focused = hasFocus() && keyID_ == segment.id;
        if (segment.child) {
            const bool explorable = Rules::isExplorable(*segment.child);
            item.label = PlainText::forLabel(name(segment.child->name) + QStringLiteral(", ") +
                                             text(SizeText::string(segment.child->bytes)));
            item.hint = !explorable    ? PlatformWords::text(PlatformWords::kShowInFileManager)
                        : isScanning_ ? QStringLiteral("Available when scanning finishes")
                                      : QStringLiteral("Explore inside this folder");
            // Only exploring waits for the scan. A child that cannot be explored is revealed
            // instead, and that works at any time, so it stays enabled; this matches what
            // childChosen() does.
            item.disabled = explorable && isScanning_;
        } else {
            item.label = QStringLiteral("Browse ") + QString::number(groups_.other.size()) +
                         QStringLiteral(" other items");
        }
        items.push_back(item);
    }
    return items;
}

void ChildrenBar::activateAccessibleItem(const QString& key) { activate(key.toStdString()); }

bool ChildrenBar::event(QEvent* event) {
    // Return does what a click on the keys' segment does, before the sheet's default button.
    if (hasFocus() && keyID_ && ButtonKeys::claimReturn(event)) return true;
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto id = idAt(help->pos()))
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(helpText(*id)), this);
        else
            QToolTip::hideText();
        // Handled even over a gap, where any tip still on screen is hidden, so the base class does
        // not show one of its own.
        return true;
    }
    return QWidget::event(event);
}

// Lays the segments out from left to right, one for each width the rules return: the children in
// groups_.largest come first, and a width past their end belongs to Other. Other is therefore the
// last segment whenever it exists, which activate() relies on to place its menu. With no widths
// the result is empty.
std::vector<ChildrenBar::Segment> ChildrenBar::segments() const {
    const std::vector<double> widths =
        Rules::barWidths(width(), Rules::segmentBytes(groups_), groups_.shownBytes);
    std::vector<Segment> result;
    double x = 0;
    // Segments hang on the bottom edge: in a height of 28 they run from 4 to 28. This is the
    // rectangle at rest; paintEvent() applies the lift.
    const double top = height() - kBarHeight;
    for (size_t i = 0; i < widths.size(); ++i) {
        const bool isOther = i >= groups_.largest.size();
        result.push_back({isOther ? std::string(Rules::kOtherSegmentID) : groups_.largest[i]->id(),
                          QRectF(x, top, widths[i], kBarHeight), isOther ? nullptr : groups_.largest[i]});
        x += widths[i] + Rules::kSegmentGap;
    }
    return result;
}

// Only x counts, so the strip above a resting segment belongs to it too and a lift does not change
// what is hit. The left edge is inside and the right edge outside; a point in a gap gives none,
// and a segment of zero width can never be hit.
std::optional<std::string> ChildrenBar::idAt(const QPointF& point) const {
    for (const Segment& segment : segments()) {
        if (point.x() >= segment.rect.left() && point.x() < segment.rect.right())
            return segment.id;
    }
    return std::nullopt;
}

void ChildrenBar::setEnvironment(const ViewEnvironment& environment) {
    // Created once: a later call keeps the first MotionValues, with the environment it was given,
    // and only sets the targets again.
    if (!lifts_)
        lifts_ = new MotionValues(this, environment);
    updateLifts();
}

// The hovered segment rises about its bottom edge with a quick spring; the others settle back.
void ChildrenBar::updateLifts() {
    // Hovering works before setEnvironment() too; lift() then returns the final scale directly and
    // the segment jumps instead of springing.
    if (!lifts_)
        return;
    for (const Segment& segment : segments()) {
        // Under reduce motion the target is 1 for the hovered segment as well, so it does not rise
        // at all; the stronger outline in paintEvent() still marks it.
        const bool lifted = hoveredID_ == segment.id && !reduceMotion_;
        lifts_->set(segment.id, lifted ? kLift : 1.0, Animation::springy(0.25, 0.78));
    }
}

double ChildrenBar::lift(const std::string& id) const {
    const double settled = hoveredID_ == id && !reduceMotion_ ? kLift : 1.0;
    return lifts_ ? lifts_->value(id, settled) : settled;
}

void ChildrenBar::segmentEntered(const std::string& id) {
    hoveredID_ = id;
    updateLifts();
    update();
    emit hoveredChanged();
}

void ChildrenBar::segmentLeft(const std::string& id) {
    hoveredID_ = Rules::afterLeave(hoveredID_, id);
    updateLifts();
    update();
    emit hoveredChanged();
}

// Turns a stream of positions into single enter and leave steps. underPointer_ holds the last
// segment reported here, while hoveredID_ is what is shown and can also be changed through the
// public segmentEntered() and segmentLeft().
void ChildrenBar::pointerOver(const std::optional<std::string>& now) {
    if (now == underPointer_)
        return;
    // The new segment is entered before the old one is left. Moving straight from A to B makes
    // hoveredID_ B first, and afterLeave() is then asked about A with B already current. Such a
    // move emits hoveredChanged twice, a move into or out of a gap once.
    const std::optional<std::string> before = underPointer_;
    underPointer_ = now;
    if (now)
        segmentEntered(*now);
    if (before)
        segmentLeft(*before);
}

void ChildrenBar::mouseMoveEvent(QMouseEvent* event) {
    pointerOver(idAt(event->position()));
}

void ChildrenBar::leaveEvent(QEvent*) {
    pointerOver(std::nullopt);
}

void ChildrenBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The segment is read where the button is released; a release over a gap does nothing.
    if (const auto id = idAt(event->position()))
        activate(*id);
}

void ChildrenBar::keyPressEvent(QKeyEvent* event) {
    const std::vector<Segment> all = segments();
    if (all.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (KeyboardRules::pressesFocused(event->key(), modifiers)) {
        // The key counts as handled even when no segment is chosen, so it does not travel on to
        // the sheet.
        if (keyID_) activate(*keyID_);
        return;
    }
    std::optional<int> at;
    for (size_t i = 0; i < all.size(); ++i)
        if (keyID_ == all[i].id) at = static_cast<int>(i);
    // The bar is a grid of a single row, hence the same number for items and columns. `at` stays
    // empty when no segment has been chosen yet, and the layout direction is passed along for the
    // horizontal arrows.
    const std::optional<int> next = KeyboardRules::gridStep(at, static_cast<int>(all.size()), static_cast<int>(all.size()),
                                                            event->key(), modifiers, layoutDirection() == Qt::RightToLeft);
    if (!next) {
        // A key that moves nothing goes to the base class, which leaves it unaccepted so that the
        // parent widgets can use it.
        QWidget::keyPressEvent(event);
        return;
    }
    keyID_ = all[static_cast<size_t>(*next)].id;
    update();
    AccessibleItems::notifyFocus(this, QString::fromStdString(*keyID_), -1);
}

void ChildrenBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const std::vector<Segment> all = segments();
    // Coming back to the bar returns to the segment the keys were on before; the first segment is
    // taken only when none is remembered.
    if (!keyID_ && !all.empty()) keyID_ = all.front().id;
    update();
    AccessibleItems::notifyFocusEntered(this);
}

void ChildrenBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// The common end of a segment press and a menu row. An explorable child asked for during a scan is
// silently ignored, since segments, unlike menu rows, cannot be disabled; any other child is
// revealed whether or not a scan runs.
void ChildrenBar::childChosen(const DiskNodePtr& child) {
    if (Rules::isExplorable(*child)) {
        if (!isScanning_)
            emit exploreRequested(child);
    } else {
        emit revealRequested(child);
    }
}

void ChildrenBar::activate(const std::string& id) {
    if (id == Rules::kOtherSegmentID) {
        // A popup, not a nested event loop: the sheet may be taken down while the menu is open.
        auto* menu = new QMenu(this);
        // popup() returns at once, so the menu must outlive this call and delete itself on
        // closing. As a child of the bar it also goes when the bar does.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        fillOtherMenu(*menu);
        const std::vector<Segment> all = segments();
        // The last segment is Other, so the menu opens at its lower left corner.
        menu->popup(mapToGlobal(all.back().rect.bottomLeft().toPoint()));
        return;
    }
    for (const DiskNodePtr& child : groups_.largest) {
        if (child->id() == id)
            childChosen(child);
    }
}

void ChildrenBar::fillOtherMenu(QMenu& menu) {
    for (const DiskNodePtr& child : groups_.other) {
        const bool explorable = Rules::isExplorable(*child);
        QAction* action = PlainText::addMenuAction(&menu, name(child->name) + QStringLiteral(" · ") +
                                                              text(SizeText::string(child->bytes, true)));
        action->setIcon(SymbolCatalog::qicon(explorable ? QStringLiteral("folder") : QStringLiteral("doc"),
                                             Theme::secondary(), Theme::border()));
        // Set once, when the menu is filled. childChosen() looks at isScanning_ again on the
        // click, so a scan that began while the menu was open still holds back exploring.
        action->setEnabled(!(explorable && isScanning_));
        // The child is captured by value because setInputs() may replace groups_ while the menu is
        // open. With the bar as context object, the connection ends when the bar is destroyed.
        connect(action, &QAction::triggered, this, [this, child] { childChosen(child); });
    }
}

void ChildrenBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Wipes in from the leading edge as the sheet appears.
    if (entrance_)
        painter.setClipRect(QRectF(0, 0, width() * std::clamp(entrance_->progress(), 0.01, 1.0), height()));
    for (const Segment& segment : segments()) {
        if (segment.rect.width() <= 0)
            continue;
        const bool hovered = hoveredID_ == segment.id;
        QRectF rect = segment.rect;
        // Only the top edge moves: with the bottom at 28, the top is at 4 at rest and at 0.64 when
        // fully lifted. The width stays as it was, so hovering does not switch a label between
        // name, symbol and nothing.
        rect.setTop(rect.bottom() - kBarHeight * lift(segment.id));
        const QPainterPath shape = Painting::roundedRect(rect, 5);
        if (!segment.child) {
            painter.fillPath(shape, Theme::border().resolved());
            const auto label = Rules::otherSegmentLabel(rect.width());
            painter.setPen(Theme::secondary().resolved());
            if (label == Rules::SegmentLabel::name) {
                painter.setFont(ViewFonts::font(9, QFont::DemiBold));
                painter.drawText(rect, Qt::AlignCenter, QStringLiteral("Other"));
            } else if (label == Rules::SegmentLabel::symbol) {
                SymbolCatalog::paint(painter, QRectF(rect.center() - QPointF(6, 6), QSizeF(12, 12)),
                                     QStringLiteral("ellipsis"), Theme::secondary().resolved(), QFont::DemiBold);
            }
            continue;
        }
        const QColor fill = Theme::categoryFill(segment.child->category).resolved();
        const QColor ink = Theme::categoryInk(segment.child->category).resolved();
        painter.fillPath(shape, fill);
        Painting::strokeInside(painter, shape, 1, Painting::withOpacity(ink, hovered ? 0.7 : 0.28));
        const auto label = Rules::childSegmentLabel(rect.width());
        if (label == Rules::SegmentLabel::name) {
            painter.setPen(ink);
            painter.setFont(ViewFonts::font(9, QFont::DemiBold));
            // The name keeps 6 clear on both sides, and it is shortened to this inner width, not
            // to the segment's: a segment 60 wide leaves 48 for text.
            const QRectF inner = rect.adjusted(6, 0, -6, 0);
            painter.drawText(inner, Qt::AlignCenter,
                             ViewFonts::elidedMiddle(name(segment.child->name), painter.font(), inner.width()));
        } else if (label == Rules::SegmentLabel::symbol) {
            const QString symbol =
                text(Rules::segmentSymbol(*segment.child, symbolOf(segment.child->category).toStdString()));
            SymbolCatalog::paint(painter, QRectF(rect.center() - QPointF(5.5, 5.5), QSizeF(11, 11)), symbol, ink,
                                 QFont::Medium);
        }
    }
    // The keys' segment, over every segment (a ring may reach past its neighbours).
    for (const Segment& segment : segments()) {
        if (keyID_ != segment.id || segment.rect.width() <= 0 || !FocusRing::shows(this)) continue;
        QRectF rect = segment.rect;
        rect.setTop(rect.bottom() - kBarHeight * lift(segment.id));
        FocusRing::paint(painter, rect, 5);
    }
}

// Needs a node that is not null. The base class is initialised before any member, so it can still
// read `node`; after the move only node_ may be used, and groups_ depends on node_ being declared
// before it. `fileManager` is kept as a reference for later clicks and must outlive the sheet.
// `isScanning` is read only here, and the class has no method to update it.
NodeInspector::NodeInspector(DiskNodePtr node, int64_t viewBytes, bool isScanning, FileManagerHandOff& fileManager,
                             ViewEnvironment environment, QWidget* parent)
    : SheetFrame(QSize(kWidth, Rules::sheetHeight(!Rules::childGroups(*node).largest.empty())), 24, 15, parent),
      node_(std::move(node)),
      groups_(Rules::childGroups(*node_)),
      fileManager_(fileManager) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Inspector")));
    const DiskNode& n = *node_;
    const bool reduceMotion = environment.motionPreferences().reduceMotion();
    const ThemeColor ink = Theme::categoryInk(n.category);

    // Header: icon with ring, name and category, Done.
    auto* icon = new NodeIcon(n, Rules::ringFraction(n.bytes, viewBytes, true), viewBytes > 0, environment);
    auto* titles = new QWidget;
    auto* titleLayout = new QVBoxLayout(titles);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(7);
    auto* title = new WrappedLines(name(n.name), {21, QFont::Bold}, Theme::ink(), 2);
    PlainText::setToolTip(title, name(n.name));
    titleLayout->addWidget(title);
    // The `::` is needed: the local variable `title` above hides the function of the same name.
    titleLayout->addWidget(new Pill(text(std::string(::title(n.category))), {11, QFont::DemiBold}, ink,
                                    Theme::categoryFill(n.category), 1, 9, 4),
                           0, Qt::AlignLeft);
    done_ = SheetParts::button(QStringLiteral("Done"));
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(14);
    headerLayout->addWidget(icon, 0, Qt::AlignTop);
    headerLayout->addWidget(titles, 1);
    headerLayout->addSpacing(4);
    headerLayout->addWidget(done_, 0, Qt::AlignTop);
    content()->addWidget(header);

    // Size row.
    auto* size = new TextLine(text(SizeText::string(n.bytes)), {34, QFont::Bold, FontDesign::rounded}, Theme::ink());
    size->setKeepsWidth(true);
    PlainText::setToolTip(size, PlatformWords::text(PlatformWords::kAllocatedSpaceHelp));
    auto* sizeLayout = new QHBoxLayout;
    sizeLayout->setSpacing(8);
    sizeLayout->addWidget(size, 0, Qt::AlignBottom);
    if (isScanning || n.isPartial)
        sizeLayout->addWidget(new TextLine(QStringLiteral("measured so far"), {11, QFont::Medium}, Theme::secondary()),
                              0, Qt::AlignBottom);
    sizeLayout->addStretch(1);
    // The same condition as the icon's ring, so ring and pill appear together, and the share is
    // not worked out against a total of zero or less.
    if (viewBytes > 0) {
        auto* share = new Pill(text(SizeText::share(n.bytes, viewBytes)) + QStringLiteral(" of view"),
                               {11, QFont::DemiBold, FontDesign::rounded}, Theme::accent(), Theme::accentSoft(), 0.65,
                               9, 5);
        share->setObjectName(QStringLiteral("sharePill"));
        PlainText::setToolTip(share, QStringLiteral("Share of the folder currently shown in Explorer"));
        sizeLayout->addWidget(share, 0, Qt::AlignBottom);
    }
    content()->addLayout(sizeLayout);

    // Path, or what a summary is.
    if (n.isSummary) {
        content()->addWidget(new Paragraph(text(Rules::summaryExplanation(isScanning)), {12}, Theme::secondary()));
    } else {
        auto* path = new WrappedLines(name(n.path), {12, QFont::Normal, FontDesign::monospaced}, Theme::secondary(), 2);
        path->setObjectName(QStringLiteral("path"));
        PlainText::setToolTip(path, name(n.path));
        content()->addWidget(path);
    }

    // Children panel.
    if (!groups_.largest.empty()) {
        auto* panel = new Panel(Theme::background(), 0.65, 11);
        panel->setAccessibleName(QStringLiteral("Largest items inside this folder"));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(12, 12, 12, 12);
        panelLayout->setSpacing(9);
        auto* inside = new TextLine(QStringLiteral("Inside this folder"), {11, QFont::DemiBold}, Theme::secondary());
        inside->setKeepsWidth(true);
        readout_ = new TextLine(QString(), {10, QFont::Medium}, Theme::secondary());
        auto* readoutRow = new QHBoxLayout;
        readoutRow->setSpacing(6);
        readoutRow->addWidget(inside);
        readoutRow->addStretch(1);
        readoutRow->addWidget(readout_);
        panelLayout->addLayout(readoutRow);
        bar_ = new ChildrenBar;
        // The inputs come before setEnvironment(), which sets a lift target for each segment and
        // would find none in an empty bar.
        bar_->setInputs(groups_, isScanning, reduceMotion);
        bar_->setEntrance(new Entrance(bar_, Animation::house(0.42), environment));
        bar_->setEnvironment(environment);
        panelLayout->addWidget(bar_);
        content()->addWidget(panel);
        // readout_ must exist by now, as it does. The call to updateReadout() after these
        // connections fills the line for the state in which nothing is hovered.
        connect(bar_, &ChildrenBar::hoveredChanged, this, &NodeInspector::updateReadout);
        connect(bar_, &ChildrenBar::exploreRequested, this, [this](const DiskNodePtr& child) {
            // The request goes out before the wish to close, so the receiver has the child while
            // the sheet is still up. Revealing asks for no closing and leaves the sheet open.
            emit exploreRequested(child);
            emit dismissRequested();
        });
        connect(bar_, &ChildrenBar::revealRequested, this,
                [this](const DiskNodePtr& child) { FinderActions::reveal(child->path, fileManager_); });
        updateReadout();
    }
    content()->addStretch(1);

    // Actions.
    copy_ = new CopyFeedbackButton(text(Rules::copyTitle(n)), QString(), {}, environment);
    copy_->setValueBytes(Rules::copyValue(n));
    auto* actions = new QHBoxLayout;
    actions->addWidget(copy_);
    actions->addStretch(1);
    // A node without an explore title gets no button: explore_ stays null, which the width sum
    // below and users of exploreButton() have to allow for.
    if (const auto exploreTitle = Rules::exploreTitle(n)) {
        explore_ = SheetParts::button(text(*exploreTitle));
        explore_->setEnabled(!isScanning);
        actions->addWidget(explore_);
        connect(explore_, &QPushButton::clicked, this, [this] {
            emit exploreRequested(node_);
            emit dismissRequested();
        });
    }
    reveal_ = SheetParts::button(text(Rules::revealTitle(n)));
    PlainText::setToolTip(reveal_, QStringLiteral("Open the nearest available folder if this location moved"));
    // The row joins the content before its spacing is read below. A Qt layout without a spacing of
    // its own inherits its parent layout's, so spacing() has nothing to inherit until the row is
    // added. The reveal button is left out for now, as its place depends on the sum.
    content()->addLayout(actions);
    // The buttons keep their whole titles: where they do not fit one line, the last one takes a
    // line of its own below, and the sheet grows by it.
    int wanted = copy_->sizeHint().width() + actions->spacing() + reveal_->sizeHint().width();
    if (explore_) wanted += explore_->sizeHint().width() + actions->spacing();
    const QMargins margins = content()->contentsMargins();
    if (wanted > width() - margins.left() - margins.right()) {
        auto* below = new QHBoxLayout;
        below->addStretch(1);
        below->addWidget(reveal_);
        content()->addLayout(below);
        setFixedHeight(height() + content()->spacing() + reveal_->sizeHint().height());
    } else {
        actions->addWidget(reveal_);
    }
    // A name and a path that wrap onto second lines take their room: the sheet grows by it rather
    // than squeezing the header, where the name would be cut and the category pill lie over it.
    content()->activate();
    const int needed = content()->hasHeightForWidth() ? content()->heightForWidth(width()) : content()->sizeHint().height();
    if (needed > height()) setFixedHeight(needed);
    connect(reveal_, &QPushButton::clicked, this, [this] {
        // A summary opens a folder instead of pointing at an item in one, and that folder is the
        // same value the copy button holds.
        if (node_->isSummary)
            FinderActions::openFolder(Rules::copyValue(*node_), fileManager_);
        else
            FinderActions::reveal(node_->path, fileManager_);
    });
    connect(done_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
}

void NodeInspector::updateReadout() {
    // readout_ and bar_ are created together, only for a node with children to show, so this one
    // check covers the use of bar_ below as well.
    if (!readout_)
        return;
    const Rules::Readout readout = Rules::readout(groups_, bar_->hoveredID());
    // A category is present when the readout speaks of one child. Its name then goes through
    // name() and only the rest through text(), and the line takes that category's ink; otherwise
    // the whole sentence is plain text in the secondary colour.
    readout_->setText(readout.category ? name(readout.childName) + text(readout.suffix) : text(readout.text));
    readout_->setSpokenText(text(readout.spoken));
    readout_->setColour(readout.category ? Theme::categoryInk(*readout.category) : Theme::secondary());
}

QString NodeInspector::readoutText() const { return readout_ ? readout_->text() : QString(); }
