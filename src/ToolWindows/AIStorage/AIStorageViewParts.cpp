/*
 * Builds the widgets between the window's header and its note and fills them from values the
 * caller has already decided. Constructors create and lay out the children once; setInputs,
 * setCounts and setContent then replace texts and, where needed, visibility and enabled state.
 * Clicks and typing leave as signals, and a new state comes back through those setters. The
 * summary and cleanup cards also have a compact form, which combines with the inputs in either
 * order because the texts involved are kept and applied again.
 */
#include "ToolWindows/AIStorage/AIStorageViewParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ViewKit/SearchFields.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/TightLayouts.h"

using SheetParts::text;
namespace Rules = AIStorageViewRules;

namespace {

// A warning symbol and a line in the review tone, the line as dark (light) as it takes to read on
// the card.
QWidget* warningLabel(TextLine*& line) {
    // The host has no parent yet, so the caller must add it to a layout, which takes ownership.
    // The text line goes back through the reference parameter: the caller shows or hides the host
    // as a whole and writes its text through the line.
    auto* host = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(host, 4);
    layout->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.circle"), 10, Theme::review(), QFont::Normal, 13));
    line = new TextLine(QString(), {10}, Theme::reviewText());
    line->setKeepsWidth(true);
    layout->addWidget(line);
    return host;
}

// A tool button that is only its symbol, tinted as the appearance asks.
QToolButton* symbolButton(const char* symbol, const ThemeColor& colour, int pixels) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(pixels, pixels));
    button->setIcon(SymbolCatalog::qicon(QString::fromLatin1(symbol), colour, colour.withOpacity(0.4)));
    return button;
}

}  // namespace

// --- SymbolTile

SymbolTile::SymbolTile(const QString& symbol, double side, double radius, double points, int weight, QWidget* parent)
    : QWidget(parent), symbol_(symbol), side_(side), radius_(radius), points_(points), weight_(weight) {
    // The cast drops a fraction, so a side of 40.5 gives a widget of 40 pixels.
    setFixedSize(static_cast<int>(side), static_cast<int>(side));
    // The tile holds nothing but a symbol, so assistive technology is not given an item for it.
    AccessibleItems::setHidden(this);
}

QSize SymbolTile::sizeHint() const {
    return QSize(static_cast<int>(side_), static_cast<int>(side_));
}

// The colours are resolved on each paint instead of being stored, so a repaint picks up what the
// theme gives at that moment.
void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::roundedRect(QRectF(rect()), radius_), Theme::accentSoft().resolved());
    // The symbol is drawn into a square one and a half times its point size, centred in the tile.
    // With a side of 40 and 20 points the square is 30 wide and starts at (40 - 30) / 2 = 5 from
    // the left and the top.
    const double box = points_ * 1.5;
    SymbolCatalog::paint(painter, QRectF((side_ - box) / 2, (side_ - box) / 2, box, box), symbol_,
                         Theme::accent().resolved(), weight_);
}

// --- AIStorageSummaryCard

