/*
 * Builds the duplicate finder's window once and from then on brings its widgets in line with the
 * finder, the disk map and the window's own filter state. Signals of the two models request a
 * refresh through `refresh_`, while the window's own actions change the finder or `state_` and
 * then mostly run one directly. A refresh fills the control card, filters the groups through
 * `filterCache_`, chooses the page to show, hands the list its groups and selection, and ends with
 * the spoken messages and the report sheet. The list points into the current result, so it must be
 * given new groups or emptied whenever that result goes.
 */
#include "ToolWindows/Duplicates/DuplicateResultsView.h"

#include <QAccessible>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "DiskMap/DiskMapModel.h"
#include "ToolWindows/Duplicates/DuplicateFilterBar.h"
#include "ToolWindows/Duplicates/DuplicateGroupList.h"
#include "ToolWindows/Duplicates/DuplicateGroupRules.h"
#include "ToolWindows/Duplicates/DuplicateTrashSheets.h"
#include "ToolWindows/Duplicates/DuplicateWindowParts.h"
#include "ToolWindows/MoveSheetPresenting.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/TightLayouts.h"
#include "Platform/CrashHandler.h"

namespace Rules = DuplicateWindowRules;

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The tones are those of `DuplicateWindowRules`, which `Rules` stands for here, not the `Tone` of
// `DuplicateGroupRules`. With no default case, a compiler that checks switches can point out a
// tone added later; ink leaves the switch for the shared return.
ThemeColor colourOf(Rules::Tone tone) {
    switch (tone) {
        case Rules::Tone::review:
            return Theme::review();
        case Rules::Tone::secondary:
            return Theme::secondary();
        case Rules::Tone::ink:
            break;
    }
    return Theme::ink();
}

}  // namespace

// `folders_` is made from `finder_`, and members are initialised in the order they are declared,
// so `finder_` has to be declared before it. The models are held as they come from the context and
// are used for as long as the window lives.
DuplicateResultsView::DuplicateResultsView(const ToolWindowContext& context, QWidget* parent)
    : ToolWindow(TavrikTool::duplicates, parent),
      model_(context.diskMap),
      finder_(context.duplicates),
      environment_(context.environment),
      folders_(UserFolders::forHome(finder_.homeDirectory())) {
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    auto* headerSpace = new QWidget;
    headerSpace->setFixedHeight(20);
    layout->addWidget(headerSpace);
    layout->addWidget(makeScopeRow());
    layout->addWidget(makeControlCard());

    // The order of the pages matters: `refresh` shows the results by index 1, so the introduction
    // has to be added first.
    content_ = new QStackedWidget;
    intro_ = new DuplicateNoticeView(DuplicateNoticeView::introStyle());
    content_->addWidget(intro_);
    content_->addWidget(makeResults());
    layout->addWidget(content_, 1);

    // Return presses none of the window's buttons: the sheet would otherwise hand it to one.
    SheetParts::setDefaultButton(this, nullptr);

    // In a short window (a small screen, a large scale) the fixed rows take less room, so that the
    // groups keep room for three of their lines: the header without its icon and subtitle (the
    // scope row names the folder), the measuring date as the files count's tool tip, the notes
    // under the groups and under the selection on one line or as its tool tip, tighter spaces.
    ScreenFit::compactBelow(this, kCompactBelow, [this, layout, headerSpace](bool compact) {
        // The wide values here repeat the ones set where each row is made (13 under the scope row,
        // 15 around the control card, 14 and 9 around the summary, and so on). Change them in both
        // places, or the window looks different once it has been compact and wide again.
        const int margin = compact ? 16 : 24;
        layout->setContentsMargins(margin, margin, margin, margin);
        headerTile_->setVisible(!compact);
        subtitle_->setVisible(!compact);
        headerSpace->setFixedHeight(compact ? 10 : 20);
        scopeRow_->layout()->setContentsMargins(0, 0, 0, compact ? 8 : 13);
        controlCard_->layout()->setContentsMargins(compact ? QMargins(12, 9, 12, 9) : QMargins(15, 15, 15, 15));
        summaryRow_->setContentsMargins(0, compact ? 8 : 14, 0, compact ? 6 : 9);
        measured_->setVisible(!compact);
        measuredSpace_->setFixedHeight(compact ? 0 : 8);
        noteSpace_->setFixedHeight(compact ? 8 : 12);
        // The note exists twice, as a wrapping paragraph and as a single line, and one of the two
        // shows at a time. `refresh` fills both, so switching needs no new text.
        resultNote_->setVisible(!compact);
        resultNoteLine_->setVisible(compact);
        selectionBar_->layout()->setContentsMargins(0, compact ? 8 : 14, 0, 0);
        selectionDetail_->setVisible(!compact);
        // With the detail line hidden, its words move to the tool tip of the line above; the wide
        // layout clears that tip again. `refresh` renews the tip when the words change while
        // compact.
        PlainText::setToolTip(selectionLine_, compact ? selectionDetail_->text() : QString());
    });

    // These go through `request` and not `runNow`. Giving `this` as the context ends the
    // connections with the window, which the models may outlive.
    for (auto signal : {&DuplicatesModel::searchChanged, &DuplicatesModel::selectionChanged})
        connect(&finder_, signal, this, [this] { refresh_.request(); });
    for (auto signal : {&DiskMapModel::mapChanged, &DiskMapModel::scanActivityChanged})
        connect(&model_, signal, this, [this] { refresh_.request(); });
    // Has to come last: a refresh reaches into the filter bar, the list, the notices and the
    // selection bar without checking that they exist.
    refresh_.runNow();
}

