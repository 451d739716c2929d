/*
 * Builds the sheets that ask about or report a move: a frame with mascot, titles, notes and
 * buttons around a scrolling list of path cards. setCards() stores the cards and the text shown
 * for each path, relayout() turns their heights into a table of tops, and painting, hit testing
 * and accessibility find a card through that table. Positions inside a card come from layOut(),
 * worked out again on each use. Selection offsets count characters in the text displayedPath()
 * returns, so code that draws, measures or cuts a path has to start from that text.
 */
#include "ViewKit/MoveSheets.h"

#include "Scanning/FinderActions.h"
#include "Platform/Clipboard.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/KeyboardRules.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/WindowTitles.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

// --- MoveSheetFrame

MoveSheetFrame::MoveSheetFrame(QSize size, int spacing, const QString& title, const QString& subtitle,
                               ViewEnvironment environment, QWidget* parent)
    : SheetFrame(size, 22, spacing, parent) {
    // The sheet is called by its title, not by the tool window it stands on.
    setWindowTitle(WindowTitles::named(title));
    auto* titles = new QWidget;
    auto* column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    title_ = new TextLine(title, {21, QFont::Bold, FontDesign::rounded}, Theme::ink());
    subtitle_ = new TextLine(subtitle, {12}, Theme::secondary());
    // A sheet whose message needs more than one line says it in a note instead.
    subtitle_->setVisible(!subtitle.isEmpty());
    column->addWidget(title_);
    column->addWidget(subtitle_);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new PimmoMascot(48, environment.mascotArtwork()), 0, Qt::AlignVCenter);
    row->addWidget(titles, 1, Qt::AlignVCenter);
    content()->addWidget(header);
}

QString MoveSheetFrame::title() const {
    return title_->text();
}

QString MoveSheetFrame::subtitle() const {
    return subtitle_->text();
}

Paragraph* MoveSheetFrame::addNote(const QString& text, double points) {
    auto* note = new Paragraph(text, {points}, Theme::secondary());
    // Minimum as the vertical policy makes the paragraph's size hint its least height, so the
    // list, which takes the spare space, cannot squeeze a note until its text is cut off.
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    content()->addWidget(note);
    return note;
}

void MoveSheetFrame::addList(QWidget* list) {
    content()->addWidget(list, 1);
}

QWidget* MoveSheetFrame::addButtonRow(std::initializer_list<QWidget*> items, QPushButton* defaultButton) {
    QWidget* row = SheetParts::row(items, 8);
    content()->addWidget(row);
    // The row has to be in the sheet before this call, because setDefaultButton() looks for
    // buttons among the sheet's descendants and would miss those not added yet.
    SheetParts::setDefaultButton(this, defaultButton);
    return row;
}

void MoveSheetFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
}

namespace SheetParts {

// Clears the default flag on the sheet's other buttons before one is chosen, so that no two claim
// Return. With a null button all of them are cleared. settle() comes last, to work on the final
// state.
void setDefaultButton(QWidget* sheet, QPushButton* button) {
    for (QPushButton* each : sheet->findChildren<QPushButton*>()) {
        if (each != button) each->setDefault(false);
    }
    if (button) SheetButtons::setDefault(button);
    SheetButtons::settle(sheet);
}

}  // namespace SheetParts

// --- PathCard

PathCard PathCard::outcome(const std::string& path, bool moved, const QString& detail, const QString& title) {
    PathCard card;
    card.path = path;
    card.title = title;
    card.detail = detail;
    card.symbol = moved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill");
    card.symbolColour = moved ? Theme::reclaim() : Theme::review();
    // Only a card whose item did not move offers the reveal button. The title doubles as the name
    // in that button's accessible label; when it is empty, accessibleRowParts() uses the shown
    // path instead.
    card.revealable = !moved;
    card.revealName = title;
    return card;
}

// --- PathCardList

namespace {

constexpr double kSymbolBox = 18;
constexpr double kSymbolGap = 9;
constexpr double kTrailingGap = 6;
constexpr double kLineGap = 3;
constexpr double kRadius = 9;
constexpr double kMinimumTextWidth = 40;

QFont titleFont() {
    return ViewFonts::font(12, QFont::DemiBold);
}
QFont detailFont(double points) {
    return ViewFonts::font(points);
}
QFont trailingFont() {
    return ViewFonts::font(11, QFont::DemiBold);
}

// `text` laid out in lines of `width`: a path breaks anywhere, a sentence between words.
std::unique_ptr<QTextLayout> wrapped(const QString& text, const QFont& font, double width, bool anywhere) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

double heightOf(const QTextLayout& layout) {
    if (layout.lineCount() == 0) return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return std::ceil(last.y() + last.height());
}

}  // namespace

