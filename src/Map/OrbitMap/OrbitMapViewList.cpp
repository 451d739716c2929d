/*
 * Lays out and paints the list beside the orbit ring: a header, an optional hint, callout and
 * note, and below them the rows, which a PaintedRowList hosts. The row delegate answers hit tests,
 * tooltips and accessibility and paints each row, reading the view's inputs, search focus, hover
 * and motion tables without changing them. The list's relayout settles the texts and rectangles
 * that paintEvent later draws, so it has to run again whenever the inputs or the size change.
 * Animated values are read at the view's clock. Wrapped heights, header lines and row texts are
 * kept between paints and made anew when their text or room changes.
 */
#include "Map/OrbitMap/OrbitMapViewParts.h"

#include "ViewKit/Theme.h"
#include "Map/MapPaintColors.h"
#include "Map/MapPainting.h"
#include "Map/MapTexts.h"
#include "Map/SearchHighlightedName.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

using namespace OrbitMapViewParts;

namespace {

// The top of a line of text centred in `rect` as Qt::AlignVCenter places it.
double centredTop(const QRectF& rect, const QFontMetricsF& metrics) {
    // Gives the top of the line, not its baseline: text drawn by baseline still has to add the
    // ascent. In a rect from 10 with height 20, an ascent of 11 and a descent of 3 leave 6 to
    // share, so the line starts at 13.
    return rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
}

}  // namespace

// Worked out anew on each call from the view's present state, so enabling, tooltips, accessibility
// and painting follow the same rules. The hovered id is the one shared with the ring, so a slice
// under the pointer can light its row.
OrbitRowLook OrbitMapView::RowDelegate::look(int index) const {
    return OrbitRules::rowLook(item(index), view_.inputs_, view_.focus_, view_.hover_.hoveredID());
}

// Hit testing, accessibility and painting all take the button's place from here, so a change moves
// them together. The result is in the coordinates of `row`: relative to the row's own corner for
// the first two, the painted rect for the last.
QRectF OrbitMapView::RowDelegate::chevronRect(const QRectF& row) {
    return {row.right() - kPadding - 20, row.center().y() - 14, 20, 28};
}

// `point` is relative to the row's top left. The explore button keeps its own region during a scan
// as well; isRegionEnabled then refuses it, so a press there is not taken for one on the row's
// body.
int OrbitMapView::RowDelegate::regionAt(int index, const QPointF& point, const QSizeF& size) const {
    const QRectF row(QPointF(0, 0), size);
    if (MapTexts::isExplorable(*item(index).node) && chevronRect(row).contains(point)) return kExploreRegion;
    return kBodyRegion;
}

// The two regions follow different rules: exploring depends only on the scan, while the body asks
// the row's look whether it can open. A row whose body is disabled can therefore still have a
// working explore button.
bool OrbitMapView::RowDelegate::isRegionEnabled(int index, int region) const {
    const OrbitRowLook row = look(index);
    return region == kExploreRegion ? !view_.inputs_.isScanning : row.canOpen;
}

// The body shows the node's path, the explore button the text the rules chose for it.
QString OrbitMapView::RowDelegate::toolTip(int index, int region) const {
    if (region == kExploreRegion) return look(index).exploreToolTip;
    return MapTexts::path(*item(index).node);
}

// Covers the hover tints and the share and marking motions of every entry in the two tables,
// whether or not its row is in sight.
bool OrbitMapView::RowDelegate::isAnimating() const {
    const double at = view_.now();
    return std::any_of(view_.rowHover_.begin(), view_.rowHover_.end(),
                       [at](const auto& entry) { return entry.second.isAnimating(at); }) ||
           std::any_of(view_.rowMotions_.begin(), view_.rowMotions_.end(), [at](const auto& entry) {
               return entry.second.share.isAnimating(at) || entry.second.marking.isAnimating(at);
           });
}

// A row without an entry has no tint. The clamp keeps a value that runs past its target from
// giving an opacity outside 0 to 1.
double OrbitMapView::RowDelegate::hoverTint(const std::string& id) const {
    const auto found = view_.rowHover_.find(id);
    return found == view_.rowHover_.end() ? 0.0 : std::clamp(found->second.valueAt(view_.now()), 0.0, 1.0);
}

