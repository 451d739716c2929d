/*
 * Supplies the small widgets the guide's pages are put together from, with the text layout and
 * fonts they use. Wrapped text is measured and drawn through one layout routine, so the height a
 * widget asks for fits the lines it paints. The step bar, header and footer are fed through
 * setInputs() and report choices as signals; they do not change the page themselves, but show a
 * new one when their owner passes it back in. In the step bar and the highlight list, painting and
 * the items for assistive technology use the same geometry helpers, so a change there moves both
 * together.
 */
#include "Onboarding/OnboardingParts.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"

namespace OnboardingTextLayout {

namespace {

// Stacks the lines from the top and returns their total height. The spacing goes between lines,
// not after the last: three lines of 16 with a spacing of 4 give 16 + 4 + 16 + 4 + 16 = 56.
double layOut(QTextLayout& layout, double width, double spacing) {
    QTextOption option;
    // A word wider than the line, such as a long path, is broken inside instead of running past
    // the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before line.height() is read, since setting it is what fills the
        // line with text. The floor of 1 covers a zero or negative width from a widget that has no
        // room yet.
        line.setLineWidth(std::max(1.0, width));
        if (lines > 0) y += spacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return y;
}

}  // namespace

double height(const QString& text, const QFont& font, double width, double spacing) {
    QTextLayout layout(text, font);
    return layOut(layout, width, spacing);
}

// The rectangles are relative to the top left corner of the text, so a caller that draws the text
// elsewhere has to move them by the same offset. "ab cd" on one line gives one rectangle, that of
// the space at index 2.
std::vector<QRectF> wordGaps(const QString& text, const QFont& font, double width, double spacing) {
    QTextLayout layout(text, font);
    layOut(layout, width, spacing);
    std::vector<QRectF> gaps;
    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        const int end = line.textStart() + line.textLength();
        for (int i = line.textStart(); i < end; ++i) {
            if (!text.at(i).isSpace()) continue;
            // A space a line ends with is where it broke, no gap between two words.
            bool last = true;
            // Looks whether nothing but spaces follows on this line. Both spaces of a line "one  "
            // are skipped, while "one  two" gives two rectangles side by side.
            for (int j = i + 1; j < end; ++j) last = last && text.at(j).isSpace();
            if (last) continue;
            // In right-to-left text the position after the space lies to the left of the one
            // before it, hence the minimum and the absolute difference.
            const double left = line.cursorToX(i), right = line.cursorToX(i + 1);
            gaps.emplace_back(std::min(left, right), line.y(), std::abs(right - left), line.height());
        }
    }
    return gaps;
}

// `at` is the top left corner of the first line. The colour comes from the painter's pen, the font
// from the argument. The lines match what height() measured as long as font, width and spacing are
// the same in both calls.
void draw(QPainter& painter, const QString& text, const QFont& font, const QPointF& at, double width, double spacing) {
    QTextLayout layout(text, font);
    layOut(layout, width, spacing);
    layout.draw(&painter, at);
}

}  // namespace OnboardingTextLayout

namespace OnboardingFonts {

QFont font(double points, int weight, bool rounded, double tracking, bool monospaced) {
    // Monospaced wins when both flags are set.
    const FontDesign design = monospaced ? FontDesign::monospaced : rounded ? FontDesign::rounded : FontDesign::standard;
    QFont font = ViewFonts::font(FontStyle{points, weight, design, false});
    // Absolute spacing is an amount added after each letter, not a percentage: 1.7 spreads the
    // letters by 1.7 pixels. Zero leaves the font's own spacing untouched.
    if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

}  // namespace OnboardingFonts

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The symbols sit in a box a little larger than their point size, as beside text of that size.
double symbolBox(double points) {
    // 12 points give a box of 13.8, 16 points one of 18.4.
    return points * 1.15;
}

}  // namespace

// --- OnboardingText