DuplicateResultsView::~DuplicateResultsView() = default;

// The one rule for closing: `refresh` enables the "Done" button by it, and the button's click asks
// it once more.
bool DuplicateResultsView::mayClose() const {
    return Rules::mayClose(finder_.state());
}

QWidget* DuplicateResultsView::makeHeader() {
    auto* header = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(header, 14);

    auto* tile = new Panel(Theme::accentSoft(), 0.7, 14);
    headerTile_ = tile;
    tile->setFixedSize(46, 46);
    QVBoxLayout* tileLayout = TightLayouts::column(tile, 0);
    tileLayout->addWidget(new SymbolIcon(QStringLiteral("square.on.square"), 22, Theme::accent(), QFont::Medium, 46),
                          0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignTop);

    auto* titles = new QWidget;
    QVBoxLayout* titleColumn = TightLayouts::column(titles, 4);
    titleColumn->addWidget(new TextLine(text(Rules::kTitle), {24, QFont::Bold, FontDesign::rounded}, Theme::ink()));
    subtitle_ = new TextLine(QString(), {12}, Theme::secondary(), Qt::ElideMiddle);
    titleColumn->addWidget(subtitle_);
    layout->addWidget(titles, 1, Qt::AlignTop);

    done_ = SheetParts::button(text(Rules::kDone));
    // Asked again at the click, because the button's enabled state dates from the last refresh and
    // the finder may have moved on since.
    connect(done_, &QPushButton::clicked, this, [this] {
        if (mayClose()) emit closeRequested();
    });
    layout->addWidget(done_, 0, Qt::AlignTop);
    return header;
}

// Makes the two folder buttons, which differ only in the flag they hand to `chooseScope`. Which
// one is marked is not set by the click: `refresh` reads it back from the finder's scope.
QWidget* DuplicateResultsView::makeScopeRow() {
    scopeRow_ = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(scopeRow_, 8);
    layout->setContentsMargins(0, 0, 0, 13);
    layout->addWidget(new TextLine(text(Rules::kScopeLabel), {11, QFont::DemiBold}, Theme::secondary()));
    homeFolder_ = new ScopeButton(text(Rules::kHomeFolder));
    wholeDisk_ = new ScopeButton(text(Rules::kEntireStartupDisk));
    connect(homeFolder_, &QAbstractButton::clicked, this, [this] { chooseScope(false); });
    connect(wholeDisk_, &QAbstractButton::clicked, this, [this] { chooseScope(true); });
    layout->addWidget(homeFolder_);
    layout->addWidget(wholeDisk_);
    layout->addStretch(1);
    return scopeRow_;
}