AIStorageSummaryCard::AIStorageSummaryCard(QWidget* parent) : Panel(Theme::surface(), 1, 15, parent) {
    setBorder(Theme::border(), 0.7);
    // One layout of nested layouts, and only leaves shown and hidden: a text that grows makes
    // the whole row measure again.
    QHBoxLayout* row = TightLayouts::row(this, 13, QMargins(15, 15, 15, 15));
    // Kept, like the column of figures below, because setCompact changes the margins and the
    // direction of these same layouts later instead of building new ones.
    row_ = row;

    auto* figures = new QVBoxLayout;
    figures_ = figures;
    figures->setSpacing(4);
    total_ = new TextLine(QString(), {26, QFont::Bold, FontDesign::rounded}, Theme::ink());
    total_->setAnnounced(TextLine::Announced::everyChange);
    total_->setKeepsWidth(true);
    subtitle_ = new TextLine(QString(), {11}, Theme::secondary());
    subtitle_->setKeepsWidth(true);
    measured_ = new TextLine(QString(), {10}, Theme::secondary());
    measured_->setKeepsWidth(true);
    figures->addWidget(total_);
    figures->addWidget(subtitle_);
    figures->addWidget(measured_);
    row->addLayout(figures);
    // Takes up the free width, so the figures stay at the leading edge and whichever group is
    // shown stays at the trailing edge.
    row->addStretch(1);

    // Moving: a busy indicator beside what is being checked or moved, at most 250 wide.
    busy_ = new QProgressBar;
    // Equal ends tell QProgressBar that the amount of work is unknown, so it shows activity and no
    // share; setInputs never gives this bar a value.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(60, 6);
    row->addWidget(busy_, 0, Qt::AlignVCenter);
    auto* moveColumn = new QVBoxLayout;
    moveColumn->setSpacing(2);
    // This line and the paragraph below receive the same text. setInputs shows one of them during
    // a move: this one, cut off at the end, or the paragraph, which wraps.
    moveLine_ = new TextLine(QString(), {10}, Theme::secondary(), Qt::ElideRight);
    moveLine_->setAnnounced(TextLine::Announced::asProgress);
    moveLine_->setMaximumWidth(250);
    // Not aligned in the column, which would hold it to the height of one line; its text keeps
    // to the trailing edge.
    movingLine_ = new Paragraph(QString(), {10}, Theme::secondary());
    movingLine_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    movingLine_->setMaximumWidth(250);
    movePath_ = new TextLine(QString(), {10}, Theme::secondary());
    movePath_->setMaximumWidth(250);
    moveColumn->addWidget(moveLine_, 0, Qt::AlignRight);
    moveColumn->addWidget(movingLine_);
    moveColumn->addWidget(movePath_, 0, Qt::AlignRight);
    row->addLayout(moveColumn);

    // Scanning: the locations measured so far, what is measured now, and "Stop".
    scanBar_ = new QProgressBar;
    // The bar counts in thousandths of the whole scan, not in locations, so it has fine steps even
    // when few locations are measured.
    scanBar_->setRange(0, 1000);
    scanBar_->setTextVisible(false);
    scanBar_->setFixedSize(90, 6);
    row->addWidget(scanBar_, 0, Qt::AlignVCenter);
    auto* scanColumn = new QVBoxLayout;
    scanColumn->setSpacing(2);
    scanLine_ = new TextLine(QString(), {10, QFont::Medium}, Theme::secondary());
    scanLine_->setAnnounced(TextLine::Announced::asProgress);
    scanTool_ = new TextLine(QString(), {10, QFont::Medium}, Theme::secondary());
    scanColumn->addWidget(scanLine_, 0, Qt::AlignRight);
    scanColumn->addWidget(scanTool_, 0, Qt::AlignRight);
    row->addLayout(scanColumn);
    stop_ = SheetParts::button(QStringLiteral("Stop"));
    row->addWidget(stop_, 0, Qt::AlignVCenter);

    // Idle: the warnings and the button that measures again.
    unreadable_ = warningLabel(unreadableLine_);
    missing_ = warningLabel(missingLine_);
    row->addWidget(unreadable_, 0, Qt::AlignVCenter);
    row->addWidget(missing_, 0, Qt::AlignVCenter);
    // Created without a title; setInputs supplies it, since the wording depends on the state.
    scan_ = SheetParts::button(QString());
    ControlStyle::setProminent(scan_, ControlStyle::Tint::accent);
    row->addWidget(scan_, 0, Qt::AlignVCenter);

    connect(scan_, &QPushButton::clicked, this, &AIStorageSummaryCard::scanRequested);
    connect(stop_, &QPushButton::clicked, this, &AIStorageSummaryCard::stopRequested);
}