OnboardingText::OnboardingText(const QString& text, const QFont& font, const ThemeColor& colour, bool wraps,
                               QWidget* parent)
    : QWidget(parent), text_(PlainText::forLabel(text)), colour_(colour), wraps_(wraps) {
    setFont(font);
    // Wrapped text takes its height from its width and may not shrink below its hint; a single
    // line is fixed at the height of its font. The policy is a value, so the height-for-width flag
    // has to be set before it is handed to the widget.
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    AccessibleItems::install();
}

void OnboardingText::setText(const QString& text) {
    const QString shown = PlainText::forLabel(text);
    // Compared in its converted form, because that is what text_ holds; the raw argument could
    // differ and still show the same text.
    if (shown == text_) return;
    // Has to be read before text_ changes, as the notification at the end carries both the old and
    // the new spoken text.
    const QString old = accessibleText();
    text_ = shown;
    updateGeometry();
    update();
    AccessibleItems::notifyTextChanged(this, old, accessibleText());
}

QString OnboardingText::accessibleText() const {
    return PlainText::spoken(text_);
}

void OnboardingText::setColour(const ThemeColor& colour, double opacity) {
    colour_ = colour;
    opacity_ = opacity;
    update();
}

void OnboardingText::setLineSpacing(double points) {
    // Matters to wrapped text alone; a single line takes its height from the font.
    lineSpacing_ = points;
    updateGeometry();
}

int OnboardingText::heightForWidth(int width) const {
    if (!wraps_) return fontMetrics().height();
    // Rounded up so that the last line is not cut: a layout of 31.2 asks for 32. The result is at
    // least one line of the font.
    return std::max(fontMetrics().height(),
                    static_cast<int>(std::ceil(OnboardingTextLayout::height(text_, font(), width, lineSpacing_))));
}

QSize OnboardingText::sizeHint() const {
    // The extra pixel makes up for the advance being rounded to a whole number; without it a text
    // given exactly its hinted width could wrap its last word.
    const int natural = fontMetrics().horizontalAdvance(text_) + 1;
    if (!wraps_) return {natural, fontMetrics().height()};
    // A text 700 wide asks for 480 and the height of its wrapped lines; one 300 wide asks for 301.
    const int width = std::min(natural, 480);
    return {width, heightForWidth(width)};
}

QSize OnboardingText::minimumSizeHint() const {
    if (!wraps_) return sizeHint();
    // Lets a layout squeeze wrapped text to 60 wide, or to its own width if that is smaller. The
    // height here is just a floor of one line; what a given width really needs comes from
    // heightForWidth().
    return {std::min(sizeHint().width(), 60), fontMetrics().height()};
}

void OnboardingText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Painting::withOpacity(colour_.resolved(), opacity_));
    painter.setFont(font());
    // A single line is centred in whatever height the widget has, wrapped text starts at its top.
    if (!wraps_) {
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
        return;
    }
    OnboardingTextLayout::draw(painter, text_, font(), QPointF(0, 0), width(), lineSpacing_);
}

// --- OnboardingButton

OnboardingButton::OnboardingButton(const QString& title, const QString& symbol, QWidget* parent)
    : QPushButton(parent), symbol_(symbol) {
    PlainText::setButtonText(this, title);
    // Inside a sheet's dialog a push button would become the default button while it has the
    // focus; Return belongs to the guide's own default action instead.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(15, 15));
    applyIcon();
}

void OnboardingButton::setProminent(bool prominent) {
    if (prominent_ == prominent) return;
    prominent_ = prominent;
    // The symbol's colour and weight depend on prominence, so the icon has to be made again and
    // not just repainted.
    applyIcon();
    update();
}

void OnboardingButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    applyIcon();
}

void OnboardingButton::initStyleOption(QStyleOptionButton* option) const {
    QPushButton::initStyleOption(option);
    // Makes the style draw the button as a default button without making it one: Return is not
    // affected. A button that should also answer Return needs setDefault(), as the footer's
    // forward button gets.
    if (prominent_) option->features |= QStyleOptionButton::DefaultButton;
}