// Positions inside one card, measured from its own top left corner; callers shift them by the
// card's place in the viewport. An empty `trailing` or `reveal` means the card has no such part,
// and detailY matters only when the card has a detail.
struct PathCardList::Geometry {
    double height = 0;
    double symbolY = 0;
    double textX = 0;
    double textWidth = 0;
    double titleY = 0;
    double pathY = 0;
    double detailY = 0;
    QRectF trailing;
    QRectF reveal;
};

PathCardList::Style PathCardList::confirmationStyle() {
    return Style{};
}

PathCardList::Style PathCardList::reportStyle() {
    Style style;
    // Multiplies the accent colour's own alpha in paintEvent(): a colour at 0.5 is painted at
    // 0.12.
    style.fillOpacity = 0.24;
    style.pathPoints = 11;
    style.pathWeight = QFont::Medium;
    style.pathColour = Theme::ink();
    return style;
}

PathCardList::PathCardList(Style style, ViewEnvironment environment, QWidget* parent)
    : QAbstractScrollArea(parent), style_(std::move(style)), environment_(environment) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeping the bar on at all times stops the viewport's width from depending on the content's
    // height; a bar that came and went could change the width, re-wrap the paths and change the
    // height again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Paths"));
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(24);
    AccessibleItems::install();
    const QFont pathFont = ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced);
    const QFontMetricsF metrics(pathFont);
    const double advance = metrics.horizontalAdvance(QLatin1Char('M'));
    // Checks that the font really is monospaced: eight characters from thin to wide must measure
    // exactly eight times the width of M. With an advance of 7 the sample has to be 56.
    // pathHeight() counts characters instead of laying text out only when pathAdvance_ is
    // positive.
    if (advance > 0 && metrics.horizontalAdvance(QStringLiteral("il.M/_ ~")) == 8 * advance) pathAdvance_ = advance;
    // Measured as paths are shown, between the direction isolates.
    pathLineHeight_ = heightOf(*wrapped(SheetParts::name("M"), pathFont, 1000, true));
    trailingHeight_ = std::ceil(QFontMetricsF(trailingFont()).height());
}

PathCardList::~PathCardList() = default;

// Selection, press, hover and focus refer to cards by index, so they are reset along with the
// cards; an old index could name another card or lie past the end. shownPaths_ runs parallel to
// cards_ and must be rebuilt with it. Clearing tops_ makes cardRect() return empty rectangles
// until relayout() has run.
void PathCardList::setCards(std::vector<PathCard> cards) {
    cards_ = std::move(cards);
    shownPaths_.clear();
    shownPaths_.reserve(cards_.size());
    for (const PathCard& card : cards_) shownPaths_.push_back(SheetParts::name(card.path));
    selection_ = {};
    pressedReveal_ = hoveredReveal_ = -1;
    focusedCard_ = -1;
    laidOutWidth_ = -1;
    // Laid out at the width it is shown at: a hidden list has none yet (its sheet lays it out
    // before showing it), and every card laid out at a passing width is work thrown away.
    tops_.clear();
    if (isVisible()) relayout();
    AccessibleItems::notifyChanged(this);
}

