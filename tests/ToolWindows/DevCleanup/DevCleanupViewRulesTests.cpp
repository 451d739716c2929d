// The developer cleanup window's choices as tables: what fills the window, the banner, every
// enable rule, plain and grouped counts, the summary's side and progress lines, the cards'
// texts, paging and the scope bar.

#include "ToolWindows/DevCleanup/DevCleanupViewRules.h"

#include <gtest/gtest.h>

#include "Tools/DevCleanup/DevCleanupTestSupport.h"

namespace {

namespace Rules = DevCleanupViewRules;
using devcleanup::test::item;

// Fixed so that expected texts such as "12,345" don't depend on the locale of the machine that
// runs the tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Hands the items on in the order given. The tests here pass one at most, so nothing has to be
// sorted first.
DevCleanupResult resultOf(std::vector<DevCleanupItem> items, int64_t unreadable = 0) {
    return DevCleanupResult::assembled("/p", std::move(items), unreadable);
}

// Checks two rules over one table: mainArea picks what fills the window, and emptyState words the
// rows whose area is the empty one. Keep both columns in step when a row is added.
TEST(DevCleanupViewRules, TheWindowShowsItsCardsASearchWithoutMatchesTheScanOrTheFirstEmptyStateThatApplies) {
    const DevCleanupResult none = resultOf({});
    const DevCleanupResult incomplete = resultOf({}, 3);
    const DevCleanupResult folders = resultOf({item("/p/a/node_modules", 10)});
    DevCleanupResult inTrash = resultOf({});
    inTrash.inTrash = true;
    struct Case {
        const char* name;
        // Null stands for no result yet, which differs from a result without folders: only the
        // former can give way to the scanning area. The pointers refer to the locals above, which
        // outlive the table.
        const DevCleanupResult* result;
        // How many folders the query leaves in view. Zero means noMatches only when the result
        // does hold folders; an empty result with zero in view goes to the empty state.
        size_t visible;
        bool scanning, stopped;
        std::optional<std::string> error;
        bool rescan;
        Rules::MainArea area;
        // Null in rows whose area isn't the empty one; the loop then skips the title and symbol
        // checks.
        const char* title;
        const char* symbol;
    };
    const std::string error = "Tavrik couldn\u2019t read this folder. Check access or choose another folder.";
    using A = Rules::MainArea;
    // A stop outranks both an error and a search in the Trash. A result with folders in view
    // outranks a running search, so the old cards stay up until the new result arrives.
    const std::vector<Case> cases = {
        {"folders in view", &folders, 1, false, false, {}, false, A::groups, nullptr, nullptr},
        {"a query that matches nothing", &folders, 0, false, false, {}, false, A::noMatches, nullptr, nullptr},
        {"a result while a new search runs", &folders, 1, true, false, {}, false, A::groups, nullptr, nullptr},
        {"searching without a result", nullptr, 0, true, false, {}, false, A::scanning, nullptr, nullptr},
        {"stopped beats an error", nullptr, 0, false, true, error, false, A::empty, "Scan stopped", "pause.circle"},
        {"unreadable folder", nullptr, 0, false, false, error, false, A::empty, "Couldn\u2019t scan folder",
         "exclamationmark.folder"},
        {"every listed folder moved", &none, 0, false, false, {}, true, A::empty, "Scan again to refresh",
         "exclamationmark.folder"},
        {"nothing found, some entries unread", &incomplete, 0, false, false, {}, false, A::empty, "Scan incomplete",
         "exclamationmark.folder"},
        {"nothing found", &none, 0, false, false, {}, false, A::empty, "No generated folders found",
         "checkmark.seal"},
        {"no result yet", nullptr, 0, false, false, {}, false, A::empty, "No generated folders found",
         "checkmark.seal"},
        // Nothing found says why where the search could find nothing: it started in the Trash.
        {"a search inside the Trash", &inTrash, 0, false, false, {}, false, A::empty, "No generated folders found",
         "trash"},
        {"a search inside the Trash, stopped", &inTrash, 0, false, true, {}, false, A::empty, "Scan stopped",
         "pause.circle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::mainArea(c.result, c.visible, c.scanning), c.area) << c.name;
        // Only rows that end in the empty area have a title to compare, and a null one must not
        // reach the string comparisons below.
        if (!c.title) continue;
        const Rules::EmptyState state = Rules::emptyState(c.stopped, c.error, c.rescan, c.result);
        EXPECT_EQ(state.title, c.title) << c.name;
        EXPECT_EQ(state.symbol, c.symbol) << c.name;
    }
    // The error's text becomes the description unchanged, while the title stays the general one
    // from the table.
    EXPECT_EQ(Rules::emptyState(false, error, false, nullptr).description, error);
    EXPECT_NE(Rules::emptyState(false, {}, false, &inTrash).description.find("Trash"), std::string::npos);
    // The typed text is quoted as it stands, leading spaces included, and not as the trimmed
    // query.
    EXPECT_EQ(Rules::noMatches(QStringLiteral("  zz")).title, "No Results for \u201C  zz\u201D");
    // The bar depends on whether there is a result, not on what it holds: one without folders
    // still shows it.
    EXPECT_TRUE(Rules::showsActionBar(&none));
    EXPECT_FALSE(Rules::showsActionBar(nullptr));
}

// The first flag decides whether there is a banner at all; the second only picks its wording. That
// is why the row with false and true expects none.
TEST(DevCleanupViewRules, TheBannerSaysWhetherSomeFoldersStayedUntilTheNextScan) {
    const char* stayed = "Some folders could not be moved. Scan again before selecting more.";
    const char* changed = "Cleanup changed this map. Scan again before selecting more.";
    struct Case {
        bool rescan;
        bool stayed;
        const char* banner;
    };
    for (const Case& c : std::vector<Case>{{false, true, nullptr}, {true, true, stayed}, {true, false, changed}}) {
        const std::optional<std::string> banner = Rules::banner(c.rescan, c.stayed);
        // Presence is compared first, so that a missing banner is reported as a failure here and
        // the guard below keeps an empty optional from being dereferenced.
        EXPECT_EQ(banner.has_value(), c.banner != nullptr);
        if (banner && c.banner) {
            EXPECT_EQ(*banner, c.banner);
        }
    }
}

// Each row sets one activity flag at most and lists the expected answer of all eight rules, so a
// rule that ignores or wrongly heeds a flag fails under that row's name.
TEST(DevCleanupViewRules, EveryControlIsEnabledOnlyWhileNothingConflicts) {
    struct Case {
        const char* name;
        // Three flags, in the order the rows name them: searching, moving, after a move. The
        // second is the isMoving that two of the rules take alone.
        Rules::Activity activity;
        bool select, clear, move, choose, home, group, row, done;
    };
    // With something selectable, something selected and a scope other than the home folder.
    for (const Case& c : std::vector<Case>{
             {"idle", {}, true, true, true, true, true, true, true, true},
             {"searching", {true, false, false}, false, true, false, false, false, false, false, true},
             {"moving", {false, true, false}, false, false, false, false, false, false, false, false},
             {"after a move", {false, false, true}, false, true, false, true, true, false, false, true},
         }) {
        EXPECT_EQ(Rules::canSelectVisible(3, c.activity), c.select) << c.name;
        // Takes only the moving flag, so a selection can still be cleared during a search and
        // after a move, when nothing new can be selected.
        EXPECT_EQ(Rules::canClearSelection(2, c.activity.isMoving), c.clear) << c.name;
        EXPECT_EQ(Rules::canMove(2, c.activity), c.move) << c.name;
        // Stays open after a move, as going home does, because a new search is the way out of that
        // state. A running search or move closes both.
        EXPECT_EQ(Rules::canChooseFolder(c.activity), c.choose) << c.name;
        EXPECT_EQ(Rules::canGoHome("/srv/code", "/home/pat", c.activity), c.home) << c.name;
        EXPECT_EQ(Rules::canToggleGroup(3, c.activity), c.group) << c.name;
        EXPECT_EQ(Rules::canToggleRow(false, c.activity), c.row) << c.name;
        // A move is the one activity that keeps the window open; a search does not.
        EXPECT_EQ(Rules::canClose(c.activity.isMoving), c.done) << c.name;
    }
    // Nothing to act on, even when idle.
    const Rules::Activity idle;
    // A default Activity has no flag set, so the zero counts alone must disable these controls.
    EXPECT_FALSE(Rules::canSelectVisible(0, idle));
    EXPECT_FALSE(Rules::canClearSelection(0, false));
    EXPECT_FALSE(Rules::canMove(0, idle));
    EXPECT_FALSE(Rules::canToggleGroup(0, idle));
    EXPECT_FALSE(Rules::canToggleRow(true, idle)) << "a folder measured only in part";
    // The trailing slash is ignored when the scope is compared with the home folder.
    EXPECT_FALSE(Rules::canGoHome("/home/pat/", "/home/pat", idle)) << "the home folder already";
}

TEST(DevCleanupViewRules, SearchTextsCountPlainlyAndATrimmedQueryDecides) {
    const QString spaces = Rules::query(QStringLiteral("   \n"));
    EXPECT_TRUE(spaces.isEmpty());
    EXPECT_EQ(Rules::selectButtonTitle(spaces), "Select all");
    // Without a query the count in view is not used: 0 is passed, and the text still gives the
    // total. The number has no separator, unlike the running counts of a search.
    EXPECT_EQ(Rules::countText(spaces, 0, 12345), "12345 found");
    const QString query = Rules::query(QStringLiteral(" shop "));
    EXPECT_EQ(query, QStringLiteral("shop"));
    EXPECT_EQ(Rules::selectButtonTitle(query), "Select matches");
    EXPECT_EQ(Rules::countText(query, 0, 1200), "0 of 1200");

    const std::set<std::string> selected = {"/p/a", "/p/b", "/p/c"};
    const std::unordered_set<std::string_view> visible = {"/p/a", "/p/x"};
    // Three paths are selected and only /p/a of them is in view, so /p/b and /p/c count as hidden.
    // /p/x is in view but not selected and adds nothing.
    EXPECT_EQ(Rules::hiddenSelectionCount(query, selected, visible), 2u);
    EXPECT_EQ(Rules::hiddenSelectionCount(spaces, selected, visible), 0u) << "no query hides nothing";
    EXPECT_EQ(Rules::selectionNote(2), "2 selected outside this search \u00B7 empty Trash to reclaim space.");
    EXPECT_EQ(Rules::selectionNote(0), "Space is reclaimed after you empty Trash; shared files may save less.");
    // Sizes use decimal units: 1,500,000,000 bytes read as 1.5 GB, and zero below reads as 0 GB
    // rather than in bytes.
    EXPECT_EQ(Rules::selectionLine(1234, 1'500'000'000), "1234 selected \u00B7 1.5 GB");
    EXPECT_EQ(Rules::selectionLine(0, 0), "0 selected \u00B7 0 GB");
}

TEST(DevCleanupViewRules, TheSummaryShowsAMoveBeforeASearchAndGroupsOnlyRunningCounts) {
    using S = Rules::SummarySide;
    // With both flags set the move wins, so the side never shows a search over a move.
    EXPECT_EQ(Rules::summarySide(true, true), S::moving);
    EXPECT_EQ(Rules::summarySide(true, false), S::moving);
    EXPECT_EQ(Rules::summarySide(false, true), S::searching);
    EXPECT_EQ(Rules::summarySide(false, false), S::idle);

    using Step = DevCleanupMovePhase::Step;
    struct Case {
        // The step, the path being handled and the number of items checked so far, of which only
        // the checking line shows the last.
        DevCleanupMovePhase phase;
        // Folders already done. The running lines name the one in hand, so 3 done reads "Moving 4
        // of 1000"; the finished line gives the count itself.
        int64_t progress;
        const char* first;
        // The path in hand, or nothing once the move has finished and no folder is being handled.
        std::optional<std::string> second;
        bool oneLine;
    };
    for (const Case& c : std::vector<Case>{
             {{Step::checking, "/p/a", 12345}, 0, "Checking 1 of 1000 \u00B7 12,345 items", "/p/a", true},
             {{Step::moving, "/p/b", 0}, 3, "Moving 4 of 1000 to Trash", "/p/b", false},
             {{Step::finished, "", 0}, 1000, "Checked 1000 of 1000", std::nullopt, false},
         }) {
        // The locale groups the item count (12,345) but not the folder total, which stays 1000 in
        // each text.
        const Rules::ProgressLines lines = Rules::moveLines(c.phase, c.progress, 1000, kEnglish);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
        EXPECT_EQ(lines.firstOnOneLine, c.oneLine) << c.first;
    }
    EXPECT_FALSE(Rules::searchLines(DevCleanupScanPhase::measuring, 0, 1, 2, "/p/y", kEnglish).firstOnOneLine);
    // One folder takes the singular.
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::discovering, 1, 0, 0, "/p", kEnglish).first, "1 folder searched");
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::discovering, 12345, 0, 0, "/p/x", kEnglish).first,
              "12,345 folders searched");
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::discovering, 1, 0, 0, "/p/x", kEnglish).first, "1 folder searched");
    // The two phases read different counts: discovering uses the folders searched, measuring the
    // measured and found ones. The 99 passed here must therefore not appear.
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::measuring, 99, 1200, 3400, "/p/y", kEnglish).first,
              "1,200 of 3,400 generated folders measured");
    // The separator follows the locale passed in while the words stay English.
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::discovering, 12345, 0, 0, "/p/x",
                                 QLocale(QLocale::German, QLocale::Germany))
                  .first,
              "12.345 folders searched");
    EXPECT_EQ(Rules::searchLines(DevCleanupScanPhase::measuring, 0, 1, 2, "/p/y", kEnglish).second, "/p/y");

    const DevCleanupResult none = resultOf({});
    const DevCleanupResult oneUnread = resultOf({item("/p/a", 2'000'000'000)}, 1);
    // No result gives a dash, so that an unknown footprint can't be taken for the measured zero of
    // the next line.
    EXPECT_EQ(Rules::footprint(nullptr), "\u2014");
    EXPECT_EQ(Rules::footprint(&none), "0 GB");
    EXPECT_EQ(Rules::footprint(&oneUnread), "2.0 GB");
    EXPECT_FALSE(Rules::measuredLine(nullptr));
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(Rules::measuredLine(&none, kEnglish));
    // A prefix test: rfind from position 0 gives 0 only when the text starts with "Measured ".
    // What follows it is left unchecked.
    EXPECT_EQ(Rules::measuredLine(&none, kEnglish)->rfind("Measured ", 0), 0u);
    EXPECT_FALSE(Rules::unreadableLabel(&none));
    EXPECT_EQ(Rules::unreadableLabel(&oneUnread), "1 unreadable");
}

TEST(DevCleanupViewRules, CardsCountOnlyTheirSelectableFoldersAndNameTheProject) {
    struct Case {
        // Eligible counts the folders of the group that can be selected, not all that the card
        // lists.
        size_t selected, eligible;
        DevCleanupKind kind;
        const char* subtitle;
        const char* button;
    };
    // "Deselect group" needs every eligible folder selected and at least one of them: 5 of 5
    // deselects, while 0 of 0 still says "Select group" although the two are equal.
    for (const Case& c : std::vector<Case>{
             {0, 0, DevCleanupKind::node, "0 of 0 ready selected \u00B7 node_modules", "Select group"},
             {2, 5, DevCleanupKind::python, "2 of 5 ready selected \u00B7 venv and .venv", "Select group"},
             {5, 5, DevCleanupKind::rust, "5 of 5 ready selected \u00B7 target", "Deselect group"},
             {1200, 1200, DevCleanupKind::next, "1200 of 1200 ready selected \u00B7 .next", "Deselect group"},
         }) {
        EXPECT_EQ(Rules::cardSubtitle(c.selected, c.eligible, c.kind), c.subtitle);
        EXPECT_EQ(Rules::groupButtonTitle(c.selected, c.eligible), c.button);
    }
    EXPECT_EQ(Rules::folderText(DevCleanupKind::swift), ".build");

    struct Path {
        const char* path;
        const char* project;
        const char* folder;
    };
    // The project is the name of the directory that holds the folder. For /target that is the
    // root, which has no name, so the project is empty.
    for (const Path& p : std::vector<Path>{{"/home/pat/code/shop/node_modules", "shop", "node_modules"},
                                           {"/srv/w/.venv", "w", ".venv"},  // right under the search root
                                           {"/target", "", "target"}}) {
        EXPECT_EQ(Rules::projectName(p.path), p.project) << p.path;
        EXPECT_EQ(Rules::folderName(p.path), p.folder) << p.path;
    }

    using M = Rules::RowMark;
    // The lock wins over a selection, so a locked row is never marked as selected.
    EXPECT_EQ(Rules::rowMark(true, true), M::locked);
    EXPECT_EQ(Rules::rowMark(false, true), M::selected);
    EXPECT_EQ(Rules::rowMark(false, false), M::open);
    EXPECT_STREQ(Rules::rowMarkSymbol(M::locked), "lock.circle");
    EXPECT_STREQ(Rules::rowHelp(true), Rules::kUnreadableRowHelp);
    // A folder whose disk has no Trash is locked with that reason, whatever else is true.
    DevCleanupItem onRam;
    onRam.noTrash = TrashRefusal::noTrash();
    EXPECT_FALSE(onRam.isMovable());
    EXPECT_STREQ(Rules::rowHelp(onRam), "This disk has no Trash, so Tavrik can\u2019t move items from it.");
    EXPECT_STREQ(Rules::markHelp(onRam), "This disk has no Trash, so Tavrik can\u2019t move items from it.");
    // The refusal is cleared before unread items are set, so that the texts below can only come
    // from the partial measurement. In that case row and mark have different texts; without a
    // Trash they share one.
    onRam.noTrash = {};
    onRam.unreadableItems = 2;
    EXPECT_STREQ(Rules::rowHelp(onRam), Rules::kUnreadableRowHelp);
    EXPECT_STREQ(Rules::markHelp(onRam), Rules::kUnreadableMarkHelp);
}

// First the page sizes with a fresh Paging for each count, then one Paging taken through the
// events that keep or drop its pages.
TEST(DevCleanupViewRules, CardsPageByFortyAndStartAgainOnANewScanOrAnySearchEdit) {
    struct Case {
        size_t count;
        std::vector<size_t> shown;  // at first and after each press, until all are shown
        // One entry for each in shown, as both are indexed by the same press. No value means no
        // button. The last offer names what is left: 95 with 80 shown offers 15, not 40.
        std::vector<std::optional<std::string>> offers;
    };
    for (const Case& c : std::vector<Case>{
             {40, {40}, {std::nullopt}},
             {41, {40, 41}, {"Show 1 more of 41 folders", std::nullopt}},
             {95, {40, 80, 95}, {"Show 40 more of 95 folders", "Show 15 more of 95 folders", std::nullopt}},
             {3, {3}, {std::nullopt}},
         }) {
        Rules::Paging paging;
        for (size_t press = 0; press < c.shown.size(); ++press) {
            const size_t shown = paging.shown(DevCleanupKind::node, c.count);
            EXPECT_EQ(shown, c.shown[press]) << c.count << " after " << press;
            EXPECT_EQ(Rules::showMoreTitle(shown, c.count), c.offers[press]) << c.count << " after " << press;
            // Also runs after the last entry, as a press with nothing left to show; the check
            // after the loop relies on it.
            paging.showMore(DevCleanupKind::node, c.count);
        }
        EXPECT_EQ(paging.shown(DevCleanupKind::node, c.count), c.count) << "a press with all shown keeps all";
    }

    const Timestamp scanned = nowTimestamp();
    Rules::Paging paging;
    // The first time it is given counts as new, since no search has been followed yet.
    EXPECT_TRUE(paging.follow(scanned));
    paging.showMore(DevCleanupKind::rust, 95);
    EXPECT_EQ(paging.shown(DevCleanupKind::rust, 95), 80u);
    EXPECT_EQ(paging.shown(DevCleanupKind::node, 95), 40u) << "each card pages on its own";
    // The same time again is not a new search: false is returned and the opened pages stay, 80 of
    // 95 here.
    EXPECT_FALSE(paging.follow(scanned)) << "a move's pruned result keeps its search time";
    EXPECT_EQ(paging.shown(DevCleanupKind::rust, 95), 80u);
    paging.searchEdited();
    EXPECT_EQ(paging.shown(DevCleanupKind::rust, 95), 40u);
    paging.showMore(DevCleanupKind::rust, 95);
    // Losing the result is a change too, so the pages start again. The press before it makes the
    // reset visible: 80 would remain otherwise.
    EXPECT_TRUE(paging.follow(std::nullopt));
    EXPECT_EQ(paging.shown(DevCleanupKind::rust, 95), 40u);
    paging.showMore(DevCleanupKind::rust, 95);
    // One second later is enough to be another search. Afterwards no card has pages of its own
    // left.
    EXPECT_TRUE(paging.follow(scanned + std::chrono::seconds(1)));
    EXPECT_TRUE(paging.isEmpty());
}

TEST(DevCleanupViewRules, TheScopeBarNamesOnlyTheHomeFolder) {
    struct Case {
        const char* scope;
        const char* text;
        bool monospaced;
    };
    // Only the home folder itself gets a name, with or without the trailing slash. Folders inside
    // it and the root are shown as paths.
    for (const Case& c : std::vector<Case>{{"/home/pat", "Home folder", false},
                                           {"/home/pat/", "Home folder", false},
                                           {"/home/pat/code", "/home/pat/code", true},
                                           {"/", "/", true}}) {
        const Rules::ScopeText text = Rules::scopeText(c.scope, "/home/pat");
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.monospaced, c.monospaced);
        // The monospaced column serves twice: a scope shown as a path is one that isn't home,
        // which is just when an idle window can go home.
        EXPECT_EQ(Rules::canGoHome(c.scope, "/home/pat", {}), c.monospaced) << c.scope;
    }
}

}  // namespace
