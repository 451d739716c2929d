/*
 * Builds the cards of the left column, which know nothing of the tracker: finished values come in
 * through one setter per card, and the daily card reports its switch and button as signals. A
 * shared base gives them their padding, border and height policy. The trend card switches between
 * a chart and a text page. The chart takes its painting, tooltips and accessible items from the
 * same column geometry and the same prepared texts, so what is drawn, hovered and read aloud stays
 * in agreement.
 */
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"

#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ViewFonts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolTip>

#include <algorithm>

namespace SpaceTrackerParts {
namespace {

using SheetParts::text;

QWidget* row(std::initializer_list<QWidget*> items, int spacing) {
    return SheetParts::row(items, spacing);
}

// Used both to measure the day labels and to draw them; two different fonts would let the text
// outgrow the strip kept for it.
QFont dayFont() {
    return ViewFonts::font(9, QFont::Medium);
}

}  // namespace

// --- TrackerCard

TrackerCard::TrackerCard(int spacing, QWidget* parent) : Panel(Theme::surface(), 1, kCardRadius, parent) {
    setBorder(Theme::border(), 1);
    // The layout belongs to the card. The derived cards add their rows to it through content(),
    // from top to bottom.
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    content_->setSpacing(spacing);
    // As tall as its texts need at the column's width, which may be taller than its size hint
    // (a wrapped text's hint assumes a width of its own): never squeezed to the hint. The column's
    // stretch below takes the room the cards leave.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// --- DailyTrackingCard

DailyTrackingCard::DailyTrackingCard(QWidget* parent) : TrackerCard(7, parent) {
    auto* title = new TextLine(text(SpaceTrackerRules::kDailyTitle), {14, QFont::DemiBold}, Theme::ink());
    title->setKeepsWidth(true);
    auto* symbol = new SymbolIcon(QStringLiteral("sparkle.magnifyingglass"), 14, Theme::ink(), QFont::DemiBold, 18);
    symbol->setFixedSize(18, 18);
    switch_ = new QCheckBox;
    // The title beside it names the switch; the switch shows no text of its own.
    switch_->setAccessibleName(text(SpaceTrackerRules::kDailyTitle));
    // Focus comes by Tab and by click, whatever the style's default for buttons is.
    switch_->setFocusPolicy(Qt::StrongFocus);
    QWidget* header = row({symbol, title, nullptr, switch_}, 6);
    content()->addWidget(header);

    auto* explanation = new Paragraph(text(SpaceTrackerRules::kDailyExplanation), {11}, Theme::secondary());
    // With a Minimum policy the height hint is a floor: the layout may give the text more but
    // never less, so wrapped lines are not cut off.
    explanation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    content()->addWidget(explanation);

    // A long date in some locales wraps onto a second line rather than losing its time.
    status_ = new Paragraph(QString(), {10, QFont::Medium}, Theme::secondary());
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    checkNow_ = SheetParts::button(text(SpaceTrackerRules::kCheckNow));
    checkNow_->setFont(ViewFonts::font(11, QFont::DemiBold));
    // A push button inside a dialog is auto-default from the start, and Return could then press
    // it.
    checkNow_->setAutoDefault(false);
    QWidget* footer = row({status_, checkNow_}, 8);
    // The status takes the room the button leaves.
    static_cast<QBoxLayout*>(footer->layout())->setStretchFactor(status_, 1);
    content()->addWidget(footer);

    // toggled() fires for changes made by code as well as by the user, which is why setInputs()
    // silences the switch while it sets it.
    connect(switch_, &QCheckBox::toggled, this, &DailyTrackingCard::switched);
    connect(checkNow_, &QPushButton::clicked, this, &DailyTrackingCard::checkNowPressed);
}

// Called on every refresh of the window, mostly with values that are already shown, so the switch
// and the status are touched only when they differ.
void DailyTrackingCard::setInputs(bool dailyEnabled, const QString& status, bool canCheckNow) {
    if (switch_->isChecked() != dailyEnabled) {
        // Without this, setting the box would emit switched() and send the tracker's own value
        // back to it as if the user had chosen it. The block ends with this scope.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(dailyEnabled);
    }
    if (status_->text() != status) {
        status_->setParagraphText(status);
        // The card takes the height the status needs now (a refusal, a long date that wraps): the
        // label's own change reaches no further than the footer's row.
        updateGeometry();
    }
    checkNow_->setEnabled(canCheckNow);
}

// --- TotalsCard

TotalsCard::TotalsCard(QWidget* parent) : TrackerCard(7, parent) {
    content()->addWidget(new TextLine(text(SpaceTrackerRules::kTotalsTitle), {11, QFont::DemiBold}, Theme::secondary()));
    figure_ = new TextLine(QString(), {36, QFont::Bold, FontDesign::rounded}, Theme::ink(), Qt::ElideRight);
    items_ = new TextLine(QString(), {12, QFont::Medium}, Theme::reclaimText(), Qt::ElideRight);
    note_ = new Paragraph(QString(), {11}, Theme::secondary());
    note_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    content()->addWidget(figure_);
    content()->addWidget(items_);
    content()->addWidget(note_);
}

// The figure and the items line stay on one line and are elided when too long, while the note
// wraps. The note is replaced only when its words change, which spares needless layout work.
void TotalsCard::setTexts(const SpaceTrackerRules::TotalsTexts& texts) {
    figure_->setText(texts.figure);
    items_->setText(texts.itemsLine);
    if (note_->text() != texts.note) note_->setParagraphText(texts.note);
}

QString TotalsCard::noteText() const {
    return note_->text();
}

// --- FreeSpaceTrendChart

FreeSpaceTrendChart::FreeSpaceTrendChart(QWidget* parent) : QWidget(parent) {
    AccessibleItems::install();
    // The height is constant, so only the width shared out by columnRect() changes when the card
    // is resized.
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text(SpaceTrackerRules::kTrendTitle));
}

void FreeSpaceTrendChart::setBars(std::vector<SpaceTrackerRules::TrendBar> bars) {
    // Equal bars end here, so a refresh that brings nothing new causes no repaint and no
    // accessibility notice.
    if (bars == bars_) return;
    bars_ = std::move(bars);
    // Both lists are rebuilt together with bars_ and have one entry per bar. Painting, tooltips
    // and the accessible items index them by bar without a check of their own, so the three must
    // never differ in length.
    labels_.clear();
    days_.clear();
    for (const SpaceTrackerRules::TrendBar& bar : bars_) {
        labels_.push_back(SpaceTrackerRules::barLabel(bar));
        days_.push_back(SpaceTrackerRules::barDay(bar));
    }
    update();
    // Sent last, so that a client asking for the items in response finds the new labels.
    AccessibleItems::notifyChanged(this);
}

double FreeSpaceTrendChart::labelHeight() const {
    return QFontMetricsF(dayFont()).height();
}

// Shares the width equally among the columns after taking off the gaps between them. If the
// spacing were 4, four bars in a width of 100 would get (100 − 12) / 4 = 22 each, and column 2
// would start at 2 × 26 = 52.
QRectF FreeSpaceTrendChart::columnRect(int index) const {
    const int count = static_cast<int>(bars_.size());
    // Also guards the division below: with no bars every index is out of range, so count is never
    // zero there.
    if (index < 0 || index >= count) return {};
    // A widget narrower than its gaps alone would give a negative width; it becomes zero instead.
    const double width = std::max(0.0, (this->width() - kSpacing * (count - 1)) / count);
    return {index * (width + kSpacing), 0, width, static_cast<double>(height())};
}

// All bars stand on one base line, above the strip for the day labels and a small gap. The height
// is used as it comes, in widget units: with the base at 60, a bar of height 20 reaches from 40 to
// 60. A column without width gives an empty rectangle.
QRectF FreeSpaceTrendChart::barRect(int index) const {
    const QRectF column = columnRect(index);
    if (column.isEmpty()) return {};
    const double bottom = column.bottom() - labelHeight() - kLabelGap;
    const double barHeight = bars_[static_cast<size_t>(index)].height;
    return {column.left(), bottom - barHeight, column.width(), barHeight};
}

// An index outside the bars yields an empty string.
QString FreeSpaceTrendChart::label(int index) const {
    return index >= 0 && index < labels_.size() ? labels_[index] : QString();
}

// Tests the whole column and not just the drawn bar, so a very low bar is as easy to hover as a
// tall one and its day label counts too. Returns -1 outside the columns.
int FreeSpaceTrendChart::columnAt(const QPointF& point) const {
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
        const QRectF column = columnRect(i);
        // The gap between two columns belongs to neither.
        if (point.x() >= column.left() && point.x() < column.right() && point.y() >= 0 && point.y() < height())
            return i;
    }
    return -1;
}

void FreeSpaceTrendChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::accent().resolved();
    const QFont font = dayFont();
    painter.setFont(font);
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
        const QRectF bar = barRect(i);
        // The corner radius never exceeds half of either side: a bar 4 high gets at most 2, so its
        // corners cannot overlap.
        const double radius = std::min({kBarRadius, bar.width() / 2, bar.height() / 2});
        painter.fillPath(Painting::roundedRect(bar, radius),
                         Painting::withOpacity(accent, bars_[static_cast<size_t>(i)].opacity));
        const QRectF column = columnRect(i);
        painter.setPen(Theme::secondary().resolved());
        // The label's box reaches half a gap beyond the column on each side. Neighbouring boxes
        // then meet without overlapping, and a day slightly wider than its bar still fits.
        painter.drawText(QRectF(column.left() - kSpacing / 2, column.bottom() - labelHeight(),
                                column.width() + kSpacing, labelHeight()),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, days_[i]);
    }
}

bool FreeSpaceTrendChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int column = columnAt(help->pos());
        if (column < 0) {
            QToolTip::hideText();
            // Ignoring the event lets Qt offer it to the parent widget, even though it counts as
            // handled here.
            event->ignore();
        } else {
            // The rectangle ties the tip to its column: Qt hides it once the pointer leaves that
            // area, so the next column can show its own.
            QToolTip::showText(help->globalPos(), PlainText::forToolTip(labels_[column]), this,
                               columnRect(column).toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

// One read-only graphic per column, keyed by its index and carrying the tooltip's text. It covers
// the full column, the same area that answers to hovering.
std::vector<AccessibleItem> FreeSpaceTrendChart::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
        AccessibleItem item;
        item.key = QString::number(i);
        item.role = QAccessible::Graphic;
        item.rect = columnRect(i);
        item.label = labels_[i];
        item.pressable = false;
        item.focusable = false;
        items.push_back(std::move(item));
    }
    return items;
}

