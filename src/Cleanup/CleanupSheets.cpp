/*
 * Builds the two cleanup sheets as widget trees: a header, a scrolling list of cards, and a bottom
 * row of buttons. The confirmation is filled once from the selected items and only emits signals
 * for cancelling or cleaning. The result sheet is filled once from the report, after which
 * setMapState changes its footer as the map refresh proceeds. Neither runs a cleanup or a scan
 * itself; whoever shows the sheet acts on its signals.
 */
#include "Cleanup/CleanupSheets.h"

#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/CleanupSheetTexts.h"
#include "Scanning/FinderActions.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/BreakingParagraph.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/WindowTitles.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using SheetParts::name;
using SheetParts::text;

namespace {

QWidget* header(double mascotSize, const QString& title, double titlePoints, const QString& summary, int spacing,
                const ViewEnvironment& environment) {
    auto* titles = new QWidget;
    auto* column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    // The outer spacing also picks the gap between title and summary: the confirmation passes 14
    // and gets 4, the result sheet passes 12 and gets 3. Changing the 14 in the caller therefore
    // tightens the titles too, unless this test follows.
    column->setSpacing(spacing == 14 ? 4 : 3);
    column->addWidget(new TextLine(title, {titlePoints, QFont::Bold, FontDesign::rounded}, Theme::ink()));
    column->addWidget(new TextLine(summary, {12}, Theme::secondary()));
    return SheetParts::row({new PimmoMascot(mascotSize, environment.mascotArtwork()), titles, nullptr}, spacing);
}

// A monospaced path, selectable, on at most two lines: a longer one keeps its start and its end
// around "…", and a copy of it holds the whole path.
BreakingParagraph* pathLabel(const std::string& path, double points) {
    auto* label = new BreakingParagraph(name(path), {points, QFont::Normal, FontDesign::monospaced}, Theme::secondary());
    label->setMaxLines(2);
    return label;
}

}  // namespace