// Both buttons are made side by side and `applyControlCard` shows at most one of them. Their
// clicks go straight to the finder; the card changes when the finder's signals bring a refresh.
QWidget* DuplicateResultsView::makeControlCard() {
    auto* card = new Panel(Theme::accentSoft(), 0.35, 12);
    controlCard_ = card;
    QHBoxLayout* layout = TightLayouts::row(card, 10);
    layout->setContentsMargins(15, 15, 15, 15);
    busy_ = new ScanOrbitIndicator(14, environment_);
    layout->addWidget(busy_, 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    QVBoxLayout* lines = TightLayouts::column(texts, 3);
    cardTitle_ = new TextLine(QString(), {12, QFont::DemiBold}, Theme::ink(), Qt::ElideRight);
    cardDetail_ = new TextLine(QString(), {11}, Theme::secondary(), Qt::ElideMiddle);
    lines->addWidget(cardTitle_);
    lines->addWidget(cardDetail_);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addSpacing(2);  // with the row's spacing: at least 12 before the button

    stop_ = SheetParts::button(text(Rules::kStop));
    connect(stop_, &QPushButton::clicked, &finder_, &DuplicatesModel::cancelDuplicateScan);
    find_ = SheetParts::button(text(Rules::kFindDuplicates));
    ControlStyle::setProminent(find_, ControlStyle::Tint::accent);
    connect(find_, &QPushButton::clicked, &finder_, &DuplicatesModel::findDuplicates);
    layout->addWidget(stop_, 0, Qt::AlignVCenter);
    layout->addWidget(find_, 0, Qt::AlignVCenter);
    return card;
}

// Lays out the page shown once there is a result. The texts start empty, as `refresh` fills them,
// and the spacers and the summary's layout are kept as members because the compact layout changes
// their sizes.
QWidget* DuplicateResultsView::makeResults() {
    auto* results = new QWidget;
    QVBoxLayout* layout = TightLayouts::column(results, 0);

    auto* summary = new QWidget;
    QHBoxLayout* summaryRow = TightLayouts::row(summary, 8);
    summaryRow_ = summaryRow;
    summaryRow->setContentsMargins(0, 14, 0, 9);
    summaryGroups_ = new TextLine(QString(), {11, QFont::DemiBold}, Theme::secondary());
    summaryGroups_->setKeepsWidth(true);
    summaryExtras_ = new TextLine(QString(), {11}, Theme::secondary());
    summaryExtras_->setKeepsWidth(true);
    PlainText::setToolTip(summaryExtras_, PlatformWords::text(Rules::kExtrasHelp));
    summaryFiles_ = new TextLine(QString(), {11}, Theme::secondary());
    summaryFiles_->setKeepsWidth(true);
    summaryShown_ = new TextLine(QString(), {11}, Theme::secondary());
    summaryShown_->setKeepsWidth(true);
    auto* dot = new TextLine(QStringLiteral("\u00B7"), {11}, Theme::secondary());
    AccessibleItems::setHidden(dot);  // a separator, not words
    dot->setKeepsWidth(true);
    summaryRow->addWidget(summaryGroups_);
    summaryRow->addWidget(dot);
    summaryRow->addWidget(summaryExtras_);
    summaryRow->addStretch(1);
    summaryRow->addWidget(summaryFiles_);
    summaryRow->addWidget(summaryShown_);
    layout->addWidget(summary);

    measured_ = new TextLine(QString(), {10}, Theme::secondary());
    layout->addWidget(measured_);
    measuredSpace_ = new QWidget;
    measuredSpace_->setFixedHeight(8);
    layout->addWidget(measuredSpace_);

    // `refresh` shows the groups by index 0, so they have to be added before the notice.
    groupsArea_ = new QStackedWidget;
    groupsArea_->addWidget(makeGroups());
    noCopies_ = new DuplicateNoticeView(DuplicateNoticeView::noticeStyle());
    groupsArea_->addWidget(noCopies_);
    layout->addWidget(groupsArea_, 1);

    noteSpace_ = new QWidget;
    noteSpace_->setFixedHeight(12);
    layout->addWidget(noteSpace_);
    resultNote_ = new Paragraph(QString(), {10}, Theme::secondary());
    resultNote_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    layout->addWidget(resultNote_);
    resultNoteLine_ = new TextLine(QString(), {10}, Theme::secondary(), Qt::ElideRight);
    // An ignored width keeps a long note from asking for room for all its text; it is cut with an
    // ellipsis, and its tool tip holds the whole note.
    resultNoteLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    resultNoteLine_->hide();
    layout->addWidget(resultNoteLine_);
    layout->addWidget(makeSelectionBar());
    return results;
}

// Connects the filter bar and the list to the window and the finder. What concerns the selection
// goes to the finder, while the search text, the minimum and the row limits belong to the window's
// `state_` and leave the finder untouched.
QWidget* DuplicateResultsView::makeGroups() {
    auto* groups = new QWidget;
    QVBoxLayout* layout = TightLayouts::column(groups, 0);
    filterBar_ = new DuplicateFilterBar;
    connect(filterBar_, &DuplicateFilterBar::smartSelectRequested, this, &DuplicateResultsView::smartSelect);
    connect(filterBar_, &DuplicateFilterBar::clearSelectionRequested, this,
            [this] { finder_.clearDuplicateSelection(); });
    connect(filterBar_, &DuplicateFilterBar::searchTextEdited, this, &DuplicateResultsView::setSearchText);
    connect(filterBar_, &DuplicateFilterBar::minimumChosen, this, &DuplicateResultsView::setMinimum);
    layout->addWidget(filterBar_);

    listStack_ = new QStackedWidget;
    list_ = new DuplicateGroupList(environment_);
    connect(list_, &DuplicateGroupList::toggleRequested, &finder_, &DuplicatesModel::toggleDuplicate);
    connect(list_, &DuplicateGroupList::keepRequested, &finder_, &DuplicatesModel::keepDuplicate);
    // The finder's call is used in this window with nothing, with one group and with a list of
    // groups; the lambda settles which form is meant. Clearing below is wrapped for the same
    // reason.
    connect(list_, &DuplicateGroupList::smartSelectRequested, this,
            [this](const DuplicateGroup& group) { finder_.smartSelectDuplicates(group); });
    connect(list_, &DuplicateGroupList::clearRequested, this,
            [this](const DuplicateGroup& group) { finder_.clearDuplicateSelection(group); });
    // A new limit makes the stored counts differ from `listedCounts_`, which is what makes
    // `refreshGroups` lay the cards out again.
    connect(list_, &DuplicateGroupList::rowLimitRequested, this, [this](const std::string& id, int limit) {
        state_.setVisibleFileCount(id, limit);
        refresh_.runNow();
    });
    listStack_->addWidget(list_);

    // Stands in the same stack as the list, so the filter bar above stays in reach when nothing
    // matches and the user can loosen the filter there. The button below drops the minimum only,
    // and shows only when there is one.
    noMatch_ = new DuplicateNoticeView(DuplicateNoticeView::noticeStyle());
    showAllSizes_ = SheetParts::button(text(DuplicateGroupRules::kShowAllSizes));
    connect(showAllSizes_, &QPushButton::clicked, this, [this] { setMinimum(0); });
    noMatch_->addFooter(showAllSizes_);
    listStack_->addWidget(noMatch_);
    layout->addWidget(listStack_, 1);
    return groups;
}

// Makes the bar under the groups: the count and size of the selection, a detail line, and the
// button that moves the copies. The button opens a confirmation and moves nothing by itself.
QWidget* DuplicateResultsView::makeSelectionBar() {
    selectionBar_ = new QWidget;
    QHBoxLayout* layout = TightLayouts::row(selectionBar_, 9);
    layout->setContentsMargins(0, 14, 0, 0);
    auto* lines = new QWidget;
    QVBoxLayout* texts = TightLayouts::column(lines, 2);
    selectionLine_ = new TextLine(QString(), {12, QFont::DemiBold}, Theme::ink());
    selectionLine_->setAnnounced(TextLine::Announced::everyChange);
    selectionDetail_ = new TextLine(QString(), {10}, Theme::secondary());
    texts->addWidget(selectionLine_);
    texts->addWidget(selectionDetail_);
    layout->addWidget(lines, 1, Qt::AlignVCenter);
    moveSelected_ = SheetParts::button(text(Rules::kMoveSelected));
    ControlStyle::setProminent(moveSelected_, ControlStyle::Tint::reclaim);
    ProminentButton::setSymbol(moveSelected_, QStringLiteral("trash"));
    connect(moveSelected_, &QPushButton::clicked, this, [this] {
        // The confirmation binds the copies selected now: they, and only they, are moved.
        MoveSheetPresenting::presentBoundConfirmation<DuplicateTrashConfirmationView>(
            sheets(), text(DuplicateTrashConfirmationView::kSheetKey), finder_, environment_);
        refresh_.runNow();
    });
    layout->addWidget(moveSelected_, 0, Qt::AlignVCenter);
    return selectionBar_;
}

// The colour is resolved at each paint instead of being stored, so a repaint is enough to show a
// changed theme.
void DuplicateResultsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background().resolved());
}