// Works from the right edge inwards, so the text gets what the reveal button and the trailing text
// leave. If the padding were 10 and the button 24, a card 400 wide with a button and no trailing
// text would put the button at 366 to 390, leave `right` at 360 and give the text 323 pixels from
// x 37.
PathCardList::Geometry PathCardList::layOut(int index, double width) const {
    const PathCard& card = cards_[static_cast<size_t>(index)];
    Geometry g;
    const double revealSize = style_.revealSize;
    double right = width - kPadding;
    if (card.revealable) {
        g.reveal = QRectF(right - revealSize, kPadding, revealSize, revealSize);
        right -= revealSize + kTrailingGap;
    }
    if (!card.trailing.isEmpty()) {
        const double trailing = trailingWidth(card.trailing);
        g.trailing = QRectF(right - trailing, kPadding, trailing, trailingHeight_);
        right -= trailing + kTrailingGap;
    }
    g.symbolY = kPadding;
    g.textX = kPadding + kSymbolBox + kSymbolGap;
    g.textWidth = std::max(kMinimumTextWidth, right - g.textX);
    double y = kPadding;
    g.titleY = y;
    if (!card.title.isEmpty()) y += heightOf(*wrapped(PlainText::withVisibleControls(card.title), titleFont(),
                                                      g.textWidth, false)) + kLineGap;
    g.pathY = y;
    y += pathHeight(index, g.textWidth);
    g.detailY = y + kLineGap;
    if (!card.detail.isEmpty()) y = g.detailY + detailHeight(card.detail, g.textWidth);
    const double bottom = std::max({y, kPadding + kSymbolBox, g.reveal.isEmpty() ? 0.0 : g.reveal.bottom(),
                                    g.trailing.isEmpty() ? 0.0 : g.trailing.bottom()});
    if (style_.centred) {
        // Each part moves down by half of what it leaves free of the tallest one.
        const double content = bottom - kPadding;
        // With 30 of content an 18 pixel symbol moves down by 6, and a text block that is itself
        // 30 high stays where it is. `bottom` was taken before the shift and stays valid, because
        // no part moves past it.
        const auto centre = [content](double height) { return (content - height) / 2; };
        const double text = centre(y - kPadding);
        g.titleY += text;
        g.pathY += text;
        g.detailY += text;
        g.symbolY += centre(kSymbolBox);
        if (!g.reveal.isEmpty()) g.reveal.translate(0, centre(g.reveal.height()));
        if (!g.trailing.isEmpty()) g.trailing.translate(0, centre(g.trailing.height()));
    }
    g.height = std::ceil(bottom + kPadding);
    return g;
}

// A path that surely fits on one line gets pathLineHeight_ by counting its characters; the others
// are shortened, wrapped and measured the way paintEvent() draws them.
double PathCardList::pathHeight(int index, double width) const {
    const QString& path = shownPaths_[static_cast<size_t>(index)];
    // Characters that all take the path font's one advance: whether they fit one line is a
    // product.
    if (pathAdvance_ > 0) {
        qsizetype characters = 0;
        bool plain = true;
        for (const QChar c : path) {
            if (c == PlainText::kFirstStrongIsolate || c == PlainText::kPopDirectionalIsolate) continue;
            if (!takesOneAdvance(c)) {
                plain = false;
                break;
            }
            ++characters;
        }
        // With an advance of 7, twenty characters need 140 and count as one line from a width of
        // 142 upwards. A longer path, or one with a character of another width, takes the full
        // layout below.
        if (plain && characters * pathAdvance_ <= width - 2) return pathLineHeight_;
    }
    return heightOf(*wrapped(displayedPath(index, width),
                             ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced), width,
                             true));
}

// Printable ASCII is accepted without measuring, on the strength of the sample the constructor
// tested. A surrogate is half of a character and cannot be judged alone, so it sends the path to
// the full layout. Other answers are remembered per code unit and hold as long as the path font
// stays the same.
bool PathCardList::takesOneAdvance(QChar c) const {
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) return true;
    if (c.isSurrogate()) return false;
    const auto [found, added] = oneAdvance_.try_emplace(c.unicode(), false);
    if (added) {
        // Drawn from the path font itself, left to right, on a cell of its own: not a mark that
        // joins the character before it, not a control, not a letter of a right-to-left script.
        const QChar::Category category = c.category();
        const QChar::Direction direction = c.direction();
        const QFontMetricsF metrics(ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced));
        found->second = category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
                        category != QChar::Mark_Enclosing && category != QChar::Other_Control &&
                        category != QChar::Other_Format && direction != QChar::DirR && direction != QChar::DirAL &&
                        metrics.inFont(c) && metrics.horizontalAdvance(c) == pathAdvance_;
    }
    return found->second;
}

// The width is part of the key, since the same sentence can wrap into more lines on a card with
// less room for text.
double PathCardList::detailHeight(const QString& detail, double width) const {
    // Reports repeat a few sentences ("Moved to Trash") over thousands of cards.
    const auto [found, added] = detailHeights_.try_emplace({detail, width}, 0.0);
    if (added) {
        found->second =
            heightOf(*wrapped(PlainText::withVisibleControls(detail), detailFont(style_.detailPoints), width, false));
    }
    return found->second;
}

double PathCardList::trailingWidth(const QString& trailing) const {
    const auto [found, added] = trailingWidths_.try_emplace(trailing, 0.0);
    if (added) found->second = std::ceil(QFontMetricsF(trailingFont()).horizontalAdvance(trailing)) + 1;
    return found->second;
}

