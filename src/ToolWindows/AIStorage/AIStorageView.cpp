/*
 * Shows what the AI storage model knows and turns the user's clicks into calls on it. The
 * constructor builds the widgets once; from then on a change in the model or in the search text
 * requests a refresh, which reads scan, move, selection and tracked folders anew, lets the rules
 * namespace decide what each part says, and hands the answers to the widgets. Clicks go the other
 * way, to the model, a sheet or the file manager. Rows and menu entries carry only a location's
 * path, so a tracked entry is looked up again when it is needed.
 */
#include "ToolWindows/AIStorage/AIStorageView.h"

#include <QAccessible>
#include <optional>
#include "ViewKit/ScreenReader.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "DiskMap/FolderChooser.h"
#include "Platform/Clipboard.h"
#include "DiskMap/DiskMapModel.h"
#include "Platform/Paths.h"
#include "Scanning/FinderActions.h"
#include "ToolWindows/AIStorage/AIStorageCleanupSheets.h"
#include "ToolWindows/AIStorage/AIStorageFolderSheets.h"
#include "ToolWindows/AIStorage/AIStorageGroupList.h"
#include "ToolWindows/AIStorage/AIStorageViewParts.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "ViewKit/MoveSheets.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SymbolCatalog.h"

using SheetParts::text;
namespace Rules = AIStorageViewRules;

