/*
 * Paints the two row lists of the space tracker, the recent downloads and the cleanup history,
 * each with a title, an explanation and an empty state that takes the list's place. The inputs are
 * turned into ready texts and symbols once, when they change, and stored in a delegate; the list
 * then asks that delegate by row index for painting, regions, tool tips and accessible controls.
 * Rows are known to the list by string ids, so a click comes back as an id and is looked up again.
 * The downloads view only emits signals for reveal, trash and refresh; it changes no file itself.
 */
#include "ToolWindows/SpaceTracker/SpaceTrackerLists.h"

#include "Platform/LocalizedDates.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace SpaceTrackerParts {
namespace {

constexpr double kRowPadding = 10;
constexpr double kRowRadius = 11;
constexpr double kTile = 32;
constexpr double kTileRadius = 9;
constexpr double kTileOpacity = 0.55;
// The gap between the tile and the text and between the text and what stands right of it; half of
// it separates the two row buttons.
constexpr double kItemSpacing = 10;
constexpr double kLineGap = 3;
// The side of the area that answers to the pointer, larger than the symbol drawn in its middle so
// that the button is easier to hit.
constexpr double kButtonBox = 26;
// In points; painted symbols are scaled by 1.15, so 13 gives a square of 14.95.
constexpr double kButtonSymbol = 13;

using SheetParts::text;

// These fonts are used both to measure and to draw. A text elided with one font and drawn with
// another would be cut off or leave a gap.
QFont nameFont() {
    return ViewFonts::font(12, QFont::DemiBold);
}
QFont detailFont() {
    return ViewFonts::font(10);
}
QFont badgeFont() {
    return ViewFonts::font(8, QFont::Bold);
}
QFont trailingFont() {
    return ViewFonts::font(10, QFont::Medium);
}

// Row identifiers from keys that should be unique but come from a file: a repeated key gets its
// place appended after a NUL, which no path or id holds.
std::vector<std::string> uniqueIDs(const std::vector<std::string>& keys) {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string id = keys[i];
        // The first holder of a key keeps it unchanged. With the keys /a, /b, /a the third insert
        // fails, and its id becomes /a, a NUL and 2; the index makes the suffixed ids differ from
        // one another.
        if (!seen.insert(id).second) {
            id += '\0';
            id += std::to_string(i);
            seen.insert(id);
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

// Where the text column's two lines go, centred in the row as a pair.
struct TextLines {
    QRectF first;
    QRectF second;
};
// Centres both lines and the gap as one block. In a row 52 high with lines of 15 and 12, the top
// is (52 - 15 - 3 - 12) / 2 = 11 and the second line starts at 11 + 15 + 3 = 29. The width stops
// at 0 when a narrow row leaves no room between left and right.
TextLines textLines(const QSizeF& size, double left, double right, const QFont& firstFont, const QFont& secondFont) {
    const double firstHeight = QFontMetricsF(firstFont).height();
    const double secondHeight = QFontMetricsF(secondFont).height();
    const double top = (size.height() - firstHeight - kLineGap - secondHeight) / 2;
    const double width = std::max(0.0, right - left);
    return {QRectF(left, top, width, firstHeight), QRectF(left, top + firstHeight + kLineGap, width, secondHeight)};
}

// 10 + 32 + 10 = 52, the left edge of the texts in both lists and of the accessible text area of a
// download.
constexpr double kTextLeft = kRowPadding + kTile + kItemSpacing;

// A row of either list: the card (surface fill, hairline border inside it) and the icon tile at
// its leading edge, then what the list draws beside them.
class TrackerRowDelegate : public PaintedRowDelegate {
public:
    // Fixed for both lists: subclasses supply only the tile and the content. The painter is moved
    // to the row's corner, so paintContent works from (0, 0), and the save and restore keep its
    // pens, fonts and the offset from reaching the next row.
    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) final {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        const QSizeF size = rect.size();
        const QPainterPath card = Painting::roundedRect(QRectF(QPointF(), size), kRowRadius);
        // Colours are resolved here, at each paint, and not stored, so a change of appearance
        // needs only a repaint.
        painter.fillPath(card, Theme::surface().resolved());
        Painting::strokeInside(painter, card, 1, Theme::border().resolved());

        const Tile icon = tile(index);
        const QRectF box(kRowPadding, (size.height() - kTile) / 2, kTile, kTile);
        painter.fillPath(Painting::roundedRect(box, kTileRadius),
                         Painting::withOpacity(Theme::accentSoft().resolved(), kTileOpacity));
        // A 14 point icon is drawn in a square of 16.1, centred in the tile of 32.
        const double side = icon.points * 1.15;
        SymbolCatalog::paint(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             icon.symbol, icon.colour);

        paintContent(painter, index, size, state);
        painter.restore();
    }

protected:
    struct Tile {
        QString symbol;
        double points = 14;
        QColor colour;
    };
    virtual Tile tile(int index) const = 0;
    // Draws the rest of row `index` in the row's own coordinates.
    virtual void paintContent(QPainter& painter, int index, const QSizeF& size, const PaintedRowState& state) = 0;
};

// The painted rows of a list, or its empty state in their place.
struct ListBody {
    PaintedRowList* list;
    TrackerEmptyState* empty;
    QStackedLayout* stack;
};
// Builds both pages and starts on the empty one, since there are no rows until the view gets its
// first inputs. The widgets are created without a parent; they get one when the caller adds the
// returned stack to its own layout. The delegate is passed by reference and stays owned by the
// view.
ListBody makeListBody(PaintedRowDelegate& delegate, const ViewEnvironment& environment, const QString& name,
                      const QString& emptySymbol, const QString& emptyTitle, const QString& emptyDescription) {
    auto* list = new PaintedRowList(delegate, environment);
    list->setKeyboardNavigable(true);
    list->setRowHeight(kRowHeight);
    list->setRowSpacing(kRowSpacing);
    list->setContentMargins(QMarginsF(0, 2, 0, 2));
    list->setAccessibleName(PlainText::spoken(name));
    auto* empty = new TrackerEmptyState(emptySymbol, emptyTitle, emptyDescription);
    auto* stack = new QStackedLayout;
    stack->addWidget(list);
    stack->addWidget(empty);
    stack->setCurrentWidget(empty);
    return {list, empty, stack};
}

}  // namespace

// --- SymbolButton

SymbolButton::SymbolButton(const QString& symbol, double points, const ThemeColor& colour, const QString& help,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), points_(points), colour_(colour) {
    PlainText::setToolTip(this, help);
    setAccessibleName(PlainText::spoken(help));
    setCursor(Qt::ArrowCursor);
    // Reached with the Tab key, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The scaled symbol plus 5 on each side, rounded up: 13 points give 14.95 + 10 = 24.95, so a
// button of 25 by 25.
QSize SymbolButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(points_ * 1.15 + 10));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the outline of the focus ring falls inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill shows only on an enabled button, and is twice as strong while it is held down as
    // under a resting pointer.
    if (isEnabled() && (underMouse() || isDown()))
        painter.fillPath(Painting::roundedRect(box, 6), Painting::withOpacity(Theme::ink(), isDown() ? 0.12 : 0.06));
    if (FocusRing::shows(this)) FocusRing::paint(painter, box, 6);
    const double side = points_ * 1.15;
    QColor colour = colour_.resolved();
    if (!isEnabled()) colour = Painting::withOpacity(colour, 0.4);
    SymbolCatalog::paint(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol_,
                         colour);
}