void OnboardingButton::applyIcon() {
    if (symbol_.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    // On the accent fill the title is drawn in the surface colour; the symbol follows it.
    setIcon(SymbolCatalog::qicon(symbol_, prominent_ ? Theme::surface() : Theme::ink(), Theme::secondary().withOpacity(0.5),
                                 prominent_ ? QFont::DemiBold : QFont::Medium));
}

// --- OnboardingHairline and OnboardingIconTile

OnboardingHairline::OnboardingHairline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingHairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Painting::withOpacity(Theme::border(), 0.8));
}

OnboardingIconTile::OnboardingIconTile(const QString& symbol, double points, double side, double radius,
                                       const ThemeColor& fill, const ThemeColor& ink, QWidget* parent)
    : QWidget(parent), symbol_(symbol), points_(points), radius_(radius), fill_(fill), ink_(ink) {
    // A fractional side is rounded up to whole pixels, 37.5 to 38, and the tile is painted over
    // that full size.
    const int size = static_cast<int>(std::ceil(side));
    setFixedSize(size, size);
    AccessibleItems::setHidden(this);
}

void OnboardingIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    painter.fillPath(Painting::roundedRect(frame, radius_), QColor(fill_));
    const double side = symbolBox(points_);
    SymbolCatalog::paint(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol_,
                         ink_, QFont::DemiBold);
}

// --- OnboardingStepBar

namespace {

constexpr double kStepSpacing = 6;
constexpr double kStepHeight = 3;

}  // namespace

OnboardingStepBar::OnboardingStepBar(QWidget* parent) : QWidget(parent) {
    AccessibleItems::install();
    // Much taller than the 3-high capsules painted in it, which leaves an area to hit with the
    // mouse and room for the focus ring.
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent() could
    // not change the cursor on hovering.
    setMouseTracking(true);
    // The Tab key reaches the bar, a click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text(OnboardingRules::kStepBarName));
}

// When just the furthest page or the kind of guide changes, the keyboard's step stays put while
// the bar has the focus. Equal inputs return early, so assistive technology is not told of changes
// that did not happen.
void OnboardingStepBar::setInputs(OnboardingPage page, OnboardingPage furthest, bool isWelcomeGuide) {
    if (page == page_ && furthest == furthest_ && isWelcomeGuide == isWelcomeGuide_) return;
    // The keyboard's step follows the page whenever the page changes (Continue, Back, a step).
    if (page != page_ || !hasFocus()) focused_ = page;
    page_ = page;
    furthest_ = furthest;
    isWelcomeGuide_ = isWelcomeGuide;
    update();
    AccessibleItems::notifyChanged(this);
}

// Shares the width left after the gaps equally among the steps. With four steps in a width of 418,
// each gets (418 - 18) / 4 = 100, and the step of raw value 2 starts at 2 * 106 = 212. The
// rectangle spans the bar's full height, since clicks, tool tips and assistive technology use it
// too. A bar narrower than its gaps gives a width of 0, not a negative one.
QRectF OnboardingStepBar::indicatorRect(OnboardingPage step) const {
    const double count = OnboardingRules::kPageCount;
    const double width = std::max(0.0, (this->width() - kStepSpacing * (count - 1)) / count);
    const double x = OnboardingRules::rawValue(step) * (width + kStepSpacing);
    return {x, 0, width, static_cast<double>(height())};
}

bool OnboardingStepBar::isIndicatorEnabled(OnboardingPage step) const {
    return OnboardingRules::isStepEnabled(step, furthest_, isWelcomeGuide_);
}

// A point in the gap between two steps belongs to neither and gives none.
std::optional<OnboardingPage> OnboardingStepBar::stepAt(const QPointF& point) const {
    for (OnboardingPage step : OnboardingRules::kPages) {
        if (indicatorRect(step).contains(point)) return step;
    }
    return std::nullopt;
}