// --- Refreshing from the model

void DuplicateResultsView::refreshNow() {
    refresh_.runNow();
}

void DuplicateResultsView::refresh() {
    // Told as it stands once the refresh is done: a control that gives up the keys as it is
    // disabled or hidden (Home as a search starts) hands them on through its neighbours, and a
    // screen reader would read each; it hears where they come to rest, by the name it ends with.
    std::optional<ScreenReader::Rebuild> told;
    // Made only while assistive technology listens. It lives to the end of this function, so it
    // spans every change below, including the announcements and sheets.
    if (QAccessible::isActive()) told.emplace(this);
    const DuplicatesModelState::Search& duplicates = finder_.state();
    // The finder's own set, not a copy: the list goes on referring to it after `setSelection`,
    // long after this function has returned.
    const std::set<std::string>& selected = finder_.selection().selectedDuplicatePaths;
    const std::shared_ptr<const DuplicateScanResult>& result = duplicates.duplicateResult;
    // Comes before the search text and the minimum are read, so that the whole refresh works from
    // the state this leaves behind.
    state_.observeScannedAt(result ? std::optional(result->scannedAt) : std::nullopt);

    const std::string scope = finder_.duplicateScope();
    const QString scopeName = PlainText::fromName(Rules::scopeName(scope, finder_.homeDirectory()));
    subtitle_->setText(Rules::subtitle(scopeName));
    done_->setEnabled(Rules::mayClose(duplicates));

    scopeRow_->setVisible(Rules::showsScopeRow(model_.map().selectedURL));
    for (const bool wholeDisk : {false, true}) {
        ScopeButton* button = scopeButton(wholeDisk);
        button->setSelected(Rules::isScopeSelected(wholeDisk, scope));
        button->setEnabled(Rules::scopeButtonsEnabled(duplicates));
    }

    // Kept as a member, since `announce` reads the same title, detail and busy flag at the end of
    // the refresh.
    card_ = Rules::controlCard(duplicates, model_.scanActivity().isScanning, scope, scopeName);
    applyControlCard();

    // Started before the filter runs but not waited for: the folded paths arrive in a later turn
    // of the event loop, and this refresh filters with what the cache holds now.
    foldAhead(result);
    const DuplicateGroupFilterCache::Groups& visible = DuplicateGroupFilter::visibleGroups(
        filterCache_, result, state_.searchText(), state_.minimumExtraBytes());
    // Counts selected copies that the filter keeps out of sight. They stay selected, so the detail
    // line of the selection bar mentions them.
    const int64_t outside = DuplicateGroupFilter::selectedOutsideFilterCount(
        filterCache_, selected, state_.searchText(), state_.minimumExtraBytes());
    const bool filtering = DuplicateGroupFilter::hasActiveFilter(state_.searchText(), state_.minimumExtraBytes());
    filterBar_->setInputs({state_.searchText(), state_.minimumExtraBytes(), filtering, selected.size(),
                           duplicates.isMovingDuplicates});

    contentState_ = Rules::contentState(duplicates, visible.size());
    if (result) {
        // The plural follows the total and not the number shown: "1 of 12 groups shown", but "1 of
        // 1 group shown".
        const size_t all = result->groups.size();
        QString left;
        if (contentState_ == Rules::ContentState::noMatch)
            left = DuplicateGroupRules::noMatchNotice(state_.searchText(), state_.minimumExtraBytes()).title;
        else
            left = QString::number(visible.size()) + QStringLiteral(" of ") + QString::number(all) +
                   (all == 1 ? QStringLiteral(" group shown") : QStringLiteral(" groups shown"));
        // The zero character keeps the two parts of the key apart. Without it, "movie1" with a
        // minimum of 0 and "movie" with a minimum of 10 would both read "movie10" and pass for the
        // same filter.
        filterSpoken_.follow(filterBar_, state_.searchText() + QChar(0) + QString::number(state_.minimumExtraBytes()),
                             left);
    }
    if (!result) {
        const Rules::Notice notice = Rules::introNotice(duplicates.duplicateScanError);
        intro_->setContent(notice.symbol, notice.title, notice.description);
        content_->setCurrentWidget(intro_);
        // `announce` takes a missing summary as "no result" and then speaks the scan error, if
        // there is one.
        summary_.reset();
        forgetGroups();
    } else {
        content_->setCurrentIndex(1);
        summary_ = Rules::summaryRow(*result, filtering, static_cast<int64_t>(visible.size()));
        summaryGroups_->setText(summary_->groups);
        summaryExtras_->setText(summary_->extras);
        summaryFiles_->setText(summary_->filesChecked);
        PlainText::setToolTip(summaryFiles_, summary_->measured);
        summaryShown_->setVisible(summary_->shown.has_value());
        summaryShown_->setText(summary_->shown.value_or(QString()));
        measured_->setText(summary_->measured);
        if (contentState_ == Rules::ContentState::noCopies) {
            const Rules::Notice notice = Rules::noCopiesNotice(duplicates);
            noCopies_->setContent(notice.symbol, notice.title, notice.description);
            groupsArea_->setCurrentWidget(noCopies_);
            // The list is out of sight here but would still point at the groups of an earlier
            // result.
            forgetGroups();
        } else {
            groupsArea_->setCurrentIndex(0);
            refreshGroups(duplicates, selected, visible);
        }
        const QString note = Rules::resultNote(duplicates.duplicateNeedsRefresh, result->unreadableFiles);
        resultNote_->setParagraphText(note);
        resultNoteLine_->setText(note);
        PlainText::setToolTip(resultNoteLine_, note);
        selectionBar_->setVisible(Rules::showsSelectionBar(duplicates));
        selectionLine_->setText(Rules::selectionLine(selected.size(), finder_.selectedDuplicateBytes()));
        selectionDetail_->setText(Rules::selectionDetail(outside));
        // Asks `isHidden`, which tells whether the compact layout hid the line itself. `isVisible`
        // would also be false while the window is not on screen, and would set the tip in the wide
        // layout too.
        if (selectionDetail_->isHidden()) PlainText::setToolTip(selectionLine_, selectionDetail_->text());
        moveSelected_->setEnabled(Rules::canAskToMove(duplicates, selected.size()));
    }
    // Comes after the widgets are filled, because it speaks from `card_`, `contentState_` and
    // `summary_`, all set above.
    announce(duplicates);
    syncSheets();
}