// The paint code reads underMouse(), so entering and leaving both have to ask for a repaint, or
// the hover fill would appear or vanish late.
void SymbolButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void SymbolButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

// --- TrackerEmptyState

TrackerEmptyState::TrackerEmptyState(const QString& symbol, const QString& title, const QString& description,
                                     QWidget* parent)
    : QWidget(parent), symbol_(symbol), title_(title), description_(description) {
    // The title and description are painted, not held in labels, so assistive tools learn of them
    // only through the role set here and the name and description set below.
    AccessibleItems::makeStaticText(this);
    // Room for the symbol, the title and two lines of the description: where the list has more,
    // they stand in its middle; a short window (a small screen) gives it no more than that.
    setMinimumHeight(static_cast<int>(std::ceil(40 + 12 + QFontMetricsF(ViewFonts::font(17, QFont::Bold)).height() +
                                                6 + 2 * QFontMetricsF(ViewFonts::font(12)).lineSpacing() + 16)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(PlainText::spoken(title));
    setAccessibleDescription(PlainText::spoken(description));
}

void TrackerEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = ViewFonts::font(17, QFont::Bold);
    const QFont bodyFont = ViewFonts::font(12);
    const double symbolSide = 40;
    const double titleHeight = QFontMetricsF(titleFont).height();
    // Measures the wrapped description with the same width and flags that draw it below; if they
    // differed, the height could be wrong for the number of lines. The 1000 is only a generous
    // limit for the height.
    const QRectF bodyBounds = QFontMetricsF(bodyFont).boundingRect(QRectF(0, 0, width() - 40, 1000),
                                                                   Qt::AlignHCenter | Qt::TextWordWrap, description_);
    const double total = symbolSide + 12 + titleHeight + 6 + bodyBounds.height();
    // The symbol, title and description are centred as one block. With a height of 200, a title of
    // 21 and a description of 30, the total is 40 + 12 + 21 + 6 + 30 = 109 and y starts at 45.5.
    // When the block is taller than the widget it starts at the top, so the symbol and title stay
    // in view and the end is cut.
    double y = std::max(0.0, (height() - total) / 2);
    SymbolCatalog::paint(painter, QRectF((width() - symbolSide) / 2, y, symbolSide, symbolSide), symbol_,
                         Theme::secondary().resolved());
    y += symbolSide + 12;
    painter.setFont(titleFont);
    painter.setPen(Theme::ink().resolved());
    painter.drawText(QRectF(20, y, width() - 40, titleHeight), Qt::AlignHCenter | Qt::TextSingleLine, title_);
    y += titleHeight + 6;
    painter.setFont(bodyFont);
    painter.setPen(Theme::secondary().resolved());
    painter.drawText(QRectF(20, y, width() - 40, bodyBounds.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                     description_);
}

// --- DownloadsListView

class DownloadsListView::Delegate final : public TrackerRowDelegate {
public:
    // Keeps the download beside its prepared texts: painting reads the look, while signals and the
    // test for moving to the Trash use the download itself.
    struct Row {
        TrackedDownload download;
        RowLook look;
    };

    // The one source for the places of the buttons, used by painting, hit testing, the accessible
    // controls and the view's buttonRect. In a row 400 wide the trash box starts at 400 - 10 - 26
    // = 364 and the reveal box at 364 - 26 - 5 = 333. Any region other than trashRegion gets the
    // reveal box.
    static QRectF buttonRect(const QSizeF& size, int region) {
        const QRectF trash(size.width() - kRowPadding - kButtonBox, (size.height() - kButtonBox) / 2, kButtonBox,
                           kButtonBox);
        if (region == trashRegion) return trash;
        return trash.translated(-kButtonBox - kItemSpacing / 2, 0);
    }

    Tile tile(int index) const override {
        const RowLook& look = rows[static_cast<size_t>(index)].look;
        return {look.symbol, 14, (look.review ? Theme::review() : Theme::accent()).resolved()};
    }

    void paintContent(QPainter& painter, int index, const QSizeF& size, const PaintedRowState& state) override {
        const Row& row = rows[static_cast<size_t>(index)];

        for (int region : {revealRegion, trashRegion}) {
            const QRectF box = buttonRect(size, region);
            const bool enabled = isRegionEnabled(index, region);
            // The pressed shade needs the pointer to be still over the button: dragging off it
            // while holding removes the fill. A disabled button gets no fill at all.
            if (enabled && state.hoveredRegion == region)
                painter.fillPath(Painting::roundedRect(box, 6),
                                 Painting::withOpacity(Theme::ink(), state.pressedRegion == region ? 0.12 : 0.06));
            QColor colour = (region == revealRegion ? Theme::accent() : Theme::secondary()).resolved();
            if (!enabled) colour = Painting::withOpacity(colour, 0.35);
            const double side = kButtonSymbol * 1.15;
            SymbolCatalog::paint(painter,
                                 QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                 region == revealRegion ? QStringLiteral("arrow.up.right") : QStringLiteral("trash"),
                                 colour);
        }

        // The texts end 10 before the reveal button. In a row 400 wide that is 323, which leaves
        // 323 - 52 = 271 for them.
        const double right = buttonRect(size, revealRegion).left() - kItemSpacing;
        const TextLines lines = textLines(size, kTextLeft, right, nameFont(), detailFont());
        double nameWidth = lines.first.width();
        const QString badge = text(SpaceTrackerRules::kReviewBadge);
        // The extra 1 makes up for fractions in the measured advance, so that the last letter is
        // not clipped.
        const double badgeWidth = row.look.review ? QFontMetricsF(badgeFont()).horizontalAdvance(badge) + 1 : 0;
        // The badge is never elided; its width and a gap of 5 are taken from the name first. With
        // 271 available and a badge 41 wide, the name may use 225.
        if (row.look.review) nameWidth = std::max(0.0, nameWidth - badgeWidth - 5);
        // Cutting the middle keeps both ends of a long file name readable, including its
        // extension.
        const QString name = ViewFonts::elidedMiddle(row.look.name, nameFont(), nameWidth);
        painter.setFont(nameFont());
        painter.setPen(Theme::ink().resolved());
        // The badge follows the name as drawn, not the edge of the column. A name drawn 100 wide
        // puts the badge at 52 + 100 + 5 = 157; one that fills its 225 puts it at 282, and a badge
        // of 41 then ends at 323, the right edge of the texts.
        const double drawnName = std::min(nameWidth, QFontMetricsF(nameFont()).horizontalAdvance(name) + 1);
        painter.drawText(QRectF(lines.first.left(), lines.first.top(), nameWidth, lines.first.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        if (row.look.review) {
            painter.setFont(badgeFont());
            painter.setPen(Theme::reviewText().resolved());
            painter.drawText(QRectF(lines.first.left() + drawnName + 5, lines.first.top(), badgeWidth,
                                    lines.first.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, badge);
        }
        painter.setFont(detailFont());
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(lines.second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         ViewFonts::elided(row.look.details, detailFont(), lines.second.width(), Qt::ElideRight));
    }

    int regionAt(int, const QPointF& point, const QSizeF& size) const override {
        for (int region : {revealRegion, trashRegion}) {
            if (buttonRect(size, region).contains(point)) return region;
        }
        // A point outside both boxes still belongs to the row's body; the click handler does
        // nothing for that region, but the body has a tool tip of its own.
        return kBodyRegion;
    }

    bool isRegionEnabled(int index, int region) const override {
        // Only the trash button can be disabled. It depends on the download itself and on whether
        // a move is under way, so painting, clicks, the menu and the accessible controls all ask
        // here and agree.
        return region != trashRegion || SpaceTrackerRules::canMoveDownload(rows[static_cast<size_t>(index)].download,
                                                                           isMovingDownload);
    }

    QString toolTip(int index, int region) const override {
        if (region == revealRegion) return text(SpaceTrackerRules::kRevealHelp);
        if (region == trashRegion) return text(SpaceTrackerRules::trashHelp(rows[static_cast<size_t>(index)].download));
        // The body shows the whole name, which may be elided in the row.
        return rows[static_cast<size_t>(index)].look.name;
    }

    // The download's texts (read only), then its two buttons; the menu key opens the row's menu.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        const Row& row = rows[static_cast<size_t>(index)];
        const QString name = PlainText::forLabel(row.look.name);
        PaintedControl texts;
        texts.region = kBodyRegion;
        texts.rect = QRectF(kTextLeft, 0, std::max(0.0, buttonRect(size, revealRegion).left() - kItemSpacing - kTextLeft),
                            size.height());
        // The texts can be read by assistive tools but are no stop for the keyboard, as nothing
        // can be done with them.
        texts.focusable = false;
        texts.item.role = QAccessible::StaticText;
        texts.item.label = name;
        texts.item.value = row.look.details;
        if (row.look.review) texts.item.hint = text(SpaceTrackerRules::kReviewBadgeName);
        // Comes after the review hint on purpose: when a download has both, the reason it cannot
        // go to the Trash replaces the hint.
        if (row.download.noTrash) texts.item.hint = text(row.download.noTrash.sentence());
        texts.item.pressable = false;
        PaintedControl reveal;
        reveal.region = revealRegion;
        reveal.rect = buttonRect(size, revealRegion);
        reveal.item.role = QAccessible::Button;
        reveal.item.label = text(SpaceTrackerRules::kRevealHelp);
        // The keys stop at the buttons only: each names the download with its size and date.
        reveal.item.value = name + QStringLiteral(", ") + row.look.details;
        reveal.item.hasMenu = true;
        // Copied after the reveal control is complete, so the trash button takes over its role,
        // value and menu; only what differs is set below.
        PaintedControl trash = reveal;
        trash.region = trashRegion;
        trash.rect = buttonRect(size, trashRegion);
        trash.item.label = text(SpaceTrackerRules::kTrashHelp);
        trash.item.disabled = !isRegionEnabled(index, trashRegion);
        // A disabled button says why. A reason that belongs to the download comes before the
        // passing one, that another move is running.
        if (trash.item.disabled)
            trash.item.disabledReason = text(row.download.noTrash ? row.download.noTrash.sentence()
                                                                  : SpaceTrackerRules::kMovingReason);
        return {texts, reveal, trash};
    }

    // In the order of the list's ids: the list's row index is used directly as an index here, so
    // the two must be replaced together.
    std::vector<Row> rows;
    bool isMovingDownload = false;
};

// The count of suggested downloads on a soft review-coloured capsule, as wide as its content.
class DownloadsListView::HintStrip final : public QWidget {
public:
    HintStrip() {
        // Fixed in both directions: the strip takes its width from sizeHint and does not stretch
        // with the column.
        setFixedHeight(31);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setCount(size_t count) {
        count_ = SpaceTrackerRules::hintCountText(count);
        AccessibleNames::setName(
            this, PlainText::spoken(count_ + QLatin1Char(' ') + text(SpaceTrackerRules::kHintExplanation)));
        // The width depends on the digits of the count, so the layout has to ask for the size
        // again as well as repaint.
        updateGeometry();
        update();
    }
    QString countText() const { return count_; }
    QSize sizeHint() const override {
        // Must add up the same gaps that paintEvent uses. With texts of 90 and 150 the width is 20
        // + 14 + 14 + 90 + 150 = 288, plus 2 is 290. Painting puts the count at 31 and the
        // explanation at 31 + 91 + 6 = 128, so it ends at 278 and 12 stay free on the right.
        const double width = 2 * 10 + kSymbol + 2 * 7 + QFontMetricsF(countFont()).horizontalAdvance(count_) +
                             QFontMetricsF(explanationFont()).horizontalAdvance(text(SpaceTrackerRules::kHintExplanation));
        return {static_cast<int>(std::ceil(width)) + 2, 31};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::roundedRect(QRectF(rect()), 10),
                         Painting::withOpacity(Theme::review().resolved(), 0.09));
        double x = 10;
        SymbolCatalog::paint(painter, QRectF(x, (height() - kSymbol) / 2, kSymbol, kSymbol),
                             QStringLiteral("lightbulb"), Theme::review().resolved());
        x += kSymbol + 7;
        painter.setFont(countFont());
        painter.setPen(Theme::ink().resolved());
        const double countWidth = QFontMetricsF(countFont()).horizontalAdvance(count_) + 1;
        painter.drawText(QRectF(x, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, count_);
        x += countWidth + 6;
        painter.setFont(explanationFont());
        painter.setPen(Theme::secondaryText().resolved());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text(SpaceTrackerRules::kHintExplanation));
    }

private:
    static constexpr double kSymbol = 14;
    static QFont countFont() { return ViewFonts::font(11, QFont::DemiBold); }
    static QFont explanationFont() { return ViewFonts::font(10); }

    QString count_;
};

DownloadsListView::DownloadsListView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(std::make_unique<Delegate>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(3);
    auto* title = new TextLine(text(SpaceTrackerRules::kDownloadsTitle), {17, QFont::Bold, FontDesign::rounded},
                               Theme::ink(), Qt::ElideRight);
    refresh_ = new SymbolButton(QStringLiteral("arrow.clockwise"), 13, Theme::accent(),
                                text(SpaceTrackerRules::kRefreshHelp));
    QWidget* titleRow = SheetParts::row({title, refresh_}, 8);
    // The title takes all spare width, which keeps the refresh button at the right end. The cast
    // relies on SheetParts::row laying its widgets out in a box layout.
    static_cast<QBoxLayout*>(titleRow->layout())->setStretchFactor(title, 1);
    headerLayout->addWidget(titleRow);
    auto* explanation = new Paragraph(text(SpaceTrackerRules::kDownloadsExplanation), {11}, Theme::secondary());
    explanation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    headerLayout->addWidget(explanation);
    layout->addWidget(header);

    hint_ = new HintStrip;
    // Hidden until setInputs finds at least one suggested download; a hidden widget takes no room
    // in the layout.
    hint_->setVisible(false);
    layout->addWidget(hint_, 0, Qt::AlignLeft);

    const ListBody body =
        makeListBody(*delegate_, environment, text(SpaceTrackerRules::kDownloadsTitle), QStringLiteral("arrow.down.circle"),
                     text(SpaceTrackerRules::kNothingRecentTitle), text(SpaceTrackerRules::kNothingRecentDescription));
    list_ = body.list;
    empty_ = body.empty;
    body_ = body.stack;
    // The stretch gives the list or its empty state all the height that the header and the hint
    // leave.
    layout->addLayout(body_, 1);

    connect(refresh_, &QAbstractButton::clicked, this, &DownloadsListView::refreshRequested);
    connect(list_, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) {
        const int index = list_->indexOf(id);
        // The id may no longer be in the list by the time the click is handled; then there is
        // nothing to act on.
        if (index < 0) return;
        // A copy, because a receiver of the signal may call setInputs, which replaces the rows
        // while the signal is still being handled.
        const TrackedDownload pressed = delegate_->rows[static_cast<size_t>(index)].download;
        // The trash region is tested again here, so a click on a disabled button emits nothing. A
        // click on the body has no effect.
        if (region == revealRegion) emit revealRequested(pressed);
        else if (region == trashRegion && delegate_->isRegionEnabled(index, region)) emit trashRequested(pressed);
    });
    connect(list_, &PaintedRowList::rowContextMenuRequested, this, [this](const std::string& id, const QPoint& at) {
        const int index = list_->indexOf(id);
        if (index < 0) return;
        const TrackedDownload pressed = delegate_->rows[static_cast<size_t>(index)].download;
        // At most one row menu is open: a new request closes the one before it.
        if (menu_) menu_->close();
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The menu stays open after this handler returns, and the rows can change meanwhile. The
        // actions therefore hold the download by value instead of a row index, which could by then
        // mean another download.
        connect(PlainText::addMenuAction(menu, text(SpaceTrackerRules::kRevealHelp)), &QAction::triggered, this,
                [this, pressed] { emit revealRequested(pressed); });
        QAction* trash = PlainText::addMenuAction(menu, text(SpaceTrackerRules::kTrashHelp) + QStringLiteral("\u2026"));
        trash->setEnabled(delegate_->isRegionEnabled(index, trashRegion));
        connect(trash, &QAction::triggered, this, [this, pressed] { emit trashRequested(pressed); });
        menu_ = menu;
        menu->popup(at);
    });
}

// Defined here, where Delegate is a complete type, because destroying the delegate needs its full
// definition.
DownloadsListView::~DownloadsListView() = default;

void DownloadsListView::setInputs(const std::vector<TrackedDownload>& downloads, bool isMovingDownload, Timestamp now) {
    // The window refreshes on every step of the disk map model as well (a scan's progress):
    // when neither the list, the move nor any review hint changed, nothing is laid out again.
    std::vector<bool> review;
    // The flags are worked out before the comparison because they depend on the time as well as
    // the list. The time itself is not compared: a later now with the same flags changes nothing
    // on screen, while a single flag that flips rebuilds the rows.
    review.reserve(downloads.size());
    for (const TrackedDownload& download : downloads)
        review.push_back(SpaceTrackerRules::isSuggested(download, now));
    if (shownDownloads_ && *shownDownloads_ == downloads && review == shownReview_ &&
        isMovingDownload == delegate_->isMovingDownload)
        return;

    // Ids and rows are built side by side in the order given, and the path serves as the id. No
    // sorting or filtering is done here, so the caller's order is the one shown.
    std::vector<Delegate::Row> rows;
    std::vector<std::string> keys;
    rows.reserve(downloads.size());
    for (size_t i = 0; i < downloads.size(); ++i) {
        const TrackedDownload& download = downloads[i];
        RowLook look;
        look.name = SheetParts::name(Paths::lastComponent(download.path));
        look.details = SpaceTrackerRules::downloadDetails(download);
        look.symbol = QString::fromLatin1(SpaceTrackerRules::downloadSymbol(download.path));
        look.review = review[i];
        rows.push_back({download, std::move(look)});
        keys.push_back(download.path);
    }
    const size_t suggestedCount = static_cast<size_t>(std::count(review.begin(), review.end(), true));
    shownDownloads_ = downloads;
    shownReview_ = std::move(review);
    // The new rows have to be in place before the list gets its ids, since the list's questions to
    // the delegate are answered by index into them.
    delegate_->rows = std::move(rows);
    delegate_->isMovingDownload = isMovingDownload;
    list_->setRows(uniqueIDs(keys));
    // The ids can stay the same while a detail text, a review badge or the running move has
    // changed, so the list is told of the change in every case.
    list_->rowsChanged();
    // The cast gives both branches of the choice one common pointer type.
    body_->setCurrentWidget(downloads.empty() ? static_cast<QWidget*>(empty_) : list_);
    hint_->setCount(suggestedCount);
    hint_->setVisible(suggestedCount > 0);
}

QWidget* DownloadsListView::hintStrip() const {
    return hint_;
}

QString DownloadsListView::hintCountText() const {
    // Asks whether the strip would show within this view, not whether it is on screen, so the
    // answer is also right before the window is opened. Without suggestions the text is empty.
    return hint_->isVisibleTo(this) ? hint_->countText() : QString();
}

int DownloadsListView::rowCount() const {
    return static_cast<int>(delegate_->rows.size());
}

DownloadsListView::RowLook DownloadsListView::rowLook(int index) const {
    // Uses at(), so an index outside the rows throws std::out_of_range; a negative one becomes a
    // huge unsigned value and throws as well.
    return delegate_->rows.at(static_cast<size_t>(index)).look;
}

QRectF DownloadsListView::buttonRect(int index, Region region) const {
    const QRectF row = list_->rowRect(index);
    // The delegate works from the row's own corner; the box is moved by the row's position to
    // match the coordinates of rowRect.
    return Delegate::buttonRect(row.size(), region).translated(row.topLeft());
}

bool DownloadsListView::isButtonEnabled(int index, Region region) const {
    return delegate_->isRegionEnabled(index, region);
}

// The reference points into the delegate's rows and ends with the next setInputs that rebuilds
// them; copy the download to keep it longer.
const TrackedDownload& DownloadsListView::download(int index) const {
    return delegate_->rows.at(static_cast<size_t>(index)).download;
}

// --- HistoryListView

class HistoryListView::Delegate final : public TrackerRowDelegate {
public:
    Tile tile(int index) const override {
        return {rows[static_cast<size_t>(index)].symbol, 13, Theme::accent().resolved()};
    }

    void paintContent(QPainter& painter, int index, const QSizeF& size, const PaintedRowState&) override {
        const RowLook& row = rows[static_cast<size_t>(index)];

        const QFont trailing = trailingFont();
        // The trailing text is measured first and is never elided; the title and date get what is
        // left. In a row 400 wide with a trailing text of 60, it starts at 400 - 10 - 60 = 330,
        // and the title runs from 52 to 320.
        const double trailingWidth = QFontMetricsF(trailing).horizontalAdvance(row.trailing) + 1;
        const double trailingLeft = size.width() - kRowPadding - trailingWidth;
        painter.setFont(trailing);
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(QRectF(trailingLeft, 0, trailingWidth, size.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.trailing);

        const TextLines lines = textLines(size, kTextLeft, trailingLeft - kItemSpacing, nameFont(), detailFont());
        painter.setFont(nameFont());
        painter.setPen(Theme::ink().resolved());
        painter.drawText(lines.first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         ViewFonts::elided(row.title, nameFont(), lines.first.width(), Qt::ElideRight));
        painter.setFont(detailFont());
        painter.setPen(Theme::secondary().resolved());
        painter.drawText(lines.second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         ViewFonts::elided(row.date, detailFont(), lines.second.width(), Qt::ElideRight));
    }

    // No part of a history row answers to a click, which is why the view connects nothing to the
    // list's click and menu signals.
    int regionAt(int, const QPointF&, const QSizeF&) const override { return kNoRegion; }

    // The title may be elided in the row, so the tool tip gives it in full.
    QString toolTip(int index, int) const override {
        return rows[static_cast<size_t>(index)].title;
    }

    // A read-only row the keyboard stops at, so that it can be read.
    std::vector<PaintedControl> controls(int index, const QSizeF& size) const override {
        const RowLook& row = rows[static_cast<size_t>(index)];
        PaintedControl entry;
        // The whole row is one control, unlike a download's three, and the radius lets the focus
        // mark follow the rounded card.
        entry.rect = QRectF(QPointF(), size);
        entry.radius = kRowRadius;
        entry.item.role = QAccessible::ListItem;
        entry.item.label = PlainText::forLabel(row.title);
        entry.item.value = row.trailing;
        entry.item.hint = row.date;
        entry.item.pressable = false;
        return {entry};
    }

    std::vector<RowLook> rows;
};

HistoryListView::HistoryListView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), delegate_(std::make_unique<Delegate>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TextLine(text(SpaceTrackerRules::kHistoryTitle), {17, QFont::Bold, FontDesign::rounded},
                                   Theme::ink(), Qt::ElideRight));
    auto* explanation = new Paragraph(text(SpaceTrackerRules::kHistoryExplanation), {11}, Theme::secondary());
    explanation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(explanation);

    const ListBody body = makeListBody(*delegate_, environment, text(SpaceTrackerRules::kHistoryTitle),
                                       QStringLiteral("clock"), text(SpaceTrackerRules::kNoCleanupTitle),
                                       text(SpaceTrackerRules::kNoCleanupDescription));
    list_ = body.list;
    empty_ = body.empty;
    body_ = body.stack;
    layout->addLayout(body_, 1);
}

HistoryListView::~HistoryListView() = default;

void HistoryListView::setActivities(const std::vector<CleanupActivity>& activities) {
    // The same activities again cost no new layout. The first call gets past this test even with
    // an empty list, because nothing has been stored yet.
    if (shownActivities_ && *shownActivities_ == activities) return;
    shownActivities_ = activities;
    std::vector<RowLook> rows;
    std::vector<std::string> keys;
    rows.reserve(activities.size());
    for (const CleanupActivity& activity : activities) {
        RowLook look;
        look.title = SheetParts::name(activity.title);
        // The date is put into words here, once, and not while painting; the text stays as it is
        // until the activities change.
        look.date = LocalizedDates::abbreviatedDateTime(activity.date);
        look.symbol = QString::fromLatin1(SpaceTrackerRules::historySymbol(activity.kind));
        look.trailing = SpaceTrackerRules::historyTrailing(activity);
        rows.push_back(std::move(look));
        keys.push_back(activity.id.toString(QUuid::WithoutBraces).toStdString());
    }
    // As in the downloads view, the rows are replaced before the ids, because the delegate looks
    // them up by the list's index.
    delegate_->rows = std::move(rows);
    list_->setRows(uniqueIDs(keys));
    list_->rowsChanged();
    body_->setCurrentWidget(activities.empty() ? static_cast<QWidget*>(empty_) : list_);
}

int HistoryListView::rowCount() const {
    return static_cast<int>(delegate_->rows.size());
}

HistoryListView::RowLook HistoryListView::rowLook(int index) const {
    // Returns a copy, which stays valid after later changes; an index outside the rows throws.
    return delegate_->rows.at(static_cast<size_t>(index));
}

}  // namespace SpaceTrackerParts