// Returns the path as drawn, shortened only when it needs more lines than style_.pathLines; zero
// or less means no limit. With a limit of 2 and 30 characters to a line, a path of three lines
// keeps its first 30 characters and the rest is cut to one line ending in an ellipsis. Selection
// offsets index this text, isolates and ellipsis included.
QString PathCardList::displayedPath(int index, double width) const {
    const QString& path = shownPaths_[static_cast<size_t>(index)];
    if (style_.pathLines <= 0) return path;
    const QFont font = ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced);
    const auto layout = wrapped(path, font, width, true);
    if (layout->lineCount() <= style_.pathLines) return path;
    if (style_.pathLines == 1 && style_.pathElision == Qt::ElideMiddle)
        return ViewFonts::elidedMiddle(path, font, std::max(1.0, width - 2));
    // The lines before the last one shown stay; the last one ends in "…" (a little narrower than
    // the line, so that it surely stays one line when the result is laid out again).
    const int lastStart = layout->lineAt(style_.pathLines - 1).textStart();
    return path.left(lastStart) +
           ViewFonts::elided(path.mid(lastStart), font, std::max(1.0, width - 2), Qt::ElideRight);
}

QString PathCardList::selectablePath(int index) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty()) return shownPaths_[static_cast<size_t>(index)];
    return displayedPath(index, layOut(index, card.width()).textWidth);
}

double PathCardList::cardHeight(int index) const {
    return cardRect(index).height();
}

double PathCardList::laidOutHeight(int index) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty()) return 0;
    const Geometry g = layOut(index, card.width());
    const PathCard& c = cards_[static_cast<size_t>(index)];
    // In full: every text laid out, nothing taken from a shortcut or a memo.
    const QFont pathFont = ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced);
    double y = g.pathY + heightOf(*wrapped(displayedPath(index, g.textWidth), pathFont, g.textWidth, true));
    if (!c.detail.isEmpty()) {
        y += kLineGap + heightOf(*wrapped(PlainText::withVisibleControls(c.detail), detailFont(style_.detailPoints),
                                          g.textWidth, false));
    }
    const double bottom = std::max({y, kPadding + kSymbolBox, g.reveal.isEmpty() ? 0.0 : g.reveal.bottom(),
                                    g.trailing.isEmpty() ? 0.0 : g.trailing.bottom()});
    return std::ceil(bottom + kPadding);
}

// tops_ gets one entry more than there are cards: entry i is the top of card i and the last is the
// height of the whole content. Cards 40 and 60 high with a spacing of 8 give 0, 48 and 108, with
// no spacing after the last card. The early return keeps the call cheap enough to repeat in every
// paint.
void PathCardList::relayout() {
    const double width = viewport()->width();
    if (width == laidOutWidth_ && tops_.size() == cards_.size() + 1) return;
    laidOutWidth_ = width;
    tops_.assign(1, 0);
    tops_.reserve(cards_.size() + 1);
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
        tops_.push_back(tops_.back() + layOut(i, width).height + (i + 1 < static_cast<int>(cards_.size()) ? kSpacing : 0));
    }
    const int content = static_cast<int>(std::ceil(tops_.back()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    viewport()->update();
}

double PathCardList::offset() const {
    return verticalScrollBar()->value();
}

// Place of a card in the viewport, with the scroll offset applied. The next entry of tops_
// includes the spacing, which is taken off again except for the last card: 48 less 8 gives a
// bottom of 40. A bad index, or a table that does not match the cards, yields an empty rectangle
// that callers can test for.
QRectF PathCardList::cardRect(int index) const {
    if (index < 0 || index >= static_cast<int>(cards_.size()) || tops_.size() != cards_.size() + 1) return {};
    const double top = tops_[static_cast<size_t>(index)] - offset();
    const double bottom = tops_[static_cast<size_t>(index) + 1] - offset() -
                          (index + 1 < static_cast<int>(cards_.size()) ? kSpacing : 0);
    return QRectF(0, top, viewport()->width(), bottom - top);
}

QRectF PathCardList::revealRect(int index) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty() || !cards_[static_cast<size_t>(index)].revealable) return {};
    return layOut(index, card.width()).reveal.translated(card.topLeft());
}