// The row's explore button is a button of its own, "Explore inside" and the name, scanning or not.
std::vector<PaintedRowDelegate::RegionItem> OrbitMapView::RowDelegate::accessibleRegions(int index,
                                                                                         const QSizeF& size) const {
    // Lists only the explore button, since the row itself is described by accessibleItem; a row
    // that cannot be explored has no entry.
    const DiskNode& node = *item(index).node;
    if (!MapTexts::isExplorable(node)) return {};
    RegionItem explore;
    explore.region = kExploreRegion;
    explore.item.role = QAccessible::Button;
    explore.item.rect = chevronRect(QRectF(QPointF(0, 0), size));
    explore.item.label = QStringLiteral("Explore inside ") + MapTexts::nameInText(node);
    explore.item.disabled = !isRegionEnabled(index, kExploreRegion);
    return {explore};
}

// "Selected" means inspected here, not hovered, so moving the pointer does not change what is
// reported as selected.
AccessibleItem OrbitMapView::RowDelegate::accessibleItem(int index) const {
    const OrbitRowLook row = look(index);
    AccessibleItem a;
    a.label = row.accessibilityLabel;
    a.disabled = !row.canOpen;
    a.selected = row.emphasis.inspected;
    return a;
}

// Works in the row's own coordinates with its top left at 0, 0, as regionAt does, so the reported
// button covers the area that takes the clicks.
std::vector<PaintedControl> OrbitMapView::RowDelegate::controls(int index, const QSizeF& size) const {
    return rowAndButtons(QRectF(QPointF(0, 0), size), 8, accessibleItem(index), accessibleRegions(index, size));
}

