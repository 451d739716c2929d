/*
 * Shows the explored folder as a card with a header, a list of painted rows and, without rows, a
 * picture and a message. New inputs or a new sort order pass through recomputeRows(), which
 * fetches the nodes and gives their identifiers to the list widget, then through
 * updateRowMotions(), which starts the fades from each row's former look. The row delegate reads
 * rows_ and inputs_ by index, so rows_ and the list's identifiers must change together. Hovers,
 * clicks and menu requests come back by identifier and end as state changes or signals.
 */
#include "Map/ExplorerList/ExplorerListView.h"

#include "Map/OpenedFolderSpeech.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ScanProgressViews.h"
#include "Map/MapPaintColors.h"
#include "Map/MapPainting.h"
#include "Map/MapTexts.h"
#include "Map/SearchHighlightedName.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// Most of these pass through motion() where they are used. The list entry, inspection and
// spotlight animations are used directly, so each place that starts them tests reduceMotion_
// itself.
const Animation kSortSelection = Animation::house(0.22);
const Animation kSortScroll = Animation::easeOut(0.2);
const Animation kInspectionScroll = Animation::easeOut(0.25);
const Animation kRowMoves = Animation::house(0.24);
const Animation kRowHover = Animation::house(0.12);
const Animation kRowDimming = Animation::house(0.14);
const Animation kRowSpotlight = Animation::house(0.16);
const Animation kRowInspection = Animation::springy(0.3, 0.84);
const Animation kShareBar = Animation::easeOut(0.24);
const Animation kListEntry = Animation::house(0.22);
const Animation kNumberRoll = Animation::easeOut(0.2);

// A new folder's list enters by fading in while it grows from a slightly smaller size about its
// centre. The veil covers the list with the card's surface and draws a picture of the list,
// taken on every frame of the entry, scaled and faded; without a picture (the list is hidden
// behind the empty state) the surface itself fades away. Takes no pointer events.
constexpr double kListEntryScale = 0.965;

// The veil keeps no time of its own: it asks the callback for the progress whenever it paints. Its
// owner must therefore repaint it on every frame and hide it when the entry is over.
class ListVeil final : public QWidget {
public:
    ListVeil(std::function<double()> entry, QWidget* parent)
        : QWidget(parent), entry_(std::move(entry)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setPicture(QPixmap picture) { picture_ = std::move(picture); }
    // The card's rounded outline in this widget's coordinates, so the surface keeps its corners.
    void setCardShape(QPainterPath shape) { cardShape_ = std::move(shape); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double entry = entry_();
        // A finished entry paints nothing, so the real list shows through even before the veil is
        // hidden.
        if (entry >= 1) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!cardShape_.isEmpty()) painter.setClipPath(cardShape_);
        if (picture_.isNull()) {
            // The surface thins out as the entry advances: at 0.25 it still covers with an opacity
            // of 0.75.
            painter.fillRect(rect(), Painting::withOpacity(Theme::surface(), 1 - entry));
            return;
        }
        // The opaque surface hides the real list underneath; otherwise it would show at full size
        // behind its own scaled picture.
        painter.fillRect(rect(), QColor(Theme::surface()));
        // Runs from 0.965 at entry 0 through 0.9825 at 0.5 to exactly 1 at the end, where picture
        // and real list coincide without a jump.
        const double scale = kListEntryScale + (1 - kListEntryScale) * entry;
        const QPointF centre = QRectF(rect()).center();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(entry);
        // The centre is moved to the origin, scaled and moved back, so the picture grows evenly to
        // all sides and not from its top left corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        // The source rectangle counts the picture's own pixels and the target the widget's points:
        // at a device ratio of 2, a 600 by 400 veil is filled from 1200 by 800 pixels.
        painter.drawPixmap(QRectF(rect()), picture_, QRectF(picture_.rect()));
    }

private:
    std::function<double()> entry_;
    QPixmap picture_;
    QPainterPath cardShape_;
};

constexpr double kRowPadding = 14;
constexpr double kChevronWidth = 28;
constexpr double kChevronHeight = 32;
// Kept free at the right of files as well as folders. The chevron takes 28 of these 34 points,
// which leaves 6 between it and the size column.
constexpr double kSpacerWidth = 34;
constexpr double kTileSide = 24;
constexpr double kShareBarWidth = 96;
constexpr double kSizeColumnWidth = 88;
constexpr double kPillMaximumWidth = 255;

QFont sortFont(bool selected) {
    return ViewFonts::font(10, selected ? QFont::DemiBold : QFont::Medium);
}

QString sortTitle(bool byName) {
    return byName ? QStringLiteral("Name") : QStringLiteral("Largest");
}

QString sortSymbol(bool byName) {
    return byName ? QStringLiteral("textformat.abc") : QStringLiteral("arrow.down");
}

// The sort button's width: symbol, 5 points, title, padded 9 points on either side. Measured at
// the selected weight, so the buttons keep their place when the selection moves.
double sortButtonWidth(bool byName) {
    // A title 40 points wide gives 9 + 10 + 5 + 40 + 9 = 73. paintHeader() places symbol and title
    // with the same 9, 10 and 5, so the numbers must change in both places.
    return 9 + 10 + 5 + QFontMetricsF(sortFont(true)).horizontalAdvance(sortTitle(byName)) + 9;
}

}  // namespace

// One row, painted.
class ExplorerListView::RowDelegate final : public PaintedRowDelegate {
public:
    explicit RowDelegate(ExplorerListView& view) : view_(view) {}

    // The index is not tested; it must be that of a current row. This holds as long as the list
    // has exactly one identifier for each node in rows_.
    const DiskNode& node(int index) const { return *view_.rows_[static_cast<size_t>(index)]; }

    // In a row from 0 to 600 the chevron spans 558 to 586. Hit testing and accessibility pass a
    // row at the origin, painting passes the row's real place, and sharing this function keeps
    // them in agreement.
    static QRectF chevronRect(const QRectF& row) {
        return {row.right() - kRowPadding - kChevronWidth, row.center().y() - kChevronHeight / 2,
                kChevronWidth, kChevronHeight};
    }

    // The point is relative to the row's own corner. The circle has a radius of 14 in a frame of
    // 28 by 32, so a click in the frame's corners counts as one on the row's body.
    int regionAt(int index, const QPointF& point, const QSizeF& size) const override {
        if (MapTexts::isExplorable(node(index))) {
            const QRectF chevron = chevronRect(QRectF(QPointF(0, 0), size));
            // The circle inscribed in the chevron's frame takes its clicks.
            if (Painting::circle(chevron.center(), kChevronWidth / 2).contains(point)) return kChevronRegion;
        }
        return kBodyRegion;
    }