QStringList PathCardList::pathLines(int index) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty()) return {};
    const Geometry g = layOut(index, card.width());
    const QString text = displayedPath(index, g.textWidth);
    const auto layout = wrapped(text, ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced),
                                g.textWidth, true);
    QStringList lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Line offsets refer to the text with its isolates, so each line is cut out first and only
        // then rid of them.
        lines << PlainText::withoutIsolates(text.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

// Looks for the first top beyond y by binary search; the card before it is the candidate. With
// tops 0, 48 and 108 and a spacing of 8, y 50 finds card 1, y 44 finds card 0 but lies in the gap
// below it and gives -1, and y 108 is past the last card.
int PathCardList::cardAt(const QPointF& point) const {
    if (tops_.size() != cards_.size() + 1 || cards_.empty()) return -1;
    const double y = point.y() + offset();
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    const int index = static_cast<int>(after - tops_.begin()) - 1;
    if (index < 0 || index >= static_cast<int>(cards_.size())) return -1;
    return cardRect(index).contains(point) ? index : -1;
}

// Turns a point into a character offset in the displayedPath() text. Without `clamp` a point
// outside the path's text area gives -1, which tells a press on text from one on empty space. With
// it a drag may leave the text: above means offset 0, below means the end. A card without a
// rectangle gives -1 either way.
int PathCardList::pathPosition(int index, const QPointF& point, bool clamp) const {
    const QRectF card = cardRect(index);
    if (card.isEmpty()) return -1;
    const Geometry g = layOut(index, card.width());
    const QString text = displayedPath(index, g.textWidth);
    const auto layout = wrapped(text, ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced),
                                g.textWidth, true);
    const QPointF local = point - card.topLeft() - QPointF(g.textX, g.pathY);
    const double height = heightOf(*layout);
    if (!clamp && (local.x() < 0 || local.x() > g.textWidth || local.y() < 0 || local.y() > height)) return -1;
    if (layout->lineCount() == 0) return 0;
    if (local.y() < 0) return 0;
    if (local.y() >= height) return static_cast<int>(text.size());
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() + line.height()) return line.xToCursor(local.x());
    }
    return static_cast<int>(text.size());
}

// Draws just the cards that meet the exposed area, starting from a binary search in tops_, so a
// long list costs little more than a short one. Texts must be wrapped here with the same fonts,
// widths and treatment of control characters as in layOut(), or they would not fit the height
// reserved for them.
void PathCardList::paintEvent(QPaintEvent* event) {
    relayout();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    lastPainted_ = 0;
    if (cards_.empty()) return;
    const QRectF area = event->rect();
    const QFont pathFont = ViewFonts::font(style_.pathPoints, style_.pathWeight, FontDesign::monospaced);
    const QPalette& palette = QApplication::palette(this);
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), area.top() + offset());
    for (int i = std::max(0, static_cast<int>(first - tops_.begin()) - 1); i < static_cast<int>(cards_.size()); ++i) {
        const QRectF rect = cardRect(i);
        if (rect.top() > area.bottom()) break;
        if (rect.bottom() < area.top()) continue;
        ++lastPainted_;
        const PathCard& card = cards_[static_cast<size_t>(i)];
        const Geometry g = layOut(i, rect.width());
        // From here the painter works in card coordinates, as Geometry does; restore() also undoes
        // the pen and font set for this card.
        painter.save();
        painter.translate(rect.topLeft());
        QColor fill = Theme::accentSoft().resolved();
        fill.setAlphaF(fill.alphaF() * style_.fillOpacity);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(), rect.size()), kRadius, kRadius);
        painter.fillPath(shape, fill);

        SymbolCatalog::paint(painter, QRectF(kPadding, g.symbolY, kSymbolBox, kSymbolBox), card.symbol,
                             card.symbolColour.resolved());
        if (!card.title.isEmpty()) {
            painter.setPen(Theme::ink().resolved());
            wrapped(PlainText::withVisibleControls(card.title), titleFont(), g.textWidth, false)
                ->draw(&painter, QPointF(g.textX, g.titleY));
        }
        QList<QTextLayout::FormatRange> selections;
        if (selection_.card == i && selection_.end > selection_.start) {
            QTextLayout::FormatRange range;
            range.start = selection_.start;
            range.length = selection_.end - selection_.start;
            range.format.setBackground(palette.color(QPalette::Highlight));
            range.format.setForeground(palette.color(QPalette::HighlightedText));
            selections << range;
        }
        painter.setPen(style_.pathColour.resolved());
        wrapped(displayedPath(i, g.textWidth), pathFont, g.textWidth, true)
            ->draw(&painter, QPointF(g.textX, g.pathY), selections);
        if (!card.detail.isEmpty()) {
            painter.setPen(Theme::secondary().resolved());
            wrapped(PlainText::withVisibleControls(card.detail), detailFont(style_.detailPoints), g.textWidth, false)
                ->draw(&painter, QPointF(g.textX, g.detailY));
        }
        if (!g.trailing.isEmpty()) {
            painter.setFont(trailingFont());
            painter.setPen(style_.trailingColour.resolved());
            painter.drawText(g.trailing, Qt::AlignRight | Qt::AlignTop, card.trailing);
        }
        if (!g.reveal.isEmpty()) {
            if (hoveredReveal_ == i || pressedReveal_ == i) {
                QColor hover = Theme::accentSoft().resolved();
                hover.setAlphaF(hover.alphaF() * (pressedReveal_ == i ? 0.8 : 0.5));
                QPainterPath back;
                back.addRoundedRect(g.reveal, 6, 6);
                painter.fillPath(back, hover);
            }
            SymbolCatalog::paint(painter, g.reveal.adjusted(5, 5, -5, -5), QStringLiteral("arrow.up.forward.square"),
                                 Theme::accent().resolved());
        }
        painter.restore();
    }
    // Painted after the cards and in viewport coordinates, so that no neighbouring card's fill
    // covers the ring.
    if (focusedCard_ >= 0 && FocusRing::shows(this)) FocusRing::paint(painter, cardRect(focusedCard_), kRadius);
}