// The background comes first, because the text colours are chosen against it. The content then
// closes in from both sides: `left` and `right` bound the free room, and the chevron, swatch and
// size each take their part before the name and detail get what remains.
void OrbitMapView::RowDelegate::paintRow(QPainter& painter, int index, const QRectF& rect,
                                         const PaintedRowState& state) {
    const DiskNode& node = *item(index).node;
    OrbitRowLook row = look(index);
    const QColor spotlight = view_.inputs_.emphasis.spotlightColor;
    const QPainterPath shape = Painting::roundedRect(rect, 8);
    const std::string id = item(index).id();
    // The hover tint (on a row with no stronger emphasis) fades in and out.
    const bool plain = !row.highlighted && !row.emphasis.spotlit && !row.emphasis.safe;
    // `row` is a local copy, so the tint replaces the background the rules gave for this paint
    // only. Halfway through a fade the tint is 0.5 and the fill's opacity 0.24.
    if (plain) row.background = {MapColor::categoryFill, 0.48 * hoverTint(id)};
    const auto motion = view_.rowMotions_.find(id);
    // Stays 1 when the row has no motion entry. The cross-fade below relies on that: it reads
    // `motion` only when `marking` is under 1, which needs an entry. Without one the share is the
    // rules' final value.
    double marking = 1;
    if (motion != view_.rowMotions_.end()) {
        const double at = view_.now();
        row.share = std::clamp(motion->second.share.valueAt(at), 0.0, 1.0);
        marking = std::clamp(motion->second.marking.valueAt(at), 0.0, 1.0);
    }
    // Multiplies into the painter's present opacity instead of replacing it, and restores it
    // afterwards, so the former and the new look can be laid one after the other. A clear border
    // is skipped.
    const auto paintTint = [&](const MapPaint& background, const MapStroke& border, double opacity) {
        if (opacity <= 0) return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.fillPath(shape, MapPaintColors::resolve(background, node.category, spotlight));
        if (border.paint.color != MapColor::clear)
            Painting::strokeInside(
                painter, shape,
                QPen(MapPaintColors::resolve(border.paint, node.category, spotlight), border.width));
        painter.restore();
    };
    // A spotlight or safe marking that just came or went fades over from the row's former look.
    if (marking < 1) paintTint(motion->second.fromBackground, motion->second.fromBorder, 1 - marking);
    // The two looks share the opacity: at a marking of 0.25 the former one was laid at 0.75 and
    // the new one goes over it at 0.25.
    paintTint(row.background, row.border, marking);

    // The name and size, dimmed or not, read as small text on what the row lies on: the card over
    // the surface or over the window's background.
    const auto backdropOver = [&](const ThemeColor& under) {
        // The row's own tint counts at its present `marking` strength, so the text colour is
        // chosen for the stage the fade has reached. A clear background leaves just the card's
        // fill over what lies under it.
        QColor backdrop = OrbitMapView::cardFill().over(under).resolved();
        if (row.background.color != MapColor::clear)
            backdrop = Painting::laidOver(
                Painting::withOpacity(MapPaintColors::resolve(row.background, node.category, spotlight), marking),
                backdrop);
        return backdrop;
    };
    // The colour is adjusted for the surface first, and that result is adjusted again for the
    // window's background, since the same row may lie on either.
    const QColor foreground =
        Theme::readable(Theme::readable(Painting::withOpacity(ink(), row.foregroundOpacity), backdropOver(Theme::surface())),
                        backdropOver(Theme::background()));
    double left = rect.left() + kPadding;
    double right = rect.right() - kPadding;
    if (row.explorable) {
        const QRectF chevron = chevronRect(rect);
        // Only a scan dims the chevron. It is painted before the opacity for rows that cannot open
        // is lowered, so such a row still shows its explore button at full strength.
        QColor colour =
            view_.inputs_.isScanning ? Painting::withOpacity(Theme::secondary(), 0.5) : foreground;
        if (state.pressedRegion == kExploreRegion) colour = Painting::withOpacity(colour, 0.6);
        const double glyph = 12;
        SymbolCatalog::paint(
            painter, QRectF(chevron.center().x() - glyph / 2, chevron.center().y() - glyph / 2, glyph, glyph),
            QStringLiteral("chevron.right"), colour, QFont::DemiBold);
        // From here on the size text ends 4 before the button instead of at the row's padding.
        right = chevron.left() - 4;
    }
    // A row that cannot open is dimmed whether pressed or not; the pressed look is only for rows
    // that can. The lowered opacity applies to all that follows: swatch, size, name and detail.
    if (!row.canOpen)
        painter.setOpacity(painter.opacity() * 0.55);
    else if (state.pressedRegion == kBodyRegion)
        painter.setOpacity(painter.opacity() * 0.7);

    // Swatch: the category disc, the track and the share arc from twelve o'clock. Disc and track
    // look alike on every row of a category: they come from a cached picture.
    const QPointF swatch(left + 9.5, rect.center().y());
    const QColor discFill = Theme::categoryFill(node.category);
    const QColor discEdge = Painting::withOpacity(Theme::categoryInk(node.category), 0.48);
    const QColor track = Painting::withOpacity(Theme::border(), 0.75);
    // The key holds all three colours with their alpha, so another theme or category gets a
    // picture of its own. The half extent of 10.5 is the track's radius of 9.5 plus half its pen
    // of 2; a thicker track needs a larger one or its edge is cut off. The share arc differs by
    // row and stays out of the picture.
    Painting::drawCachedPicture(painter, swatch, 10.5,
                                QStringLiteral("orbit-swatch|%1|%2|%3")
                                    .arg(discFill.rgba(), 0, 16)
                                    .arg(discEdge.rgba(), 0, 16)
                                    .arg(track.rgba(), 0, 16),
                                [&](QPainter& p) {
                                    const QPainterPath disc = Painting::circle(QPointF(0, 0), 5.5);
                                    p.fillPath(disc, discFill);
                                    Painting::strokeInside(p, disc, QPen(discEdge, 1));
                                    p.setBrush(Qt::NoBrush);
                                    p.setPen(QPen(track, 2));
                                    p.drawEllipse(QPointF(0, 0), 9.5, 9.5);
                                });
    if (row.share > 0) {
        QPen arc(Painting::withOpacity(Theme::categoryInk(node.category), row.shareArcOpacity), 2);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16
        // therefore starts at the top and the negative span runs clockwise: a share of 0.25 gives
        // -1440, a quarter turn. The 19 wide square puts the arc exactly on the track.
        painter.drawArc(QRectF(swatch.x() - 9.5, swatch.y() - 9.5, 19, 19), 90 * 16,
                        -static_cast<int>(std::lround(row.share * 360 * 16)));
    }
    // The swatch's width, twice its radius of 9.5, and the gap before the name.
    left += 19 + 8;

    // Size at its ideal width; the name gives way first.
    const QFontMetricsF sizeMetrics(sizeFont_);
    // A room of -1 asks for the whole text, never elided. The size slot is also the one whose
    // width laidText measures, which the right alignment below needs.
    LaidText& size = laidText(id, kSizeText, row.sizeText, sizeFont_, -1, Qt::ElideNone);
    painter.setPen(foreground);
    drawLaidText(painter, size, QPointF(right - size.width, centredTop(rect, sizeMetrics)), sizeMetrics);
    right -= size.width + 4;

    const QFontMetricsF nameMetrics(nameFont_);
    const QFontMetricsF detailMetrics(detailFont_);
    // Must not go below zero on a narrow row: laidText takes a negative room as "do not elide" and
    // would let the name run over the size.
    const double width = std::max(0.0, right - left);
    // A short row (a card too short for three rows of their full height) shows the name alone.
    const bool withDetail = rect.height() >= ItemList::kRowHeight;
    // Centres the name, or the name and detail as one block, on the row. With heights of 16 and 13
    // the block is 31 tall and starts 15.5 above the centre; the name alone starts 8 above it.
    const double top =
        rect.center().y() - (nameMetrics.height() + (withDetail ? 2 + detailMetrics.height() : 0)) / 2;
    const std::vector<HighlightRun> runs = SearchHighlightedName::runs(node.name, view_.inputs_.searchText);
    // A name without a match is joined back into one string and goes through the kept texts. Only
    // a name with a match takes the highlighted path, which does not use them.
    if (std::none_of(runs.begin(), runs.end(), [](const HighlightRun& run) { return run.matched; })) {
        QString name;
        for (const HighlightRun& run : runs)
            name += PlainText::visibleName(run.text);
        painter.setPen(foreground);
        drawLaidText(painter, laidText(id, kNameText, name, nameFont_, width, Qt::ElideMiddle), QPointF(left, top),
                     nameMetrics);
    } else {
        // This call takes the baseline as its origin, hence the added ascent, while drawLaidText
        // takes the top of the line.
        MapPainting::paintHighlightedLine(painter, runs, nameFont_, QPointF(left, top + nameMetrics.ascent()), width,
                                          foreground, Theme::accent());
    }
    if (!withDetail) return;
    painter.setPen(Theme::readable(Theme::readable(Theme::secondary(), backdropOver(Theme::surface())),
                                   backdropOver(Theme::background())));
    drawLaidText(painter, laidText(id, kDetailText, row.detail, detailFont_, width, Qt::ElideRight),
                 QPointF(left, top + nameMetrics.height() + 2), detailMetrics);
}