namespace {

// Shows `page` of `pages`. The stack asks for the room of the page it shows, not of the largest
// it holds: in a short window the list keeps what a placeholder not shown would have taken.
void showPage(QStackedWidget* pages, QWidget* page) {
    // The name of a dynamic property that keeps each page's own vertical policy on the page
    // itself, so this function needs no state between calls.
    static constexpr const char* kOwnPolicy = "pageVerticalPolicy";
    for (int index = 0; index < pages->count(); ++index) {
        QWidget* each = pages->widget(index);
        QSizePolicy policy = each->sizePolicy();
        // Saved only the first time a page is seen. On a later call the policy read above may
        // already be Ignored, and saving that would leave the page without a height of its own for
        // good.
        if (!each->property(kOwnPolicy).isValid()) each->setProperty(kOwnPolicy, static_cast<int>(policy.verticalPolicy()));
        // With pages A and B, showing B sets A to Ignored, whose height the stack then counts as
        // zero; showing A again gives A its saved policy back and sets B to Ignored.
        policy.setVerticalPolicy(each == page ? static_cast<QSizePolicy::Policy>(each->property(kOwnPolicy).toInt())
                                              : QSizePolicy::Ignored);
        // sizePolicy() returned a copy, so the change takes effect only when it is set back.
        each->setSizePolicy(policy);
    }
    pages->setCurrentWidget(page);
}

// The window's margins in pixels, at full height and in a short window. build() starts with the
// first, and the compact callback switches between the two.
constexpr int kMargin = 22;
constexpr int kCompactMargin = 16;

// The widget starts without a parent and gets one when it is added to a layout of the window. The
// pointer is returned so that the height can be changed later.
QWidget* spacer(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

// A symbol beside a line of text, in one colour and size, wrapping onto as many lines as the
// width asks (or, compact, on one line): the banner and the note.
NoteLine* symbolLine(const char* symbol, const char* line, double points, int weight, const ThemeColor& colour,
                     int spacing) {
    // The window's ground: the line reads at the small-text contrast in the symbol's own hue.
    return new NoteLine(QString::fromLatin1(symbol), text(line), {points, weight}, colour,
                        colour.asSmallTextOn({Theme::background()}), spacing);
}

}  // namespace

// Takes the window's needs out of the shared context; all the work is in the constructor below.
AIStorageView::AIStorageView(const ToolWindowContext& context, QWidget* parent)
    : AIStorageView(context.aiStorage, context.folderChooser, context.environment,
                    context.diskMap.homeDirectory(), parent) {}

// The model and the chooser are held by reference and must outlive the window. The home folder is
// the window's own copy, used to shorten paths and to pick where a folder panel starts.
AIStorageView::AIStorageView(AIStorageModel& model, FolderChooser& chooser, ViewEnvironment environment,
                             std::string home, QWidget* parent)
    : ToolWindow(TavrikTool::aiStorage, parent),
      model_(model),
      chooser_(chooser),
      environment_(environment),
      home_(std::move(home)) {
    setMinimumSize(kMinimumSize);
    // Comes before the connection and the first refresh, since refresh() uses these widgets
    // without checking them for null.
    build();
    // The window is the context object, so the connection ends with it and a model that lives
    // longer does not call into a deleted window.
    connect(&model_, &AIStorageModel::stateChanged, this, [this] { refresh_.request(); });
    refresh_.runNow();
}

AIStorageView::~AIStorageView() = default;

// False during a move. The same state disables the Done button in refresh().
bool AIStorageView::mayClose() const {
    return !model_.move().isMoving;
}

QSize AIStorageView::sizeHint() const {
    return kIdealSize;
}

// Runs once. Parts that come and go are all made here, and refresh() only shows, hides or refills
// them. The layouts give the widgets their parents, and so their owner.
void AIStorageView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // No spacing from the layout: each gap is a spacer of its own or a margin inside a part. The
    // gaps of the banner and the cleanup bar therefore vanish with them when they are hidden.
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(13);
    headerTile_ = new SymbolTile(QStringLiteral("sparkles.rectangle.stack"), 46, 14, 22, QFont::Medium);
    headerLayout->addWidget(headerTile_, 0, Qt::AlignTop);
    auto* titles = new QWidget;
    auto* titlesLayout = new QVBoxLayout(titles);
    titlesLayout->setContentsMargins(0, 0, 0, 0);
    titlesLayout->setSpacing(3);
    auto* title = new TextLine(text(Rules::kTitle), {24, QFont::Bold, FontDesign::rounded}, Theme::ink());
    title->setKeepsWidth(true);
    titlesLayout->addWidget(title);
    subtitle_ = new Paragraph(text(Rules::kSubtitle), {12}, Theme::secondary());
    titlesLayout->addWidget(subtitle_);
    headerLayout->addWidget(titles, 1, Qt::AlignTop);
    trackedMenu_ = new QToolButton;
    trackedMenu_->setAutoRaise(true);
    // A click opens the menu at once; the button has no action of its own. Its menu stays empty
    // until rebuildTrackedMenu() fills it.
    trackedMenu_->setPopupMode(QToolButton::InstantPopup);
    trackedMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    trackedMenu_->setIconSize(QSize(16, 16));
    trackedMenu_->setMenu(new QMenu(trackedMenu_));
    PlainText::setToolTip(trackedMenu_, text(Rules::kTrackedMenuHelp));
    trackedMenu_->setIcon(SymbolCatalog::qicon(QStringLiteral("folder.badge.gearshape"), Theme::accent(),
                                               Theme::secondary().withOpacity(0.5)));
    headerLayout->addWidget(trackedMenu_, 0, Qt::AlignTop);
    addFolder_ = SheetParts::button(text(Rules::kAddFolder));
    done_ = SheetParts::button(text(Rules::kDone));
    headerLayout->addWidget(addFolder_, 0, Qt::AlignTop);
    headerLayout->addWidget(done_, 0, Qt::AlignTop);
    column->addWidget(header);
    headerSpace_ = spacer(18);
    column->addWidget(headerSpace_);

    // Summary card, and the space under it.
    summary_ = new AIStorageSummaryCard;
    column->addWidget(summary_);
    summarySpace_ = spacer(16);
    column->addWidget(summarySpace_);

    // The banner while sizes are stale after a move.
    banner_ = new QWidget;
    banner_->setObjectName(QStringLiteral("refreshBanner"));
    // Kept as a member, like the other inner layouts, because the compact callback below changes
    // its margins or spacing.
    bannerLayout_ = new QVBoxLayout(banner_);
    QVBoxLayout* bannerLayout = bannerLayout_;
    bannerLayout->setContentsMargins(0, 0, 0, 10);
    bannerLayout->addWidget(
        symbolLine("arrow.clockwise.circle", Rules::kRefreshBanner, 11, QFont::Medium, Theme::review(), 5));
    column->addWidget(banner_);