void PathCardList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PathCardList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    relayout();
}

// Cards are painted from offset(), so there are no child widgets to move and a repaint is enough.
// accessibleItems() lists the rows in view, and scrolling changes which those are.
void PathCardList::scrollContentsBy(int, int) {
    viewport()->update();
    AccessibleItems::notifyChanged(this);
}

void PathCardList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const QPointF point = event->position();
    const int card = cardAt(point);
    // The button is tested before the text: a press on it only arms pressedReveal_, leaves the
    // selection alone and takes effect on release.
    if (card >= 0 && revealRect(card).contains(point)) {
        pressedReveal_ = card;
        viewport()->update();
        return;
    }
    const int position = card >= 0 ? pathPosition(card, point, false) : -1;
    // A left press elsewhere drops the old selection. The new one begins with anchor, start and
    // end equal, which counts as no selection until a drag widens it.
    selection_ = {};
    if (position >= 0) {
        selection_ = {card, position, position, position};
        selecting_ = true;
    }
    viewport()->update();
}

void PathCardList::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (selecting_ && selection_.card >= 0) {
        // The drag stays with the card it began on. The anchor is fixed and the ends are put in
        // order: from anchor 10, dragging to 4 selects 4 to 10, and going on to 15 selects 10 to
        // 15.
        const int position = pathPosition(selection_.card, point, true);
        selection_.start = std::min(selection_.anchor, position);
        selection_.end = std::max(selection_.anchor, position);
        viewport()->update();
        return;
    }
    const int card = cardAt(point);
    const int hovered = card >= 0 && revealRect(card).contains(point) ? card : -1;
    if (hovered != hoveredReveal_) {
        hoveredReveal_ = hovered;
        viewport()->setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::IBeamCursor);
        viewport()->update();
    }
}

void PathCardList::mouseReleaseEvent(QMouseEvent* event) {
    selecting_ = false;
    if (pressedReveal_ >= 0) {
        const int pressed = pressedReveal_;
        pressedReveal_ = -1;
        viewport()->update();
        // A press and its release on the same button.
        if (revealRect(pressed).contains(event->position())) reveal(pressed);
    }
}

// Qt sends the second press of a double click here and not to mousePressEvent(), so `selecting_`
// stays false and moving the pointer before the release does not alter the selected path.
void PathCardList::mouseDoubleClickEvent(QMouseEvent* event) {
    const int card = cardAt(event->position());
    if (card >= 0 && pathPosition(card, event->position(), false) >= 0) selectPath(card);
}

// Copy takes the selection if there is one, else the focused card's path. With no focused card the
// index is -1, which copyPath() and reveal() ignore.
void PathCardList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (selection_.card >= 0 && selection_.end > selection_.start)
            copySelection();
        else
            copyPath(focusedCard_);
        return;
    }
    const int count = static_cast<int>(cards_.size());
    if (KeyboardRules::pressesFocused(event->key(), event->modifiers())) {
        reveal(focusedCard_);
        return;
    }
    // The cards as a grid of one column.
    const bool moves = event->key() != Qt::Key_Left && event->key() != Qt::Key_Right;
    const std::optional<int> next =
        moves ? KeyboardRules::gridStep(focusedCard_ >= 0 ? std::optional<int>(focusedCard_) : std::nullopt, count, 1,
                                        event->key(), event->modifiers())
              : std::nullopt;
    if (!next) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    focusCard(*next);
}