    // During a scan the chevron is disabled while the body of a file's row stays usable.
    // rowClicked() tests the same conditions again before it emits, so a change here needs one
    // there.
    bool isRegionEnabled(int index, int region) const override {
        if (region == kChevronRegion) return !view_.inputs_.isScanning;
        return view_.rowLook(index).canOpen;
    }

    QString toolTip(int index, int region) const override {
        if (region == kChevronRegion) return view_.rowLook(index).chevronToolTip;
        return {};
    }

    std::vector<RegionItem> accessibleRegions(int index, const QSizeF& size) const override {
        // Files offer no region, in step with regionAt(), which reports the chevron for explorable
        // nodes only.
        if (!MapTexts::isExplorable(node(index))) return {};
        const ExplorerRowLook row = view_.rowLook(index);
        RegionItem explore;
        explore.region = kChevronRegion;
        explore.item.role = QAccessible::Button;
        explore.item.rect = chevronRect(QRectF(QPointF(0, 0), size));
        explore.item.label = row.chevronAccessibilityLabel;
        explore.item.hint = row.chevronAccessibilityHint;
        explore.item.disabled = !isRegionEnabled(index, kChevronRegion);
        return {explore};
    }

    // The row (Return opens it, as a click does) and a folder's explore button.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        // The inset of 6 and the corner of 8 are those of the row background in paintRow(); change
        // them together so the outlines keep matching.
        return rowAndButtons(QRectF(QPointF(0, 0), size).adjusted(6, 0, -6, 0), 8, accessibleItem(index),
                             accessibleRegions(index, size));
    }

    AccessibleItem accessibleItem(int index) const override {
        const ExplorerRowLook row = view_.rowLook(index);
        AccessibleItem item;
        item.role = QAccessible::Button;
        item.label = row.accessibilityLabel;
        item.hint = row.accessibilityHint;
        item.disabled = !row.canOpen;
        // Selection means inspection here; a hover is not reported.
        item.selected = row.inspected;
        return item;
    }

    // Covers the hover fades and every animated value of the row motions, each judged at the same
    // moment. A new animated member of RowMotion has to be added here too, or it is not reported
    // as running.
    bool isAnimating() const override {
        const double at = view_.now();
        return std::any_of(view_.rowHover_.begin(), view_.rowHover_.end(),
                           [at](const auto& entry) { return entry.second.isAnimating(at); }) ||
               std::any_of(view_.rowMotions_.begin(), view_.rowMotions_.end(), [at](const auto& entry) {
                   const RowMotion& m = entry.second;
                   return m.share.isAnimating(at) || m.foreground.isAnimating(at) ||
                          m.marking.isAnimating(at) || m.sizeLine.isRolling(at) || m.shareLine.isRolling(at);
               });
    }

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override;

private:
    ExplorerListView& view_;
};

