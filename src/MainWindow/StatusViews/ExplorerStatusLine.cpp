/*
 * Shows one readout at a time at the trailing edge: right-aligned plain lines for the mapped
 * state, or a tinted pill with a leading symbol and two lines for the others. New inputs and a new
 * node under the pointer both go through update_, which chooses the readout, starts the animations
 * and then renews the help, the spoken name, the focus policy, the cursor and the size. Painting,
 * pointer tests, keys and the accessible item work from the stored readout_ and the same few
 * rectangles, so they agree on what can be pressed. Pressing changes nothing here: it only emits a
 * signal, and the pill stays until new inputs arrive.
 */
#include "MainWindow/StatusViews/ExplorerStatusLine.h"

#include "MainWindow/MapHoverState.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/Theme.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kPillHeight = 34;
// Padding and gap enter both the measuring in contentWidth and the painting, so a change here
// moves the two together. The clear button's side of 14 is written out in contentWidth and in
// clearButtonRect and must stay equal in both.
constexpr double kPadding = 9;
constexpr double kGap = 7;
constexpr const char* kClearHelp = "Show all categories";
// The keys tie the items from accessibleItems to activateAccessibleItem, which compares them as
// text.
constexpr const char* kClearKey = "clearCategory";
constexpr const char* kElsewhereKey = "showScanRoot";

// Used to measure in contentWidth and to paint in paintEvent; a different font in one of them
// would cut the text or leave a gap.
QFont firstFont() {
    return ViewFonts::font(11, QFont::DemiBold);
}
QFont secondFont() {
    return ViewFonts::font(10);
}

// The readouts that reserve the widest pill in sizeHint. A category shown as a preview is not
// among them: it keeps its own width and only loses its clear button.
bool isPreview(StatusReadout readout) {
    return readout == StatusReadout::recommendation || readout == StatusReadout::largeFile ||
           readout == StatusReadout::hover;
}

// The leading symbol's width for a readout (the glyph of a category counts as one).
double leadingWidth(StatusReadout readout) {
    // These widths also shape the symbol's box in paintEvent, whose insets count on them: 18 less
    // 2.5 on either side gives 13, the same as its height of 20 less 3.5 above and below.
    switch (readout) {
    case StatusReadout::recommendation:
    case StatusReadout::largeFile: return 18;
    case StatusReadout::elsewhere: return 13;
    case StatusReadout::hover:
    case StatusReadout::cleanup:
    case StatusReadout::category: return 20;
    case StatusReadout::mapped: break;
    }
    return 0;
}

}  // namespace

// Only the centre of the frame counts; the dot and the ring have fixed sizes and do not scale with
// it.
void paintCategoryGlyph(QPainter& painter, const QRectF& frame, DiskCategory category) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = frame.center();
    const QPainterPath dot = Painting::circle(centre, 6);
    painter.fillPath(dot, QColor(Theme::categoryFill(category)));
    Painting::strokeInside(painter, dot, 1, Painting::withOpacity(Theme::categoryInk(category), 0.4));
    // The ring's trimmed stretch starts at 3 o'clock (0.25 of a turn from 12) and is turned 25°
    // back, so its opening sits just right of the top.
    const double offset = 0.25 - 25.0 / 360;
    // The arc covers 0.65 of a turn. With the offset at about 0.181 it runs from 0.231 to 0.881,
    // or from 83° to 317° clockwise from 12, which leaves an opening of 126° with its middle at
    // 20°.
    StatusViewPainting::strokeArc(painter, centre, 9.5, offset + 0.05, offset + 0.7, 1.4,
                                  Painting::withOpacity(Theme::categoryInk(category), 0.75), Qt::RoundCap);
    painter.restore();
}