// Scrolls just far enough to show the card. In a viewport 200 high, a card from 150 to 230 scrolls
// by 30; one from 50 to 300 is too tall to fit and scrolls by min(50, 100), which puts its top at
// the upper edge. relayout() comes first because cardRect() needs a current tops_.
void PathCardList::focusCard(int index) {
    if (index < 0 || index >= static_cast<int>(cards_.size())) return;
    focusedCard_ = index;
    relayout();
    const QRectF rect = cardRect(index);
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < 0)
        bar->setValue(bar->value() + static_cast<int>(std::floor(rect.top())));
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + static_cast<int>(std::ceil(std::min(rect.top(), rect.bottom() - viewport()->height()))));
    viewport()->update();
    AccessibleItems::notifyFocus(this, QString::number(index), -1);
}

void PathCardList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Entered from the keyboard: the card last focused while it is in view, else the first in view.
    const QRectF shown = cardRect(focusedCard_);
    if (event->reason() != Qt::MouseFocusReason &&
        (focusedCard_ < 0 || shown.isEmpty() || shown.bottom() < 0 || shown.top() > viewport()->height())) {
        int first = 0;
        while (first + 1 < static_cast<int>(cards_.size()) && cardRect(first).bottom() < 0) ++first;
        focusCard(cards_.empty() ? -1 : first);
    }
    viewport()->update();
    AccessibleItems::notifyFocusEntered(this);
}

void PathCardList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// cards_ is indexed here without an upper bound check, so focusedCard_ must be -1 or a valid
// index; focusCard() checks the range and setCards() resets it.
bool PathCardList::event(QEvent* event) {
    // Return reveals the focused card's item, before any shortcut of the window.
    if (focusedCard_ >= 0 && cards_[static_cast<size_t>(focusedCard_)].revealable && ButtonKeys::claimReturn(event))
        return true;
    return QAbstractScrollArea::event(event);
}

void PathCardList::contextMenuEvent(QContextMenuEvent* event) {
    const int card = cardAt(event->pos());
    if (card < 0) return;
    // A popup, not a nested event loop: the sheet may be taken down while the menu is open.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (selection_.card == card && selection_.end > selection_.start) {
        connect(PlainText::addMenuAction(menu, QStringLiteral("Copy")), &QAction::triggered, this,
                [this] { copySelection(); });
    }
    connect(PlainText::addMenuAction(menu, QStringLiteral("Copy Path")), &QAction::triggered, this,
            [this, card] { copyPath(card); });
    menu->popup(event->globalPos());
}

bool PathCardList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int card = cardAt(help->pos());
        if (card >= 0 && revealRect(card).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(style_.revealHelp), viewport(),
                               revealRect(card).toAlignedRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // No move event follows once the pointer has left, so the highlight is cleared here.
    if (event->type() == QEvent::Leave && hoveredReveal_ >= 0) {
        hoveredReveal_ = -1;
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The offsets count the isolates around the path, so the piece is cut out before they are removed;
// removing them first would shift it by the leading one.
QString PathCardList::selectedText() const {
    if (selection_.card < 0 || selection_.end <= selection_.start) return {};
    return PlainText::withoutIsolates(selectablePath(selection_.card).mid(selection_.start, selection_.end - selection_.start));
}

void PathCardList::selectPath(int index) {
    if (index < 0 || index >= static_cast<int>(cards_.size())) return;
    const int length = static_cast<int>(selectablePath(index).size());
    selection_ = {index, 0, 0, length};
    viewport()->update();
}

// A selection that covers the whole displayed text copies the card's stored path, even where the
// display is shortened. A partial one copies the characters as shown, without isolates.
void PathCardList::copySelection() {
    if (selection_.card < 0 || selection_.end <= selection_.start) return;
    const QString shown = selectablePath(selection_.card);
    // The whole path goes out as its own bytes, not as the text made to show them.
    if (selection_.start == 0 && selection_.end == static_cast<int>(shown.size())) {
        copyPath(selection_.card);
        return;
    }
    environment_.clipboardToUse().setPlainText(selectedText().toStdString());
}

void PathCardList::copyPath(int index) {
    if (index < 0 || index >= static_cast<int>(cards_.size())) return;
    environment_.clipboardToUse().setPlainText(cards_[static_cast<size_t>(index)].path);
}

void PathCardList::reveal(int index) {
    if (index < 0 || index >= static_cast<int>(cards_.size()) || !cards_[static_cast<size_t>(index)].revealable) return;
    // A copy, because a slot connected to revealed() may replace the cards while the string is
    // still in use.
    const std::string path = cards_[static_cast<size_t>(index)].path;
    FinderActions::reveal(path, environment_.fileManagerToUse());
    emit revealed(path);
}

// Lists the rows in view from top to bottom, each followed by its parts. The tops only increase,
// so the first row below the viewport ends the loop.
std::vector<AccessibleItem> PathCardList::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
        const QRectF rect = cardRect(i);
        if (rect.bottom() < 0) continue;
        if (rect.top() > viewport()->height()) break;
        items.push_back(accessibleRow(i));
        for (AccessibleItem& part : accessibleRowParts(i))
            items.push_back(std::move(part));
    }
    return items;
}

