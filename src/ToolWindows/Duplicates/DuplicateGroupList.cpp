/*
 * Shows groups of duplicate files as a scrolling list of cards and turns clicks and menu choices
 * into signals. setGroups sets the cards and how many copies each shows, setSelection what is
 * selected and whether a move is running; file order and counts are worked out per card when asked
 * for. CardGeometry gives painting, hit testing and accessible controls the same rectangles. A
 * click arrives as a card id and region number, which hitOf turns into a part and row for
 * activate. The groups and the selected set are held by pointer, so the caller must keep them
 * alive while they are listed.
 */
#include "ToolWindows/Duplicates/DuplicateGroupList.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Map/MapPainting.h"
#include "Map/SearchHighlightedName.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

namespace Rules = DuplicateGroupRules;

namespace {

constexpr double kHeaderSymbol = 14;
constexpr double kMenuSize = 20;
constexpr double kHeaderSpacing = 8;
constexpr double kRowPadding = 7;
constexpr double kRowSymbol = 17;
constexpr double kRowSpacing = 9;
constexpr double kNameHeight = 14;
constexpr double kLineGap = 2;
constexpr double kPathHeight = 13;
constexpr double kRevealWidth = 24;
constexpr double kRevealHeight = 28;
constexpr double kToggleRevealGap = 8;
constexpr double kBadgeGap = 6;
constexpr double kFooterSpacing = 12;

// Regions as the painted row list reports them: one per part; a copy's parts are numbered after
// the fixed parts by the copy's own number (ItemNumbers), not by its row, so that they stay with
// the copy whatever the order of the rows.
constexpr int kMenuRegion = 1;
constexpr int kShowMoreRegion = 2;
constexpr int kShowFewerRegion = 3;
constexpr int kTitleRegion = 4;  // the title and counts, for assistive technology: no click lands there
// Must stay above the fixed regions: hitOf first matches those by value, then takes any number
// from here on as a part of a copy.
constexpr int kFirstRowRegion = 8;
// Toggle, path and reveal button, in that order; regionOf and hitOf both rely on it.
constexpr int kRegionsPerRow = 3;

QColor colourOf(Rules::Tone tone) {
    switch (tone) {
        case Rules::Tone::secondary:
            return Theme::secondary().resolved();
        case Rules::Tone::accent:
            return Theme::accent().resolved();
        case Rules::Tone::reclaim:
            return Theme::reclaimText().resolved();
        case Rules::Tone::ink:
            break;
    }
    return Theme::ink().resolved();
}

struct Fonts {
    QFont title = ViewFonts::font(12, QFont::DemiBold);
    QFont counts = ViewFonts::font(11, QFont::Medium);
    QFont name = ViewFonts::font(11, QFont::DemiBold);
    QFont path = ViewFonts::font(10, QFont::Normal, FontDesign::monospaced);
    QFont small = ViewFonts::font(10, QFont::Medium);
};

// Built on the first call rather than at program start, because Qt fonts need the application
// object to exist first.
const Fonts& fonts() {
    static const Fonts shared;
    return shared;
}

// The baseline that centres a line of `font` in a box from `top` of `height`.
double baseline(const QFont& font, double top, double height) {
    // Ascent plus descent is centred as one block, then the ascent leads down to the baseline.
    // With top 0, height 14, ascent 10 and descent 3, half a unit is left above and the baseline
    // falls at 10.5.
    const QFontMetricsF metrics(font);
    return top + (height - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
}

// Rounded up, so that a box sized by it is not a fraction narrower than its text. Painting and hit
// testing both measure with it, which keeps the footer's buttons clickable exactly where they are
// drawn.
double advance(const QFont& font, const QString& text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// The geometry of one card at a width, in the card's own coordinates.
struct CardGeometry {
    QRectF inner;
    QRectF header;
    QRectF menu;
    double rowsTop = 0;

    // Only the width of `size` matters to the parts: they are stacked downwards from the top
    // padding, and the height goes into nothing but `inner`.
    explicit CardGeometry(const QSizeF& size) {
        inner = QRectF(QPointF(0, 0), size).adjusted(Rules::kCardPadding, Rules::kCardPadding, -Rules::kCardPadding,
                                                      -Rules::kCardPadding);
        header = QRectF(inner.left(), inner.top(), inner.width(), Rules::kHeaderHeight);
        // As tall as the header though its symbol is smaller, so the whole height at the right end
        // takes the click.
        menu = QRectF(header.right() - kMenuSize, header.top(), kMenuSize, Rules::kHeaderHeight);
        rowsTop = header.bottom() + Rules::kHeaderGap;
    }
    // Rows follow each other without a gap, which is what lets hitAt find a row by a single
    // division.
    QRectF row(int index) const {
        return {inner.left(), rowsTop + index * Rules::kRowHeight, inner.width(), Rules::kRowHeight};
    }
    QRectF reveal(int index) const {
        const QRectF r = row(index);
        return {r.right() - kRowPadding - kRevealWidth, r.center().y() - kRevealHeight / 2, kRevealWidth, kRevealHeight};
    }
    // Reaches from the row's left edge to just short of the reveal button. In a row ending at 300
    // the button starts at 300 - 7 - 24 = 269, so the toggle ends at 261, and the 8 units between
    // belong to neither.
    QRectF toggle(int index) const {
        const QRectF r = row(index);
        return {r.left(), r.top(), reveal(index).left() - kToggleRevealGap - r.left(), r.height()};
    }
    QRectF symbol(int index) const {
        const QRectF r = row(index);
        return {r.left() + kRowPadding, r.center().y() - kRowSymbol / 2, kRowSymbol, kRowSymbol};
    }
    double textLeft(int index) const { return symbol(index).right() + kRowSpacing; }
    // The name, the gap and the path are 14 + 2 + 13 = 29 high together, so the name's box starts
    // 14.5 above the middle of the row.
    double textTop(int index) const {
        return row(index).center().y() - (kNameHeight + kLineGap + kPathHeight) / 2;
    }
    // `shown` is the number of copies the card shows now, not the size of the group: the footer
    // moves down as more rows are shown.
    QRectF footer(int shown) const {
        return {inner.left() + kRowPadding, rowsTop + shown * Rules::kRowHeight + Rules::kFooterGap,
                inner.width() - 2 * kRowPadding, Rules::kFooterHeight};
    }
};

// Shared by measuring, painting and the accessible label, so the button is as wide as the words it
// shows.
QString showMoreTitle(const Rules::Paging& paging) {
    return QStringLiteral("Show ") + QString::number(paging.showMore) + QStringLiteral(" more");
}

// An empty rectangle means there is no such button. Callers need no other test, since an empty
// rectangle contains no point, paintFooter skips it and partRect passes it on as empty.
QRectF showMoreRect(const CardGeometry& g, const Rules::Paging& paging) {
    if (paging.showMore <= 0) return {};
    const QRectF footer = g.footer(paging.shown);
    return {footer.left(), footer.top(), advance(fonts().small, showMoreTitle(paging)), footer.height()};
}

QRectF showFewerRect(const CardGeometry& g, const Rules::Paging& paging) {
    if (!paging.showFewer) return {};
    const QRectF footer = g.footer(paging.shown);
    const QRectF more = showMoreRect(g, paging);
    // Takes the footer's left end when there is no button to show more, and otherwise stands 12
    // units after that one.
    const double left = more.isEmpty() ? footer.left() : more.right() + kFooterSpacing;
    return {left, footer.top(), advance(fonts().small, QString::fromUtf8(Rules::kShowFewer)), footer.height()};
}

}  // namespace

// --- Painting and hit regions, for the painted row list

class DuplicateGroupList::Delegate final : public PaintedRowDelegate {
public:
    explicit Delegate(DuplicateGroupList& list) : list_(list) {}

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override;
    // Goes from point to part and row, then to a region number. The card's height is not passed
    // on, as hitAt works it out from the card's paging.
    int regionAt(int index, const QPointF& point, const QSizeF& size) const override {
        return list_.regionOf(index, list_.hitAt(index, point, size.width()));
    }
    // The region is looked up afresh, so one whose copy the card no longer shows comes back as no
    // part and counts as disabled. So does the title's region, which hitOf does not know.
    bool isRegionEnabled(int index, int region) const override {
        const Hit hit = list_.hitOf(index, region);
        switch (hit.part) {
            case Part::menu:
                return Rules::groupMenuEnabled(list_.moving_);
            case Part::toggle:
            case Part::path:
                return list_.rowState(index, hit.row).toggleEnabled;
            case Part::reveal:
            case Part::showMore:
            case Part::showFewer:
                return true;
            case Part::none:
                break;
        }
        return false;
    }
    QString toolTip(int index, int region) const override {
        const Hit hit = list_.hitOf(index, region);
        switch (hit.part) {
            case Part::menu:
                return QString::fromUtf8(Rules::kGroupMenuHelp);
            case Part::showMore:
                return QString::fromUtf8(Rules::kShowMoreHelp);
            // The toggle's tip comes from the rules for its row, while the path line gives the
            // whole path, which may be cut short on the card.
            case Part::toggle:
                return list_.rowState(index, hit.row).toolTip;
            case Part::path:
                return PlainText::fromBytes(list_.displayFiles(index)[static_cast<size_t>(hit.row)]->path);
            case Part::reveal:
                return PlatformWords::text(Rules::kShowInFileManager);
            case Part::showFewer:
            case Part::none:
                break;
        }
        return {};
    }

    // Line 0 holds the title and the group menu; a line per shown copy its toggle and reveal
    // button; the last line the footer's buttons.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override;

private:
    void paintHeader(QPainter& painter, int index, const CardGeometry& g, const PaintedRowState& state);
    void paintRowOfCard(QPainter& painter, int index, int row, const CardGeometry& g, const PaintedRowState& state);
    void paintFooter(QPainter& painter, const Rules::Paging& paging, const CardGeometry& g,
                     const PaintedRowState& state);

    // The list owns this delegate, so the reference holds for as long as the delegate is in use.
    // It also gives painting the live paging and selection, with no copies to keep in step.
    DuplicateGroupList& list_;
};

std::vector<PaintedControl> DuplicateGroupList::Delegate::controls(int index, const QSizeF& size) const {
    std::vector<PaintedControl> controls;
    // The pointer returned is good only until the next call: push_back may move the vector's
    // elements. Finish setting up one control before adding another.
    const auto add = [&](int region, int line, const QRectF& rect, QAccessible::Role role, const QString& label) {
        controls.push_back(PaintedControl::of(region, line, rect, role, label));
        return &controls.back();
    };
    const DuplicateGroup& group = list_.group(index);
    const CardGeometry g(size);
    // The title names the card to assistive technology; the card's buttons name it too, so that
    // each group's are told apart.
    const QString cardTitle = PlainText::visibleName(list_.cardTitle(index));
    PaintedControl* title = add(kTitleRegion, 0, g.header, QAccessible::StaticText, cardTitle);
    title->item.value = Rules::copiesText(group.files.size(), group.bytesPerFile);
    const int64_t selected = list_.card(index).selected;
    if (selected > 0) title->item.hint = Rules::selectedText(selected);
    // The title is there to be read, so it takes no keyboard focus and cannot be pressed.
    title->focusable = false;
    title->item.pressable = false;
    PaintedControl* menu = add(kMenuRegion, 0, g.menu, QAccessible::ButtonMenu, QString::fromUtf8(Rules::kGroupMenuHelp));
    menu->item.value = cardTitle;
    menu->item.disabled = !Rules::groupMenuEnabled(list_.moving_);
    if (menu->item.disabled) menu->item.disabledReason = QString::fromUtf8(Rules::kMovingReason);

    const Rules::Paging& paging = list_.paging_[static_cast<size_t>(index)];
    for (int row = 0; row < paging.shown; ++row) {
        const DuplicateFile& file = *list_.displayFiles(index)[static_cast<size_t>(row)];
        const Rules::RowState state = list_.rowState(index, row);
        const QString name = PlainText::fromBytes(Paths::lastComponent(file.path));
        // The path has no control of its own, since a click on it does the same as one on the
        // toggle; the full path is given as the hint instead.
        PaintedControl* toggle =
            add(list_.regionOf(index, {Part::toggle, row}), row + 1, g.toggle(row), QAccessible::CheckBox, name);
        toggle->radius = 8;
        toggle->item.hint = PlainText::fromBytes(file.path);
        // Its size, and what its badge says.
        toggle->item.value = QString::fromStdString(SizeText::string(file.bytes, false));
        if (!state.badge.isEmpty()) toggle->item.value += QStringLiteral(" \u00B7 ") + state.badge;
        toggle->item.checkable = true;
        toggle->item.checked = state.selected;
        toggle->item.disabled = !state.toggleEnabled;
        toggle->item.disabledReason = state.disabledReason;
        toggle->item.hasMenu = true;
        PaintedControl* reveal = add(list_.regionOf(index, {Part::reveal, row}), row + 1, g.reveal(row), QAccessible::Button,
                                     PlatformWords::text(PlatformWords::kShowNamedLead) + name +
                                         PlatformWords::text(PlatformWords::kInFileManager));
        reveal->item.hasMenu = true;
    }
    const int footer = paging.shown + 1;
    // The footer's buttons are as wide as their titles; their rings get a little room.
    if (paging.showMore > 0) {
        PaintedControl* more = add(kShowMoreRegion, footer, showMoreRect(g, paging).adjusted(-4, 0, 4, 0),
                                   QAccessible::Button, showMoreTitle(paging));
        more->item.hint = QString::fromUtf8(Rules::kShowMoreHelp);
        more->item.value = cardTitle;
    }
    if (paging.showFewer)
        add(kShowFewerRegion, footer, showFewerRect(g, paging).adjusted(-4, 0, 4, 0), QAccessible::Button,
            QString::fromUtf8(Rules::kShowFewer))
            ->item.value = cardTitle;
    return controls;
}

void DuplicateGroupList::Delegate::paintRow(QPainter& painter, int index, const QRectF& rect,
                                            const PaintedRowState& state) {
    // From here on everything is drawn in the card's own coordinates, the ones CardGeometry and
    // hitAt use.
    painter.translate(rect.topLeft());
    const QRectF local(QPointF(0, 0), rect.size());
    const QPainterPath shape = Painting::roundedRect(local, 12);
    // This tint of 0.28 is laid again in readableOnRow to judge the contrast of small texts;
    // change both together.
    painter.fillPath(shape, Painting::withOpacity(Theme::accentSoft().resolved(), 0.28));
    Painting::strokeInsideInBands(painter, shape, QPen(Painting::withOpacity(Theme::border().resolved(), 0.7), 1));

    const CardGeometry g(rect.size());
    paintHeader(painter, index, g, state);
    const Rules::Paging& paging = list_.paging_[static_cast<size_t>(index)];
    // Only the rows that meet the visible part of the card.
    const double visibleTop = -rect.top();
    const double visibleBottom = visibleTop + painter.device()->height();
    for (int row = 0; row < paging.shown; ++row) {
        const QRectF r = g.row(row);
        if (r.bottom() < visibleTop || r.top() > visibleBottom) continue;
        paintRowOfCard(painter, index, row, g, state);
    }
    if (paging.hasFooter()) paintFooter(painter, paging, g, state);
}

// Lays the header out from the right: the menu, the number of copies, the number selected if there
// is one, and last the title in whatever width is left. The title is therefore the part that gives
// way on a narrow card.
void DuplicateGroupList::Delegate::paintHeader(QPainter& painter, int index, const CardGeometry& g,
                                               const PaintedRowState& state) {
    const Fonts& f = fonts();
    const DuplicateGroup& group = list_.group(index);
    const QRectF& header = g.header;
    SymbolCatalog::paint(painter,
                         QRectF(header.left(), header.center().y() - kHeaderSymbol / 2, kHeaderSymbol, kHeaderSymbol),
                         QStringLiteral("circle.hexagongrid.fill"), Theme::accent().resolved());

    // The menu button, then the counts, from the right.
    const bool menuEnabled = Rules::groupMenuEnabled(list_.moving_);
    const bool menuHovered = state.hoveredRegion == kMenuRegion && menuEnabled;
    if (menuHovered) painter.fillPath(Painting::roundedRect(g.menu, 6), Painting::withOpacity(Theme::accentSoft().resolved(), 0.6));
    // Saved and restored so that the dimming of a disabled menu stays on its symbol and does not
    // fade the texts drawn after it.
    painter.save();
    painter.setOpacity(menuEnabled ? 1.0 : 0.4);
    SymbolCatalog::paint(painter, g.menu.adjusted(2, 2, -2, -2), QStringLiteral("ellipsis.circle"),
                         Theme::accent().resolved());
    painter.restore();

    // The right edge still free, moved left after each text. In a header from 0 to 300 it starts
    // at 280 - 8 = 272; counts 60 wide are drawn from 212 and leave it at 204.
    double right = g.menu.left() - kHeaderSpacing;
    const QString copies = Rules::copiesText(group.files.size(), group.bytesPerFile);
    const double copiesWidth = advance(f.counts, copies);
    painter.setFont(f.counts);
    painter.setPen(Theme::secondary().resolved());
    painter.drawText(QPointF(right - copiesWidth, baseline(f.counts, header.top(), header.height())), copies);
    right -= copiesWidth + kHeaderSpacing;
    const int64_t selected = list_.card(index).selected;
    if (selected > 0) {
        const QString text = Rules::selectedText(selected);
        const double width = advance(f.counts, text);
        painter.setPen(Theme::reclaimText().resolved());
        painter.drawText(QPointF(right - width, baseline(f.counts, header.top(), header.height())), text);
        right -= width + kHeaderSpacing;
    }

    const double titleLeft = header.left() + kHeaderSymbol + kHeaderSpacing;
    const QString title = list_.cardTitle(index);
    MapPainting::paintHighlightedLine(painter, SearchHighlightedName::runs(title, list_.query_), f.title,
                                      QPointF(titleLeft, baseline(f.title, header.top(), header.height())),
                                      std::max(0.0, right - titleLeft), Theme::ink().resolved(),
                                      Theme::accent().resolved());
}

void DuplicateGroupList::Delegate::paintRowOfCard(QPainter& painter, int index, int row, const CardGeometry& g,
                                                  const PaintedRowState& state) {
    const Fonts& f = fonts();
    const DuplicateFile& file = *list_.displayFiles(index)[static_cast<size_t>(row)];
    const Rules::RowState rowState = list_.rowState(index, row);
    const QRectF r = g.row(row);
    const int toggleRegion = list_.regionOf(index, {Part::toggle, row});
    const int pathRegion = list_.regionOf(index, {Part::path, row});
    // The path and the rest of the toggle are separate regions only for their tool tips. Here they
    // count as one, so the row stays lit while the pointer moves between them.
    const bool toggleHovered = state.hoveredRegion == toggleRegion || state.hoveredRegion == pathRegion;
    const bool togglePressed = state.pressedRegion == toggleRegion || state.pressedRegion == pathRegion;
    const bool revealHovered = state.hoveredRegion == list_.regionOf(index, {Part::reveal, row});

    const QPainterPath background = Painting::roundedRect(r, 8);
    // The selection's tint goes down first and the pointer's over it. readableOnRow repeats this
    // order and these opacities, so a change here must be made there too.
    if (rowState.selected) painter.fillPath(background, Painting::withOpacity(Theme::reclaim().resolved(), 0.09));
    if (rowState.toggleEnabled && (toggleHovered || togglePressed))
        painter.fillPath(background, Painting::withOpacity(Theme::accentSoft().resolved(), togglePressed ? 0.5 : 0.3));

    // Small texts read on what the row lies on: the card, the selection's tint and the pointer's,
    // over the surface or the window's background.
    const auto readableOnRow = [&](const QColor& text) {
        QColor shown = text;
        // The second pass starts from the colour the first one gave, so the text is adjusted for
        // both grounds in turn rather than for one of them alone.
        for (const ThemeColor& under : {Theme::surface(), Theme::background()}) {
            QColor ground = Painting::laidOver(Painting::withOpacity(Theme::accentSoft().resolved(), 0.28), under);
            if (rowState.selected)
                ground = Painting::laidOver(Painting::withOpacity(Theme::reclaim().resolved(), 0.09), ground);
            if (rowState.toggleEnabled && (toggleHovered || togglePressed))
                ground = Painting::laidOver(
                    Painting::withOpacity(Theme::accentSoft().resolved(), togglePressed ? 0.5 : 0.3), ground);
            shown = Theme::readable(shown, ground);
        }
        return shown;
    };

    // A toggle that cannot be pressed now looks it through its dimmed symbol; its texts keep their
    // colours, as the badge and the path are what say why the copy stays. The lock of a copy that
    // stays in the file manager is itself what it says, and is never dimmed.
    painter.save();
    if (!rowState.toggleEnabled && !rowState.finderOnlyReason) painter.setOpacity(0.55);
    SymbolCatalog::paint(painter, g.symbol(row), rowState.symbol, colourOf(rowState.symbolTone));
    painter.restore();
    const QRectF toggle = g.toggle(row);
    // The name and path end here unless there is a badge. With the toggle ending at 261 that is
    // 255; a badge 40 wide starts at 261 - 7 - 40 = 214 and pulls the end in to 208, so the texts
    // do not run under it.
    double textRight = toggle.right() - kBadgeGap;
    if (!rowState.badge.isEmpty()) {
        const double width = advance(f.small, rowState.badge);
        const double left = toggle.right() - kRowPadding - width;
        painter.setFont(f.small);
        painter.setPen(readableOnRow(colourOf(rowState.badgeTone)));
        painter.drawText(QPointF(left, baseline(f.small, r.top(), r.height())), rowState.badge);
        textRight = left - kBadgeGap;
    }
    const double left = g.textLeft(row);
    const double top = g.textTop(row);
    // Zero when the badge leaves no room, so that the width handed on is never negative.
    const double width = std::max(0.0, textRight - left);
    MapPainting::paintHighlightedLine(painter,
                                      SearchHighlightedName::runs(Paths::lastComponent(file.path), list_.query_),
                                      f.name, QPointF(left, baseline(f.name, top, kNameHeight)), width,
                                      Theme::ink().resolved(), Theme::accent().resolved());
    // The name and the path are searched separately, so a query that matches only a folder is
    // highlighted in the path alone.
    MapPainting::paintHighlightedLine(painter, SearchHighlightedName::runs(file.path, list_.query_), f.path,
                                      QPointF(left, baseline(f.path, top + kNameHeight + kLineGap, kPathHeight)),
                                      width, readableOnRow(Theme::secondary().resolved()), Theme::accent().resolved());

    const QRectF reveal = g.reveal(row);
    if (revealHovered) painter.fillPath(Painting::roundedRect(reveal, 6), Painting::withOpacity(Theme::accentSoft().resolved(), 0.6));
    const double side = 11 * 1.15;
    SymbolCatalog::paint(painter, QRectF(reveal.center().x() - side / 2, reveal.center().y() - side / 2, side, side),
                         QStringLiteral("arrow.up.forward.square"),
                         (revealHovered ? Theme::accent() : Theme::secondary()).resolved());
}

void DuplicateGroupList::Delegate::paintFooter(QPainter& painter, const Rules::Paging& paging, const CardGeometry& g,
                                               const PaintedRowState& state) {
    const Fonts& f = fonts();
    const QRectF footer = g.footer(paging.shown);
    const double y = baseline(f.small, footer.top(), footer.height());
    painter.setFont(f.small);
    // Draws nothing for an empty rectangle, which is how an absent button arrives, so both can be
    // called without a test first.
    const auto button = [&](const QRectF& rect, const QString& title, int region) {
        if (rect.isEmpty()) return;
        const bool hovered = state.hoveredRegion == region;
        painter.setPen((hovered ? Theme::ink() : Theme::accent()).resolved());
        painter.drawText(QPointF(rect.left(), y), title);
    };
    button(showMoreRect(g, paging), showMoreTitle(paging), kShowMoreRegion);
    button(showFewerRect(g, paging), QString::fromUtf8(Rules::kShowFewer), kShowFewerRegion);
    // Aligned to the footer's right end, away from the buttons, which start from the left.
    if (!paging.hiddenText.isEmpty()) {
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(QPointF(footer.right() - advance(f.small, paging.hiddenText), y), paging.hiddenText);
    }
}

// --- The rows widget: the painted row list, and where its first card in view is

class DuplicateGroupList::Rows final : public PaintedRowList {
public:
    Rows(DuplicateGroupList& list, PaintedRowDelegate& delegate, const ViewEnvironment& environment)
        : PaintedRowList(delegate, environment, &list) {}

    // The first card whose bottom lies below the top of the view.
    int firstVisible() const {
        // A binary search, which relies on the cards lying in order from top to bottom and on
        // rowRect being measured from the view's top. With bottoms at -40, -5 and 120 it tries
        // card 1, then card 2, and returns 2. When no card qualifies, or the list is empty, it
        // returns the number of rows, so the caller must check the result before using it as an
        // index.
        int low = 0;
        int high = static_cast<int>(rows().size());
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (rowRect(middle).bottom() < 0) low = middle + 1;
            else high = middle;
        }
        return low;
    }
};

// --- The list

DuplicateGroupList::DuplicateGroupList(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), delegate_(std::make_unique<Delegate>(*this)) {
    // The rows widget is a child of this one and is deleted by Qt; the delegate it paints through
    // is held by the list itself.
    rows_ = new Rows(*this, *delegate_, environment_);
    rows_->setKeyboardNavigable(true);
    rows_->setAccessibleName(QString::fromUtf8(Rules::kGroupListName));
    rows_->setRowSpacing(Rules::kCardSpacing);
    rows_->setContentMargins(QMarginsF(0, 0, 0, Rules::kListBottomPadding));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows_);
    // Clicks name a card by id, and the index is looked up when the click arrives. An id that is
    // no longer listed gives a negative index and is dropped.
    connect(rows_, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) {
        const int index = rows_->indexOf(id);
        if (index < 0) return;
        const Hit hit = hitOf(index, region);
        // The bottom left corner of the clicked part, so that the group's menu opens under its
        // button. partRect answers in this widget's coordinates, which is why this widget maps the
        // point.
        activate(index, hit, mapToGlobal(partRect(index, hit.part, hit.row).bottomLeft().toPoint()));
    });
    // A copy's menu: right click on its row, or the menu key on its toggle or reveal button.
    connect(rows_, &PaintedRowList::regionMenuRequested, this,
            [this](const std::string& id, int region, const QPoint& globalPosition) {
                const int index = rows_->indexOf(id);
                const Hit hit = index >= 0 ? hitOf(index, region) : Hit{};
                // Parts that belong to the card and not to a copy have row -1, so the group's
                // button and the footer open no copy menu.
                if (index >= 0 && hit.row >= 0) openRowMenu(index, hit.row, globalPosition);
            });
}