// Works from back to front: marking, hover bar, hairline, chevron, then tile, size, share bar and
// name. Opacity for pressed or disabled parts is multiplied onto the painter's own inside save and
// restore, so it does not leak into the next part.
void ExplorerListView::RowDelegate::paintRow(QPainter& painter, int index, const QRectF& rect,
                                             const PaintedRowState& state) {
    const DiskNode& n = node(index);
    // The hover tint, its bar and the chevron's disc fade in and out with the hover.
    const std::string id = n.id();
    // A scan counts as no hover at all, even if a fade were still recorded for the row.
    const double tint = view_.inputs_.isScanning ? 0.0 : view_.hoverTint(id);
    // A row the pointer has just left is no longer named by hoveredID_, but its tint is still
    // above 0. Passing the row's own identifier asks for its hovered look, which is then weakened
    // by the tint, so the hover fades instead of vanishing: at tint 0.5 a background of 0.48 is
    // drawn at 0.24.
    ExplorerRowLook row = tint > 0 ? ExplorerListRules::rowLook(n, view_.inputs_, id) : view_.rowLook(index);
    // The backgrounds of inspected and spotlit rows do not come from the hover, so they keep their
    // strength.
    if (tint > 0 && !row.inspected && !row.spotlit) row.background.opacity *= tint;
    if (tint > 0) row.chevronFill.opacity *= tint;
    // The share bar grows, the texts dim, and an inspection or spotlight fades over from the
    // row's former marking.
    double marking = 1;
    const auto motion = view_.rowMotions_.find(id);
    // True when a record exists, whether or not anything in it still runs. updateRowMotions()
    // keeps records only for rows near the visible part; others are painted with their settled
    // values.
    const bool moving = motion != view_.rowMotions_.end();
    const double now = view_.now();
    if (moving) {
        const double at = now;
        row.share = std::clamp(motion->second.share.valueAt(at), 0.0, 1.0);
        row.foregroundOpacity = std::clamp(motion->second.foreground.valueAt(at), 0.0, 1.0);
        // The inspection uses a spring, which can run past its target; the clamp keeps the value
        // usable as an opacity.
        marking = std::clamp(motion->second.marking.valueAt(at), 0.0, 1.0);
    }
    const QColor spotlight = view_.inputs_.emphasis.spotlightColor;
    const DiskCategory category = n.category;
    const QColor ink = Theme::categoryInk(category);
    const QColor fill = Theme::categoryFill(category);

    // Background, border, hover bar and the hairline under the row.
    const QPainterPath background = Painting::roundedRect(rect.adjusted(6, 0, -6, 0), 8);
    // Draws one marking, fill and border together, at part strength. It is called for the former
    // look and again for the present one, which makes the cross-fade.
    const auto paintMarking = [&](const MapPaint& fillPaint, const std::optional<MapStroke>& border,
                                  double opacity) {
        if (opacity <= 0) return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        if (fillPaint.color != MapColor::clear)
            painter.fillPath(background, MapPaintColors::resolve(fillPaint, category, spotlight));
        if (border)
            Painting::strokeInside(
                painter, background,
                QPen(MapPaintColors::resolve(border->paint, category, spotlight), border->width));
        painter.restore();
    };
    // At marking 0.3 the former look is drawn at 0.7 and the present one over it at 0.3. Without a
    // record marking stays at 1, so the iterator is read here only if it was found.
    if (marking < 1) paintMarking(motion->second.fromBackground, motion->second.fromBorder, 1 - marking);
    paintMarking(row.background, row.border, marking);
    if (row.showsHoverBar)
        painter.fillPath(Painting::capsule(QRectF(rect.left() + 7, rect.center().y() - 14, 3, 28)),
                         Painting::withOpacity(ink, 0.8 * tint));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1),
                     Painting::withOpacity(Theme::border(), 0.5));

    // The chevron button, or the spacer that keeps the size column in line.
    const double contentRight = rect.right() - kRowPadding;
    if (row.explorable) {
        const QRectF chevron = chevronRect(rect);
        painter.save();
        if (state.pressedRegion == kChevronRegion) painter.setOpacity(painter.opacity() * 0.6);
        if (view_.inputs_.isScanning) painter.setOpacity(painter.opacity() * 0.5);
        if (row.chevronFill.color != MapColor::clear)
            painter.fillPath(Painting::circle(chevron.center(), kChevronWidth / 2),
                             MapPaintColors::resolve(row.chevronFill, category, spotlight));
        const double glyph = 11;
        SymbolCatalog::paint(
            painter, QRectF(chevron.center().x() - glyph / 2, chevron.center().y() - glyph / 2, glyph, glyph),
            QStringLiteral("chevron.right"),
            MapPaintColors::resolve({row.chevronForeground, 1}, category, spotlight), QFont::DemiBold);
        painter.restore();
    }
    const double mainRight = contentRight - kSpacerWidth;

    painter.save();
    // The pressed look is the second choice on purpose of the rule: a row that cannot be opened
    // shows no press.
    if (!row.canOpen)
        painter.setOpacity(painter.opacity() * 0.55);
    else if (state.pressedRegion == kBodyRegion)
        painter.setOpacity(painter.opacity() * 0.7);
    // The name, size and path, dimmed or not, read as small text on what the row lies on: the
    // card (the surface, or the window's background where the list lies on it) under the row's own
    // tint as far as it shows.
    const auto backdropOver = [&](const ThemeColor& under) {
        QColor backdrop = under;
        const auto tintedBy = [&](const MapPaint& paint, double opacity) {
            if (paint.color != MapColor::clear && opacity > 0)
                backdrop = Painting::laidOver(
                    Painting::withOpacity(MapPaintColors::resolve(paint, category, spotlight), opacity), backdrop);
        };
        // Follows the painting above in order and strength, former marking first, so the colour
        // worked out here is the one that really lies behind the text.
        if (marking < 1) tintedBy(motion->second.fromBackground, 1 - marking);
        tintedBy(row.background, marking);
        return backdrop;
    };
    const QColor onSurface = backdropOver(Theme::surface());
    const QColor onBackground = backdropOver(Theme::background());
    const auto readable = [&](const QColor& text) {
        // Adjusts against the card's surface first and then against the window background, which
        // leaves one colour for both places the list can lie on.
        return Theme::readable(Theme::readable(text, onSurface), onBackground);
    };
    // A dimmed row starts from 0.45 for the name and 0.45 × 0.6 = 0.27 for the second line; the
    // readability step then works on these weakened colours.
    const QColor foreground = readable(Painting::withOpacity(Theme::ink(), row.foregroundOpacity));
    const QColor detail = readable(Painting::withOpacity(Theme::ink(), row.foregroundOpacity * 0.6));
    const double left = rect.left() + kRowPadding;
    const double middle = rect.center().y();

    // Category tile (it does not dim).
    const QRectF tile(left, middle - kTileSide / 2, kTileSide, kTileSide);
    const QPainterPath tileShape = Painting::roundedRect(tile, 4);
    painter.fillPath(tileShape, fill);
    QPen tileEdge = MapPaintColors::pen(row.tileBorder, category, spotlight);
    // Flat caps keep the dashes at their set length; square ones would lengthen each at both ends
    // and narrow the gaps.
    tileEdge.setCapStyle(Qt::FlatCap);
    Painting::strokeInside(painter, tileShape, tileEdge);
    SymbolCatalog::paint(painter, QRectF(tile.center().x() - 5.5, tile.center().y() - 5.5, 11, 11),
                         row.tileSymbol, ink);

    // Size column and share bar from the right.
    const QFont sizeFont = ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded, true);
    const QFont shareFont = ViewFonts::font(9, QFont::Medium);
    const QFontMetricsF sizeMetrics(sizeFont);
    const QFontMetricsF shareMetrics(shareFont);
    const double columnHeight = sizeMetrics.height() + 2 + shareMetrics.height();
    const double columnTop = middle - columnHeight / 2;
    painter.setFont(sizeFont);
    painter.setPen(foreground);
    const QRectF sizeBox(mainRight - kSizeColumnWidth, columnTop, kSizeColumnWidth, sizeMetrics.height());
    // A row with a record draws its number through the rolling text even after the roll has ended.
    // Box and alignment are the same in both branches, so the number does not shift when the
    // record comes or goes.
    if (moving)
        motion->second.sizeLine.paint(painter, sizeBox, Qt::AlignRight | Qt::AlignVCenter, now);
    else
        painter.drawText(sizeBox, Qt::AlignRight | Qt::AlignVCenter, row.sizeText);
    painter.setFont(shareFont);
    painter.setPen(readable(Theme::secondary()));
    const QRectF shareBox(mainRight - kSizeColumnWidth, columnTop + sizeMetrics.height() + 2, kSizeColumnWidth,
                          shareMetrics.height());
    if (moving)
        motion->second.shareLine.paint(painter, shareBox, Qt::AlignRight | Qt::AlignVCenter, now);
    else
        painter.drawText(shareBox, Qt::AlignRight | Qt::AlignVCenter, row.shareText);
    // The columns are measured from the right. In a row from 0 to 700 the content ends at 686, the
    // size column spans 564 to 652 and the share bar 456 to 552.
    const double barRight = mainRight - kSizeColumnWidth - 12;
    const QRectF bar(barRight - kShareBarWidth, middle - 2.5, kShareBarWidth, 5);
    painter.fillPath(Painting::capsule(bar), Painting::withOpacity(Theme::border(), 0.55));
    // A share of 0 leaves the bare track; a share of 0.25 fills 24 of its 96 points.
    if (row.share > 0)
        painter.fillPath(
            Painting::capsule(QRectF(bar.left(), bar.top(), bar.width() * row.share, bar.height())),
            MapPaintColors::resolve(row.shareBarFill, category, spotlight));

    // Name column: the highlighted name over the path (or the remainder's line).
    const double nameLeft = tile.right() + 12;
    // Takes what is left between tile and share bar, with 12 points clear on both sides: 394
    // points in a row 700 wide. In a very narrow row the difference turns negative and is held at
    // 0.
    const double nameWidth = std::max(0.0, bar.left() - 12 - nameLeft);
    const QFont nameFont = ViewFonts::font(12, QFont::DemiBold);
    const QFont detailFont = ViewFonts::font(10, QFont::Normal, FontDesign::monospaced);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    // A short row shows the name alone.
    const bool withDetail = view_.rowHeight_ >= kRowHeight;
    // Centres the lines that are really drawn, so a name without its path sits in the middle of
    // the short row.
    const double top = middle - (nameMetrics.height() + (withDetail ? 3 + detailMetrics.height() : 0)) / 2;
    MapPainting::paintHighlightedLine(
        painter, SearchHighlightedName::runs(n.name, searchQuery(view_.inputs_.searchText)), nameFont,
        QPointF(nameLeft, top + nameMetrics.ascent()), nameWidth, foreground, Theme::accent());
    if (withDetail) {
        painter.setFont(detailFont);
        painter.setPen(detail);
        // Cutting in the middle keeps both the start of the path and the item's own name at its
        // end in sight.
        painter.drawText(QPointF(nameLeft, top + nameMetrics.height() + 3 + detailMetrics.ascent()),
                         ViewFonts::elidedMiddle(PlainText::forLabel(row.detail), detailFont, nameWidth));
    }
    painter.restore();
}

