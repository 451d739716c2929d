/*
 * Turns the plain values of MenuBarPanelRules into two widgets that paint themselves. Each setter
 * of the state card builds a list of rows and a container style and hands both to present(), which
 * stores them, adjusts text colours, sets the accessible name and asks for a new layout. Height,
 * painting and tool tips then walk those stored rows through layOutRow(), with a null painter
 * where only the measure is wanted, so they agree on where a row lies. The capacity card has fixed
 * lines instead, so its height and its painting are two separate sums that have to match. Its free
 * figure rolls by the clock of the environment's view timeline.
 */
#include "MenuBar/MenuBarPanelCards.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewTimeline.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// Covers each tint by name and has no default, so a compiler that checks enum switches can point
// out a tint added later.
ThemeColor panelColour(PanelTint tint) {
    switch (tint) {
    case PanelTint::accent: return Theme::accent();
    case PanelTint::review: return Theme::review();
    case PanelTint::free: return Theme::free();
    case PanelTint::secondary: return Theme::secondary();
    case PanelTint::reclaim: return Theme::reclaim();
    }
    // Reached only by a value outside the named tints, and keeps every path returning a colour.
    return Theme::secondary();
}

namespace {

using Row = MenuBarStateCard::Row;
using Style = MenuBarStateCard::Style;

// A function despite the k of a constant: the rounded counterpart of kPlain(), here with a weight
// that must be given.
constexpr FontStyle kRounded(double points, int weight) {
    return FontStyle{points, weight, FontDesign::rounded, false};
}
constexpr FontStyle kPlain(double points, int weight = QFont::Normal) {
    return FontStyle{points, weight, FontDesign::standard, false};
}

// The lines `text` takes at `width`: as many as it needs (`maxLines` 0) or at most `maxLines`, the
// last of them shortened at its end when text is left over.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where it can and inside a word where it must, so a long word without
    // spaces still keeps to the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before the line is asked for its length: only then does the
        // layout know how much text fits.
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        // True on the last allowed line while text is left over. With maxLines 2 the first pass
        // has 0 + 1 = 1 and goes on; the second has 1 + 1 = 2 and shortens, unless the line
        // already reaches the end of the text. With maxLines 0 the test never holds and the loop
        // runs until the text is used up.
        if (maxLines > 0 && lines.size() + 1 == maxLines && end < text.size()) {
            // Takes everything from the start of this line, not just the part that fits, because
            // the elider adds its mark only to text that is too wide.
            lines << ViewFonts::elided(text.mid(line.textStart()), font, width, Qt::ElideRight);
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Keeps at least one entry, since layOutRow() adds a line spacing for each line after the
    // first and would come out below one line's height with none.
    if (lines.isEmpty()) lines << QString();
    return lines;
}

// The lines of a text row at `width`.
QStringList rowLines(const Row& row, double width) {
    const QFont font = ViewFonts::font(row.font);
    // A single line skips the wrapping and honours the row's own elide mode; wrapped() cuts at the
    // end only, so the mode has no effect on rows of several lines.
    if (row.maxLines == 1) return {ViewFonts::elided(row.text, font, width, row.elide)};
    return wrapped(row.text, font, width, row.maxLines);
}

constexpr double kSymbolTitleSpacing = 6;
constexpr double kItemSpacing = 7;
constexpr double kItemGap = 4;
// The side of the square kept free for the child spinner. layOutRow() starts the texts after it
// and placeSpinner() centres the spinner in it, so both must use this value.
constexpr double kRestoringSpinner = 16;
constexpr double kRestoringSpacing = 10;
constexpr double kRestoringLineSpacing = 3;
constexpr double kHeaderGap = 8;

// Paints a line of `text` with its baseline at `baseline`.
void drawText(QPainter* painter, double x, double baseline, const QString& text, const QFont& font,
              const QColor& colour) {
    // A null painter marks a measuring pass, so callers can run the same code for heights and for
    // painting.
    if (!painter) return;
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(QPointF(x, baseline), text);
}

// Paints (when `painter` is set) one row in the band of `width` starting at `top`; its height.
double layOutRow(QPainter* painter, const Row& row, double left, double top, double width) {
    const QFont font = ViewFonts::font(row.font);
    const QFontMetricsF metrics(font);
    // Each kind works out its height from the same metrics whether or not it paints. A case that
    // measured differently without a painter would make the widget too tall or too short for what
    // it draws.
    switch (row.kind) {
    case Row::Kind::text: {
        const QStringList lines = rowLines(row, width);
        for (int index = 0; index < lines.size(); ++index)
            drawText(painter, left, top + metrics.ascent() + index * metrics.lineSpacing(), lines[index], font,
                     row.colour);
        // The first line counts its own height and each further one a full line spacing. With a
        // height of 12 and a spacing of 13, three lines take 12 + 2 * 13 = 38.
        return metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    }
    case Row::Kind::header: {
        // Title at the leading edge, the figure at the trailing edge, on one baseline.
        const QFont trailingFont = ViewFonts::font(row.trailingFont);
        const QFontMetricsF trailingMetrics(trailingFont);
        // The larger ascent sets the common baseline, so a small title and a larger figure stand
        // on one line. Ascents of 11 and 13 with descents of 3 and 4 put both baselines at top +
        // 13 and make the row 17 high. An empty figure counts as 0 and cannot stretch the row.
        const double ascent = std::max(metrics.ascent(), row.trailing.isEmpty() ? 0.0 : trailingMetrics.ascent());
        const double descent = std::max(metrics.descent(), row.trailing.isEmpty() ? 0.0 : trailingMetrics.descent());
        const double figureWidth = row.trailing.isEmpty() ? 0 : trailingMetrics.horizontalAdvance(row.trailing);
        // The figure is kept whole and the title takes what is left: a width of 260 with a figure
        // of 60 leaves 260 - 60 - 8 = 192. Without a figure the gap goes too, and a figure wider
        // than the row leaves 0 rather than a negative width.
        const double titleWidth = std::max(0.0, width - figureWidth - (figureWidth > 0 ? kHeaderGap : 0));
        drawText(painter, left, top + ascent, ViewFonts::elided(row.text, font, titleWidth, Qt::ElideRight), font,
                 row.colour);
        if (!row.trailing.isEmpty())
            drawText(painter, left + width - figureWidth, top + ascent, row.trailing, trailingFont, row.trailingColour);
        return ascent + descent;
    }
    case Row::Kind::symbolTitle: {
        // The symbol grows with the font and is rounded to whole units: 12 points give 12 * 1.25 =
        // 15.
        const double side = std::round(row.font.points * 1.25);
        // The taller of text and symbol sets the row's height, and each is then centred in it on
        // its own.
        const double height = std::max(metrics.height(), side);
        // The symbol is painted through a reference, so it needs this check; drawText() tests the
        // pointer itself.
        if (painter) {
            SymbolCatalog::paint(*painter, QRectF(left, top + (height - side) / 2, side, side), row.symbol,
                                 row.symbolColour, row.font.weight);
        }
        const double x = left + side + kSymbolTitleSpacing;
        drawText(painter, x, top + (height - metrics.height()) / 2 + metrics.ascent(),
                 ViewFonts::elided(row.text, font, width - (x - left), Qt::ElideRight), font, row.colour);
        return height;
    }
    case Row::Kind::item: {
        // Symbol, title cut at its end, and the size kept whole at the trailing edge.
        const double side = std::round(row.font.points * 1.3);
        // The symbol's side is 1.3 times the font size here, rounded: 11 points give 14.3 and so
        // 14. Text and symbol are both centred in the taller of the two.
        const double height = std::max(metrics.height(), side);
        const double baseline = top + (height - metrics.height()) / 2 + metrics.ascent();
        if (painter) {
            SymbolCatalog::paint(*painter, QRectF(left, top + (height - side) / 2, side, side), row.symbol,
                                 row.symbolColour, row.font.weight);
        }
        // An item's figure is measured and drawn in the row's own font, not in trailingFont;
        // present() relies on this when it picks the font to judge the figure's colour by.
        const double figureWidth = metrics.horizontalAdvance(row.trailing);
        const double x = left + side + kItemSpacing;
        // What lies between the symbol and the figure. With left 12, width 264, a symbol of 14 and
        // a figure of 50, x is 12 + 14 + 7 = 33 and the title gets 12 + 264 - 50 - 4 - 33 = 189.
        const double titleWidth = std::max(0.0, left + width - figureWidth - kItemGap - x);
        drawText(painter, x, baseline, ViewFonts::elided(row.text, font, titleWidth, Qt::ElideRight), font, row.colour);
        drawText(painter, left + width - figureWidth, baseline, row.trailing, font, row.trailingColour);
        return height;
    }
    case Row::Kind::restoring: {
        // The spinner (a child widget placed beside) and two lines.
        const QFont subtitleFont = ViewFonts::font(row.trailingFont);
        // This kind has no figure, so its second line uses the row's trailing font and trailing
        // colour.
        const QFontMetricsF subtitleMetrics(subtitleFont);
        const double lines = metrics.height() + kRestoringLineSpacing + subtitleMetrics.height();
        // Never lower than the spinner, which then fits beside even very small text; the two lines
        // are centred in the result.
        const double height = std::max(lines, kRestoringSpinner);
        // Texts start 16 + 10 = 26 from the left edge, clear of the spinner's square.
        const double x = left + kRestoringSpinner + kRestoringSpacing;
        const double textWidth = width - (x - left);
        const double textTop = top + (height - lines) / 2;
        drawText(painter, x, textTop + metrics.ascent(), ViewFonts::elided(row.text, font, textWidth, Qt::ElideRight),
                 font, row.colour);
        drawText(painter, x, textTop + metrics.height() + kRestoringLineSpacing + subtitleMetrics.ascent(),
                 ViewFonts::elided(row.subtitle, subtitleFont, textWidth, Qt::ElideRight), subtitleFont,
                 row.trailingColour);
        return height;
    }
    }
    // Only a kind outside the enumerators gets here, and it takes no height.
    return 0;
}

// The start of every row on the state card: headerRow() and the setters call it first and then
// change the kind and fill in the further fields. One line cut at the end is the default; a
// maxLines of 0 lets the text wrap freely.
Row textRow(const QString& text, FontStyle font, ThemeColor colour, int maxLines = 1,
            Qt::TextElideMode elide = Qt::ElideRight) {
    Row row;
    // Names and messages in the panel's texts show their controls rather than apply them.
    row.text = PlainText::withVisibleControls(text);
    row.font = font;
    row.colour = colour;
    row.maxLines = maxLines;
    row.elide = elide;
    return row;
}

// A missing figure becomes an empty trailing text, which layOutRow() takes as no figure and
// spokenLines() leaves out.
Row headerRow(const QString& title, ThemeColor colour, const std::optional<QString>& figure, ThemeColor figureColour) {
    Row row = textRow(title, kRounded(12, QFont::Bold), colour);
    row.kind = Row::Kind::header;
    row.trailing = figure.value_or(QString());
    row.trailingFont = kRounded(14, QFont::Bold);
    row.trailingColour = figureColour;
    return row;
}

// The capacity card's measures.
constexpr double kCapacityPadding = 14;
constexpr double kRingSide = 66;
constexpr double kRingStroke = 8;
constexpr double kRingToText = 15;
constexpr double kCapacityLineSpacing = 4;
constexpr double kFiguresSpacing = 5;

// Used for measuring and for painting, so that the wider letter spacing counts when the label is
// shortened to its width.
QFont capacityLabelFont() {
    QFont font = ViewFonts::font(kRounded(10, QFont::Bold));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

}  // namespace

// MARK: capacity card

MenuBarCapacityCard::MenuBarCapacityCard(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return isCounting(); })) {
    // The card paints its texts itself and has no label children, so it has to present itself to
    // assistive tools; setCard() supplies the words.
    AccessibleItems::makeStaticText(this);
    // A stop of the Tab chain, so that a screen reader reads the free space as the keys reach it.
    setFocusPolicy(Qt::TabFocus);
    // The height is not negotiable: the layout gives what heightForWidth() asks for, while the
    // width may change.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

MenuBarCapacityCard::~MenuBarCapacityCard() = default;

// Also the condition handed to the animation driver in the constructor, so it must turn false by
// itself once the roll is over.
bool MenuBarCapacityCard::isCounting() const {
    return free_.isRolling(environment_.viewTimeline().now());
}

void MenuBarCapacityCard::setCard(const MenuBarPanelRules::CapacityCard& card) {
    card_ = card;
    // A figure that changes on screen counts to its value; one set while the card is away (the
    // panel's first) is simply there when it shows.
    const bool still = environment_.motionPreferences().reduceMotion() || !isVisible();
    // The start time comes from the same timeline that isCounting() and paintEvent() read; times
    // from another clock would put the roll at the wrong stage.
    free_.setText(card.freeValue, still ? Animation::none() : Animation::easeOut(kCountSeconds),
                  environment_.viewTimeline().now());
    // Comes after setText(), because the driver's condition looks at the rolling text and would
    // still see the old state before it.
    driver_->refresh();
    AccessibleNames::setName(this, PlainText::spoken(MenuBarPanelRules::spokenCapacity(card)));
    updateGeometry();
    update();
}

// Ignores the width, as each text is cut to a single line and cannot wrap. The taller of ring and
// texts counts: with line heights of 12, 33 and 12 the texts take 12 + 4 + 33 + 4 + 12 = 65, the
// ring's 66 wins, and the card is 66 + 2 * 14 = 94 high.
int MenuBarCapacityCard::heightForWidth(int) const {
    const double text = QFontMetricsF(capacityLabelFont()).height() + kCapacityLineSpacing +
                        QFontMetricsF(ViewFonts::font(kRounded(27, QFont::Bold))).height() + kCapacityLineSpacing +
                        QFontMetricsF(ViewFonts::font(kPlain(10))).height();
    return static_cast<int>(std::ceil(std::max(kRingSide, text) + 2 * kCapacityPadding));
}

// The state card's sizeHint() takes the same 32 off the panel's width, so both cards ask for one
// width.
QSize MenuBarCapacityCard::sizeHint() const {
    return {MenuBarPanelRules::kWidth - 32, heightForWidth(MenuBarPanelRules::kWidth - 32)};
}

void MenuBarCapacityCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inwards on each side, so that the border, one unit wide and centred on its path,
    // lies wholly within the widget and is not cut at the edges.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(card, 17);
    painter.fillPath(shape, QColor(Theme::surface()));
    painter.strokePath(shape, QPen(Painting::withOpacity(Theme::border(), 0.75), 1));
    // Painted after the surface and the border, which would otherwise cover it.
    if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), 17);

    // The ring: the track, then the free share from 12 o'clock clockwise, the drive in the middle.
    const QRectF inner = QRectF(rect()).adjusted(kCapacityPadding, kCapacityPadding, -kCapacityPadding, -kCapacityPadding);
    const QPointF centre(inner.left() + kRingSide / 2, inner.center().y());
    // The stroke straddles the circle, so half of it is taken off: (66 - 8) / 2 = 29, and 29 plus
    // half the stroke reaches 33, the edge of the ring's square.
    const double radius = (kRingSide - kRingStroke) / 2;
    painter.setPen(QPen(QColor(Theme::border()), kRingStroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    // Round caps give even a tiny arc visible ends, so a full or unknown volume, with a fraction
    // of 0, shows the bare track.
    if (card_.freeFraction > 0) {
        StatusViewPainting::strokeArc(painter, centre, radius, 0, card_.freeFraction, kRingStroke, Theme::free(),
                                      Qt::RoundCap);
    }
    const double icon = 22;
    SymbolCatalog::paint(painter, QRectF(centre - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                         QStringLiteral("internaldrive.fill"), Theme::accent(), QFont::Medium);

    // The texts, centred beside the ring.
    const QFont labelFont = capacityLabelFont();
    const QFont freeFont = ViewFonts::font(kRounded(27, QFont::Bold));
    const QFont totalFont = ViewFonts::font(kPlain(11, QFont::Medium));
    const QFont captionFont = ViewFonts::font(kPlain(10));
    const QFontMetricsF label(labelFont), free(freeFont), total(totalFont), caption(captionFont);
    // The same sum as in heightForWidth(); a line or spacing added to one has to be added to the
    // other, or the texts outgrow the card. The total does not count, as it shares the free
    // figure's line.
    const double height = label.height() + kCapacityLineSpacing + free.height() + kCapacityLineSpacing + caption.height();
    const double x = inner.left() + kRingSide + kRingToText;
    const double width = inner.right() - x;
    double top = inner.center().y() - height / 2;
    drawText(&painter, x, top + label.ascent(), ViewFonts::elided(card_.label, labelFont, width, Qt::ElideRight),
             labelFont, Theme::secondary());
    top += label.height() + kCapacityLineSpacing;
    // Measured from the final value rather than from the digits in motion, so the total stands at
    // its final place while the figure still rolls.
    const double freeWidth = free.horizontalAdvance(card_.freeValue);
    // The rolling text is given no font or colour of its own in the call, so both are set on the
    // painter first.
    painter.setFont(freeFont);
    painter.setPen(QColor(Theme::ink()));
    free_.paint(painter, QRectF(x, top, width, free.height()), Qt::AlignLeft | Qt::AlignVCenter,
                environment_.viewTimeline().now());
    // There is no total when the capacity is unknown. Otherwise it stands on the free figure's
    // baseline and gets the rest of the line: a width of 177 with a figure of 90 leaves 177 - 90 -
    // 5 = 82.
    if (card_.total) {
        const double totalX = x + freeWidth + kFiguresSpacing;
        drawText(&painter, totalX, top + free.ascent(),
                 ViewFonts::elided(*card_.total, totalFont, std::max(0.0, x + width - totalX), Qt::ElideRight),
                 totalFont, Theme::secondary());
    }
    top += free.height() + kCapacityLineSpacing;
    drawText(&painter, x, top + caption.ascent(), ViewFonts::elided(card_.caption, captionFont, width, Qt::ElideRight),
             captionFont, Theme::secondary());
}

// MARK: state card

MenuBarStateCard::MenuBarStateCard(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), spinner_(new ScanOrbitIndicator(kRestoringSpinner - 2, environment, this)) {
    AccessibleItems::makeStaticText(this);
    // A stop of the Tab chain, so that a screen reader reads the card (what the map found, the
    // scan's progress) as the keys reach it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden explicitly, because a child widget otherwise appears together with its parent;
    // present() shows it for the restoring card.
    spinner_->hide();
}

MenuBarStateCard::~MenuBarStateCard() = default;

// The one way the card changes its content: every setter ends here, and each call replaces kind,
// style and rows as a whole, so nothing of the former card is left behind.
void MenuBarStateCard::present(StateCard kind, const Style& style, std::vector<Row> rows) {
    kind_ = kind;
    style_ = style;
    rows_ = std::move(rows);
    // Small text reads at 4.5:1 on the card wherever it lies on the panel's gradient: on the card's
    // tint laid over either end of it.
    const auto backdrop = [&style](const ThemeColor& panel) {
        // A card without a fill shows the panel itself, so its texts are judged against the bare
        // panel colour.
        return style.fill ? style.fill->withOpacity(style.fillOpacity).over(panel) : panel;
    };
    const ThemeColor top = backdrop(Theme::background());
    const ThemeColor bottom = backdrop(Theme::surface());
    for (Row& row : rows_) {
        // Only small text is adjusted, and against both ends at once; larger text keeps the colour
        // its setter chose. The change is made in the stored rows, so painting needs no further
        // step.
        if (Theme::isSmallText(row.font.points, row.font.weight)) row.colour = row.colour.asSmallTextOn({top, bottom});
        // Follows layOutRow(), which draws an item's figure in the row's font and the trailing
        // text of other kinds in trailingFont.
        const FontStyle& trailing = row.kind == Row::Kind::item ? row.font : row.trailingFont;
        if (Theme::isSmallText(trailing.points, trailing.weight))
            row.trailingColour = row.trailingColour.asSmallTextOn({top, bottom});
    }
    spinner_->setVisible(kind == StateCard::restoring);
    QStringList spoken;
    // Goes row by row: the text or its spoken form, then the figure, then the second line. Many of
    // these are empty, and spokenLines() skips them.
    for (const Row& row : rows_) spoken << (row.spoken.isEmpty() ? row.text : row.spoken) << row.trailing << row.subtitle;
    AccessibleNames::setName(this, PlainText::spoken(MenuBarPanelRules::spokenLines(spoken)));
    // Needed here as well as in resizeEvent(), since a new style can move the spinner while the
    // card keeps its size and gets no resize event.
    placeSpinner();
    // Tells the parent's layout that the wanted height may have changed; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

void MenuBarStateCard::setWelcome(const MenuBarPanelRules::TextCard& card) {
    // The values follow the order of Style's fields: vertical inset, horizontal inset, spacing
    // between rows, fill, its opacity, corner radius.
    Style style{14, 14, 6, Theme::accentSoft(), 0.7, 15};
    present(StateCard::welcome, style,
         {textRow(card.title, kRounded(15, QFont::Bold), Theme::ink()), textRow(card.subtitle, kPlain(11), Theme::secondary(), 0)});
}

void MenuBarStateCard::setScanning(const MenuBarPanelRules::ScanningCard& card) {
    Row title = textRow(card.title, kPlain(12, QFont::DemiBold), Theme::ink());
    title.kind = Row::Kind::symbolTitle;
    title.symbol = QStringLiteral("sparkle.magnifyingglass");
    title.symbolColour = Theme::accent();
    std::vector<Row> rows{title, textRow(card.countsLine, kPlain(11), Theme::secondary())};
    if (card.folder) {
        // Cut in the middle, so that the start of the path and the folder at its end both stay
        // readable; the tool tip gives the rest.
        Row folder = textRow(*card.folder, FontStyle{10, QFont::Normal, FontDesign::monospaced, false},
                             Theme::secondary(), 1, Qt::ElideMiddle);
        folder.showsToolTip = true;
        rows.push_back(folder);
    }
    present(StateCard::scanning, Style{0, 4, 7, std::nullopt, 1, 0}, std::move(rows));
}

void MenuBarStateCard::setRestoring(const MenuBarPanelRules::RestoringCard& card) {
    Row row = textRow(card.title, kRounded(12, QFont::DemiBold), Theme::ink());
    row.kind = Row::Kind::restoring;
    // The second line does not pass through textRow(), so its control characters are made visible
    // here.
    row.subtitle = PlainText::withVisibleControls(card.subtitle);
    row.trailingFont = kPlain(10);
    row.trailingColour = Theme::secondary();
    present(StateCard::restoring, Style{0, 4, 0, std::nullopt, 1, 0}, {row});
}

void MenuBarStateCard::setStopped(const MenuBarPanelRules::StoppedCard& card) {
    present(StateCard::stopped, Style{12, 12, 6, Theme::review(), 0.08, 14},
         {headerRow(card.title, Theme::ink(), card.bytes, Theme::review()),
          textRow(card.countsLine, kPlain(10), Theme::secondary()), textRow(card.note, kPlain(10), Theme::secondary(), 0)});
}

void MenuBarStateCard::setFindings(const MenuBarPanelRules::FindingsCard& card) {
    // Rows are added in the order they appear from top to bottom. An optional part that is missing
    // adds no row and so leaves no gap, as layOut() puts spacing between existing rows only.
    std::vector<Row> rows{headerRow(card.title, Theme::ink(), card.size, panelColour(card.sizeTint))};
    if (card.item) {
        Row item = textRow(card.item->title, kPlain(11, QFont::Medium), Theme::ink());
        item.kind = Row::Kind::item;
        item.symbol = card.item->symbol;
        item.symbolColour = panelColour(card.item->symbolTint);
        item.trailing = card.item->bytes;
        item.trailingColour = Theme::secondary();
        rows.push_back(item);
    }
    if (card.countsLine) {
        rows.push_back(textRow(*card.countsLine, kPlain(10), Theme::secondary()));
        // Affects the accessible name alone; the painted line and texts() keep the shown wording.
        if (card.spokenCountsLine) rows.back().spoken = *card.spokenCountsLine;
    }
    if (card.measuredNote) rows.push_back(textRow(*card.measuredNote, kPlain(10), Theme::secondary(), 0));
    if (card.emptyNote) rows.push_back(textRow(*card.emptyNote, kPlain(11), Theme::secondary(), 0));
    if (card.mappedLine) rows.push_back(textRow(*card.mappedLine, kPlain(10), Theme::secondary()));
    if (card.caution)
        rows.push_back(textRow(card.caution->text, kPlain(10, QFont::Medium), panelColour(card.caution->tint), 0));
    if (card.locationNotice) {
        // At most two lines, so a long notice cannot stretch the card; the tool tip set below
        // carries the whole text.
        Row notice = textRow(*card.locationNotice, kPlain(10, QFont::Medium), Theme::review(), 2);
        notice.showsToolTip = true;
        rows.push_back(notice);
    }
    present(StateCard::findings, Style{12, 12, 9, Theme::accentSoft(), 0.55, 14}, std::move(rows));
}

// The subtitle may hold an error's words (see readyCard()), so it wraps over as many lines as it
// needs.
void MenuBarStateCard::setReady(const MenuBarPanelRules::TextCard& card) {
    present(StateCard::ready, Style{0, 4, 5, std::nullopt, 1, 0},
         {textRow(card.title, kRounded(12, QFont::DemiBold), Theme::ink()),
          textRow(card.subtitle, kPlain(11), Theme::secondary(), 0)});
}

QStringList MenuBarStateCard::texts() const {
    QStringList all;
    for (const Row& row : rows_) {
        all << row.text;
        if (!row.trailing.isEmpty()) all << row.trailing;
        if (!row.subtitle.isEmpty()) all << row.subtitle;
    }
    return all;
}

// With a vertical inset of 12, a spacing of 9 and rows of 17 and 14, the height is 12 + 17 + 9 +
// 14 + 12 = 64. Insets wider than the card leave an inner width of 0.
double MenuBarStateCard::layOut(QPainter* painter, double width) const {
    const double inner = std::max(0.0, width - 2 * style_.horizontal);
    double top = style_.vertical;
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (index > 0) top += style_.spacing;
        top += layOutRow(painter, rows_[index], style_.horizontal, top, inner);
    }
    return top + style_.vertical;
}

int MenuBarStateCard::heightForWidth(int width) const {
    // Rounded up, since a fraction dropped here would cut into the last inset or line.
    return static_cast<int>(std::ceil(layOut(nullptr, width)));
}

QSize MenuBarStateCard::sizeHint() const {
    const int width = MenuBarPanelRules::kWidth - 32;
    return {width, heightForWidth(width)};
}

void MenuBarStateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (style_.fill) {
        painter.fillPath(Painting::roundedRect(QRectF(rect()), style_.radius),
                         Painting::withOpacity(*style_.fill, style_.fillOpacity));
    }
    layOut(&painter, width());
    // Cards without a background have a style radius of 0, so their focus ring uses a corner
    // radius of its own.
    if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), style_.fill ? style_.radius : 6);
}

void MenuBarStateCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSpinner();
}

void MenuBarStateCard::placeSpinner() {
    const QSize size = spinner_->sizeHint();
    // Centred in the square kept for it: a spinner 14 wide with an inset of 4 goes to 4 + (16 -
    // 14) / 2 = 5. Vertically it takes the middle of the widget, which is why a new height moves
    // it.
    spinner_->setGeometry(QRect(QPoint(static_cast<int>(style_.horizontal + (kRestoringSpinner - size.width()) / 2),
                                       (height() - size.height()) / 2),
                                size));
}

bool MenuBarStateCard::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // The whole text of a shortened folder path or notice, over its row.
    const auto* help = static_cast<QHelpEvent*>(event);
    // Repeats the walk of layOut() with the same inset, spacing and inner width; a change there
    // has to be made here too, or tips appear over the wrong rows.
    const double inner = std::max(0.0, width() - 2 * style_.horizontal);
    double top = style_.vertical;
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (index > 0) top += style_.spacing;
        const double height = layOutRow(nullptr, rows_[index], style_.horizontal, top, inner);
        const Row& row = rows_[index];
        // The lower edge is excluded, and the spacing between rows belongs to none of them. The
        // tip appears whether or not the text was really shortened.
        if (help->pos().y() >= top && help->pos().y() < top + height && row.showsToolTip) {
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(row.text), this);
            return true;
        }
        top += height;
    }
    QToolTip::hideText();
    // No row with a tip lies under the pointer: ignoring the event lets Qt offer it to the parent
    // widget, while returning true says it was dealt with here.
    event->ignore();
    return true;
}