// Speaks in three steps: the phase of a scan, its progress, and what came out. Runs at every
// refresh, so each step has its own test or key to keep a mere change of selection from repeating
// it.
void DuplicateResultsView::announce(const DuplicatesModelState::Search& duplicates) {
    // A new phase is said by its name: its count would be stale before it is heard, and the
    // progress says the count now and then. The card going back to idle says nothing of itself.
    const QString progress = card_.title + QStringLiteral(" \u00B7 ") + card_.detail;
    const QString phase = card_.busy ? card_.title : QString();
    // A phase that begins is said by its name alone (its saying holds the progress back): the
    // progress said with it would say the same twice, the more so as the window's refresh tells
    // the phase only as the refresh ends.
    const bool phaseBegins = phase != std::exchange(phaseShown_, phase);
    phaseSpoken_.follow(cardDetail_, phase, phase);
    // On the refresh where the title changes from empty to a phase, `phaseBegins` is true and the
    // progress keeps quiet. The next refresh with the same title finds `phaseShown_` equal and
    // says it. Back at idle the phase changes as well, but the card is no longer busy.
    if (card_.busy && !phaseBegins) ScreenReader::sayProgress(cardDetail_, progress);
    // The outcome is said last: a later announcement cuts an earlier one short.
    const std::shared_ptr<const DuplicateScanResult>& result = duplicates.duplicateResult;
    // One of three endings: a result without copies, a result with groups, or no result, where the
    // scan error is spoken, or nothing when there was no error.
    QString outcome;
    if (contentState_ == Rules::ContentState::noCopies) {
        outcome = Rules::noCopiesNotice(duplicates).title;
    } else if (summary_ && result) {
        outcome = Rules::spokenOutcome(*result);
    } else {
        outcome = duplicates.duplicateScanError.value_or(QString());
    }
    // The key is the result's revision, so refreshes that show the same result bring the same key,
    // while a new scan brings a new one even if its words are alike. Without a result the error
    // text is its own key.
    outcomeSpoken_.follow(this, result ? result->revision.toString() : duplicates.duplicateScanError.value_or(QString()),
                          outcome);
}