// The list gets a delegate that only stores the reference to this view while it is being built.
// The rows are computed last, as that needs the list to exist.
ExplorerListView::ExplorerListView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()),
      delegate_(std::make_unique<RowDelegate>(*this)) {
    // The rules read the root without testing it, so an empty node holds the place until the first
    // inputs arrive.
    inputs_.root = std::make_shared<const DiskNode>();
    list_ = new PaintedRowList(*delegate_, environment, this);
    list_->setRowHeight(kRowHeight);
    list_->setContentMargins(QMarginsF(0, 1, 0, 0));
    list_->setKeyboardNavigable(true);
    mascot_ = new PimmoMascot(72, environment.mascotArtwork(), this);
    indicator_ = new ScanOrbitIndicator(34, environment, this);
    pill_ = new ScanActivityPill(true, environment, this);
    clearSearch_ = new QPushButton(QStringLiteral("Clear search"), this);
    clearSearch_->setCursor(Qt::PointingHandCursor);
    // A bordered button tinted in the accent.
    ThemeBinding::follow(clearSearch_, [this] {
        const QColor accent = Theme::accent();
        clearSearch_->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                           " padding: 4px 12px; font-weight: 500; }"
                           "QPushButton:pressed { background: %3; }")
                .arg(accent.name(), Painting::withOpacity(accent, 0.1).name(QColor::HexArgb),
                     Painting::withOpacity(accent, 0.35).name(QColor::HexArgb)));
    });
    veil_ = new ListVeil([this] { return listEntry(); }, this);
    veil_->hide();
    driver_ = new AnimationDriver(this, [this] {
        const double at = now();
        // Runs for each frame. Once the entry has ended, the veil is hidden and its picture
        // released; the return value tells whether the sort selection or the entry still moves.
        const bool entering = listEntry_.isAnimating(at);
        if (entering) {
            static_cast<ListVeil*>(veil_)->setPicture(list_->isVisible() ? listPicture() : QPixmap());
        } else {
            veil_->hide();
            static_cast<ListVeil*>(veil_)->setPicture({});
        }
        veil_->update();
        return sortSelection_.isAnimating(at) || entering;
    });
    connect(clearSearch_, &QPushButton::clicked, this, &ExplorerListView::clearSearchRequested);
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) {
                reduceMotion_ = reduce;
                // Ends a slide already under way at its destination.
                if (reduce) sortSelection_.jumpTo(sortSelection_.target());
            });
    connect(list_, &PaintedRowList::rowHovered, this,
            [this](const std::string& id, bool hovering) { rowHovered(id, hovering); });
    connect(list_, &PaintedRowList::rowClicked, this,
            [this](const std::string& id, int region) { rowClicked(id, region); });
    connect(list_, &PaintedRowList::rowContextMenuRequested, this,
            [this](const std::string& id, const QPoint& global) { showMenu(id, global); });
    // Low enough for the canvas of the shortest main window, both banners open: its header and
    // the top of its rows.
    setMinimumSize(260, 60);
    // Focus here belongs to the two sort buttons, while the rows are navigated in the list itself.
    // With this policy a mouse press changes the order without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Explorer list"));
    AccessibleItems::install();
    recomputeRows(Animation::none());
}

// Members are destroyed before the QWidget base deletes its children. Left to that, the list would
// outlive the delegate and the rows it refers to.
ExplorerListView::~ExplorerListView() {
    // The list reads this view's rows through its delegate until it is gone.
    delete list_;
}

double ExplorerListView::now() const {
    return timeline_.now();
}

void ExplorerListView::setInputs(const ExplorerListInputs& inputs) {
    // Copies once and goes on to the moving overload, so both ways in share the same steps.
    setInputs(ExplorerListInputs(inputs));
}