// Cards appear in the order of `items`. `measuredBytes` is passed in rather than summed here,
// because the items' own sizes may count shared folders twice.
CleanupConfirmationView::CleanupConfirmationView(const std::vector<Recommendation>& items, int64_t measuredBytes,
                                                 int reviewCount, ViewEnvironment environment, QWidget* parent)
    : SheetFrame(QSize(600, 590), 22, 16, parent) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Clean Selected Space")));
    content()->addWidget(header(56, QStringLiteral("Clean selected space?"), 23,
                                text(CleanupSheetTexts::confirmationSummary(items.size(), measuredBytes)), 14,
                                environment));
    content()->addWidget(new Paragraph(
        QStringLiteral("Tavrik will perform only the actions below. The final space saved may be lower than the "
                       "scanned size."),
        {13}, Theme::secondary()));

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(9);
    for (const Recommendation& item : items) {
        auto* card = new Panel(Theme::background(), 1, 11);
        card->setBorder(Theme::border(), 1);
        // The id as object name lets a card be found among its siblings; the result sheet names
        // its cards the same way.
        card->setObjectName(QString::fromStdString(item.id));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(12, 12, 12, 12);
        cardLayout->setSpacing(7);
        const QString sizeText = text(SizeText::string(item.bytes));
        auto* size = new TextLine(sizeText, {12, QFont::DemiBold, FontDesign::rounded}, Theme::ink());
        size->setKeepsWidth(true);
        // Titles, paths, reasons and tool output go through `name` in these sheets, while the
        // app's own sentences and sizes go through `text`. Give a new label the one that fits
        // where its words come from.
        auto* title = new TextLine(name(item.title), {13, QFont::DemiBold}, Theme::ink());
        cardLayout->addWidget(SheetParts::row(
            {new SymbolIcon(text(CleanupSheetTexts::actionSymbol(item)), 13, Theme::reclaim()), title, nullptr, size}, 8));
        const QString action = text(CleanupExecutor::actionDescription(item));
        // The action is cut at the right end when the card is too narrow, while the accessible
        // name set below is built from the full sentence.
        auto* actionLine = new TextLine(action, {11}, Theme::secondary(), Qt::ElideRight);
        // Read as one line with the item and its size: two items' identical actions are two
        // lines, not one a screen reader drops as a repeat, and a size alone is too short to be
        // read at all. The title and the size are then not read on their own.
        actionLine->setAccessibleName(
            PlainText::spoken(name(item.title) + QStringLiteral(", ") + sizeText + QStringLiteral(": ") + action));
        AccessibleItems::setHidden(title);
        AccessibleItems::setHidden(size);
        cardLayout->addWidget(actionLine);
        // An item without paths shows just its title, size and action. Refusals are looked up by
        // the exact path string, so the keys of refusedFolders must be spelled as in `paths`.
        for (const std::string& path : item.paths) {
            cardLayout->addWidget(pathLabel(path, 10));
            // Said before anything moves: a folder no Trash can take stays where it is.
            if (const auto refused = item.refusedFolders.find(path); refused != item.refusedFolders.end()) {
                auto* note = new Paragraph(text(CleanupSheetTexts::stayingFolderNote(refused->second)), {10},
                                           Theme::reviewText());
                note->setWordWrap(true);
                auto* mark = new SymbolIcon(QStringLiteral("exclamationmark.circle"), 10, Theme::review(),
                                            QFont::Normal, 13);
                cardLayout->addWidget(SheetParts::row({mark, note}, 4));
            }
        }
        rows->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay packed at the top instead of spreading over
    // the list.
    rows->addStretch(1);
    // The stretch of 1 gives the list the sheet's spare height, so a long selection scrolls while
    // the header, notes and buttons stay in view.
    content()->addWidget(SheetParts::scrolling(list, false, QStringLiteral("Selected items")), 1);

    auto* notes = new QWidget;
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(4);
    // Yields one to three paragraphs: the overlap and Trash notes come only when they apply, the
    // package-tool note every time.
    for (const std::string& note : CleanupSheetTexts::confirmationNotes(items, measuredBytes, reviewCount))
        notesLayout->addWidget(new Paragraph(text(note), {11}, Theme::secondary()));
    content()->addWidget(notes);

    cancel_ = SheetParts::button(QStringLiteral("Cancel"));
    clean_ = SheetParts::button(QStringLiteral("Clean selected items"));
    // Prominent, but no key presses it: a cleanup starts only from a click.
    ProminentButton::mark(clean_, Theme::reclaim());
    // With nothing selected the sheet still opens, but Cancel is the only button that can be
    // pressed.
    clean_->setEnabled(!items.empty());
    content()->addWidget(SheetParts::row({cancel_, nullptr, clean_}, 8));
    // Focus starts on Cancel, so a key pressed as the sheet opens cannot land on the button that
    // cleans.
    SheetButtons::setFirstFocus(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    // Only asks: the presenter closes the sheet and starts the cleanup.
    connect(clean_, &QPushButton::clicked, this, &CleanupConfirmationView::cleanRequested);
}

// `fileManager` is kept by reference in the click handlers of the reveal buttons, so it must
// outlive this view. `report_` is read again at each setMapState call, for the sentence about
// emptying the Trash.
CleanupResultView::CleanupResultView(const CleanupReport& report, FileManagerHandOff& fileManager,
                                     ViewEnvironment environment, QWidget* parent)
    : SheetFrame(QSize(570, 470), 22, 16, parent), report_(report) {
    setWindowTitle(WindowTitles::named(QStringLiteral("Cleanup Results")));
    content()->addWidget(header(52, text(CleanupSheetTexts::resultTitle(report)), 22,
                                text(CleanupSheetTexts::progressSummary(report)), 12, environment));

    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    for (const CleanupItemResult& result : report.results) {
        auto* card = new Panel(Theme::background(), 1, 10);
        card->setObjectName(QString::fromStdString(result.id));
        auto* cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(12, 12, 12, 12);
        cardLayout->setSpacing(10);
        // Partly completed and failed results share the exclamation mark; only full success gets
        // the check mark. The detail sentence tells the two apart.
        cardLayout->addWidget(
            new SymbolIcon(result.succeeded ? QStringLiteral("checkmark.circle.fill")
                                            : QStringLiteral("exclamationmark.circle.fill"),
                           15, result.succeeded ? Theme::reclaim() : Theme::review()),
            0, Qt::AlignTop);
        // This layout has no parent yet. The widgets put in it get theirs when cardLayout takes
        // the column at the end of the card, so that call must stay.
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        auto* title = new TextLine(name(result.title), {13, QFont::DemiBold}, Theme::ink());
        column->addWidget(title);
        // A tool's output may hold a run without a space wider than the card: it breaks where its
        // line ends.
        auto* detail = new BreakingParagraph(name(result.detail), {11}, Theme::secondary());
        // Each card has a child of this name, so a lookup has to start from the card, whose own
        // name is the result's id.
        detail->setObjectName(QStringLiteral("detail"));
        // Read with the item it tells of: two items' identical sentences are two lines, not one
        // a screen reader drops as a repeat. The title above it is then not read on its own, or
        // the item's name would be heard twice in a row.
        detail->setAccessibleName(PlainText::spoken(name(result.title) + QStringLiteral(": ") + name(result.detail)));
        AccessibleItems::setHidden(title);
        column->addWidget(detail);
        // Depends on the list itself and not on `succeeded`, so the button appears exactly when
        // there are folders to show.
        if (!result.failedFolders.empty()) {
            auto* disclosure = new QToolButton;
            disclosure->setObjectName(QStringLiteral("failedFolders"));
            // The list is opened and closed by `toggled`, which a button emits only while it is
            // checkable.
            disclosure->setCheckable(true);
            disclosure->setArrowType(Qt::RightArrow);
            // A tool button shows only its icon by default; without this style the arrow would
            // appear but the folder count beside it would not.
            disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            disclosure->setAutoRaise(true);
            disclosure->setFont(ViewFonts::font(11, QFont::Medium));
            PlainText::setButtonText(disclosure, text(CleanupSheetTexts::failedFoldersLabel(result.failedFolders.size())));
            ThemeBinding::setColor(disclosure, {QPalette::ButtonText},
                                   Theme::review().asSmallTextOn({Theme::background(), Theme::surface(), Theme::border()}));
            column->addSpacing(4);
            column->addWidget(disclosure, 0, Qt::AlignLeft);
            auto* failures = new QWidget;
            failures->setObjectName(QStringLiteral("failedFolderList"));
            auto* failureLayout = new QVBoxLayout(failures);
            failureLayout->setContentsMargins(0, 5, 0, 0);
            failureLayout->setSpacing(6);
            for (const CleanupFolderFailure& failure : result.failedFolders) {
                auto* texts = new QWidget;
                auto* textLayout = new QVBoxLayout(texts);
                textLayout->setContentsMargins(0, 0, 0, 0);
                textLayout->setSpacing(3);
                textLayout->addWidget(new Paragraph(name(failure.reason), {11, QFont::Medium}, Theme::ink()));
                // No line limit is set here, unlike in pathLabel: a folder that stayed behind is
                // shown with its whole path.
                auto* path = new BreakingParagraph(name(failure.path), {10, QFont::Normal, FontDesign::monospaced},
                                                   Theme::secondary());
                textLayout->addWidget(path);
                auto* reveal = new QToolButton;
                reveal->setAutoRaise(true);
                reveal->setFixedSize(23, 23);
                reveal->setIcon(SymbolCatalog::qicon(QStringLiteral("arrow.up.forward.square"), Theme::accent(),
                                                     Theme::secondary()));
                PlainText::setToolTip(reveal, PlatformWords::text(PlatformWords::kShowThisLocation));
                // The path is part of the spoken name, because the buttons look alike and share
                // one tooltip; without it a screen reader could not tell them apart.
                reveal->setAccessibleName(PlainText::spoken(PlainText::forLabel(PlatformWords::text(PlatformWords::kShowNamedLead) + name(failure.path) +
                                                              PlatformWords::text(PlatformWords::kInFileManager))));
                // The click comes long after this constructor has returned, so the handler holds
                // its own copy of the path instead of a reference into the caller's report.
                const std::string target = failure.path;
                connect(reveal, &QToolButton::clicked, this,
                        [&fileManager, target] { FinderActions::reveal(target, fileManager); });
                auto* line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(texts, 1, Qt::AlignTop);
                line->addSpacing(4);
                line->addWidget(reveal, 0, Qt::AlignTop);
                failureLayout->addLayout(line);
            }
            // An explicit hide is needed: a child widget that was never hidden is shown together
            // with its parent, and the list would start open under a closed arrow.
            failures->setVisible(false);
            // `failures` is the context object and `disclosure` the sender, so the connection ends
            // as soon as either is destroyed and the captured pointers are not used after that.
            connect(disclosure, &QToolButton::toggled, failures, [disclosure, failures](bool open) {
                disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
                failures->setVisible(open);
            });
            column->addWidget(failures);
        }
        // The stretch lets the texts take all the width that the symbol leaves.
        cardLayout->addLayout(column, 1);
        cards->addWidget(card);
    }
    cards->addStretch(1);
    content()->addWidget(SheetParts::scrolling(list, false, QStringLiteral("Results")), 1);

    // The spinner, status text and "Scan again" button must all exist before setMapState runs at
    // the end of this constructor, as it uses each of them without a check.
    spinner_ = new ActivitySpinner(16, environment);
    status_ = new Paragraph(QString(), {11}, Theme::secondary());
    scanAgain_ = SheetParts::button(QStringLiteral("Scan again"));
    done_ = SheetParts::button(QStringLiteral("Done"));
    ProminentButton::mark(done_);
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(spinner_);
    footerLayout->addWidget(status_, 1);
    footerLayout->addSpacing(10);
    footerLayout->addWidget(scanAgain_);
    footerLayout->addWidget(done_);
    content()->addWidget(footer);
    SheetButtons::setFirstFocus(done_);
    connect(done_, &QPushButton::clicked, this, &SheetFrame::dismissRequested);
    // The sheet is dismissed before the scan is asked for. The second signal is emitted from this
    // same object, so a slot on dismissRequested must not delete the view at once; deleteLater
    // leaves it alive long enough.
    connect(scanAgain_, &QPushButton::clicked, this, [this] {
        emit dismissRequested();
        emit scanAgainRequested();
    });
    // Starts as if no refresh were running and no new map existed: the spinner is hidden and "Scan
    // again" is offered. The owner has to call setMapState again when a refresh starts or ends.
    setMapState(false, false);
}

// Sets all three footer parts from the same two flags, so they cannot disagree. While refreshing,
// the spinner shows and the button is hidden; once the map is updated both are hidden and only the
// sentence remains.
void CleanupResultView::setMapState(bool isRefreshingMap, bool hasUpdatedMap) {
    spinner_->setVisible(isRefreshingMap);
    status_->setParagraphText(text(CleanupSheetTexts::mapStatus(report_, isRefreshingMap, hasUpdatedMap)));
    scanAgain_->setVisible(CleanupSheetTexts::offersScanAgain(isRefreshingMap, hasUpdatedMap));
}

// Reads the sentence back from the widget, so it reflects the latest setMapState call.
QString CleanupResultView::statusText() const { return status_->text(); }