std::vector<AccessibleItem> OnboardingStepBar::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (OnboardingPage step : OnboardingRules::kPages) {
        AccessibleItem item;
        // The key is the step's raw value as text; activateAccessibleItem() turns it back into a
        // page, so the two have to change together.
        item.key = QString::number(OnboardingRules::rawValue(step));
        item.role = QAccessible::Button;
        item.rect = indicatorRect(step);
        item.label = text(OnboardingRules::stepAccessibleName(step));
        item.selected = step == page_;
        item.disabled = !isIndicatorEnabled(step);
        if (item.disabled) item.disabledReason = text(OnboardingRules::kStepAheadReason);
        item.focused = hasFocus() && step == focused_;
        items.push_back(item);
    }
    return items;
}

void OnboardingStepBar::activateAccessibleItem(const QString& key) {
    const std::optional<OnboardingPage> step = OnboardingRules::page(key.toInt());
    // Goes through choose(), so a step that is still ahead is refused here just as it is for the
    // keyboard.
    if (step) choose(*step);
}

// Emits the choice and leaves page_ alone; the bar shows the new page once setInputs() brings it.
void OnboardingStepBar::choose(OnboardingPage step) {
    if (isIndicatorEnabled(step)) emit stepChosen(step);
}

// Moves the keyboard's step and its ring, not the page shown; Space or Return then chooses the
// step.
void OnboardingStepBar::focusStep(OnboardingRules::StepKey key) {
    focused_ = OnboardingRules::stepAfterKey(focused_, key, furthest_, isWelcomeGuide_);
    update();
    AccessibleItems::notifyFocus(this, QString::number(OnboardingRules::rawValue(focused_)), -1);
}

void OnboardingStepBar::keyPressEvent(QKeyEvent* event) {
    // Keys of the numeric pad carry the keypad modifier and are let through. With another
    // modifier, such as Ctrl+Left or Shift+Home, the key is not the bar's and goes to the base
    // class.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    using Key = OnboardingRules::StepKey;
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Left:
            // Left and Right follow the reading direction. In a right-to-left layout, Right gives
            // true == false and so the previous step, Left gives false == false and so the next
            // one.
            focusStep((event->key() == Qt::Key_Right) == leftToRight ? Key::next : Key::previous);
            return;
        case Qt::Key_Home:
            focusStep(Key::first);
            return;
        case Qt::Key_End:
            focusStep(Key::last);
            return;
        // Return chooses the focused step as Space does, rather than the guide's forward action.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The same condition as in event(): with no ring showing, the base class ignores the
            // key and it travels on to the parent widget. Space below has no such test.
            if (!showsFocusRing()) {
                QWidget::keyPressEvent(event);
                return;
            }
            choose(focused_);
            return;
        case Qt::Key_Space:
            choose(focused_);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void OnboardingStepBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Entering the bar lands on the page shown.
    // Coming back with its window keeps the step the keys were on.
    if (event->reason() != Qt::ActiveWindowFocusReason) focused_ = page_;
    update();
    AccessibleItems::notifyFocusEntered(this);
}