// Compares the new inputs with the former ones, then works in a fixed order: announcement, rows,
// row motions, scroll position and focus, layout. Rows come before scrolling and focus because
// both look identifiers up in the new list.
void ExplorerListView::setInputs(ExplorerListInputs&& inputs) {
    // What is compared with the new inputs; the old result list itself is not needed.
    struct Before {
        DiskNodePtr root;
        bool isScanning = false;
        QString searchText;
        std::optional<std::string> inspectedNodeID;
    };
    // The shared pointer keeps the former root alive after inputs_ is replaced; its path and
    // identifier are still needed below.
    const Before before{inputs_.root, inputs_.isScanning, inputs_.searchText, inputs_.emphasis.inspectedNodeID};
    // The first inputs have nothing to move from, so they bring no announcement, entry fade, focus
    // change or inspection scroll.
    const bool first = !hasInputs_;
    hasInputs_ = true;
    // The folder is said before the rows change, so that the row the focus goes to follows it.
    if (!first) OpenedFolderSpeech::sayIfOpened(this, before.root.get(), inputs.root.get());
    inputs_ = std::move(inputs);
    if (!inputs_.root) inputs_.root = std::make_shared<const DiskNode>();
    // The path decides, not the node object: a new node for the same folder counts as the same
    // list and keeps the scroll position.
    const bool newRoot = first || inputs_.root->path != before.root->path;
    // Only the step into a scan clears the hover. While it runs, rowHovered() returns early, so no
    // new one appears.
    const bool scanStarted = inputs_.isScanning && !before.isScanning;
    if (scanStarted) {
        // The hover goes at once.
        hoveredID_.reset();
        rowHover_.clear();
        list_->clearHover();
    }
    const bool searching = !searchQuery(inputs_.searchText).isEmpty();
    // Rows glide only when the contents of the same folder change outside a search. A new folder
    // and search results are put in place at once.
    recomputeRows(newRoot || searching ? Animation::none() : motion(kRowMoves));
    updateRowMotions(newRoot);
    if (newRoot) {
        // A new folder is a new list: it starts at its top and fades in.
        list_->scrollToOffset(0, Animation::none());
        // The keys go on to the folder they leave where it is listed (back in a parent folder),
        // else to the new folder's first row.
        if (!first && list_->showsFocusRing() && !rows_.empty() &&
            !list_->focusControl(before.root->id(), PaintedRowDelegate::kBodyRegion))
            list_->focusControl(rows_.front()->id(), PaintedRowDelegate::kBodyRegion);
        if (!first && !reduceMotion_) {
            // Jumping to 0 first starts the fade from the beginning even if an earlier one is
            // still running.
            listEntry_.jumpTo(0);
            listEntry_.setTarget(1, kListEntry, now());
            veil_->show();
            // The veil has to lie above its sibling widgets to cover the list.
            veil_->raise();
        }
    } else if (searchQuery(inputs_.searchText) != searchQuery(before.searchText)) {
        // The queries are compared, not the typed texts, so typing that leaves the query the same
        // keeps the scroll position.
        list_->scrollToOffset(0, Animation::none());
    }
    // Only a change of the inspected node scrolls, so later passes with the same inspection leave
    // the user's own scrolling alone. Standing after the jumps to the top, this scroll has the
    // last word.
    if (!first && inputs_.emphasis.inspectedNodeID != before.inspectedNodeID) {
        const std::optional<std::string> target =
            ExplorerListRules::inspectionScrollTarget(inputs_.emphasis.inspectedNodeID, hoveredID_, rows_);
        if (target) list_->scrollTo(*target, PaintedRowList::Alignment::centre, motion(kInspectionScroll));
    }
    // Comes after the rows, because which child widgets are visible depends on whether there are
    // any.
    layoutChildren();
    update();
    driver_->refresh();
}

void ExplorerListView::setSortByName(bool byName) {
    // Choosing the present order again does nothing, so the list is not thrown back to its top.
    if (byName == sortByName_) return;
    sortByName_ = byName;
    // The value runs between 0 for "Largest" and 1 for "Name"; paintHeader() places the sliding
    // selection by it.
    sortSelection_.setTarget(byName ? 1 : 0, motion(kSortSelection), now());
    const bool searching = !searchQuery(inputs_.searchText).isEmpty();
    recomputeRows(searching ? Animation::none() : motion(kRowMoves));
    updateRowMotions(false);
    list_->scrollToOffset(0, motion(kSortScroll));
    AccessibleItems::notifyChanged(this);
    driver_->refresh();
    update();
}

// Replaces rows_ and the list's identifiers together, in the same order, so that an index means
// the same node in both. Callers decide through the animation whether the rows glide.
void ExplorerListView::recomputeRows(const Animation& moves) {
    std::vector<DiskNodePtr> rows = ExplorerListRules::rows(inputs_, sortByName_, collator_);
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const DiskNodePtr& row : rows)
        ids.push_back(row->id());
    // Rows that leave fade out where they stood: their picture is taken while they are drawn.
    if (moves.kind != Animation::Kind::none && ids != list_->rows()) list_->holdLeavingRows();
    // Replaced before the list gets its identifiers, so a delegate call made from setRows()
    // already finds the nodes that belong to the new indices. The pictures of leaving rows must be
    // taken before this line, while the former nodes are still here.
    rows_ = std::move(rows);
    list_->setRows(std::move(ids), moves);
    list_->rowsChanged();
    // A screen reader names the rows by the title above them ("Contents", "Matches in view").
    if (const QString title = header().title; list_->accessibleName() != title) list_->setAccessibleName(title);
}

ExplorerListHeader ExplorerListView::header() const {
    return ExplorerListRules::header(inputs_, rows_);
}

ExplorerEmptyState ExplorerListView::emptyState() const {
    return ExplorerListRules::emptyState(inputs_);
}

// Uses the live hover, unlike updateRowMotions(), which asks for the look without one. The index
// must be that of a current row.
ExplorerRowLook ExplorerListView::rowLook(int index) const {
    return ExplorerListRules::rowLook(*rows_[static_cast<size_t>(index)], inputs_, hoveredID_);
}