// Keeps one text per row and slot and reuses it while text, font, room and elide mode are all the
// same; a resize changes the room and so elides the name and detail again. The returned reference
// points into the table, which a call for a row not yet kept may empty, so use it before asking
// for another row.
OrbitMapView::RowDelegate::LaidText& OrbitMapView::RowDelegate::laidText(const std::string& id, TextSlot slot,
                                                                       const QString& text, const QFont& font,
                                                                       double room, Qt::TextElideMode elide,
                                                                       const std::source_location& where) {
    // Only the rows painted lately are kept: a long list scrolled through starts over.
    constexpr size_t kKeptRows = 512;
    auto found = laidTexts_.find(id);
    if (found == laidTexts_.end()) {
        // The whole table is dropped, not just the oldest row: with 512 rows kept, the next new
        // one empties it and the rows in sight fill it again as they are painted.
        if (laidTexts_.size() >= kKeptRows) laidTexts_.clear();
        found = laidTexts_.try_emplace(id).first;
    }
    LaidText& laid = found->second[slot];
    if (laid.filled && laid.source == text && laid.font == font && laid.room == room && laid.elide == elide)
        return laid;
    // Starting from a fresh value also drops the prepared static text and the `painted` mark, so a
    // changed text is treated as one not painted yet and no old layout is drawn.
    laid = LaidText();
    laid.filled = true;
    laid.source = text;
    laid.font = font;
    laid.room = room;
    laid.elide = elide;
    laid.shown = room < 0 ? text : ViewFonts::elided(text, font, room, elide, where);
    // Only the size is placed by its width.
    if (slot == kSizeText) laid.width = QFontMetricsF(font).horizontalAdvance(laid.shown);
    return laid;
}

// The first paint draws plain text, the second builds the static text, and later ones reuse it.
// drawStaticText places text by its top left but drawText by its baseline, so the ascent is added
// only in the plain case; without it the text would jump between the first and second paint.
void OrbitMapView::RowDelegate::drawLaidText(QPainter& painter, LaidText& laid, const QPointF& topLeft,
                                             const QFontMetricsF& metrics) {
    painter.setFont(laid.font);
    if (laid.painted) {
        if (laid.text.text().isNull()) {
            laid.text = QStaticText(laid.shown);
            // File names are shown as they are: left to detect the format itself, QStaticText
            // could read a name that looks like markup as rich text.
            laid.text.setTextFormat(Qt::PlainText);
        }
        painter.drawStaticText(topLeft, laid.text);
        return;
    }
    // A text painted once (a folder just opened) costs no more than plain text: it is laid out
    // to be kept only when it is painted again.
    laid.painted = true;
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), laid.shown);
}