    // The main content: the result (search bar over the cards or the placeholder), the scan,
    // or the empty and stopped states.
    pages_ = new QStackedWidget;
    resultPage_ = new QWidget;
    resultLayout_ = new QVBoxLayout(resultPage_);
    QVBoxLayout* resultLayout = resultLayout_;
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(12);
    searchBar_ = new AIStorageSearchBar;
    resultLayout->addWidget(searchBar_);
    // A second stack inside the result page swaps the cards for the "no matches" text. The search
    // bar stays outside it, so the field remains in place while the user types a search that finds
    // nothing.
    resultPages_ = new QStackedWidget;
    groups_ = new AIStorageGroupList(environment_);
    noMatches_ = new AIStoragePlaceholder;
    resultPages_->addWidget(groups_);
    resultPages_->addWidget(noMatches_);
    resultLayout->addWidget(resultPages_, 1);
    scanningPage_ = new AIStorageScanningView(environment_);
    emptyPage_ = new AIStoragePlaceholder;
    pages_->addWidget(resultPage_);
    pages_->addWidget(scanningPage_);
    pages_->addWidget(emptyPage_);
    // The only part of the column with a stretch factor, so height that another row gives up goes
    // to the cards.
    column->addWidget(pages_, 1);

    // Cleanup bar, with its space above.
    cleanupHolder_ = new QWidget;
    // The holder, not the bar, is what refresh() shows and hides, so the 12 pixels above the bar
    // go with it.
    cleanupLayout_ = new QVBoxLayout(cleanupHolder_);
    QVBoxLayout* cleanupLayout = cleanupLayout_;
    cleanupLayout->setContentsMargins(0, 12, 0, 0);
    cleanupBar_ = new AIStorageCleanupBar;
    cleanupLayout->addWidget(cleanupBar_);
    column->addWidget(cleanupHolder_);

    // Note.
    noteSpace_ = spacer(13);
    column->addWidget(noteSpace_);
    note_ = symbolLine("info.circle", Rules::kNote, 11, QFont::Normal, Theme::secondary(), 8);
    column->addWidget(note_);

    // In a short window (a small screen, a large scale) the fixed rows take less room, so that the
    // cards keep room for three of their lines: the header without its icon and subtitle, the
    // summary and the cleanup bar on fewer lines, the note on one, tighter spaces.
    ScreenFit::compactBelow(this, kCompactBelow, [this, column](bool compact) {
        // With the cleanup bar shown and no banner, the spaces alone give back 34 pixels: 12 from
        // the top and bottom margins, 8 under the header, 5 under the search bar, 4 above the
        // cleanup bar and 5 above the note. The space under the summary is missing here because
        // refresh() sets it by content.
        const int margin = compact ? kCompactMargin : kMargin;
        column->setContentsMargins(margin, margin, margin, margin);
        headerTile_->setVisible(!compact);
        subtitle_->setVisible(!compact);
        headerSpace_->setFixedHeight(compact ? 10 : 18);
        summary_->setCompact(compact);
        bannerLayout_->setContentsMargins(0, 0, 0, compact ? 5 : 10);
        resultLayout_->setSpacing(compact ? 7 : 12);
        cleanupLayout_->setContentsMargins(0, compact ? 8 : 12, 0, 0);
        cleanupBar_->setCompact(compact);
        noteSpace_->setFixedHeight(compact ? 8 : 13);
        note_->setCompact(compact);
    });

    // None of the window's buttons answers Return.
    SheetParts::setDefaultButton(this, nullptr);

    // Qt::CTRL means the Command key on a Mac. refresh() enables the shortcut only while the
    // result page, which holds the search bar, is shown.
    findShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    findShortcut_->setContext(Qt::WindowShortcut);
    connect(findShortcut_, &QShortcut::activated, searchBar_, &AIStorageSearchBar::focusField);