// Applies a whole summary at once. The side picks which trailing group is visible, and the parts
// of the other groups are hidden in the same call, so the caller need not reset anything between
// states.
void AIStorageSummaryCard::setInputs(const Rules::Summary& summary) {
    using Side = Rules::Summary::Side;
    total_->setText(text(summary.total));
    // Both texts are stored before showFigures runs, because it composes the labels from them and
    // setCompact calls it again later without a summary at hand.
    subtitleText_ = text(summary.subtitle);
    measuredText_ = summary.measured ? std::optional(text(*summary.measured)) : std::nullopt;
    showFigures();

    const bool moving = summary.side == Side::moving;
    busy_->setVisible(moving);
    moveLine_->setVisible(moving && !summary.moveLineWraps);
    moveLine_->setText(text(summary.moveLine));
    movingLine_->setVisible(moving && summary.moveLineWraps);
    movingLine_->setParagraphText(text(summary.moveLine));
    movePath_->setVisible(moving && summary.movePath.has_value());
    // Without a path the line keeps its former text but is hidden, so sideLines does not report
    // the stale value.
    if (summary.movePath) movePath_->setText(SheetParts::name(*summary.movePath));

    const bool scanning = summary.side == Side::scanning;
    for (QWidget* part : std::initializer_list<QWidget*>{scanBar_, scanLine_, scanTool_, stop_}) part->setVisible(scanning);
    // The share is clamped before it is scaled, so a value past the total cannot leave the bar's
    // range: 3 of 8 gives 0.375 and a bar value of 375, while 9 of 8 is held at 1 and gives 1000.
    scanBar_->setValue(static_cast<int>(std::lround(1000 * std::clamp(summary.scanValue / summary.scanTotal, 0.0, 1.0))));
    scanLine_->setText(text(summary.scanLine));
    scanTool_->setText(SheetParts::name(summary.scanTool));

    const bool idle = summary.side == Side::idle;
    unreadable_->setVisible(idle && summary.unreadableLine.has_value());
    if (summary.unreadableLine) unreadableLine_->setText(text(*summary.unreadableLine));
    missing_->setVisible(idle && summary.missingLine.has_value());
    if (summary.missingLine) missingLine_->setText(text(*summary.missingLine));
    scan_->setVisible(idle);
    PlainText::setButtonText(scan_, text(summary.scanButton));
}

// The constructor's insets of 15 and spacing of 4 are the roomy form, matching the initial false
// of compact_. That is why a first call with false may return early.
void AIStorageSummaryCard::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    const int inset = compact ? 10 : 15;
    row_->setContentsMargins(inset, inset, inset, inset);
    // The subtitle beside the total, with the measuring date after it, shortened where the card
    // is narrow.
    subtitle_->setKeepsWidth(!compact);
    // Turning the layout keeps the same three labels in the same order, so no widget is moved or
    // created again. In the compact form the third is then hidden by showFigures.
    figures_->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    figures_->setSpacing(compact ? 10 : 4);
    showFigures();
}

// Places the measuring date in one of two spots, never both. With the subtitle "A" and the date
// "B", the roomy card shows "A" with "B" on its own line, and the compact card shows "A · B" on
// one. Without a date the subtitle stands alone in both forms.
void AIStorageSummaryCard::showFigures() {
    const bool beside = compact_ && measuredText_;
    subtitle_->setText(beside ? subtitleText_ + QStringLiteral(" \u00B7 ") + *measuredText_ : subtitleText_);
    measured_->setVisible(measuredText_ && !compact_);
    if (measuredText_) measured_->setText(*measuredText_);
}

QString AIStorageSummaryCard::totalText() const {
    return total_->text();
}

// Returns the stored subtitle, not the label's text, so the date appended in the compact form is
// not part of it.
QString AIStorageSummaryCard::subtitleText() const {
    return subtitleText_;
}

QStringList AIStorageSummaryCard::sideLines() const {
    QStringList lines;
    // Visibility is asked relative to the card, so the answer holds even while the card itself is
    // not on screen. It also takes parents in between into account: a warning line counts as
    // hidden when its host is.
    if (moveLine_->isVisibleTo(this)) lines << moveLine_->text();
    if (movingLine_->isVisibleTo(this)) lines << movingLine_->text();
    for (const TextLine* line : {movePath_, scanLine_, scanTool_, unreadableLine_, missingLine_}) {
        if (line->isVisibleTo(this)) lines << line->text();
    }
    return lines;
}

// --- AIStorageSearchBar