// Builds a fresh table of records: rows that had one carry it over and move towards their new
// look, others start settled. Records of rows outside the range are dropped with the former table.
// It must run after recomputeRows(), since it reads the new rows.
void ExplorerListView::updateRowMotions(bool newRoot) {
    const double at = now();
    std::unordered_map<std::string, RowMotion> next;
    // Only rows on screen (and a few around) move: a list of 100,000 rows costs its visible ones.
    const int first = std::max(0, static_cast<int>(list_->currentScrollOffset() / rowHeight_) - 2);
    // With rows 50 high, a scroll offset of 500 and a list 400 high, the range runs from 8 up to
    // but not including 8 + 8 + 5 = 21, cut off at the number of rows.
    const int last =
        std::min(static_cast<int>(rows_.size()), first + static_cast<int>(list_->height() / rowHeight_) + 5);
    // If the list has become shorter than its scroll offset, the end lies before the start. The
    // maximum keeps that negative difference from turning into a huge unsigned size.
    next.reserve(static_cast<size_t>(std::max(0, last - first)));
    for (int index = first; index < last; ++index) {
        const DiskNodePtr& node = rows_[static_cast<size_t>(index)];
        // The look without hover: hover has a fade of its own.
        const ExplorerRowLook look = ExplorerListRules::rowLook(*node, inputs_, std::nullopt);
        std::string id = node->id();
        // In a new folder no record is taken over, even for an identifier that both lists contain.
        const auto found = newRoot ? rowMotions_.end() : rowMotions_.find(id);
        // A row without a record starts at its final values, so its share bar and texts stand at
        // once and do not grow from nothing.
        if (found == rowMotions_.end()) {
            RowMotion fresh;
            fresh.share.jumpTo(look.share);
            fresh.foreground.jumpTo(look.foregroundOpacity);
            fresh.inspected = look.inspected;
            fresh.spotlit = look.spotlit;
            fresh.background = look.background;
            fresh.border = look.border;
            fresh.sizeLine = RollingText(look.sizeText);
            fresh.shareLine = RollingText(look.shareText);
            next.emplace(std::move(id), std::move(fresh));
            continue;
        }
        // Moved out of the former table, which is discarded after the loop, so the emptied entry
        // is not read again.
        RowMotion m = std::move(found->second);
        m.share.setTarget(look.share, motion(kShareBar), at);
        m.foreground.setTarget(look.foregroundOpacity, motion(kRowDimming), at);
        const bool inspectionChanged = m.inspected != look.inspected;
        // The former look is saved as the start of the fade before the lines below overwrite it.
        // If inspection and spotlight change in the same pass, the inspection's animation is used.
        if ((inspectionChanged || m.spotlit != look.spotlit) && !reduceMotion_) {
            m.fromBackground = m.background;
            m.fromBorder = m.border;
            m.marking.jumpTo(0);
            m.marking.setTarget(1, inspectionChanged ? kRowInspection : kRowSpotlight, at);
        }
        m.sizeLine.setText(look.sizeText, motion(kNumberRoll), at);
        m.shareLine.setText(look.shareText, motion(kNumberRoll), at);
        // Remembered for the next pass, which detects a change by the two flags and fades from
        // this background and border.
        m.inspected = look.inspected;
        m.spotlit = look.spotlit;
        m.background = look.background;
        m.border = look.border;
        next.emplace(std::move(id), std::move(m));
    }
    rowMotions_ = std::move(next);
    list_->rowsChanged();
}

double ExplorerListView::listEntry() const {
    return std::clamp(listEntry_.valueAt(now()), 0.0, 1.0);
}