OrbitMapView::ItemList::ItemList(OrbitMapView& view, PaintedRowDelegate& delegate)
    : QWidget(&view), view_(view), rows_(new PaintedRowList(delegate, view.environment_, this)) {
    rows_->setRowHeight(kRowHeight);
    rows_->setRowSpacing(kRowSpacing);
    rows_->setKeyboardNavigable(true);
    // Named by the title above it, so a screen reader does not read a bare "list".
    rows_->setAccessibleName(QStringLiteral("Orbit map"));
    // Drives only the callout's entry. The rows' own motions are reported by the delegate's
    // isAnimating instead.
    driver_ = new AnimationDriver(this, [this] { return calloutEntry_.isAnimating(view_.now()); });
}

// Sets the texts and every rectangle that paintEvent draws, then gives the rows the height left
// over. A null rectangle means that part is not shown, and paintEvent tests for just that.
void OrbitMapView::ItemList::relayout() {
    const OrbitListTexts texts = OrbitRules::listTexts(view_.inputs_, view_.focus_, view_.items_.size());
    texts_ = texts;
    const double w = width();
    // `callout_` still holds the last layout here, so this is true only when the callout newly
    // appears. The check must come before `place`, which fills the rectangle; once hidden, the
    // rectangle is null again and the next appearance fades in anew.
    if (texts.showsCleanupCallout && callout_.isNull()) {
        // It enters with a fade, and grows from 0.96 unless motion is reduced.
        calloutEntry_.jumpTo(0);
        calloutEntry_.setTarget(1, view_.motion(kCalloutEntry), view_.now());
        driver_->refresh();
    }
    // Where the rows start: under the header, the hint (unless left out), the callout and the note.
    const auto place = [&](bool withHint) {
        // Each call sets all the rectangles again from the top, so the layout that stands is that
        // of the last call. It returns the y at which the rows may start.
        double y = kTop;
        header_ =
            QRectF(0, y, w, std::max(QFontMetricsF(titleFont_).height(), QFontMetricsF(countFont_).height()));
        y = header_.bottom() + kSpacing;
        if (withHint) {
            hint_ = QRectF(0, y, w, hintHeight_.of(hintFont_, texts.hint, w));
            y = hint_.bottom() + kSpacing;
        } else {
            hint_ = QRectF();
        }
        if (texts.showsCleanupCallout) {
            // Mirrors the insets in paintEvent: 9 on each side, the icon and a gap of 6. Change
            // both together, or the text wraps at another width than the one measured here. The
            // floor of 1 keeps the width positive on a very narrow list.
            const double textWidth = std::max(1.0, w - 18 - kCalloutIcon - 6);
            const double textHeight = calloutHeight_.of(
                calloutFont_, QStringLiteral("Choose a safe recommendation to focus the orbit"), textWidth);
            callout_ = QRectF(0, y, w, std::max(textHeight, kCalloutIcon) + 18);
            y = callout_.bottom() + kSpacing;
        } else {
            callout_ = QRectF();
        }
        if (texts.showsNoMatchNote) {
            note_ = QRectF(0, y + 8, w, QFontMetricsF(noteFont_).height());
            y = note_.bottom() + kSpacing;
        } else {
            note_ = QRectF();
        }
        return y;
    };
    // Where the list would otherwise show fewer than three of its rows whole (a short card on a
    // small screen), the hint gives way, then the rows shorten to their names: the rows are what
    // the list is for.
    const double rows = static_cast<double>(std::min<size_t>(3, view_.items_.size()));
    // Three rows need three heights and two gaps, a single row one height and no gap. With no rows
    // the need is zero, so an empty folder keeps its hint as long as the space above does not run
    // past the bottom.
    const auto fits = [&](double y, double rowHeight) {
        return height() - kBottom - y >= rows * rowHeight + std::max(0.0, rows - 1) * kRowSpacing;
    };
    double y = place(true);
    // Both steps are judged by the full row height: the hint goes when full rows do not fit, and
    // the rows shorten only if that was not enough. Shortened rows therefore never appear together
    // with the hint.
    if (!fits(y, kRowHeight)) y = place(false);
    const double rowHeight = fits(y, kRowHeight) ? kRowHeight : kShortRowHeight;
    // A height below kRowHeight is also what makes paintRow leave out the detail line.
    if (rowHeight != rows_->rowHeight()) rows_->setRowHeight(rowHeight);
    // On a card too short for even the parts above, the height left is negative and is held at
    // zero.
    rows_->setGeometry(0, static_cast<int>(std::round(y)), width(),
                       std::max(0, static_cast<int>(std::round(height() - kBottom - y))));
    update();
}

