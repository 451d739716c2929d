// What the duplicate finder window shows around its groups: the scope, the control card in its
// three states, the summary and measured lines, the notices, the note, the selection bar, the two
// sheets' texts, and when the cards' shown counts go back to their default.

#include <gtest/gtest.h>

#include <functional>

#include "Platform/DisplayText.h"
#include "Support/HostileNames.h"
#include "ToolWindows/Duplicates/DuplicateViewState.h"
#include "ToolWindows/Duplicates/DuplicateWindowRules.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateWindowRules;
using duplicates::test::groupOf;

// Both locales are passed in explicitly, so expected texts don't depend on the machine's settings.
// The pair shows that digit grouping follows the argument: 1234 becomes "1,234" in English and
// "1.234" in German.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
// Measured times are formatted in this zone; in another one the 14:07 scan time set in resultOf
// would no longer read 2:07.
const QString kUTC = QStringLiteral("UTC");

// Builds a finished scan result around the given groups and hands it out as const, so several
// states in a test can share it. The number of unreadable files is the one other input that
// varies.
std::shared_ptr<const DuplicateScanResult> resultOf(std::vector<DuplicateGroup> groups, int64_t unreadable = 0) {
    auto result = std::make_shared<DuplicateScanResult>();
    // A new random revision per call means two results made from equal groups still differ in
    // identity.
    result->revision = QUuid::createUuid();
    result->groups = std::move(groups);
    result->filesVisited = 12'408;
    result->unreadableFiles = unreadable;
    result->scope = "/home/pat";
    // 2024-03-05 14:07 UTC
    result->scannedAt = Timestamp(std::chrono::seconds(1'709'647'620));
    // Sorting and totalling both work on the groups, so they come after the groups are moved in.
    // The selection test depends on this sort: it passes its groups smallest extras first and
    // expects the larger one back first.
    sortDuplicateGroups(result->groups);
    result->deriveTotals();
    return result;
}

// One copy counts as the original and the other two as extras: 2 × 2,000,000 bytes, which is the
// "4 MB logical extras" expected below. Sizes are in decimal megabytes.
DuplicateGroup threeCopies() {
    return groupOf(2'000'000, {"/home/pat/a.jpg", "/home/pat/b.jpg", "/home/pat/c.jpg"}, 'a');
}

TEST(DuplicateWindowRules, ScopeNameRowAndButtons) {
    struct Case {
        std::string scope;
        QString name;
    };
    // The home folder and the root have names of their own; other scopes go by their last
    // component. "/home/patrick" starts with the text of "/home/pat" but is a different folder, so
    // a bare prefix comparison would fail here. In the last row the valid two-byte é survives,
    // while the lone byte FF turns into U+FFFD.
    for (const Case& c : std::vector<Case>{{"/home/pat", "Home folder"},
                                           {"/", "startup disk"},
                                           {"/home/pat/Projects", "Projects"},
                                           {"/home/patrick", "patrick"},
                                           {"/mnt/caf\xC3\xA9 \xFF", QString::fromUtf8("café \uFFFD")}}) {
        EXPECT_EQ(scopeName(c.scope, "/home/pat"), c.name) << c.scope;
    }
    EXPECT_EQ(subtitle("Home folder"), "Exact file copies in Home folder");

    EXPECT_TRUE(showsScopeRow("/"));
    // A second spelling of the root has to count as the root, so comparing the raw string with "/"
    // is not enough.
    EXPECT_TRUE(showsScopeRow("/./"));
    EXPECT_FALSE(showsScopeRow("/home/pat"));

    // The flag says which of two choices is asked about: true is selected for the root, false for
    // a folder. For both scopes tried here exactly one choice is selected.
    EXPECT_TRUE(isScopeSelected(true, "/"));
    EXPECT_FALSE(isScopeSelected(false, "/"));
    EXPECT_TRUE(isScopeSelected(false, "/home/pat"));
    EXPECT_FALSE(isScopeSelected(true, "/home/pat"));

    DuplicatesModelState::Search idle;
    DuplicatesModelState::Search searching;
    searching.isFindingDuplicates = true;
    DuplicatesModelState::Search moving;
    moving.isMovingDuplicates = true;
    // A search and a move each block changing the scope, since either is working on the current
    // one. Closing is more lenient: a running search allows it, a move does not.
    EXPECT_TRUE(scopeButtonsEnabled(idle));
    EXPECT_FALSE(scopeButtonsEnabled(searching));
    EXPECT_FALSE(scopeButtonsEnabled(moving));
    EXPECT_TRUE(mayClose(searching));
    EXPECT_FALSE(mayClose(moving)) << "Done waits for a move";
}

TEST(DuplicateWindowRules, ControlCardMovingThenSearchingThenIdle) {
    const auto result = resultOf({threeCopies()});
    // isScanning stands for a scan of the map, which is separate from the duplicate search flag
    // inside the search state. It matters to the idle card, where it disables the Find button; the
    // row for a search just started sets it too and still expects an enabled Stop.
    struct Case {
        const char* what;
        DuplicatesModelState::Search duplicates;
        bool isScanning;
        ControlCard card;
    };
    // Both flags are set on purpose, so the row proves an order of precedence: the card must show
    // the move and offer no Stop button for the search.
    DuplicatesModelState::Search movingWhileSearching;
    movingWhileSearching.isMovingDuplicates = true;
    movingWhileSearching.isFindingDuplicates = true;
    // Four digits are needed to tell the two number styles apart: the move prints "1234 of 5000"
    // ungrouped, whereas sampling prints the same 1234 as "1,234".
    movingWhileSearching.duplicateTrashProgress = 1234;
    movingWhileSearching.duplicateTrashTotal = 5000;
    // With progress and total left at zero, the detail falls back to the count of files checked
    // plus the scope name. The sampling state below sets a total and so gets the "of … candidates"
    // wording.
    DuplicatesModelState::Search started;
    started.isFindingDuplicates = true;
    started.duplicatePhase = DuplicateScanPhase::collecting;
    DuplicatesModelState::Search sampling;
    sampling.isFindingDuplicates = true;
    sampling.duplicatePhase = DuplicateScanPhase::sampling;
    sampling.duplicateProgress = 1234;
    sampling.duplicateProgressTotal = 56'789;
    // No phase is set, so the title has to come from a general fallback instead of a phase's own
    // text.
    DuplicatesModelState::Search verifyingNoPhase;
    verifyingNoPhase.isFindingDuplicates = true;
    DuplicatesModelState::Search fresh;
    DuplicatesModelState::Search finished;
    finished.duplicateResult = result;
    // These states build on one another: refresh keeps the finished result and adds the flag, and
    // failed adds a message on top of both. That lets the failed row show the message beating the
    // flag, while the result still present keeps the button at "Scan again".
    DuplicatesModelState::Search refresh = finished;
    refresh.duplicateNeedsRefresh = true;
    DuplicatesModelState::Search failed = refresh;
    failed.duplicateScanError = QStringLiteral("Some copies changed or could not be moved.");
    // A message without a result: the text is shown in the review tone, but the button stays "Find
    // duplicates" because there is nothing to scan again.
    DuplicatesModelState::Search unreadableFolder;
    unreadableFolder.duplicateScanError = QStringLiteral("Tavrik couldn’t read this folder.");

    // The expected cards are filled in by position, so a reordered field in ControlCard can
    // silently change their meaning. The two flags after the detail text swap together: true,
    // false when idle and false, true while searching or moving.
    const std::vector<Case> cases = {
        {"a move wins, plain digits, no button", movingWhileSearching, false,
         {CardState::moving, "Moving verified copies to Trash", Tone::ink, "1234 of 5000 files", false, true,
          CardButton::none, "", false}},
        {"a search has just started", started, true,
         {CardState::searching, "Looking for matching sizes", Tone::ink, "0 files checked · Home folder", false, true,
          CardButton::stop, "Stop", true}},
        {"sampling, grouped", sampling, false,
         {CardState::searching, "Comparing file samples", Tone::ink, "1,234 of 56,789 candidates", false, true,
          CardButton::stop, "Stop", true}},
        {"a search without a phase", verifyingNoPhase, false,
         {CardState::searching, "Finding duplicates", Tone::ink, "0 files checked · Home folder", false, true,
          CardButton::stop, "Stop", true}},
        {"nothing yet", fresh, false,
         {CardState::idle, "Find copies without changing any files", Tone::ink, "/home/pat", true, false,
          CardButton::find, "Find duplicates", true}},
        {"a map scan runs", fresh, true,
         {CardState::idle, "Find copies without changing any files", Tone::ink, "/home/pat", true, false,
          CardButton::find, "Find duplicates", false}},
        {"finished", finished, false,
         {CardState::idle, "Finished comparing file contents", Tone::ink, "/home/pat", true, false, CardButton::find,
          "Scan again", true}},
        {"after a move that left copies", refresh, false,
         {CardState::idle, "Results changed after cleanup · scan again", Tone::review, "/home/pat", true, false,
          CardButton::find, "Scan again", true}},
        {"the message wins over the refresh notice", failed, false,
         {CardState::idle, "Some copies changed or could not be moved.", Tone::review, "/home/pat", true, false,
          CardButton::find, "Scan again", true}},
        {"a folder that could not be read", unreadableFolder, false,
         {CardState::idle, "Tavrik couldn’t read this folder.", Tone::review, "/home/pat", true, false,
          CardButton::find, "Find duplicates", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controlCard(c.duplicates, c.isScanning, "/home/pat", "Home folder", kEnglish), c.card) << c.what;
    }
    // A total of zero selects the wording that names the scope; any real total replaces it with
    // "of … candidates". The locale changes the digits while the words stay English.
    EXPECT_EQ(progressDescription(1234, 0, "Projects", kGerman), "1.234 files checked · Projects");
    EXPECT_EQ(progressDescription(1234, 5678, "Projects", kGerman), "1.234 of 5.678 candidates");
}

TEST(DuplicateWindowRules, SummaryAndMeasuredLines) {
    const auto one = resultOf({threeCopies()});
    // The second argument says whether a filter is active and the third how many groups it leaves.
    // Without a filter the shown part stays empty even though the count is 1.
    SummaryRow row = summaryRow(*one, false, 1, kEnglish, kUTC);
    EXPECT_EQ(row.groups, "1 matching groups") << "no count here has a singular form";
    EXPECT_EQ(row.extras, "4 MB logical extras");
    EXPECT_EQ(row.filesChecked, "12,408 files checked");
    // The date is matched as a prefix and the time as a fragment, which leaves the locale's
    // separators and day-period marker open. 14:07 reads 2:07 on the English 12-hour clock.
    EXPECT_TRUE(row.measured.startsWith("Measured Mar 5, 2024")) << row.measured.toStdString();
    EXPECT_TRUE(row.measured.contains("2:07")) << row.measured.toStdString();
    EXPECT_EQ(row.shown, std::nullopt);
    EXPECT_EQ(summaryRow(*one, true, 0, kEnglish, kUTC).shown, QString::fromUtf8("· 0 shown"))
        << "a filter hiding everything still counts the whole result";
    EXPECT_EQ(summaryRow(*one, true, 0, kEnglish, kUTC).groups, "1 matching groups");
    // Spoken, one group is one.
    EXPECT_EQ(spokenOutcome(*one), "1 matching group, 4 MB logical extras");
    // The first 19 characters are exactly "2 matching groups, " including the trailing space, so
    // the plural is checked without tying the test to the amount that follows.
    EXPECT_EQ(spokenOutcome(*resultOf({threeCopies(), threeCopies()})).left(19), "2 matching groups, ");
    EXPECT_EQ(measuredLine(one->scannedAt, kEnglish, kUTC), row.measured);
}

TEST(DuplicateWindowRules, ContentStatesAndNotices) {
    const auto groups = resultOf({threeCopies()});
    const auto empty = resultOf({});
    const auto emptyUnreadable = resultOf({}, 3);
    DuplicatesModelState::Search none;
    DuplicatesModelState::Search withGroups;
    withGroups.duplicateResult = groups;
    DuplicatesModelState::Search withoutGroups;
    withoutGroups.duplicateResult = empty;
    // The second argument is the number of groups left after filtering. No result gives the intro;
    // a result with groups gives groups or noMatch depending on that number; a result without
    // groups gives noCopies, so zero shown groups alone doesn't decide the state.
    EXPECT_EQ(contentState(none, 0), ContentState::intro);
    EXPECT_EQ(contentState(withGroups, 1), ContentState::groups);
    EXPECT_EQ(contentState(withGroups, 0), ContentState::noMatch);
    EXPECT_EQ(contentState(withoutGroups, 0), ContentState::noCopies);

    const QString error = QStringLiteral("Some copies changed or could not be moved. Scan again to review those groups.");
    struct Case {
        const char* what;
        std::shared_ptr<const DuplicateScanResult> result;
        bool needsRefresh;
        std::optional<QString> error;
        Notice notice;
    };
    // Title and description are chosen separately. For the title the refresh flag comes before the
    // error; for the description the error comes before the flag. Unreadable files change the
    // wording when neither is present, as the third row shows: it has three of them and still gets
    // the text for after a move.
    const std::vector<Case> cases = {
        {"nothing found", empty, false, std::nullopt,
         {"sparkle.magnifyingglass", "No exact copies found",
          "Files smaller than 1 MB and package contents are excluded."}},
        {"some files unreadable", emptyUnreadable, false, std::nullopt,
         {"sparkle.magnifyingglass", "No verified copies found",
          "Some files or folders could not be checked. Scan again to retry them."}},
        {"after a move", emptyUnreadable, true, std::nullopt,
         {"arrow.clockwise.circle", "Scan again for current matches",
          "These results were updated after cleanup. A new scan will find any remaining copies."}},
        {"an error", empty, false, error, {"arrow.clockwise.circle", "Scan again to refresh", error}},
        {"both: the title takes the flag, the description the error", emptyUnreadable, true, error,
         {"arrow.clockwise.circle", "Scan again for current matches", error}},
    };
    for (const Case& c : cases) {
        DuplicatesModelState::Search duplicates;
        duplicates.duplicateResult = c.result;
        duplicates.duplicateNeedsRefresh = c.needsRefresh;
        duplicates.duplicateScanError = c.error;
        EXPECT_EQ(noCopiesNotice(duplicates), c.notice) << c.what;
    }

    EXPECT_EQ(introNotice(std::nullopt).title, "A little detective work for your files");
    EXPECT_EQ(introNotice(std::nullopt).symbol, "square.stack.3d.up");
    const Notice failed = introNotice(QStringLiteral("Tavrik couldn’t read this folder."));
    EXPECT_EQ(failed.symbol, "exclamationmark.triangle");
    EXPECT_EQ(failed.title, QString::fromUtf8("This folder couldn\u2019t be scanned"));
    EXPECT_EQ(failed.description, "Tavrik couldn’t read this folder.");
}

TEST(DuplicateWindowRules, ResultNoteCountsUnreadableInPlainDigits) {
    EXPECT_TRUE(resultNote(false, 0).startsWith("Matches have full SHA-256 verification. Reflinked copies"));
    EXPECT_TRUE(resultNote(false, 0).endsWith("stay in the file manager only."));
    // The flag replaces the opening sentence and leaves the rest of the note as it was, which is
    // why the match runs on into "Reflinked".
    EXPECT_TRUE(resultNote(true, 0).startsWith(
        "Remaining matches are from the earlier scan; scan again for current results. Reflinked"));
    // The unreadable count is appended as a last sentence, and a count of zero adds none, as the
    // endsWith check above shows.
    EXPECT_TRUE(resultNote(false, 3).endsWith("file manager only. 3 files or folders changed or could not be read."));
    EXPECT_TRUE(resultNote(false, 1234).endsWith(" 1234 files or folders changed or could not be read."));
}

// The note names the copies that stay by where they live on this system: hidden files, the
// folders applications keep their data in, and system files.
TEST(DuplicateWindowRules, ResultNoteNamesWhatStaysInThisSystemsWords) {
    EXPECT_EQ(resultNote(false, 0),
              "Matches have full SHA-256 verification. Reflinked copies may share blocks, so actual space recovered "
              "can be lower. Hidden, app data, and system files stay in the file manager only.");
}

TEST(DuplicateWindowRules, SelectionBarAndTheCopiesItHandsToTheSheet) {
    // An empty selection reads "0 GB", while real amounts pick their own unit, such as 10,000,000
    // bytes as "10 MB".
    EXPECT_EQ(selectionLine(0, 0), "0 selected · 0 GB");
    EXPECT_EQ(selectionLine(5, 10'000'000), "5 selected · 10 MB");
    EXPECT_EQ(selectionDetail(0), "Logical size; files remain in Trash until it is emptied.");
    // A nonzero count of selected copies hidden by the filter replaces the reminder about the
    // Trash; the two are not shown together.
    EXPECT_EQ(selectionDetail(3), "Logical size · 3 selected outside the current filter");

    // Passed in with the smaller group first: x has 3 MB of extras and threeCopies 4 MB. resultOf
    // sorts them the other way round, so the order checked at the end comes from the result and
    // not from this list.
    const auto result = resultOf({groupOf(3'000'000, {"/h/x1", "/h/x2"}, 'x'), threeCopies()});
    DuplicatesModelState::Search duplicates;
    EXPECT_FALSE(showsSelectionBar(duplicates));
    duplicates.duplicateResult = result;
    EXPECT_TRUE(showsSelectionBar(duplicates)) << "also with nothing selected";
    EXPECT_FALSE(canAskToMove(duplicates, 0));
    EXPECT_TRUE(canAskToMove(duplicates, 1));
    duplicates.isMovingDuplicates = true;
    EXPECT_FALSE(canAskToMove(duplicates, 1));
    // The move flag is still set here, so the bar disappears because the result has no groups, not
    // because a move began or ended.
    duplicates.duplicateResult = resultOf({});
    EXPECT_FALSE(showsSelectionBar(duplicates));

    // Result order (the 4 MB group first), copy order inside, paths of no copy left out.
    const std::vector<DuplicateFile> files =
        selectedFiles(result.get(), {"/h/x2", "/home/pat/c.jpg", "/home/pat/a.jpg", "/gone"});
    std::vector<std::string> paths;
    for (const DuplicateFile& file : files) paths.push_back(file.path);
    // The paths were given as x2, c, a and /gone. The answer follows the groups and their copies
    // instead, so a and c precede x2, and /gone drops out because no group holds it.
    EXPECT_EQ(paths, (std::vector<std::string>{"/home/pat/a.jpg", "/home/pat/c.jpg", "/h/x2"}));
    EXPECT_TRUE(selectedFiles(nullptr, {"/h/x2"}).empty());
}

TEST(DuplicateWindowRules, SheetTextsForNoneOneAndMany) {
    const std::vector<DuplicateFile> none;
    const std::vector<DuplicateFile> one = {DuplicateFile{.path = "/h/a", .bytes = 2'000'000}};
    const std::vector<DuplicateFile> two = {one[0], DuplicateFile{.path = "/h/b", .bytes = 2'000'000}};
    EXPECT_EQ(confirmationSubtitle(none), "0 exact copies · 0 GB logical size");
    EXPECT_EQ(confirmationSubtitle(one), "1 exact copy · 2 MB logical size");
    EXPECT_EQ(confirmationSubtitle(two), "2 exact copies · 4 MB logical size");
    EXPECT_EQ(moveFilesTitle(0), "Move 0 files to Trash");
    EXPECT_EQ(moveFilesTitle(1), "Move 1 file to Trash");
    EXPECT_EQ(moveFilesTitle(2), "Move 2 files to Trash");
    EXPECT_FALSE(canConfirmMove(none));
    EXPECT_TRUE(canConfirmMove(one));
    // Adding 5 to the largest 64-bit value would overflow, which is undefined for signed integers
    // in C++, so the sum has to stop at INT64_MAX.
    const std::vector<DuplicateFile> huge = {DuplicateFile{.path = "/h/a", .bytes = INT64_MAX}, DuplicateFile{.path = "/h/b", .bytes = 5}};
    EXPECT_EQ(totalBytes(huge), INT64_MAX);

    DuplicateTrashReport empty;
    // A report without outcomes has no copy that stayed, so it gets the success title. One failed
    // outcome among three is enough to change it.
    EXPECT_EQ(reportTitle(empty), "Copies moved to Trash");
    EXPECT_EQ(reportSubtitle(empty), "0 moved · 0 stayed · 0 GB logical size");
    DuplicateTrashReport oneStayed;
    oneStayed.outcomes = {{"/h/a", true, "Moved to Trash"},
                          {"/h/b", false, "This file changed or can no longer be read. Scan again."},
                          {"/h/c", true, "Moved to Trash"}};
    oneStayed.logicalBytesMoved = 4'000'000;
    EXPECT_EQ(reportTitle(oneStayed), "Some copies stayed put");
    EXPECT_EQ(reportSubtitle(oneStayed), "2 moved · 1 stayed · 4 MB logical size") << "moved bytes only";
    // Reveal is offered for the copy that stayed, which is still at its path; a moved one is no
    // longer there.
    EXPECT_FALSE(offersReveal(oneStayed.outcomes[0]));
    EXPECT_TRUE(offersReveal(oneStayed.outcomes[1]));
}

TEST(DuplicateViewState, ShownCountsResetForANewTextMinimumOrSearchButNotAMove) {
    const Timestamp first(std::chrono::seconds(100));
    const Timestamp second(std::chrono::seconds(200));
    DuplicateViewState state;
    state.observeScannedAt(first);  // the value the window opened with: nothing to reset
    // Stores a count for one group as a marker: as long as the map still holds it, no reset has
    // happened.
    state.setVisibleFileCount("g", 48);
    state.observeScannedAt(first);  // a result rebuilt after a move keeps its scan time
    EXPECT_EQ(state.visibleFileCounts().size(), 1u);

    struct Case {
        const char* what;
        std::function<void(DuplicateViewState&)> change;
        bool resets;
    };
    const std::vector<Case> cases = {
        {"a search text", [](DuplicateViewState& s) { EXPECT_TRUE(s.setSearchText("a")); }, true},
        {"the same text", [](DuplicateViewState& s) { EXPECT_FALSE(s.setSearchText("")); }, false},
        {"a minimum", [](DuplicateViewState& s) { s.setMinimumExtraBytes(10'000'000); }, true},
        {"the same minimum", [](DuplicateViewState& s) { s.setMinimumExtraBytes(0); }, false},
        {"a search starts (no result)", [](DuplicateViewState& s) { s.observeScannedAt(std::nullopt); }, true},
        {"another search's result", [&](DuplicateViewState& s) { s.observeScannedAt(second); }, true},
        {"a scope switch with a filter",
         [](DuplicateViewState& s) {
             s.setSearchText("x");
             // The search text set just before has already cleared the counts. Storing one again
             // makes sure that the reset seen afterwards comes from clearFilter itself.
             s.setVisibleFileCount("g", 48);
             s.clearFilter();
             EXPECT_EQ(s.searchText(), "");
             EXPECT_EQ(s.minimumExtraBytes(), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        // A fresh state for each row, with the first scan time already observed and one count
        // stored, so that an earlier row's filter can't make a later change look like a repeat.
        DuplicateViewState s;
        s.observeScannedAt(first);
        s.setVisibleFileCount("g", 48);
        c.change(s);
        EXPECT_EQ(s.visibleFileCounts().empty(), c.resets) << c.what;
    }
}

}  // namespace

// A scope folder named with direction or control characters is named in the subtitle, the
// progress line and the control card with those characters drawn, not applied.
TEST(DuplicateWindowRules, HostileScopeNamesShowTheirControls) {
    using tavrik::test::HostileName;
    using tavrik::test::showsName;
    for (const HostileName& name : tavrik::test::hostileNames()) {
        SCOPED_TRACE(name.label);
        const std::string scope = "/home/pat/" + name.bytes;
        // As the window sets it apart before placing it into its texts.
        const QString scopeName = DisplayText::name(DuplicateWindowRules::scopeName(scope, "/home/pat"));
        EXPECT_TRUE(showsName(subtitle(scopeName), name));
        // A total of zero is needed here, because the candidates wording doesn't contain the scope
        // name at all.
        EXPECT_TRUE(showsName(progressDescription(12, 0, scopeName, QLocale::c()), name));
        DuplicatesModelState::Search idle;
        // The idle card's detail shows the path, not the prepared name, so controlCard gets the
        // raw scope and has to make its control characters visible itself.
        const ControlCard card = controlCard(idle, false, scope, scopeName, QLocale::c());
        EXPECT_TRUE(showsName(card.detail, name));
        // The ordinary start of the path must come through unchanged, with no marks placed in
        // front of it.
        EXPECT_TRUE(card.detail.startsWith(QStringLiteral("/home/pat/")));
    }
}