// Reads back the key accessibleRow() wrote. Text that is not a number, or a row that is gone since
// the cards changed, gives -1, which reveal() ignores.
int PathCardList::accessibleRowIndex(const QString& key) const {
    bool number = false;
    const int index = key.toInt(&number);
    return number && index >= 0 && index < static_cast<int>(cards_.size()) ? index : -1;
}

AccessibleItem PathCardList::accessibleRow(int index) const {
    const PathCard& card = cards_[static_cast<size_t>(index)];
    const QString path = PlainText::forLabel(shownPaths_[static_cast<size_t>(index)]);
    AccessibleItem item;
    item.key = QString::number(index);
    item.role = QAccessible::ListItem;
    item.rect = cardRect(index).translated(viewport()->pos());
    item.label = card.title.isEmpty() ? path : PlainText::forLabel(card.title) + QStringLiteral(", ") + path;
    item.value = PlainText::forLabel(card.trailing);
    item.hint = PlainText::forLabel(card.detail);
    // The keys stop on a card; what it offers is its button and its menu.
    item.pressable = false;
    item.focused = hasFocus() && focusedCard_ == index;
    return item;
}

// The reveal button is part 0, the number activateAccessiblePart() expects. Its label names the
// item by revealName, or by the shown path without isolates when that is empty.
std::vector<AccessibleItem> PathCardList::accessibleRowParts(int index) const {
    const PathCard& card = cards_[static_cast<size_t>(index)];
    if (!card.revealable) return {};
    AccessibleItem button;
    button.key = QString::number(index);
    button.part = 0;
    button.role = QAccessible::Button;
    button.rect = revealRect(index).translated(viewport()->pos());
    const QString name = card.revealName.isEmpty() ? PlainText::withoutIsolates(shownPaths_[static_cast<size_t>(index)])
                                                   : card.revealName;
    button.label = PlainText::forLabel(style_.revealLabelPrefix + name + style_.revealLabelSuffix);
    button.hint = style_.revealHelp;
    return {button};
}

void PathCardList::activateAccessiblePart(const QString& key, int part) {
    if (part == 0) reveal(accessibleRowIndex(key));
}

// Stacks explanation, list, footnote and buttons in the order they are added. The frame moves no
// files itself: its buttons only emit dismissRequested() and moveRequested() for a receiver to act
// on. `content` is taken by value, so its cards can be moved into the list while its other fields
// stay readable.
MoveConfirmationFrame::MoveConfirmationFrame(QSize size, int spacing, Content content, ViewEnvironment environment,
                                             QWidget* parent)
    : MoveSheetFrame(size, spacing, content.title, content.subtitle, environment, parent) {
    addNote(content.explanation, 12);
    list_ = new PathCardList(content.style, environment);
    list_->setAccessibleName(QStringLiteral("Items to move"));
    list_->setCards(std::move(content.cards));
    addList(list_);
    addNote(content.footnote, 11);

    cancel_ = SheetParts::button(QStringLiteral("Cancel"));
    move_ = SheetParts::button(content.moveTitle);
    ControlStyle::setProminent(move_, ControlStyle::Tint::reclaim);
    move_->setEnabled(content.moveEnabled);
    addButtonRow({cancel_, nullptr, move_}, nullptr);
    // Return moves nothing here; the keyboard starts on Cancel.
    SheetButtons::setFirstFocus(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    connect(move_, &QPushButton::clicked, this, &MoveConfirmationFrame::moveRequested);
}