    connect(addFolder_, &QPushButton::clicked, this, &AIStorageView::showAddLocation);
    connect(done_, &QPushButton::clicked, this, &ToolWindow::closeRequested);
    connect(summary_, &AIStorageSummaryCard::scanRequested, &model_, &AIStorageModel::scan);
    connect(summary_, &AIStorageSummaryCard::stopRequested, &model_, &AIStorageModel::stop);
    connect(searchBar_, &AIStorageSearchBar::textChanged, this, [this] {
        // Set before the refresh is requested, so that the refresh which lists the new matches
        // also scrolls to the top. Refreshes caused by the model find it false and leave the
        // scroll position alone.
        searchChanged_ = true;
        refresh_.request();
    });
    connect(groups_, &AIStorageGroupList::toggleRequested, &model_, &AIStorageModel::toggleCleanup);
    connect(groups_, &AIStorageGroupList::revealRequested, this, &AIStorageView::reveal);
    connect(groups_, &AIStorageGroupList::replaceRequested, this, [this](const std::string& path) {
        // Looked up at the click, because the folder may have left the tracked list since the row
        // was drawn; then nothing happens.
        if (const AIStorageCustomLocation* entry = trackedEntry(path)) chooseReplacement(*entry);
    });
    connect(groups_, &AIStorageGroupList::menuRequested, this, &AIStorageView::showMenu);
    connect(cleanupBar_, &AIStorageCleanupBar::selectRequested, this, [this] {
        // Without a search the model selects by its own list. With one, the paths are worked out
        // from the groups the search leaves, so that the button does not select rows the user
        // can't see.
        const QString search = searchBar_->field()->text();
        if (!Rules::hasActiveSearch(search)) {
            model_.selectCleanableLocations();
            return;
        }
        std::set<std::string> cleanable;
        for (const AIStorageLocation& location : model_.cleanableLocations()) cleanable.insert(location.path);
        // May be null before a scan has given a result. The pointer is borrowed from the model and
        // used up in the arguments of the next call, before the selection changes.
        const auto* snapshot = model_.scanState().snapshot.get();
        model_.selectCleanableLocations(Rules::visibleCleanablePaths(Rules::visibleGroups(snapshot, search), cleanable));
    });
    // An empty set replaces the whole selection, including locations that the current search
    // hides.
    connect(cleanupBar_, &AIStorageCleanupBar::clearRequested, this, [this] { model_.setSelectedCleanupPaths({}); });
    connect(cleanupBar_, &AIStorageCleanupBar::moveRequested, this, &AIStorageView::showCleanupConfirmation);
}

// Scanning on appearance is decided from two facts: whether there is a snapshot already and
// whether a scan is running.
void AIStorageView::appeared() {
    const AIStorageModelState::Scan& scan = model_.scanState();
    if (Rules::scansOnAppearance(scan.snapshot != nullptr, scan.isScanning)) model_.scan();
    // A move that finished while the window was closed shows its report now.
    AIStorageCleanupSheets::presentReport(sheets(), model_, environment_);
}

void AIStorageView::refreshNow() {
    refresh_.flush();
}