void OnboardingStepBar::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool OnboardingStepBar::event(QEvent* event) {
    // Return is the bar's only while its ring shows: a bar that took the focus unseen (the window
    // opening) leaves it to the guide's forward button.
    if (showsFocusRing() && ButtonKeys::claimReturn(event)) return true;
    // One widget holds all the steps, so the tip is picked by the mouse position. The rectangle
    // passed along makes Qt hide the tip as soon as the mouse leaves that step.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<OnboardingPage> step = stepAt(help->pos())) {
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(text(OnboardingRules::title(*step))), this,
                               indicatorRect(*step).toAlignedRect());
        } else {
            // Between two steps a tip still showing is taken down. Returning true ends the
            // handling here, so the base class does not show a tip of its own.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void OnboardingStepBar::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<OnboardingPage> step = stepAt(event->position());
    setCursor(step && isIndicatorEnabled(*step) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OnboardingStepBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<OnboardingPage> step = stepAt(event->position());
    if (step && isIndicatorEnabled(*step)) emit stepChosen(*step);
}

void OnboardingStepBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (OnboardingPage step : OnboardingRules::kPages) {
        const QRectF band = indicatorRect(step);
        // The thin line sits in the middle of the tall band: in a height of 18 the centre is 9 and
        // the capsule runs from 7.5 to 10.5.
        const QRectF capsule(band.left(), band.center().y() - kStepHeight / 2, band.width(), kStepHeight);
        QColor fill;
        switch (OnboardingRules::stepTone(step, page_)) {
            case OnboardingRules::StepTone::current: fill = Theme::accent(); break;
            case OnboardingRules::StepTone::passed: fill = Painting::withOpacity(Theme::accent(), 0.45); break;
            case OnboardingRules::StepTone::ahead: fill = Theme::border(); break;
        }
        painter.fillPath(Painting::capsule(capsule), fill);
    }
    // Painted after the loop, so that no capsule covers the ring. It goes round the keyboard's
    // step, which can differ from the page shown.
    if (showsFocusRing()) FocusRing::paint(painter, indicatorRect(focused_), 5);
}

// --- OnboardingCloseButton

OnboardingCloseButton::OnboardingCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    // The button shows a symbol and no words, so the label is given both as the accessible name
    // and as the tool tip.
    setAccessibleName(QString::fromUtf8(OnboardingRules::kCloseLabel));
    PlainText::setToolTip(this, QString::fromUtf8(OnboardingRules::kCloseLabel));
    setFocusPolicy(Qt::TabFocus);
}

void OnboardingCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    QColor fill = Theme::background();
    // The pressed look is the background with a tenth of the ink colour mixed in.
    if (isDown()) fill = Painting::blended(fill, Theme::ink(), 0.1);
    painter.fillPath(Painting::ellipse(frame), fill);
    if (FocusRing::shows(this)) FocusRing::paint(painter, Painting::ellipse(frame));
    const double side = symbolBox(12);
    const QRectF box(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SymbolCatalog::paint(painter, box, QStringLiteral("xmark"), Theme::secondary(), QFont::DemiBold);
}

// --- OnboardingHeader

OnboardingHeader::OnboardingHeader(bool showsCloseButton, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* eyebrow = new OnboardingText(QString::fromUtf8(OnboardingRules::kEyebrow),
                                       OnboardingFonts::font(11, QFont::Bold, true, 1.7), Theme::accent(), false, this);
    row->addWidget(eyebrow);
    row->addStretch(1);
    counter_ = new OnboardingText({}, OnboardingFonts::font(12, QFont::DemiBold, false, 0, true), Theme::secondary(),
                                  false, this);
    row->addWidget(counter_);
    if (showsCloseButton) {
        close_ = new OnboardingCloseButton(this);
        row->addSpacing(9);
        row->addWidget(close_);
        connect(close_, &QAbstractButton::clicked, this, &OnboardingHeader::closeRequested);
    }
    column->addLayout(row);

    stepBar_ = new OnboardingStepBar(this);
    column->addWidget(stepBar_);
    connect(stepBar_, &OnboardingStepBar::stepChosen, this, &OnboardingHeader::stepChosen);
}

// The counter is created empty and the bar with its defaults, so the owner has to call this before
// the header is shown, and again whenever the page or the furthest page changes.
void OnboardingHeader::setInputs(OnboardingPage page, OnboardingPage furthest, bool isWelcomeGuide) {
    counter_->setText(text(OnboardingRules::stepCounter(page)));
    // Read as "Step 1 of 4", not as the digits.
    AccessibleNames::setName(counter_, text(OnboardingRules::stepCounterAccessibleName(page)));
    stepBar_->setInputs(page, furthest, isWelcomeGuide);
}