// Defined here because destroying the delegate needs its full type, which this file defines.
DuplicateGroupList::~DuplicateGroupList() = default;

// The reverse of hitOf. A copy's number is tied to its path, so a hovered or focused region stays
// with the copy when the rows are reordered.
int DuplicateGroupList::regionOf(int index, const Hit& hit) const {
    switch (hit.part) {
        case Part::menu:
            return kMenuRegion;
        case Part::showMore:
            return kShowMoreRegion;
        case Part::showFewer:
            return kShowFewerRegion;
        case Part::toggle:
        case Part::path:
        case Part::reveal:
            break;
        case Part::none:
            return PaintedRowDelegate::kNoRegion;
    }
    const std::vector<const DuplicateFile*>& files = displayFiles(index);
    if (hit.row < 0 || hit.row >= static_cast<int>(files.size())) return PaintedRowDelegate::kNoRegion;
    const int part = hit.part == Part::toggle ? 0 : hit.part == Part::path ? 1 : 2;
    // For the copy numbered 2 the toggle is 8 + 2 * 3 + 0 = 14, the path 15 and the reveal button
    // 16.
    return kFirstRowRegion + copyNumbers_.numberOf(files[static_cast<size_t>(hit.row)]->path) * kRegionsPerRow + part;
}

DuplicateGroupList::Hit DuplicateGroupList::hitOf(int index, int region) const {
    switch (region) {
        case kMenuRegion:
            return {Part::menu, -1};
        case kShowMoreRegion:
            return {Part::showMore, -1};
        case kShowFewerRegion:
            return {Part::showFewer, -1};
        default:
            break;
    }
    if (region < kFirstRowRegion) return {};
    // Undoes regionOf: region 15 gives 15 - 8 = 7, so copy 7 / 3 = 2 and part 7 % 3 = 1, the path.
    // A number that stands for no known copy yields no part.
    const std::string* path = copyNumbers_.identityOf((region - kFirstRowRegion) / kRegionsPerRow);
    if (!path) return {};
    // The row the copy is on now in this card; none when the card no longer shows it.
    const std::vector<const DuplicateFile*>& files = displayFiles(index);
    const auto found = std::find_if(files.begin(), files.end(), [&](const DuplicateFile* file) { return file->path == *path; });
    const int row = static_cast<int>(found - files.begin());
    // A copy of this group that is past the shown rows counts as absent too, so callers can use
    // the row they get without checking it again.
    if (found == files.end() || row >= paging_[static_cast<size_t>(index)].shown) return {};
    const int part = (region - kFirstRowRegion) % kRegionsPerRow;
    return {part == 0 ? Part::toggle : part == 1 ? Part::path : Part::reveal, row};
}