// Brings every part in line with the model in one pass. The scan, move, selection and tracked
// references point into the model's own state, so they show its present values and are not copies.
// Presenting the report comes last, when the widgets already agree with that state.
void AIStorageView::refresh() {
    // Told as it stands once the refresh is done: a control that gives up the keys as it is
    // disabled or hidden (Home as a search starts) hands them on through its neighbours, and a
    // screen reader would read each; it hears where they come to rest, by the name it ends with.
    std::optional<ScreenReader::Rebuild> told;
    // Made only while assistive technology is in use. As the first local it is destroyed last,
    // after everything below has changed.
    if (QAccessible::isActive()) told.emplace(this);
    const AIStorageModelState::Scan& scan = model_.scanState();
    const AIStorageModelState::Move& move = model_.move();
    const std::set<std::string>& selected = model_.selection().selectedCleanupPaths;
    const AIStorageSnapshot* snapshot = scan.snapshot.get();
    const QString search = searchBar_->field()->text();

    const std::vector<AIStorageGroup> visible = Rules::visibleGroups(snapshot, search);
    const std::vector<AIStorageLocation> cleanable = model_.cleanableLocations();
    std::set<std::string> cleanablePaths;
    for (const AIStorageLocation& location : cleanable) cleanablePaths.insert(location.path);
    // Worked out once for two uses: how many rows the bar can offer under this search, and how
    // many selected ones lie outside it.
    const std::set<std::string> visibleCleanable = Rules::visibleCleanablePaths(visible, cleanablePaths);

    // Header.
    const std::vector<AIStorageCustomLocation>& tracked = model_.tracked().customLocations;
    // Rebuilt only when the folders differ from those the menu was built from, as clearing it on
    // every refresh would take the items away from a menu the user has open. Before the first
    // folder is tracked both lists are empty and the button is hidden.
    if (tracked != menuFolders_) rebuildTrackedMenu();
    trackedMenu_->setVisible(!tracked.empty());
    PlainText::setButtonText(trackedMenu_, text(Rules::trackedMenuLabel(tracked.size())));
    // Locked during a move together with the two buttons below, so that the tracked folders can't
    // be edited from here and the window can't be closed with Done.
    trackedMenu_->setEnabled(!move.isMoving);
    addFolder_->setEnabled(!move.isMoving);
    done_->setEnabled(!move.isMoving);

    // Summary.
    Rules::SummaryFacts facts;
    // Null until there is a result; the other facts still describe a scan that is under way.
    facts.snapshot = snapshot;
    facts.isScanning = scan.isScanning;
    facts.wasStopped = scan.wasStopped;
    facts.wasRefused = scan.refusal.has_value();
    facts.currentTool = scan.currentTool;
    facts.completedLocations = scan.completedLocations;
    facts.locationCount = scan.locationCount;
    facts.checkedEntries = scan.checkedEntries;
    facts.isMoving = move.isMoving;
    facts.movePhase = move.movePhase;
    facts.moveProgress = move.moveProgress;
    facts.moveTotal = move.moveTotal;
    summary_->setInputs(Rules::summary(facts));
    // Ten pixels when there are groups to list, sixteen when there is no snapshot or it is empty.
    // This does not depend on the compact layout.
    summarySpace_->setFixedHeight(snapshot && !snapshot->groups.empty() ? 10 : 16);
    banner_->setVisible(move.needsRefreshAfterMove);

    // Main content.
    content_ = Rules::content(snapshot, !visible.empty(), scan.isScanning, scan.wasStopped, scan.refusal.has_value());
    switch (content_) {
        case Rules::Content::groups:
        case Rules::Content::noMatches:
            showPage(pages_, resultPage_);
            break;
        case Rules::Content::scanning:
            showPage(pages_, scanningPage_);
            break;
        case Rules::Content::stopped:
            emptyPage_->setContent(QStringLiteral("pause.circle"), text(Rules::kStoppedTitle), text(Rules::kStoppedLine));
            showPage(pages_, emptyPage_);
            break;
        case Rules::Content::refused:
            // The refusal is read without a check below, so the rules may answer "refused" only
            // when they were told that there is one.
            emptyPage_->setContent(QStringLiteral("exclamationmark.triangle"), text(Rules::kRefusedTitle),
                                   text(*scan.refusal));
            showPage(pages_, emptyPage_);
            break;
        case Rules::Content::empty:
            emptyPage_->setContent(QStringLiteral("sparkles"), text(Rules::kEmptyTitle), text(Rules::kEmptyLine));
            showPage(pages_, emptyPage_);
            break;
    }
    const bool showsResult = content_ == Rules::Content::groups || content_ == Rules::Content::noMatches;
    findShortcut_->setEnabled(showsResult);
    if (content_ == Rules::Content::noMatches) {
        noMatches_->setContent(QStringLiteral("magnifyingglass"), PlainText::forLabel(Rules::noMatchesText(search)),
                               QString());
        // The inner stack changes after the text is set, so the page is sized and shown with the
        // words for this search.
        showPage(resultPages_, noMatches_);
    } else {
        // Also reached while another outer page is in front. The inner stack then already stands
        // on the cards when the result page returns.
        showPage(resultPages_, groups_);
    }
    // Counted over the whole snapshot, before the search: with 12 locations of which a search
    // leaves 3, the bar gets 3 and 12.
    const int64_t total = snapshot ? Rules::locationCount(snapshot->groups) : 0;
    searchBar_->setCounts(Rules::locationCount(visible), total);
    groups_->setCards(cards(visible, cleanablePaths));
    // A new search lists its first match at the top rather than wherever the old list stood.
    if (searchChanged_) {
        // Cleared so that only one refresh per search change scrolls. The scroll follows
        // setCards(), as the offset is meant for the new list and not the old one.
        searchChanged_ = false;
        groups_->list()->scrollToOffset(0, Animation::none());
    }

    // Cleanup bar.
    const bool barShown = Rules::showsCleanupBar(snapshot != nullptr, cleanable.size(), move.needsRefreshAfterMove);
    cleanupHolder_->setVisible(barShown);
    Rules::CleanupBarFacts bar;
    bar.selectedCount = selected.size();
    bar.selectedBytes = model_.selectedCleanupBytes();
    bar.cleanableCount = cleanable.size();
    bar.visibleCleanableCount = visibleCleanable.size();
    // A search changes what is listed and not what is selected, so a move may include rows that
    // are out of sight. The bar gets this count beside the full one to be able to say so.
    bar.selectedOutsideSearch = Rules::selectedOutsideSearchCount(search, selected, visibleCleanable);
    bar.activeSearch = Rules::hasActiveSearch(search);
    bar.isScanning = scan.isScanning;
    bar.isMoving = move.isMoving;
    bar.needsRefreshAfterMove = move.needsRefreshAfterMove;
    cleanupBar_->setInputs(Rules::cleanupBar(bar));

    // The report of a finished move, while the window is on screen.
    if (isVisible()) AIStorageCleanupSheets::presentReport(sheets(), model_, environment_);
}