// Needs a result: its scope is read at the end without a check. `refresh` calls this only on the
// branch where there is one.
void DuplicateResultsView::refreshGroups(const DuplicatesModelState::Search& duplicates,
                                         const std::set<std::string>& selected,
                                         const DuplicateGroupFilterCache::Groups& visible) {
    if (contentState_ == Rules::ContentState::noMatch) {
        const DuplicateGroupRules::NoMatchNotice notice =
            DuplicateGroupRules::noMatchNotice(state_.searchText(), state_.minimumExtraBytes());
        noMatch_->setContent(QString::fromUtf8(DuplicateGroupRules::kNoMatchSymbol), notice.title, notice.description);
        showAllSizes_->setVisible(notice.showAllSizes);
        listStack_->setCurrentWidget(noMatch_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
    // The cards are laid out again only when the listed groups or their lengths changed; a change
    // of selection repaints them.
    if (filterCache_.key() != listedKey_ || state_.visibleFileCounts() != listedCounts_) {
        // This also runs when nothing matches and the list is hidden, so that it does not hold on
        // to groups listed before. Comparing the key and the counts is the only trigger for new
        // groups here, so the key has to change whenever the result does; otherwise the list would
        // keep pointers into the old one.
        listedKey_ = filterCache_.key();
        listedCounts_ = state_.visibleFileCounts();
        list_->setGroups(visible, DuplicateGroupRules::query(state_.searchText()), state_.visibleFileCounts());
    }
    // A new filter lists its first match at the top rather than wherever the old list stood.
    if (filterChanged_) {
        // Has to follow `setGroups`, which keeps the card at the top of the view in place. The
        // flag is set by a new search text or minimum only, so showing more rows or selecting
        // copies does not move the list.
        filterChanged_ = false;
        list_->scrollToOffset(0);
    }
    // Handed over at every refresh, as the selection or a running move may have changed while the
    // groups did not. It repaints and lays out nothing.
    list_->setSelection(selected, duplicates.duplicateResult->scope, folders_, duplicates.isMovingDuplicates);
}

// Prepares the search form of a result's paths on a pool thread, so that a large result need not
// hold up the window for it. The work shares ownership of the result, which therefore stays alive
// even if the finder replaces it meanwhile.
void DuplicateResultsView::foldAhead(const std::shared_ptr<const DuplicateScanResult>& result) {
    // The revision is noted before the work starts, so the refreshes that come while it runs do
    // not start it again. One run per new result is enough, whatever the filter.
    if (!result || result->revision == foldingRevision_) return;
    foldingRevision_ = result->revision;
    QPointer<DuplicateResultsView> window(this);
    QThreadPool::globalInstance()->start([window, result] {
        CrashHandler::prepareThread();
        DuplicateGroupFilterCache::FoldedPaths folded = DuplicateGroupFilterCache::foldPaths(*result);
        // Posted to the application object, since the window may be destroyed while the worker
        // runs. The queued call brings the paths to the GUI thread, where `window` is tested and
        // the cache is changed, so the cache needs no lock. The lambda is `mutable` so that it can
        // move the paths out instead of copying them.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, revision = result->revision, folded = std::move(folded)]() mutable {
                // Only while the window is open and still shows that result.
                if (!window) return;
                const std::shared_ptr<const DuplicateScanResult>& now = window->finder_.state().duplicateResult;
                if (now && now->revision == revision) window->filterCache_.adoptFoldedPaths(revision, std::move(folded));
            },
            Qt::QueuedConnection);
    });
}