void DuplicateGroupList::setGroups(const std::vector<const DuplicateGroup*>& groups, const QString& query,
                                   const std::map<std::string, int>& visibleFileCounts) {
    // The card at the top of the view, and how far above the view's top it starts.
    // (Its id as the rows keep it: the groups listed before may be gone with their result.)
    std::optional<std::string> anchor;
    double anchorOffset = 0;
    // Read before the rows are replaced, as afterwards the old positions are gone. An empty list
    // leaves no anchor, and the scroll position is then not adjusted here.
    if (const int first = rows_->firstVisible(); first < static_cast<int>(rows_->rows().size())) {
        anchor = rows_->rows()[static_cast<size_t>(first)];
        anchorOffset = rows_->rowRect(first).top();
    }
    const double before = rows_->scrollOffset();

    // Only the pointers are copied. The groups themselves must stay alive until the next call,
    // since painting, menus and clicks read through them.
    groups_ = groups;
    query_ = query;
    paging_.clear();
    paging_.reserve(groups_.size());
    std::vector<std::string> ids;
    std::vector<double> heights;
    ids.reserve(groups_.size());
    heights.reserve(groups_.size());
    for (const DuplicateGroup* group : groups_) {
        // paging_, ids, heights and groups_ run in parallel: one index means the same card in each
        // of them.
        paging_.push_back(Rules::paging(group->files.size(), Rules::rowLimit(visibleFileCounts, group->id)));
        ids.push_back(group->id);
        heights.push_back(Rules::cardHeight(paging_.back()));
    }
    // Drops each card's cached file order and count, which depended on the old groups and query;
    // card() fills them in again when asked.
    cards_.assign(groups_.size(), Card{});
    rows_->setRows(std::move(ids), std::move(heights));
    if (anchor) {
        const int index = rows_->indexOf(*anchor);
        if (index >= 0) {
            // Scrolls by as much as the anchor card has moved. If it started 30 above the view at
            // offset 500 and now lies at 170, the target is 500 + 170 + 30 = 700, which puts its
            // top back at -30. Done without animation, so the cards do not seem to jump. If the
            // card is no longer listed, this step is skipped.
            rows_->scrollToOffset(before + rows_->rowRect(index).top() - anchorOffset, Animation::none());
        }
    }
    AccessibleItems::notifyChanged(rows_);
}