AIStorageSearchBar::AIStorageSearchBar(QWidget* parent) : Panel(Theme::surface(), 1, 10, parent) {
    setBorder(Theme::border(), 0.7);
    setFixedHeight(34);
    QHBoxLayout* row = TightLayouts::row(this, 9, QMargins(11, 0, 11, 0));

    search_ = symbolButton("magnifyingglass", Theme::secondary(), 14);
    PlainText::setToolTip(search_, text(Rules::kSearchHelp));
    search_->setAccessibleName(text(Rules::kSearchButtonLabel));
    row->addWidget(search_);

    field_ = new QLineEdit;
    SearchFields::drawOnParent(field_);
    field_->setFont(ViewFonts::font(11));
    field_->setPlaceholderText(text(Rules::kSearchPlaceholder));
    field_->setAccessibleName(text(Rules::kSearchFieldLabel));
    SearchFields::clearOnEscape(field_);
    row->addWidget(field_, 1);

    clear_ = symbolButton("xmark.circle.fill", Theme::secondary(), 13);
    clear_->setAccessibleName(text(Rules::kClearSearchLabel));
    row->addWidget(clear_);

    count_ = new TextLine(QString(), {10, QFont::Medium, FontDesign::standard, true}, Theme::secondary());
    count_->setKeepsWidth(true);
    row->addWidget(count_);

    connect(search_, &QToolButton::clicked, this, &AIStorageSearchBar::focusField);
    // Clearing leaves the focus where it was.
    connect(clear_, &QToolButton::clicked, field_, &QLineEdit::clear);
    // This signal of QLineEdit fires for typing and for changes made by code alike, so the clear
    // button and the listeners follow both. The button is brought up to date before the change is
    // passed on.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        refreshClear();
        emit textChanged(typed);
    });
    // No text change has happened yet, so the clear button's first state has to be set by hand.
    refreshClear();
}

// The wording depends on the text in the field at the time of the call, so call this after the
// search text has changed, not before. The bar does not call it itself when the user types.
void AIStorageSearchBar::setCounts(int64_t visible, int64_t total) {
    count_->setText(text(Rules::searchCountText(field_->text(), visible, total)));
    // Said once the typing pauses.
    countSpoken_.follow(field_, field_->text(),
                        field_->text().isEmpty() ? QString() : text(Rules::searchCountSpeech(visible, total)));
}

QString AIStorageSearchBar::countText() const {
    return count_->text();
}

void AIStorageSearchBar::focusField() {
    // A QLineEdit that gains the focus for this reason selects its contents, so the user can type
    // a new search over the old one or keep it.
    field_->setFocus(Qt::ShortcutFocusReason);
}

void AIStorageSearchBar::refreshClear() {
    clear_->setVisible(Rules::showsClearButton(field_->text()));
}

// --- AIStorageCleanupBar

AIStorageCleanupBar::AIStorageCleanupBar(QWidget* parent) : Panel(Theme::accentSoft(), 0.3, 11, parent) {
    auto* column = new QVBoxLayout(this);
    column_ = column;
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(9);

    // The selection and the note share one holder so that setCompact can move them between the
    // column and the button row as a unit.
    auto* texts = new QWidget;
    texts_ = texts;
    QVBoxLayout* textsLayout = TightLayouts::column(texts, 3);
    selection_ = new TextLine(QString(), {12, QFont::DemiBold}, Theme::ink());
    selection_->setAnnounced(TextLine::Announced::everyChange);
    note_ = new Paragraph(QString(), {10}, Theme::secondary());
    textsLayout->addWidget(selection_);
    textsLayout->addWidget(note_);
    column->addWidget(texts);

    select_ = SheetParts::button(QString());
    clear_ = SheetParts::button(text(Rules::kClear));
    move_ = SheetParts::button(text(Rules::kMoveToTrash));
    ControlStyle::setProminent(move_, ControlStyle::Tint::reclaim);
    ProminentButton::setSymbol(move_, QStringLiteral("trash"));
    auto* actions = new QWidget;
    QHBoxLayout* actionsLayout = TightLayouts::row(actions, 8);
    actions_ = actionsLayout;
    actionsLayout->addWidget(select_);
    actionsLayout->addWidget(clear_);
    actionsLayout->addStretch(1);
    // Extra room on top of the row's own spacing. It keeps the move button apart from the others
    // when the bar is so narrow that the stretch shrinks to nothing.
    actionsLayout->addSpacing(8);
    actionsLayout->addWidget(move_);
    column->addWidget(actions);

    connect(select_, &QPushButton::clicked, this, &AIStorageCleanupBar::selectRequested);
    connect(clear_, &QPushButton::clicked, this, &AIStorageCleanupBar::clearRequested);
    connect(move_, &QPushButton::clicked, this, &AIStorageCleanupBar::moveRequested);
}