void DuplicateResultsView::forgetGroups() {
    // The list refers to the groups of the result it was given, which may go with that result.
    if (!listedKey_ && listedCounts_.empty() && list_->groupCount() == 0) return;
    // With the key gone, the next `refreshGroups` finds a difference and fills the list again,
    // even when the same filter is still set.
    listedKey_.reset();
    listedCounts_.clear();
    list_->setGroups({}, QString(), listedCounts_);
}

void DuplicateResultsView::applyControlCard() {
    cardTitle_->setText(card_.title);
    // The colour is matched to the card's tint, so the opacity of 0.35 has to stay the same as the
    // panel's in `makeControlCard`.
    cardTitle_->setColour(colourOf(card_.titleTone).asSmallTextOnTint(Theme::accentSoft().withOpacity(0.35)));
    cardDetail_->setFont(card_.detailIsPath ? ViewFonts::font(10, QFont::Normal, FontDesign::monospaced)
                                            : ViewFonts::font(11));
    cardDetail_->setText(card_.detail);
    // While the button is not the one to show, its title and state are left as they were.
    if (card_.button == Rules::CardButton::find) {
        PlainText::setButtonText(find_, card_.buttonTitle);
        find_->setEnabled(card_.buttonEnabled);
    }
    // What goes is hidden before what comes is shown: showing a part lays the card out at once,
    // so the button that comes stands where it is drawn (where the pointer pressed the one that
    // went) from that moment and takes the pointer's next click, and is told the pointer is over
    // it. Shown first, it would be laid out beside the button still there and move only on a
    // later turn, leaving a click in between to the card.
    const std::pair<QWidget*, bool> parts[] = {{busy_, card_.busy},
                                               {stop_, card_.button == Rules::CardButton::stop},
                                               {find_, card_.button == Rules::CardButton::find}};
    // The focus stays where the user left it: on the card's button, whichever one stands there
    // now. A hidden button would otherwise hand it down the chain, to the window's "Done".
    const bool cardHadFocus = stop_->hasFocus() || find_->hasFocus();
    // Two passes, because the order of the array says nothing about what goes and what comes:
    // going from "find" to "stop", a single pass would show "stop" before it reached "find".
    for (const auto& [part, shown] : parts) {
        if (!shown) part->setVisible(false);
    }
    for (const auto& [part, shown] : parts) {
        if (shown) part->setVisible(true);
    }
    // Nothing to do if the card did not have the focus, or if the button that had it is still
    // there.
    if (!cardHadFocus || stop_->hasFocus() || find_->hasFocus()) return;
    // When a search starts from the keyboard, "find" had the focus and is now hidden, so "stop"
    // takes it; when the search ends it goes back the same way.
    if (QWidget* button = stop_->isVisible() ? stop_ : find_->isVisible() ? find_ : nullptr) {
        button->setFocus(Qt::OtherFocusReason);
    } else {
        // The card shows no button now, so the keyboard goes on in the list of groups.
        list_->setFocus(Qt::OtherFocusReason);
    }
}