void DuplicateGroupList::setSelection(const std::set<std::string>& selected, const std::optional<std::string>& scope,
                                      const UserFolders& folders, bool isMoving) {
    // Keeps the address, not a copy, so the set must outlive its use here. After a change to the
    // set in place, call this again, or the cards keep their old counts.
    selected_ = &selected;
    scope_ = scope;
    if (!(folders == folders_)) folders_ = folders;
    moving_ = isMoving;
    // Makes every card's count out of date in one step; each is counted again when card() is next
    // asked for it.
    ++selectionGeneration_;
    rows_->rowsChanged();
}

// Fills in a card's cached values on demand, so cards that are never looked at cost nothing. The
// order of the files lasts until setGroups, while the count is renewed for each selection
// generation. The reference is good only until setGroups replaces the cards.
DuplicateGroupList::Card& DuplicateGroupList::card(int index) const {
    Card& card = cards_[static_cast<size_t>(index)];
    if (!card.ordered) {
        card.display = Rules::filesForDisplay(*groups_[static_cast<size_t>(index)], query_);
        card.ordered = true;
    }
    if (card.countedFor != selectionGeneration_) {
        // Before the first setSelection there is no set, and the count is zero.
        card.selected = selected_ ? Rules::selectedCount(*groups_[static_cast<size_t>(index)], *selected_) : 0;
        card.countedFor = selectionGeneration_;
    }
    return card;
}