// Turns the groups left by the search into cards, in the same order. Each row is decided from the
// model's present state, so a change of selection or a move needs a new list.
std::vector<AIStorageCard> AIStorageView::cards(const std::vector<AIStorageGroup>& visible,
                                                const std::set<std::string>& cleanablePaths) const {
    const std::set<std::string>& selected = model_.selection().selectedCleanupPaths;
    const AIStorageModelState::Move& move = model_.move();
    // One reason for all rows, since it depends on the scan and the move and not on a location.
    const std::string locked =
        Rules::selectionLockedReason(model_.scanState().isScanning, move.isMoving, move.needsRefreshAfterMove);
    std::vector<AIStorageCard> cards;
    cards.reserve(visible.size());
    for (const AIStorageGroup& group : visible) {
        AIStorageCard card{group.id, group.name, group.symbol, group.totalBytes(), {}};
        card.rows.reserve(group.locations.size());
        for (const AIStorageLocation& location : group.locations) {
            Rules::RowFacts facts;
            facts.selectable = cleanablePaths.contains(location.path);
            facts.selected = selected.contains(location.path);
            // Both must hold: the location is approved for cleanup, and a tracked folder overlaps
            // it. The row rules can then tell this case from a location that was not approved at
            // all.
            facts.approvedButOverlapping =
                model_.isApprovedCleanupLocation(location) && model_.overlapsTrackedFolder(location);
            facts.hasTrackedEntry = trackedEntry(location.path) != nullptr;
            facts.lockedReason = locked;
            // The location is copied into the row, so the cards stay valid after the groups passed
            // in are gone.
            card.rows.push_back({location, Rules::row(location, facts), Rules::displayPath(location.path, home_)});
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

void AIStorageView::rebuildTrackedMenu() {
    // Remembered as a copy before the menu is filled; refresh() compares the model's list with it
    // to see whether the menu is out of date.
    menuFolders_ = model_.tracked().customLocations;
    QMenu* menu = trackedMenu_->menu();
    menu->clear();
    for (const AIStorageCustomLocation& folder : menuFolders_) {
        QMenu* submenu = menu->addMenu(PlainText::forMenu(PlainText::fromBytes(Rules::trackedFolderTitle(folder))));
        addMenuItems(submenu, Rules::trackedFolderMenu(), folder.path);
    }
}

// Shared by the tracked folders menu and a row's context menu, so both end in perform().
void AIStorageView::addMenuItems(QMenu* menu, const std::vector<Rules::MenuItem>& items, const std::string& path) {
    for (Rules::MenuItem item : items) {
        if (item == Rules::MenuItem::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = PlainText::addMenuAction(menu, text(Rules::menuTitle(item)));
        // The path and the item are captured by value: the tracked entry or row they came from may
        // be replaced while the menu is open.
        connect(action, &QAction::triggered, this, [this, path, item] { perform(item, path); });
    }
}

void AIStorageView::perform(Rules::MenuItem item, const std::string& path) {
    // Copied: the tracked list changes when an edit or a replacement is accepted.
    const AIStorageCustomLocation* found = trackedEntry(path);
    // Empty when the path is not tracked, or no longer. Edit and replace then do nothing, while
    // reveal, copy and stop tracking need only the path.
    const std::optional<AIStorageCustomLocation> entry = found ? std::optional(*found) : std::nullopt;
    switch (item) {
        case Rules::MenuItem::reveal:
            reveal(path);
            break;
        case Rules::MenuItem::copyPath:
            // The full path's own bytes, never the "~" form shown in the row.
            environment_.clipboardToUse().setPlainText(path);
            break;
        case Rules::MenuItem::edit:
            if (entry) editLocation(*entry);
            break;
        case Rules::MenuItem::replace:
            if (entry) chooseReplacement(*entry);
            break;
        case Rules::MenuItem::stopTracking:
            model_.removeCustomLocation(path);
            break;
        case Rules::MenuItem::divider:
            break;
    }
}

// Compares paths byte for byte, so another spelling of the same folder does not match. The result
// points into the model's list and is valid only until that list changes; null means not tracked.
const AIStorageCustomLocation* AIStorageView::trackedEntry(const std::string& path) const {
    const std::vector<AIStorageCustomLocation>& tracked = model_.tracked().customLocations;
    const auto found = std::find_if(tracked.begin(), tracked.end(),
                                    [&path](const AIStorageCustomLocation& folder) { return folder.path == path; });
    return found == tracked.end() ? nullptr : &*found;
}

// Searches the cards as last handed to the list, so a location the search hides is not found. The
// pointer lasts until the next setCards().
const AIStorageLocation* AIStorageView::listedLocation(const std::string& path) const {
    for (const AIStorageCard& card : groups_->cards()) {
        for (const AIStorageCardRow& row : card.rows) {
            if (row.location.path == path) return &row.location;
        }
    }
    return nullptr;
}

// Null when the path is not listed. The menu is a child of the window and goes with it at the
// latest; a caller that wants it gone sooner must see to that, as showMenu() does.
QMenu* AIStorageView::makeRowMenu(const std::string& path) {
    const AIStorageLocation* location = listedLocation(path);
    if (!location) return nullptr;
    auto* menu = new QMenu(this);
    addMenuItems(menu, Rules::rowMenu(location->isCustom, trackedEntry(path) != nullptr), path);
    return menu;
}

void AIStorageView::showMenu(const std::string& path, const QPoint& globalPosition) {
    QMenu* menu = makeRowMenu(path);
    if (!menu) return;
    // popup() returns at once, so the menu can't be deleted here and is left to delete itself on
    // closing. Without this, each right click would leave one more menu in the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void AIStorageView::reveal(const std::string& path) {
    FinderActions::reveal(path, environment_.fileManagerToUse());
}

void AIStorageView::showAddLocation() {
    // Checked again although the button is disabled during a move: the button changes only at a
    // refresh, and a click may come before it.
    if (model_.move().isMoving) return;
    const QString key = QString::fromLatin1(kAddKey);
    auto* sheet = new AIStorageAddLocationView(
        [this](const std::string& folder, AIStorageToolID tool, AIStorageKind kind) {
            // The model's answer goes back to the sheet as the callback's result.
            return model_.addCustomLocation(folder, tool, kind);
        },
        chooser_, home_, environment_);
    // The sheet is dismissed by its key, the one it was presented under, so both calls must use
    // the same key.
    connect(sheet, &AIStorageSheetColumn::dismissRequested, this, [this, key] { sheets().dismiss(key); });
    sheets().present(key, sheet, nullptr);
}

void AIStorageView::editLocation(const AIStorageCustomLocation& location) {
    const QString key = QString::fromLatin1(kEditKey);
    auto* sheet = new AIStorageEditLocationView(
        location,
        [this, path = location.path](AIStorageToolID tool, AIStorageKind kind) {
            // The path is a copy, since the callback may run long after the argument is gone. It
            // says which folder to update; only the tool and the kind can be changed here.
            return model_.updateCustomLocation(path, tool, kind);
        },
        environment_);
    connect(sheet, &AIStorageSheetColumn::dismissRequested, this, [this, key] { sheets().dismiss(key); });
    sheets().present(key, sheet, nullptr);
}

void AIStorageView::chooseReplacement(const AIStorageCustomLocation& location) {
    // Copied: the model's list changes when the replacement is accepted.
    const AIStorageCustomLocation folder = location;
    // The panel runs an event loop of its own, in which the window may be closed.
    const QPointer<AIStorageView> alive(this);
    // The start folder is worked out before the panel opens, from the copy above and the home
    // folder.
    const std::optional<std::string> chosen =
        chooser_.chooseFolder(Rules::replacementStartFolder(folder.path, home_), text(Rules::kUseFolder));
    // Checked before any member is touched, because the window may have been deleted while the
    // panel was open. A cancelled panel gives no folder and ends here without a message.
    if (!alive || !chosen) return;
    // Only a refusal by the model raises the alert.
    if (!model_.replaceCustomLocation(folder.path, *chosen)) presentAlert();
}

void AIStorageView::presentAlert() {
    const QString key = QString::fromLatin1(kAlertKey);
    auto* alert = new AIStorageAlertView(text(Rules::kReplacementErrorTitle), text(Rules::kReplacementErrorMessage));
    connect(alert, &AIStorageSheetColumn::dismissRequested, this, [this, key] { sheets().dismiss(key); });
    sheets().present(key, alert, nullptr);
}

void AIStorageView::showCleanupConfirmation() {
    AIStorageCleanupSheets::presentConfirmation(sheets(), model_, environment_);
}

QString AIStorageView::searchText() const {
    return searchBar_->field()->text();
}

void AIStorageView::setSearchText(const QString& text) {
    // The field is the one holder of the search text, and refresh() reads it from there.
    searchBar_->field()->setText(text);
}

// Answers from the content the last refresh chose, so a search typed since then does not count
// yet. Stopped, refused and empty share one widget with different text; cards and a running scan
// have no placeholder.
AIStoragePlaceholder* AIStorageView::shownPlaceholder() const {
    switch (content_) {
        case Rules::Content::noMatches:
            return noMatches_;
        case Rules::Content::stopped:
        case Rules::Content::refused:
        case Rules::Content::empty:
            return emptyPage_;
        default:
            return nullptr;
    }
}

bool AIStorageView::showsBanner() const {
    // isHidden() tells whether refresh() hid the banner itself. isVisible() would also be false
    // whenever the window is not on screen.
    return !banner_->isHidden();
}

bool AIStorageView::showsCleanupBar() const {
    // Asks the holder, since that is the widget refresh() hides; the bar inside it is not hidden
    // itself and would give the wrong answer.
    return !cleanupHolder_->isHidden();
}