// True only when the window itself is on screen as well, unlike `showsScopeRow`, which asks just
// for the row's own state.
bool DuplicateResultsView::isBusyIndicatorShown() const {
    return busy_->isVisible();
}

QString DuplicateResultsView::subtitle() const {
    return subtitle_->text();
}

// Reads the row's own hidden flag, so the answer is right even before the window is shown.
bool DuplicateResultsView::showsScopeRow() const {
    return !scopeRow_->isHidden();
}

// Reads the paragraph, which holds the note in the compact layout too, where the single line is
// shown in its place.
QString DuplicateResultsView::resultNote() const {
    return resultNote_->text();
}

QString DuplicateResultsView::selectionLine() const {
    return selectionLine_->text();
}

// Gives the words even when the compact layout has hidden the line and shows them as a tool tip.
QString DuplicateResultsView::selectionDetail() const {
    return selectionDetail_->text();
}

// --- Actions

void DuplicateResultsView::chooseScope(bool wholeDisk) {
    // An empty choice stands for the home folder.
    finder_.chooseDuplicateScope(wholeDisk ? std::optional<std::string>(DiskMapModel::kStartupDiskPath)
                                          : std::nullopt);
    // The search text and the minimum were meant for the groups of the former folder and do not
    // carry over to the new one.
    state_.clearFilter();
    refresh_.runNow();
}

void DuplicateResultsView::setSearchText(const QString& text) {
    // When `state_` reports no change, the list keeps its place and nothing is refreshed.
    if (!state_.setSearchText(text)) return;
    filterChanged_ = true;
    refresh_.runNow();
}

// Serves both the size menu and the "show all sizes" button, which passes 0. The flag is set
// before the refresh, because `refreshGroups` uses it up there to scroll to the top.
void DuplicateResultsView::setMinimum(int64_t minimumExtraBytes) {
    if (!state_.setMinimumExtraBytes(minimumExtraBytes)) return;
    filterChanged_ = true;
    refresh_.runNow();
}

// Without a filter the finder goes through all its groups by itself. With one, it gets just the
// groups that pass, including those scrolled out of view.
void DuplicateResultsView::smartSelect() {
    if (!DuplicateGroupFilter::hasActiveFilter(state_.searchText(), state_.minimumExtraBytes())) {
        finder_.smartSelectDuplicates();
        return;
    }
    // Full copies, not the cache's pointers, so the list handed over stays valid whatever the
    // finder changes while it selects. The filter is asked with the same text and minimum as in
    // `refresh`, so these are the groups listed.
    std::vector<DuplicateGroup> shown;
    for (const DuplicateGroup* group : DuplicateGroupFilter::visibleGroups(
             filterCache_, finder_.state().duplicateResult, state_.searchText(), state_.minimumExtraBytes()))
        shown.push_back(*group);
    finder_.smartSelectDuplicates(shown);
}

// --- Sheets

void DuplicateResultsView::syncSheets() {
    SheetHost& host = sheets();
    const QString reportKey = text(DuplicateTrashReportView::kSheetKey);
    const std::optional<DuplicateTrashReport>& report = finder_.state().duplicateTrashReport;
    // The open sheet is for a report that has gone or been replaced. The ids are compared because
    // a second move may bring a new report while the first is still open.
    if (host.isPresented(reportKey) && (!report || report->id != shownReport_)) host.dismiss(reportKey);
    // The host is asked afresh after the dismissal above, so a replaced report can give way to the
    // new one in the same refresh.
    if (report && !host.isPresented(reportKey)) {
        shownReport_ = report->id;
        // The report has to be dropped in the finder and not only closed on screen: as long as the
        // finder holds one, the next refresh would present it again.
        MoveSheetPresenting::presentReport(
            host, reportKey, new DuplicateTrashReportView(*report, environment_),
            &DuplicateTrashReportView::scanAgainRequested, &finder_, [this] { finder_.dismissDuplicateTrashReport(); },
            [this] { finder_.findDuplicates(); });
    }
}