const std::vector<const DuplicateFile*>& DuplicateGroupList::displayFiles(int index) const {
    return card(index).display;
}

DuplicateGroupRules::Paging DuplicateGroupList::paging(int index) const {
    return paging_[static_cast<size_t>(index)];
}

QString DuplicateGroupList::cardTitle(int index) const {
    return Rules::cardTitle(displayFiles(index));
}

DuplicateGroupRules::RowState DuplicateGroupList::rowState(int index, int row) const {
    // Stands in for the selection until setSelection has been called, because the rules take a set
    // and not a pointer.
    static const std::set<std::string> none;
    const Card& c = card(index);
    // The row is not checked here: it must be an index into the card's display order, as the rows
    // from hitOf and the loops over shown copies are.
    return Rules::rowState(*c.display[static_cast<size_t>(row)], *groups_[static_cast<size_t>(index)],
                           selected_ ? *selected_ : none, c.selected, scope_, folders_, moving_);
}

QRectF DuplicateGroupList::cardRect(int index) const {
    if (index < 0 || index >= groupCount()) return {};
    // Moved from the rows widget's coordinates into this widget's, in which partRect answers as
    // well.
    return rows_->rowRect(index).translated(rows_->pos());
}

QRectF DuplicateGroupList::partRect(int index, Part part, int row) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty()) return {};
    const CardGeometry g(card.size());
    const Rules::Paging& p = paging_[static_cast<size_t>(index)];
    QRectF rect;
    switch (part) {
        case Part::menu:
            rect = g.menu;
            break;
        case Part::showMore:
            rect = showMoreRect(g, p);
            break;
        case Part::showFewer:
            rect = showFewerRect(g, p);
            break;
        case Part::toggle:
            // A copy that is not shown has no place on the card, so its rectangle stays empty.
            if (row >= 0 && row < p.shown) rect = g.toggle(row);
            break;
        case Part::path:
            // The same box as hitAt uses for the path; the two must be changed together, or the
            // path's rectangle and its hits drift apart.
            if (row >= 0 && row < p.shown)
                rect = QRectF(g.textLeft(row), g.textTop(row) + kNameHeight + kLineGap,
                              g.toggle(row).right() - g.textLeft(row), kPathHeight);
            break;
        case Part::reveal:
            if (row >= 0 && row < p.shown) rect = g.reveal(row);
            break;
        case Part::none:
            break;
    }
    // An empty part is returned as a plain null rectangle and not moved, so it cannot be taken for
    // a position on the card.
    return rect.isEmpty() ? QRectF() : rect.translated(card.topLeft());
}