ExplorerStatusLine::ExplorerStatusLine(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      driver_(new AnimationDriver(this, [this] { return isTicking(); })) {
    // With a fixed policy the layout gives the widget its sizeHint, so a new size takes effect
    // only through updateGeometry in update_.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);  // the pointing hand over the clickable parts only
    AccessibleItems::install();
}

ExplorerStatusLine::~ExplorerStatusLine() = default;

// The driver's question whether frames are still needed. A further animation in this widget must
// be added here, or it would not count as running.
bool ExplorerStatusLine::isTicking() const {
    const double now = environment_.viewTimeline().now();
    return entrance_.isAnimating(now) || cleanupCount_.isRolling(now);
}

void ExplorerStatusLine::setHoverState(const MapHoverState* hover) {
    // The connection to the earlier hover state has to go first, or its changes would go on
    // triggering updates here. On the first call the handle is empty and disconnect does nothing.
    disconnect(hoverConnection_);
    hover_ = hover;
    if (hover) hoverConnection_ = connect(hover, &MapHoverState::nodeChanged, this, [this] { update_(); });
    update_();
}

void ExplorerStatusLine::setInputs(const ExplorerStatusInputs& inputs) {
    inputs_ = inputs;
    update_();
}

// Null both without a hover state and while it has no node. The pointer is borrowed from the hover
// state, so use it at once and do not store it.
const DiskNode* ExplorerStatusLine::hoverNode() const {
    return hover_ && hover_->node() ? hover_->node().get() : nullptr;
}

// Built anew on each call from readout_, the inputs and the hover node. Within update_ it may
// therefore be called only after readout_ has its new value.
StatusReadoutTexts ExplorerStatusLine::texts() const {
    return statusReadoutTexts(readout_, inputs_, hoverNode());
}

// The order matters: the old previewKey_ and readout_ are compared with the new values before they
// are overwritten, and everything after that reads the new readout_ through texts, keyTarget and
// sizeHint.
void ExplorerStatusLine::update_() {
    const StatusReadout readout = chooseStatusReadout(inputs_, hoverNode() != nullptr);
    // Moving between sidebar previews eases the switch; so does the category pill coming in
    // (a plain fade under reduce motion, where the preview switch is immediate).
    std::optional<std::string> previewKey;
    // The prefixes keep an id and a path with the same text apart, so going from a recommendation
    // to a file always counts as a change.
    if (inputs_.spotlightRecommendation) previewKey = "r:" + inputs_.spotlightRecommendation->id;
    if (inputs_.spotlightLargeFile) previewKey = "f:" + inputs_.spotlightLargeFile->path;
    const bool reduce = environment_.motionPreferences().reduceMotion();
    const double now = environment_.viewTimeline().now();
    // A key that disappears differs too, so the readout that follows a preview also fades in.
    // Under reduce motion this branch is skipped, yet a category that arrives at the same moment
    // still gets its fade below.
    if (previewKey != previewKey_ && !reduce) {
        entrance_.jumpTo(0);
        entrance_.setTarget(1, Animation::house(0.16), now);
    } else if (readout == StatusReadout::category && readout_ != StatusReadout::category) {
        entrance_.jumpTo(0);
        entrance_.setTarget(1, Animation::house(0.2), now);
    }
    previewKey_ = previewKey;
    // Taken before readout_ is overwritten; afterwards the two sides could no longer be told
    // apart.
    const bool stayedOnCleanup = readout == StatusReadout::cleanup && readout_ == StatusReadout::cleanup;
    readout_ = readout;
    const StatusReadoutTexts shown = texts();
    // A new count of selected items rolls into place; arriving at the cleanup focus shows it at once.
    if (readout == StatusReadout::cleanup)
        cleanupCount_.setText(shown.first, stayedOnCleanup ? Animation::easeOut(0.2).unlessReduced(reduce) : Animation::none(),
                              now);
    PlainText::setToolTip(this, shown.help);
    // Without a text made for speech, the first visible line serves as the name.
    AccessibleNames::setName(
        this, PlainText::spoken(shown.accessibility.isEmpty() ? shown.first : shown.accessibility));
    // A stop of the Tab chain while it offers something to press.
    setFocusPolicy(keyTarget().isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    // The pill can appear, vanish or change its width under a resting pointer, with no mouse move
    // to correct the cursor.
    followPointer(mapFromGlobal(QCursor::pos()));
    AccessibleItems::notifyChanged(this);
    // A new item under the pointer is only a repaint: the preview pills have a fixed width. Any
    // other new size is asked of the layout, whichever input brought it (the summary's counts
    // after a scan as much as a new readout).
    if (const QSize hint = sizeHint(); hint != announcedSize_) {
        // Remembering the last size asked for keeps a mere change of text from starting a new
        // layout pass.
        announcedSize_ = hint;
        updateGeometry();
    }
    update();
    // Comes last, when the entrance and the count have their targets and isTicking can answer for
    // them.
    driver_->refresh();
}

double ExplorerStatusLine::contentWidth() const {
    const StatusReadoutTexts shown = texts();
    if (readout_ == StatusReadout::mapped) {
        double width = StatusViewPainting::textWidth(shown.first, font());
        if (inputs_.detailText)
            width = std::max(width, StatusViewPainting::textWidth(shown.second, ViewFonts::font(10)));
        if (inputs_.unfollowedText)
            width =
                std::max(width, StatusViewPainting::textWidth(*inputs_.unfollowedText, ViewFonts::font(10)));
        return width;
    }
    const double lines = std::max(StatusViewPainting::textWidth(shown.first, firstFont()),
                                  StatusViewPainting::textWidth(shown.second, secondFont()));
    double width = leadingWidth(readout_) + kGap + lines;
    if (readout_ == StatusReadout::category && !inputs_.categoryIsPreview) width += kGap + 14;
    if (isPreview(readout_)) width = std::min(width, kStatusPreviewMaxWidth);
    return width;
}

QSize ExplorerStatusLine::sizeHint() const {
    if (readout_ == StatusReadout::mapped) {
        // The 2 is the gap that paintEvent leaves above each small line. With a first line of 16
        // and small lines of 12, both extra lines give 16 + 14 + 14 = 44, while the first line
        // alone gives 34, the height of a pill.
        const double small = 2 + QFontMetricsF(ViewFonts::font(10)).height();
        const double height = QFontMetricsF(font()).height() + (inputs_.detailText ? small : 0) +
                              (inputs_.unfollowedText ? small : 0);
        return {static_cast<int>(std::ceil(contentWidth())), static_cast<int>(std::ceil(std::max(height, kPillHeight)))};
    }
    // Preview pills reserve their widest width so that pointer movement only repaints.
    const double width = isPreview(readout_) ? kStatusPreviewMaxWidth : contentWidth();
    return {static_cast<int>(std::ceil(width + 2 * kPadding)), static_cast<int>(kPillHeight)};
}

// Empty in the mapped state, so no point lies in it and there is nothing to press. Otherwise the
// pill sits at the trailing edge: 166 wide in a widget of 300, it starts at 134. When it is wider
// than the widget it starts at 0, which keeps its symbol in view.
QRectF ExplorerStatusLine::pillRect() const {
    if (readout_ == StatusReadout::mapped) return {};
    const double width = contentWidth() + 2 * kPadding;
    return {width <= this->width() ? this->width() - width : 0, (height() - kPillHeight) / 2, width, kPillHeight};
}

// An empty rectangle means that there is no clear button; the callers use it as that test, and no
// point lies in it.
QRectF ExplorerStatusLine::clearButtonRect() const {
    if (readout_ != StatusReadout::category || inputs_.categoryIsPreview) return {};
    const QRectF pill = pillRect();
    return {pill.right() - kPadding - 14, pill.center().y() - 7, 14, 14};
}

// What a key press would activate, empty when there is nothing. The focus policy, the key handler
// and the focus ring all rely on this one answer.
QRectF ExplorerStatusLine::keyTarget() const {
    return readout_ == StatusReadout::elsewhere ? pillRect() : clearButtonRect();
}

void ExplorerStatusLine::keyPressEvent(QKeyEvent* event) {
    // A key that is not used goes to the base class, which leaves it for the parent. Past this
    // check the target is not empty, so a readout other than elsewhere must be a category with its
    // clear button.
    if (!KeyboardRules::pressesFocused(event->key(), event->modifiers()) || keyTarget().isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (readout_ == StatusReadout::elsewhere)
        emit showScanRootRequested();
    else
        emit clearCategoryRequested();
}

void ExplorerStatusLine::followPointer(const QPointF& position) {
    const bool pointing = (readout_ == StatusReadout::elsewhere && pillRect().contains(position)) ||
                          clearButtonRect().contains(position);
    const Qt::CursorShape shape = pointing ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

void ExplorerStatusLine::mouseMoveEvent(QMouseEvent* event) {
    followPointer(event->position());
    QWidget::mouseMoveEvent(event);
}

QString ExplorerStatusLine::helpAt(const QPointF& position) const {
    if (clearButtonRect().contains(position)) return QString::fromLatin1(kClearHelp);
    return texts().help;
}

bool ExplorerStatusLine::event(QEvent* event) {
    // Return presses what the line offers, before any shortcut of the window.
    if (hasFocus() && ButtonKeys::claimReturn(event)) return true;
    if (event->type() == QEvent::ToolTip) {
        // The help depends on the position: the clear button has its own text, and the rest of the
        // widget shows the readout's.
        PlainText::showToolTip(this, event, helpAt(static_cast<QHelpEvent*>(event)->pos()));
        return true;
    }
    return QWidget::event(event);
}

// Returns at most one item, under the same conditions as keyTarget, so the widget's focus can be
// reported as the item's own.
std::vector<AccessibleItem> ExplorerStatusLine::accessibleItems() const {
    if (readout_ == StatusReadout::elsewhere) {
        const StatusReadoutTexts shown = texts();
        AccessibleItem item;
        item.key = QString::fromLatin1(kElsewhereKey);
        item.role = QAccessible::Button;
        item.rect = pillRect();
        item.label = shown.first + QStringLiteral(", ") + shown.second;
        item.hint = shown.help;
        item.focused = hasFocus();
        return {item};
    }
    const QRectF clear = clearButtonRect();
    if (clear.isEmpty()) return {};
    AccessibleItem item;
    item.key = QString::fromLatin1(kClearKey);
    item.role = QAccessible::Button;
    item.rect = clear;
    item.label = QStringLiteral("Clear category focus");
    item.hint = QString::fromLatin1(kClearHelp);
    item.focused = hasFocus();
    return {item};
}

void ExplorerStatusLine::activateAccessibleItem(const QString& key) {
    // The state is checked again because the key may come from an earlier list, from before the
    // category was cleared or the readout changed.
    if (key == QLatin1String(kClearKey) && !clearButtonRect().isEmpty()) emit clearCategoryRequested();
    if (key == QLatin1String(kElsewhereKey) && readout_ == StatusReadout::elsewhere) emit showScanRootRequested();
}

void ExplorerStatusLine::mousePressEvent(QMouseEvent* event) {
    const bool clickable = (readout_ == StatusReadout::elsewhere && pillRect().contains(event->position())) ||
                           clearButtonRect().contains(event->position());
    // A press beside the clickable parts is left unaccepted, so that Qt offers it to the parent.
    event->setAccepted(clickable);
}

// The signal is sent on release and the position is tested anew, so a press that is dragged off
// the target does nothing.
void ExplorerStatusLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (readout_ == StatusReadout::elsewhere && pillRect().contains(event->position())) {
        emit showScanRootRequested();
    } else if (clearButtonRect().contains(event->position())) {
        emit clearCategoryRequested();
    }
}

void ExplorerStatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusReadoutTexts shown = texts();
    const double entrance = entrance_.valueAt(environment_.viewTimeline().now());
    // Only the opacity is clamped; the scale below uses the entrance value as it is.
    painter.setOpacity(std::clamp(entrance, 0.0, 1.0));
    if (readout_ == StatusReadout::category && !environment_.motionPreferences().reduceMotion()) {
        // The category pill grows from 0.94 about its trailing edge.
        const double scale = 0.94 + 0.06 * entrance;
        const QPointF anchor(pillRect().right(), pillRect().center().y());
        // Moving the anchor to the origin and back keeps the trailing edge still. At the start a
        // pill of 166 is drawn 156 wide, with its left edge about 10 further in. The rectangles
        // for the pointer stay unscaled.
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
    }

    if (readout_ == StatusReadout::mapped) {
        const QColor ink = palette().color(QPalette::WindowText);
        const double first = QFontMetricsF(font()).height();
        const double small = QFontMetricsF(ViewFonts::font(10)).height();
        std::vector<std::pair<QString, QColor>> below;
        // The input decides whether the line exists, while its text comes from the readout's
        // texts; contentWidth and sizeHint make the same choice.
        if (inputs_.detailText) below.emplace_back(shown.second, ink);
        if (inputs_.unfollowedText) below.emplace_back(*inputs_.unfollowedText, QColor(Theme::secondary()));
        double top = (height() - first - static_cast<double>(below.size()) * (2 + small)) / 2;
        StatusViewPainting::drawLine(painter, QRectF(0, top, width(), first), shown.first, font(), ink,
                                     Qt::AlignRight | Qt::AlignVCenter);
        top += first;
        for (const auto& [line, color] : below) {
            top += 2;
            StatusViewPainting::drawLine(painter, QRectF(0, top, width(), small), line, ViewFonts::font(10),
                                         color, Qt::AlignRight | Qt::AlignVCenter);
            top += small;
        }
        return;
    }

    // A default QColor is invalid. Hover and category leave the border that way, and the stroke is
    // then skipped.
    QColor fill, border;
    switch (readout_) {
    case StatusReadout::recommendation: {
        // Relies on the recommendation being set whenever this readout is chosen, as the category
        // case relies on selectedCategory. setInputs renews readout_ together with the inputs, so
        // change inputs_ only through it.
        const QColor tint = inputs_.spotlightRecommendation->kind == RecommendationKind::review ? QColor(Theme::review())
                                                                                             : QColor(Theme::reclaim());
        fill = Painting::withOpacity(tint, 0.12);
        border = Painting::withOpacity(tint, 0.35);
        break;
    }
    case StatusReadout::largeFile:
        fill = Painting::withOpacity(Theme::accentSoft(), 0.55);
        border = Painting::withOpacity(Theme::accent(), 0.35);
        break;
    case StatusReadout::hover: fill = Painting::withOpacity(Theme::accentSoft(), 0.45); break;
    case StatusReadout::elsewhere:
        fill = Painting::withOpacity(Theme::reclaim(), 0.1);
        border = Painting::withOpacity(Theme::reclaim(), 0.28);
        break;
    case StatusReadout::cleanup:
        fill = Painting::withOpacity(Theme::reclaim(), 0.1);
        border = Painting::withOpacity(Theme::reclaim(), 0.25);
        break;
    case StatusReadout::category: fill = Painting::withOpacity(Theme::categoryFill(*inputs_.selectedCategory), 0.42); break;
    case StatusReadout::mapped: break;
    }
    const QRectF pill = pillRect();
    const QPainterPath shape = Painting::roundedRect(pill, 8);
    painter.fillPath(shape, fill);
    if (border.isValid()) Painting::strokeInside(painter, shape, 1, border);

    // Leading symbol.
    const double lead = leadingWidth(readout_);
    // The box is always 20 high and as wide as the readout's symbol. The elsewhere arrow thus gets
    // 13 × 13, and the sparkles 11 × 11 inside a circle of 20.
    const QRectF symbol(pill.left() + kPadding, pill.center().y() - 10, lead, 20);
    switch (readout_) {
    case StatusReadout::recommendation:
        SymbolCatalog::paint(painter, symbol.adjusted(2.5, 3.5, -2.5, -3.5), QStringLiteral("scope"),
                             inputs_.spotlightRecommendation->kind == RecommendationKind::review ? QColor(Theme::review())
                                                                                                 : QColor(Theme::reclaim()),
                             QFont::Medium);
        break;
    case StatusReadout::largeFile:
        SymbolCatalog::paint(painter, symbol.adjusted(2.5, 3.5, -2.5, -3.5), QStringLiteral("scope"), Theme::accent(),
                             QFont::Medium);
        break;
    case StatusReadout::hover:
        // The node is asked for again while painting, so the glyph is left out if there is none by
        // now.
        if (const DiskNode* node = hoverNode()) paintCategoryGlyph(painter, symbol, node->category);
        break;
    case StatusReadout::elsewhere:
        SymbolCatalog::paint(painter, symbol.adjusted(0, 3.5, 0, -3.5), QStringLiteral("arrow.uturn.backward"),
                             Theme::reclaim(), QFont::DemiBold);
        break;
    case StatusReadout::cleanup:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Painting::withOpacity(Theme::reclaim(), 0.13));
        painter.drawEllipse(symbol);
        SymbolCatalog::paint(painter, symbol.adjusted(4.5, 4.5, -4.5, -4.5), QStringLiteral("sparkles"), Theme::reclaim(),
                             QFont::DemiBold);
        break;
    case StatusReadout::category: paintCategoryGlyph(painter, symbol, *inputs_.selectedCategory); break;
    case StatusReadout::mapped: break;
    }

    // Two lines, aligned to the trailing edge of their column.
    const double textLeft = symbol.right() + kGap;
    double textRight = pill.right() - kPadding;
    const QRectF clear = clearButtonRect();
    // Takes back what contentWidth added for the button. In the pill of 166 the text runs from 9 +
    // 20 + 7 = 36 to 166 - 9 - 14 - 7 = 136, exactly the 100 that were measured.
    if (!clear.isEmpty()) textRight = clear.left() - kGap;
    const double spacing = readout_ == StatusReadout::category ? 1 : 2;
    const double firstHeight = QFontMetricsF(firstFont()).height();
    const double secondHeight = QFontMetricsF(secondFont()).height();
    const double top = pill.center().y() - (firstHeight + spacing + secondHeight) / 2;
    const QRectF firstBox(textLeft, top, textRight - textLeft, firstHeight);
    const QRectF secondBox(textLeft, top + firstHeight + spacing, textRight - textLeft, secondHeight);
    // The rolling text holds what update_ last gave it. Should the current text differ, the plain
    // line below is drawn, so an outdated count is not shown.
    if (readout_ == StatusReadout::cleanup && cleanupCount_.text() == shown.first) {
        painter.save();
        painter.setFont(firstFont());
        painter.setPen(QColor(Theme::ink()));
        cleanupCount_.paint(painter, firstBox, Qt::AlignRight | Qt::AlignVCenter, environment_.viewTimeline().now());
        painter.restore();
    } else {
        StatusViewPainting::drawLine(painter, firstBox, shown.first, firstFont(), Theme::ink(),
                                     Qt::AlignRight | Qt::AlignVCenter);
    }
    // The second line is small text on the pill's fill, over the surface or the window's background.
    QColor second = readout_ == StatusReadout::elsewhere ? QColor(Theme::reclaim()) : QColor(Theme::secondary());
    // The fill is translucent, so the colour behind the text depends on what lies under the pill.
    // The ink is adjusted for one ground and the result then for the other.
    for (const ThemeColor& under : {Theme::surface(), Theme::background()})
        second = Theme::readable(second, fill.isValid() ? Painting::laidOver(fill, under) : under.resolved());
    StatusViewPainting::drawLine(painter, secondBox, shown.second, secondFont(), second,
                                 Qt::AlignRight | Qt::AlignVCenter);
    if (!clear.isEmpty())
        SymbolCatalog::paint(painter, clear, QStringLiteral("xmark.circle.fill"), Theme::secondary());
    if (FocusRing::shows(this) && !keyTarget().isEmpty()) {
        // The focus ring does not fade with the entrance, so the focus stays visible from the
        // first frame.
        painter.setOpacity(1);
        const QRectF target = keyTarget();
        // Cut to the widget's bounds, since painting outside them would be lost. Around the clear
        // button the ring is 18 wide with a radius of 9, a full circle.
        FocusRing::paint(painter, target.adjusted(-2, -2, 2, 2) & QRectF(rect()), target.height() / 2 + 2);
    }
}