QPixmap ExplorerListView::listPicture() const {
    // The rows alone, without the window's background: the veil lays them on the card's surface.
    const double ratio = devicePixelRatioF();
    // Sized in device pixels: a list of 600 by 400 at a ratio of 1.5 needs 900 by 600. Setting the
    // ratio on the picture then lets the list draw in its usual points.
    QPixmap picture((QSizeF(list_->size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    list_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

double ExplorerListView::listEntryScale() const {
    // The same formula as in ListVeil::paintEvent(); a change to one has to be made in the other.
    return kListEntryScale + (1 - kListEntryScale) * listEntry();
}

double ExplorerListView::numberRoll(const std::string& id) const {
    const auto found = rowMotions_.find(id);
    // A row without a record counts as settled. Otherwise the roll that is further behind decides:
    // 0.4 and 0.9 give 0.4.
    if (found == rowMotions_.end()) return 1;
    const double at = now();
    return std::min(found->second.sizeLine.progressAt(at), found->second.shareLine.progressAt(at));
}

double ExplorerListView::hoverTint(const std::string& id) const {
    const auto found = rowHover_.find(id);
    return found == rowHover_.end() ? 0.0 : std::clamp(found->second.valueAt(now()), 0.0, 1.0);
}

// The result points into rows_ and holds only until the rows are next replaced, so callers copy
// the shared pointer before they emit anything. An identifier that is not listed gives null.
const DiskNodePtr* ExplorerListView::nodeWithID(const std::string& id) const {
    const int index = list_->indexOf(id);
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(index)];
}

std::vector<NodeMenuItem> ExplorerListView::menuItems(int index) const {
    return NodeMenu::items(*rows_[static_cast<size_t>(index)], {inputs_.isScanning, false});
}

void ExplorerListView::rowHovered(const std::string& id, bool hovering) {
    if (inputs_.isScanning) return;
    // Collects the row that loses the hover and the one that gains it, so only these are reported
    // as changed and not the whole list.
    std::vector<std::string> changed;
    if (hoveredID_) changed.push_back(*hoveredID_);
    // Leaving a row clears the hover even when it already names another row.
    if (hovering)
        hoveredID_ = id;
    else
        hoveredID_.reset();
    if (hoveredID_) changed.push_back(*hoveredID_);
    const double at = now();
    // Fades that have come to rest at 0 are dropped first, which keeps the table down to rows
    // still lit or fading.
    std::erase_if(rowHover_, [at](const auto& entry) {
        return !entry.second.isAnimating(at) && entry.second.target() == 0;
    });
    // Turns every remaining fade towards 0 except that of the hovered row.
    for (auto& [rowID, tint] : rowHover_)
        tint.setTarget(hoveredID_ == rowID ? 1 : 0, motion(kRowHover), at);
    // A row entered for the first time has no entry yet; the index operator creates it.
    if (hoveredID_) rowHover_[*hoveredID_].setTarget(1, motion(kRowHover), at);
    list_->rowsChanged(changed);
}

void ExplorerListView::rowClicked(const std::string& id, int region) {
    const DiskNodePtr* node = nodeWithID(id);
    if (!node) return;
    // Its own share in the node keeps it alive even if a receiver of the signal sets new inputs
    // and so replaces rows_.
    const DiskNodePtr target = *node;
    if (region == kChevronRegion) {
        if (!inputs_.isScanning) emit exploreRequested(target);
        return;
    }
    // A file opens even during a scan; a folder or the grouped remainder has to wait.
    if (!(inputs_.isScanning && MapTexts::isExplorable(*target))) emit openRequested(target);
}

void ExplorerListView::showMenu(const std::string& id, const QPoint& globalPosition) {
    const DiskNodePtr* found = nodeWithID(id);
    if (!found) return;
    // Copied because the menu's actions run later, when rows_ may hold other nodes. The lambdas
    // below capture this copy and emit it.
    const DiskNodePtr node = *found;
    NodeMenuServices services;
    services.clipboard = &environment_.clipboardToUse();
    services.fileManager = &environment_.fileManagerToUse();
    services.inspect = [this, node](const DiskNode&) { emit inspectRequested(node); };
    services.explore = [this, node](const DiskNode&) { emit exploreRequested(node); };
    QMenu* menu = NodeContextMenu::create(list_, node, {inputs_.isScanning, false}, std::move(services));
    // popup() returns at once while the menu stays open, so its actions must not refer to locals
    // of this function.
    menu->popup(globalPosition);
}

void ExplorerListView::hoverRow(int index) {
    // Takes the way of a real pointer through the list, so the hover arrives by the usual signal.
    list_->pointerAt(list_->rowRect(index).center());
}

bool ExplorerListView::isTicking() const {
    return driver_->isTicking() || list_->isTicking();
}

std::vector<AccessibleItem> ExplorerListView::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (const bool byName : {false, true}) {
        AccessibleItem item;
        // The visible title doubles as the key; activateAccessibleItem() and the focus notices
        // rely on the same text.
        item.key = sortTitle(byName);
        item.role = QAccessible::Button;
        item.rect = sortButtonRect(byName);
        item.label = byName ? QStringLiteral("Sort by name") : QStringLiteral("Sort by largest first");
        item.selected = byName == sortByName_;
        item.focused = hasFocus() && byName == focusedSortByName_;
        items.push_back(std::move(item));
    }
    return items;
}

void ExplorerListView::activateAccessibleItem(const QString& key) {
    // A key other than the title "Name" selects largest first.
    setSortByName(key == sortTitle(true));
}

// Measured from the right: 3 points of track, "Largest", a gap of 2, "Name", 3 points of track. In
// a view 400 wide with buttons of 70 and 60 the control is 138 wide, the buttons start at 251 and
// 323, and the track ends at 386, which is 14 from the edge.
QRectF ExplorerListView::sortButtonRect(bool byName) const {
    const double largest = sortButtonWidth(false);
    const double name = sortButtonWidth(true);
    const double controlWidth = 3 + largest + 2 + name + 3;
    const double left = width() - kRowPadding - controlWidth + 3;
    const double top = (kHeaderHeight - 25) / 2;
    return byName ? QRectF(left + largest + 2, top, name, 25) : QRectF(left, top, largest, 25);
}

std::optional<QRectF> ExplorerListView::scanPillRect() const {
    if (!pill_->isVisible()) return std::nullopt;
    return QRectF(pill_->geometry());
}

// Sets the visibility as well as the place of the child widgets, from the present rows and scan
// state, so it has to run after either changes and not only on a resize.
void ExplorerListView::layoutChildren() {
    // Leaves one point free at the sides and the bottom, where the card's border is drawn.
    const QRect body = QRect(1, static_cast<int>(kHeaderHeight), width() - 2,
                             height() - static_cast<int>(kHeaderHeight) - 1);
    // Rows of the name alone where three whole rows with their paths do not fit.
    const double rowHeight = body.height() - 1 < 3 * kRowHeight ? kShortRowHeight : kRowHeight;
    if (rowHeight != rowHeight_) {
        // paintRow() reads this member to decide whether the path is drawn, so it must change
        // together with the list's row height.
        rowHeight_ = rowHeight;
        list_->setRowHeight(rowHeight_);
    }
    list_->setGeometry(body);
    veil_->setGeometry(body);
    // The outline is that of the whole card; shifting it by the body's corner brings it into the
    // veil's own coordinates.
    static_cast<ListVeil*>(veil_)->setCardShape(Painting::roundedRect(QRectF(rect()), 9).translated(-QPointF(body.topLeft())));
    const bool empty = rows_.empty();
    list_->setVisible(!empty);
    const ExplorerEmptyState state = emptyState();
    mascot_->setVisible(empty && !state.showsScanIndicator);
    indicator_->setVisible(empty && state.showsScanIndicator);
    pill_->setVisible(inputs_.isScanning);
    if (inputs_.isScanning) {
        pill_->setProgress(inputs_.currentFolder, inputs_.visitedFolderCount, inputs_.visitedFileCount);
        const ExplorerListHeader head = header();
        const double titleWidth =
            std::max(QFontMetricsF(ViewFonts::font(12, QFont::DemiBold)).horizontalAdvance(head.title),
                     QFontMetricsF(ViewFonts::font(10)).horizontalAdvance(head.countLine));
        const double left = kRowPadding + titleWidth + 10;
        // The space between the header's texts and the sort control, less the 3 points of its
        // track and 8 points of distance.
        const double room = sortButtonRect(false).left() - 3 - 8 - left;
        const QSize hint = pill_->sizeHint();
        // Too little space gives a pill of width 0, never a negative one. With 400 points free and
        // a wish for 300 it gets 255.
        const double pillWidth = std::clamp(room, 0.0, std::min<double>(hint.width(), kPillMaximumWidth));
        pill_->setGeometry(
            QRectF(left, (kHeaderHeight - hint.height()) / 2, pillWidth, hint.height()).toAlignedRect());
    }
    clearSearch_->setVisible(empty && state.showsClearSearch);
    if (!empty) return;
    // The empty state's stack, centred in the body: picture, title, detail, button.
    const QFontMetricsF title(ViewFonts::font(15, QFont::DemiBold, FontDesign::rounded));
    // paintEmptyState() uses the same 68 and 72 to find the place of the title; both must change
    // together.
    const double pictureHeight = state.showsScanIndicator ? 68 : 72;
    const double buttonHeight = state.showsClearSearch ? 5 + 9 + clearSearch_->sizeHint().height() : 0;
    // Sets aside two lines for the detail whatever its length, so the button's place does not
    // depend on how the text wraps.
    const double stack = pictureHeight + 9 + title.height() + 9 +
                         2 * QFontMetricsF(ViewFonts::font(11)).height() + buttonHeight;
    // A stack taller than the body still starts 20 points below the header and runs over at the
    // bottom.
    const double top = body.top() + std::max(20.0, (body.height() - stack) / 2);
    // Placed even while hidden behind the scan indicator, because paintEmptyState() takes the top
    // of the whole stack from this widget.
    mascot_->setGeometry(QRectF(width() / 2.0 - 36, top, 72, 72).toAlignedRect());
    const QSize indicator = indicator_->sizeHint();
    // Centred 34 points below the top, the middle of the 68 points reserved for it.
    indicator_->setGeometry(QRectF(width() / 2.0 - indicator.width() / 2.0,
                                   top + 34 - indicator.height() / 2.0, indicator.width(), indicator.height())
                                .toAlignedRect());
    const QSize hint = clearSearch_->sizeHint();
    clearSearch_->setGeometry(
        QRectF(width() / 2.0 - hint.width() / 2.0, top + stack - hint.height(), hint.width(), hint.height())
            .toAlignedRect());
}

void ExplorerListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void ExplorerListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The arrow keys only move the focus between the two buttons; the order changes when the
    // focused one is pressed.
    if (KeyboardRules::pressesFocused(event->key(), modifiers)) {
        setSortByName(focusedSortByName_);
        return;
    }
    // The two buttons as a grid of one line.
    const std::optional<int> next =
        event->key() == Qt::Key_Left || event->key() == Qt::Key_Right
            ? KeyboardRules::gridStep(focusedSortByName_ ? 1 : 0, 2, 2, event->key(), modifiers,
                                      layoutDirection() == Qt::RightToLeft)
            : std::nullopt;
    if (!next) {
        // The base class ignores keys it has no use for, so they travel on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    focusedSortByName_ = *next == 1;
    update();
    AccessibleItems::notifyFocus(this, sortTitle(focusedSortByName_), -1);
}

void ExplorerListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Coming back from a menu or another window keeps the button that had the focus. Any other
    // entry starts at the button of the present order.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        focusedSortByName_ = sortByName_;
    update();
    AccessibleItems::notifyFocusEntered(this);
}

void ExplorerListView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool ExplorerListView::event(QEvent* event) {
    // Return chooses the focused sort button, before any shortcut of the window.
    if (hasFocus() && ButtonKeys::claimReturn(event)) return true;
    return QWidget::event(event);
}

void ExplorerListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (const bool byName : {false, true}) {
        // Acts on the press, not on the release. A press in the 2 points between the buttons hits
        // neither.
        if (sortButtonRect(byName).contains(event->position())) setSortByName(byName);
    }
}