DuplicateGroupList::Hit DuplicateGroupList::hitAt(int index, const QPointF& point, double cardWidth) const {
    if (index < 0 || index >= groupCount()) return {};
    const Rules::Paging& p = paging_[static_cast<size_t>(index)];
    // The point is in the card's own coordinates. The height comes from the paging, so the caller
    // needs to know only the card's width.
    const CardGeometry g(QSizeF(cardWidth, Rules::cardHeight(p)));
    if (g.menu.contains(point)) return {Part::menu, -1};
    if (p.hasFooter()) {
        if (showMoreRect(g, p).contains(point)) return {Part::showMore, -1};
        if (showFewerRect(g, p).contains(point)) return {Part::showFewer, -1};
    }
    const double y = point.y() - g.rowsTop;
    // Keeps points in the header and in the side padding from reaching the division below, where a
    // negative y would give a negative row.
    if (y < 0 || point.x() < g.inner.left() || point.x() > g.inner.right()) return {};
    // Rounded down: a point one and a half row heights below the first row's top is in row 1.
    // Points below the last shown row give a number past the end and are turned away next.
    const int row = static_cast<int>(std::floor(y / Rules::kRowHeight));
    if (row >= p.shown) return {};
    if (g.reveal(row).contains(point)) return {Part::reveal, row};
    // Catches the strip between the toggle and the reveal button, where a click does nothing.
    if (!g.toggle(row).contains(point)) return {};
    const QRectF path(g.textLeft(row), g.textTop(row) + kNameHeight + kLineGap, g.toggle(row).right() - g.textLeft(row),
                      kPathHeight);
    return {path.contains(point) ? Part::path : Part::toggle, row};
}