// Measures again only when the text or the width differs. The font is not compared, so each
// instance has to serve a single font, as the hint's and the callout's do. The box of 1e6 leaves
// the height unbounded, so only the width makes the text wrap.
double OrbitMapView::ItemList::WrappedHeight::of(const QFont& font, const QString& wrapped, double room) {
    if (!measured || wrapped != text || room != width) {
        measured = true;
        text = wrapped;
        width = room;
        height = QFontMetricsF(font).boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, wrapped).height();
    }
    return height;
}

// Lays the line out again only when its text changes; as with the wrapped heights, the font is not
// part of the check, so keep one instance for each font. The width kept with it right-aligns the
// count and tells whether the hint fits on one line.
const OrbitMapView::ItemList::HeaderLine& OrbitMapView::ItemList::HeaderLine::of(const QString& line,
                                                                                const QFont& font) {
    if (laid.text().isNull() || line != text) {
        text = line;
        laid = QStaticText(line);
        laid.setTextFormat(Qt::PlainText);
        width = QFontMetricsF(font).horizontalAdvance(line);
    }
    return *this;
}

// Draws from the rectangles and texts the last relayout stored and decides nothing about the
// layout itself.
void OrbitMapView::ItemList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont_);
    painter.setPen(ink());
    painter.drawStaticText(QPointF(header_.left(), centredTop(header_, QFontMetricsF(titleFont_))),
                           title_.of(QStringLiteral("Orbit map"), titleFont_).laid);
    painter.setFont(countFont_);
    painter.setPen(QColor(Theme::secondary()));
    const HeaderLine& count = count_.of(texts_.count, countFont_);
    painter.drawStaticText(QPointF(header_.right() - count.width, centredTop(header_, QFontMetricsF(countFont_))),
                           count.laid);
    if (!hint_.isNull()) {
        painter.setFont(hintFont_);
        // A hint that wraps is laid out anew each time.
        const HeaderLine& hint = hintLine_.of(texts_.hint, hintFont_);
        if (hint.width <= hint_.width())
            painter.drawStaticText(hint_.topLeft(), hint.laid);
        else
            painter.drawText(hint_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texts_.hint);
    }
    if (!callout_.isNull()) {
        const double entry = std::clamp(calloutEntry_.valueAt(view_.now()), 0.0, 1.0);
        painter.save();
        painter.setOpacity(entry);
        if (!view_.reduceMotion()) {
            // Grows with the fade: 0.96 at the start, 0.98 halfway, 1 at the end. Moving the
            // origin to the callout's centre and back makes it grow evenly from the middle instead
            // of from the widget's corner. With reduced motion the scaling is left out and only
            // the opacity is applied.
            const double scale = 0.96 + 0.04 * entry;
            painter.translate(callout_.center());
            painter.scale(scale, scale);
            painter.translate(-callout_.center());
        }
        const QColor reclaim = Theme::reclaim();
        painter.fillPath(Painting::roundedRect(callout_, 8), Painting::withOpacity(reclaim, 0.09));
        const QRectF inner = callout_.adjusted(9, 9, -9, -9);
        SymbolCatalog::paint(painter, QRectF(inner.left(), inner.top(), kCalloutIcon, kCalloutIcon),
                             QStringLiteral("sparkles"), reclaim, QFont::Medium);
        painter.setFont(calloutFont_);
        painter.setPen(Theme::reclaimText().resolved());
        // The left inset clears the icon and its gap. The callout is at least as tall as the icon,
        // so a single line lower than the icon is centred beside it.
        painter.drawText(inner.adjusted(kCalloutIcon + 6, 0, 0, 0),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Choose a safe recommendation to focus the orbit"));
        painter.restore();
    }
    if (!note_.isNull()) {
        painter.setFont(noteFont_);
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(note_, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("No measured names match this search."));
    }
}

std::pair<QString, std::vector<bool>> OrbitMapView::highlightedLine(const std::vector<HighlightRun>& runs,
                                                                    const QFont& font, double width) {
    return MapPainting::highlightedLine(runs, font, width);
}

void OrbitMapView::paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                                        double width, QPointF origin, const QColor& plain) {
    // The argument order differs: here `width` comes before `origin`, the shared painting takes
    // them the other way round. Matches are always drawn in the theme's accent colour.
    MapPainting::paintHighlightedLine(painter, runs, font, origin, width, plain, Theme::accent());
}