void ExplorerListView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), 9);
    painter.fillPath(card, QColor(Theme::surface()));
    painter.save();
    // Keeps the header's tint inside the rounded corners. The border is stroked after the clip is
    // lifted, so the clip does not cut into its smooth edge.
    painter.setClipPath(card);
    paintHeader(painter);
    if (rows_.empty()) paintEmptyState(painter);
    painter.restore();
    Painting::strokeInside(painter, card, QPen(Painting::withOpacity(Theme::border(), 0.75), 1));
}

void ExplorerListView::paintHeader(QPainter& painter) {
    painter.fillRect(QRectF(0, 0, width(), kHeaderHeight), Painting::withOpacity(Theme::accentSoft(), 0.18));
    const ExplorerListHeader head = header();
    const QFont titleFont = ViewFonts::font(12, QFont::DemiBold);
    const QFont countFont = ViewFonts::font(10);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF countMetrics(countFont);
    const double top = (kHeaderHeight - titleMetrics.height() - 2 - countMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(QPointF(kRowPadding, top + titleMetrics.ascent()), head.title);
    painter.setFont(countFont);
    painter.setPen(QColor(Theme::secondary()));
    painter.drawText(QPointF(kRowPadding, top + titleMetrics.height() + 2 + countMetrics.ascent()),
                     head.countLine);

    // The sort control: the track, the selection sliding between the buttons, the two labels.
    const QRectF largest = sortButtonRect(false);
    const QRectF name = sortButtonRect(true);
    // Grows the two buttons by the same 3 points that sortButtonRect() sets aside at either end.
    const QRectF track = largest.united(name).adjusted(-3, -3, 3, 3);
    painter.fillPath(Painting::roundedRect(track, 8), QColor(Theme::background()));
    // Both position and width are blended, as the buttons differ in width. Halfway between a
    // button at 251 of width 70 and one at 323 of width 60, the selection lies at 287 and is 65
    // wide.
    const double t = std::clamp(sortSelection_.valueAt(now()), 0.0, 1.0);
    const QRectF selection(largest.left() + (name.left() - largest.left()) * t, largest.top(),
                           largest.width() + (name.width() - largest.width()) * t, largest.height());
    const QPainterPath selectionShape = Painting::roundedRect(selection, 6);
    Painting::drawShadow(painter, selectionShape, Painting::withOpacity(Theme::accent(), 0.12), 2,
                         QPointF(0, 1));
    painter.fillPath(selectionShape, QColor(Theme::surface()));
    for (const bool byName : {false, true}) {
        const QRectF button = byName ? name : largest;
        const bool selected = byName == sortByName_;
        const QColor colour = selected ? QColor(Theme::accent()) : QColor(Theme::secondary());
        const QFont font = sortFont(selected);
        const QFontMetricsF metrics(font);
        SymbolCatalog::paint(painter, QRectF(button.left() + 9, button.center().y() - 5, 10, 10),
                             sortSymbol(byName), colour, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(colour);
        // Sets the baseline so that the letters are centred as a whole: an ascent of 9 and a
        // descent of 3 put it 3 points below the middle.
        painter.drawText(QPointF(button.left() + 9 + 10 + 5,
                                 button.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                         sortTitle(byName));
    }
    // The ring follows the focused button, which can differ from the selected one until it is
    // pressed.
    if (FocusRing::shows(this)) FocusRing::paint(painter, focusedSortByName_ ? name : largest, 6);
}

// Paints the title and detail only; picture, scan indicator and button are child widgets placed by
// layoutChildren(), which must have run for the present size.
void ExplorerListView::paintEmptyState(QPainter& painter) {
    const ExplorerEmptyState state = emptyState();
    const QRectF body(20, kHeaderHeight + 20, width() - 40, height() - kHeaderHeight - 40);
    const QFont titleFont = ViewFonts::font(15, QFont::DemiBold, FontDesign::rounded);
    const QFont detailFont = ViewFonts::font(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF detailMetrics(detailFont);
    // The box is far taller than the text needs, so the width alone decides where the lines break
    // and the result gives the height to draw in.
    const QRectF detailBounds = detailMetrics.boundingRect(QRectF(0, 0, body.width(), 1000),
                                                           Qt::AlignHCenter | Qt::TextWordWrap, state.detail);
    const double pictureHeight = state.showsScanIndicator ? 68 : 72;
    double top = mascot_->geometry().top();
    double y = top + pictureHeight + 9;
    painter.setFont(titleFont);
    painter.setPen(QColor(Theme::ink()));
    painter.drawText(QRectF(body.left(), y, body.width(), titleMetrics.height()), Qt::AlignHCenter,
                     state.title);
    y += titleMetrics.height() + 9;
    painter.setFont(detailFont);
    painter.setPen(QColor(Theme::secondary()));
    painter.drawText(QRectF(body.left(), y, body.width(), detailBounds.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, state.detail);
}