double DuplicateGroupList::scrollOffset() const {
    return rows_->scrollOffset();
}

void DuplicateGroupList::scrollToOffset(double offset) {
    rows_->scrollToOffset(offset, Animation::none());
}

int DuplicateGroupList::lastPaintedCount() const {
    return rows_->lastPaintedRowCount();
}

QWidget* DuplicateGroupList::canvas() const {
    return rows_;
}

// --- Actions

void DuplicateGroupList::activate(int index, const Hit& hit, const QPoint& globalPosition) {
    // Nothing changes on the card here: the signals ask for it, and the answer comes back through
    // setGroups or setSelection. A receiver may call those at once, so no case reads the group or
    // its paging after its emit.
    const DuplicateGroup& group = *groups_[static_cast<size_t>(index)];
    switch (hit.part) {
        case Part::menu:
            openGroupMenu(index, globalPosition);
            break;
        case Part::showMore: {
            const Rules::Paging& p = paging_[static_cast<size_t>(index)];
            // The new limit takes effect once it comes back in setGroups' visibleFileCounts.
            emit rowLimitRequested(group.id, Rules::rowLimitAfterShowMore(p, group.files.size()));
            break;
        }
        case Part::showFewer:
            emit rowLimitRequested(group.id, Rules::kDefaultRows);
            break;
        case Part::toggle:
        case Part::path:
            emit toggleRequested(*displayFiles(index)[static_cast<size_t>(hit.row)], group);
            break;
        case Part::reveal:
            reveal(*displayFiles(index)[static_cast<size_t>(hit.row)]);
            break;
        case Part::none:
            break;
    }
}