// --- OnboardingHighlightList

namespace {

constexpr double kTile = 38;
constexpr double kTileSpacing = 13;
constexpr double kRowSpacing = 15;
constexpr double kTitleDetailSpacing = 3;

}  // namespace

OnboardingHighlightList::OnboardingHighlightList(std::vector<OnboardingRules::Highlight> highlights, QWidget* parent)
    : QWidget(parent),
      highlights_(std::move(highlights)),
      titleFont_(OnboardingFonts::font(14, QFont::DemiBold, false)),
      detailFont_(OnboardingFonts::font(12, QFont::Normal, false)) {
    AccessibleItems::install();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A row is as tall as its text but no lower than the tile. With a title of 17, a detail of 30
// gives 17 + 3 + 30 = 50, while a detail of 14 gives 34 and is raised to 38. At a width of 420 the
// text gets 420 - 38 - 13 = 369. The measured height, the accessible items and the painting all
// start from these values.
std::vector<double> OnboardingHighlightList::rowHeights(double width) const {
    const double textWidth = std::max(1.0, width - kTile - kTileSpacing);
    const double titleHeight = QFontMetricsF(titleFont_).height();
    std::vector<double> heights;
    for (const OnboardingRules::Highlight& highlight : highlights_) {
        const double detail = OnboardingTextLayout::height(text(highlight.detail), detailFont_, textWidth);
        heights.push_back(std::max(kTile, titleHeight + kTitleDetailSpacing + detail));
    }
    return heights;
}

int OnboardingHighlightList::heightForWidth(int width) const {
    double total = 0;
    const std::vector<double> heights = rowHeights(width);
    // The spacing is added before every row but the first: rows of 38 and 50 give 38 + 15 + 50 =
    // 103.
    for (size_t i = 0; i < heights.size(); ++i) total += heights[i] + (i > 0 ? kRowSpacing : 0);
    return static_cast<int>(std::ceil(total));
}

QSize OnboardingHighlightList::sizeHint() const {
    return {420, heightForWidth(420)};
}

QSize OnboardingHighlightList::minimumSizeHint() const {
    return {160, heightForWidth(160)};
}

std::vector<AccessibleItem> OnboardingHighlightList::accessibleItems() const {
    std::vector<AccessibleItem> items;
    const std::vector<double> heights = rowHeights(width());
    double y = 0;
    for (size_t i = 0; i < highlights_.size(); ++i) {
        AccessibleItem item;
        item.key = QString::number(i);
        item.role = QAccessible::StaticText;
        item.rect = QRectF(0, y, width(), heights[i]);
        item.label = text(highlights_[i].title);
        item.hint = text(highlights_[i].detail);
        // Words to read, not a control: no press, no stop of the keyboard.
        item.pressable = false;
        item.focusable = false;
        items.push_back(item);
        // Steps down exactly as paintEvent() does; if one of them changes, the rectangles read out
        // no longer lie over the rows drawn.
        y += heights[i] + kRowSpacing;
    }
    return items;
}

void OnboardingHighlightList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> heights = rowHeights(width());
    const double textX = kTile + kTileSpacing;
    const double textWidth = std::max(1.0, width() - textX);
    const QFontMetricsF titleMetrics(titleFont_);
    double y = 0;
    for (size_t i = 0; i < highlights_.size(); ++i) {
        const OnboardingRules::Highlight& highlight = highlights_[i];
        const double rowHeight = heights[i];
        // The tile is centred in a taller row: in one of 50 it starts (50 - 38) / 2 = 6 below the
        // row's top.
        const QRectF tile(0, y + (rowHeight - kTile) / 2, kTile, kTile);
        painter.fillPath(Painting::roundedRect(tile, 12), QColor(Theme::accentSoft()));
        const double side = symbolBox(16);
        SymbolCatalog::paint(painter, QRectF(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             text(highlight.symbol), Theme::accent(), QFont::DemiBold);

        // Measured again because rowHeights() returns the row after the tile's minimum was
        // applied, which hides how tall the text itself is.
        const double detailHeight = OnboardingTextLayout::height(text(highlight.detail), detailFont_, textWidth);
        const double block = titleMetrics.height() + kTitleDetailSpacing + detailHeight;
        // Centres the text beside the tile when the tile is the taller one: a block of 34 in a row
        // of 38 starts 2 lower.
        const double top = y + (rowHeight - block) / 2;
        painter.setFont(titleFont_);
        painter.setPen(QColor(Theme::ink()));
        painter.drawText(QRectF(textX, top, textWidth, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(highlight.title));
        // Set before the detail is drawn, because the layout takes its colour from the painter's
        // pen. The title's font may stay on the painter, as the layout brings its own.
        painter.setPen(QColor(Theme::secondary()));
        OnboardingTextLayout::draw(painter, text(highlight.detail), detailFont_,
                                   QPointF(textX, top + titleMetrics.height() + kTitleDetailSpacing), textWidth);
        y += rowHeight + kRowSpacing;
    }
}

// --- OnboardingFooter

OnboardingFooter::OnboardingFooter(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    column->addWidget(new OnboardingHairline(this));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    back_ = new OnboardingButton(QStringLiteral("Back"), QStringLiteral("arrow.left"), this);
    back_->setMinimumSize(100, 38);
    row->addWidget(back_);
    // The stretch keeps the forward button or the badge at the trailing edge even when Back is
    // hidden and takes no room.
    row->addStretch(1);
    forward_ = new OnboardingButton(QStringLiteral("Continue"), QStringLiteral("arrow.right"), this);
    forward_->setProminent(true);
    // Makes this the button Return presses in a dialog; setProminent() above changes just the
    // look.
    forward_->setDefault(true);
    forward_->setMinimumSize(130, 38);
    row->addWidget(forward_);

    badge_ = new QWidget(this);
    auto* badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(5);
    badgeRow->addWidget(new SymbolIcon(QStringLiteral("lock.shield.fill"), 12, Theme::secondary(), QFont::Medium,
                                       symbolBox(12), badge_));
    badgeRow->addWidget(new OnboardingText(QString::fromUtf8(OnboardingRules::kReadOnlyBadge),
                                           OnboardingFonts::font(12, QFont::Medium, false), Theme::secondary(), false,
                                           badge_));
    // As tall as the buttons, so the row keeps its height when the badge takes the forward
    // button's place.
    badge_->setMinimumHeight(38);
    badge_->setAccessibleName(QString::fromUtf8(OnboardingRules::kReadOnlyBadge));
    row->addWidget(badge_);
    column->addLayout(row);

    status_ = new OnboardingText({}, OnboardingFonts::font(11, QFont::Normal, false), Theme::secondary(), true, this);
    column->addWidget(status_);

    connect(back_, &QPushButton::clicked, this, &OnboardingFooter::backRequested);
    connect(forward_, &QPushButton::clicked, this, &OnboardingFooter::forwardRequested);
    // Puts the parts in a consistent state from the start; without it the forward button and the
    // badge would both show until the owner's first call.
    setInputs(OnboardingRules::footer(OnboardingPage::welcome, FullDiskAccessState::unavailable, false));
}

// The forward button and the badge exclude each other: a forward title shows the button, no title
// shows the badge. A part that gets hidden keeps its last text, which is replaced when it is shown
// again.
void OnboardingFooter::setInputs(const OnboardingRules::Footer& footer) {
    back_->setVisible(footer.showsBack);
    forward_->setVisible(footer.forwardTitle.has_value());
    if (footer.forwardTitle) PlainText::setButtonText(forward_, text(*footer.forwardTitle));
    badge_->setVisible(!footer.forwardTitle);
    status_->setVisible(footer.statusLine.has_value());
    if (footer.statusLine) status_->setText(text(*footer.statusLine));
}