void AIStorageCleanupBar::setCompact(bool compact) {
    // More than a shortcut: the moves below assume that the texts are in the other layout. Running
    // the roomy branch twice would take the select button's item out of the row and delete it.
    if (compact == compact_) return;
    compact_ = compact;
    const int inset = compact ? 9 : 12;
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(compact ? 7 : 9);
    note_->setVisible(!compact);
    // The hidden note still holds its text, which serves as the tool tip here; the roomy form
    // shows the note itself and clears the tip.
    PlainText::setToolTip(selection_, compact ? note_->text() : QString());
    // The selection beside the buttons, on one line.
    if (compact) {
        column_->removeWidget(texts_);
        // Inserting the holder into this row also gives it a new parent widget, but the labels
        // inside stay the same objects, so the stored pointers remain valid. The row then begins
        // with texts, spacing, select, clear.
        actions_->insertWidget(0, texts_, 0, Qt::AlignVCenter);
        actions_->insertSpacing(1, 8);
    } else {
        actions_->removeWidget(texts_);
        // Removing the texts first has moved the spacing to index 0; in the other order this would
        // take the texts' item. takeAt hands the item over to the caller, hence the delete.
        delete actions_->takeAt(0);  // the spacing after it
        column_->insertWidget(0, texts_);
    }
}

void AIStorageCleanupBar::setInputs(const Rules::CleanupBar& bar) {
    selection_->setText(text(bar.selectionLine));
    note_->setParagraphText(text(bar.note));
    // Must follow the new note text, since the tip is a copy and would otherwise show the previous
    // note.
    if (compact_) PlainText::setToolTip(selection_, note_->text());
    PlainText::setButtonText(select_, text(bar.selectTitle));
    PlainText::setToolTip(select_, text(bar.selectHelp));
    select_->setEnabled(bar.selectEnabled);
    clear_->setEnabled(bar.clearEnabled);
    move_->setEnabled(bar.moveEnabled);
}

QString AIStorageCleanupBar::selectionText() const {
    return selection_->text();
}

QString AIStorageCleanupBar::noteText() const {
    // The note is returned in the compact form too, where it is hidden and reachable as a tool
    // tip.
    return note_->text();
}

// --- AIStoragePlaceholder

AIStoragePlaceholder::AIStoragePlaceholder(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = TightLayouts::column(this, 8);
    // Equal stretches here and at the end share the spare height and keep the group in the middle.
    column->addStretch(1);
    symbol_ = new SymbolIcon(QStringLiteral("sparkles"), 30, Theme::secondary(), QFont::Normal, 46);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addSpacing(2);
    title_ = new TextLine(QString(), {17, QFont::Bold}, Theme::ink());
    title_->setKeepsWidth(true);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    // Centred between stretches rather than by an alignment: an aligned item gets the height of
    // its ideal width, one line, and the column learns the wrapped height only through a row
    // that knows the paragraph's width.
    line_ = new Paragraph(QString(), {12}, Theme::secondary());
    line_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A fixed width makes the wrapping, and so the height the paragraph needs, independent of the
    // window's width.
    line_->setFixedWidth(420);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(line_);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

void AIStoragePlaceholder::setContent(const QString& symbol, const QString& title, const QString& line) {
    symbol_->setSymbol(symbol);
    title_->setText(title);
    line_->setParagraphText(line);
    // A hidden widget takes no room in a layout, so a placeholder without a line has no gap under
    // its title.
    line_->setVisible(!line.isEmpty());
}

QString AIStoragePlaceholder::title() const {
    return title_->text();
}

QString AIStoragePlaceholder::line() const {
    return line_->text();
}

// --- AIStorageScanningView

AIStorageScanningView::AIStorageScanningView(const ViewEnvironment& environment, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = TightLayouts::column(this, 0);
    column->addStretch(1);
    auto* row = new QWidget;
    QHBoxLayout* rowItems = TightLayouts::row(row, 15);
    rowItems->addWidget(new PimmoMascot(62, environment.mascotArtwork()), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    QVBoxLayout* textsLayout = TightLayouts::column(texts, 5);
    auto* title = new TextLine(text(Rules::kScanningTitle), {16, QFont::DemiBold, FontDesign::rounded}, Theme::ink());
    title->setKeepsWidth(true);
    textsLayout->addWidget(title);
    textsLayout->addWidget(new TextLine(text(Rules::kScanningLine), {12}, Theme::secondary()));
    rowItems->addWidget(texts, 0, Qt::AlignVCenter);
    column->addWidget(row, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