// --- FreeSpaceTrendCard

FreeSpaceTrendCard::FreeSpaceTrendCard(QWidget* parent) : TrackerCard(8, parent) {
    auto* title = new TextLine(text(SpaceTrackerRules::kTrendTitle), {13, QFont::DemiBold}, Theme::ink(), Qt::ElideRight);
    auto* caption = new TextLine(text(SpaceTrackerRules::kTrendCaption), {9, QFont::Bold}, Theme::secondary());
    // The label's font is copied, changed and set again, as font() gives no way to alter it in
    // place.
    QFont tracked = caption->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    caption->setFont(tracked);
    caption->setKeepsWidth(true);
    QWidget* header = row({title, caption}, 8);
    // The title takes the spare width and is elided when that is short, while the caption keeps
    // its full width.
    static_cast<QBoxLayout*>(header->layout())->setStretchFactor(title, 1);
    content()->addWidget(header);

    barsPage_ = new QWidget;
    auto* bars = new QVBoxLayout(barsPage_);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(8);
    chart_ = new FreeSpaceTrendChart;
    change_ = new TextLine(QString(), {11, QFont::Medium}, Theme::reclaimText(), Qt::ElideRight);
    bars->addWidget(chart_);
    bars->addWidget(change_);

    auto* firstChecks = new Paragraph(text(SpaceTrackerRules::kFirstChecks), {11}, Theme::secondary());
    firstChecks->setAlignment(Qt::AlignCenter);
    firstChecks->setMinimumHeight(86);
    firstChecks_ = firstChecks;

    auto* body = new QWidget;
    // A stacked layout's size hint covers its largest page, so switching pages does not by itself
    // change the height the card asks for.
    body_ = new QStackedLayout(body);
    body_->addWidget(barsPage_);
    body_->addWidget(firstChecks_);
    content()->addWidget(body);
    // The bars page was added first and would otherwise be current before any bars have arrived.
    body_->setCurrentWidget(firstChecks_);
}

void FreeSpaceTrendCard::setInputs(std::vector<SpaceTrackerRules::TrendBar> bars,
                                   const std::optional<SpaceTrackerRules::ChangeLine>& change) {
    // Decided before the bars are moved into the chart, since a moved-from vector can no longer be
    // asked.
    const bool drawn = SpaceTrackerRules::drawsBars(bars);
    // When the bars are not to be drawn the chart is emptied, so it keeps no old columns for
    // assistive technology behind the text page.
    chart_->setBars(drawn ? std::move(bars) : std::vector<SpaceTrackerRules::TrendBar>());
    // The change line goes with the bars: without them it is dropped even if a change was passed
    // in.
    shownChange_ = drawn ? change : std::nullopt;
    change_->setVisible(shownChange_.has_value());
    if (shownChange_) {
        change_->setText(shownChange_->text);
        // Set along with the text each time, because the line may turn from shrinking to growing
        // between two refreshes.
        change_->setColour(shownChange_->shrank ? Theme::reviewText() : Theme::reclaimText());
    }
    body_->setCurrentWidget(drawn ? barsPage_ : firstChecks_);
}

// Asks the layout itself, so the answer cannot drift from the page on display.
bool FreeSpaceTrendCard::showsBars() const {
    return body_->currentWidget() == barsPage_;
}

}  // namespace SpaceTrackerParts