void DuplicateGroupList::reveal(const DuplicateFile& file) {
    FinderActions::reveal(file.path, environment_.fileManagerToUse());
}

void DuplicateGroupList::showMenu(QMenu* menu, const QPoint& globalPosition) {
    // One menu at a time: an earlier one still open is closed before the new one takes its place.
    if (menu_) menu_->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    // popup returns at once, before anything is chosen. The actions therefore run after the
    // opening method has ended, which is why they hold copies of the group and file and not
    // references.
    menu->popup(globalPosition);
}

void DuplicateGroupList::openGroupMenu(int index, const QPoint& globalPosition) {
    // The moving state is tested here as well as in isRegionEnabled, so no way of getting here
    // opens the menu during a move.
    if (index < 0 || index >= groupCount() || !Rules::groupMenuEnabled(moving_)) return;
    // The menu acts on the group as it is listed now; the model ignores it once the result changed.
    const DuplicateGroup group = *groups_[static_cast<size_t>(index)];
    auto* menu = new QMenu(this);
    connect(PlainText::addMenuAction(menu, QString::fromUtf8(Rules::kSmartSelectExtras)), &QAction::triggered, this,
            [this, group] { emit smartSelectRequested(group); });
    // Left out when the group has nothing selected, rather than shown disabled. The count is read
    // once, as the menu opens.
    if (Rules::offersClearGroup(card(index).selected)) {
        connect(PlainText::addMenuAction(menu, QString::fromUtf8(Rules::kClearGroup)), &QAction::triggered, this,
                [this, group] { emit clearRequested(group); });
    }
    showMenu(menu, globalPosition);
}

void DuplicateGroupList::openRowMenu(int index, int row, const QPoint& globalPosition) {
    // Rejects a copy past the shown rows too, so the indexing below stays within the display
    // order.
    if (index < 0 || index >= groupCount() || row < 0 || row >= paging_[static_cast<size_t>(index)].shown) return;
    const DuplicateGroup group = *groups_[static_cast<size_t>(index)];
    const DuplicateFile file = *displayFiles(index)[static_cast<size_t>(row)];
    auto* menu = new QMenu(this);
    QAction* keep = PlainText::addMenuAction(menu, QString::fromUtf8(Rules::kKeepThisCopyMenu));
    // Disabled rather than left out while the rules forbid it, whereas showing the file stays
    // available, as it changes no selection.
    keep->setEnabled(Rules::keepItemEnabled(moving_));
    connect(keep, &QAction::triggered, this, [this, file, group] { emit keepRequested(file, group); });
    connect(PlainText::addMenuAction(menu, PlatformWords::text(Rules::kShowInFileManager)), &QAction::triggered, this,
            [this, file] { reveal(file); });
    showMenu(menu, globalPosition);
}
