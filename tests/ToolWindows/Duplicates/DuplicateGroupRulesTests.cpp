// The duplicate groups without a widget: the filter bar's choices and notice, the order and title
// of a card's copies, each row's state, and the paging of long groups.

#include <gtest/gtest.h>

#include "ToolWindows/Duplicates/DuplicateGroupRules.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateGroupRules;
using duplicates::test::groupOf;

// Compares by path rather than by pointer, so an assertion checks the order of the copies and a
// failure prints readable names. The pointers are dereferenced here, so the files they refer to
// must still be alive.
std::vector<std::string> pathsOf(const std::vector<const DuplicateFile*>& files) {
    std::vector<std::string> paths;
    for (const DuplicateFile* file : files) paths.push_back(file->path);
    return paths;
}

TEST(DuplicateGroupRules, FilterBarChoices) {
    EXPECT_EQ(smartSelectTitle(false), "Smart select all");
    EXPECT_EQ(smartSelectTitle(true), "Smart select shown");
    // Only the start of one help text and the end of the other are pinned; the wording between can
    // change without failing here.
    EXPECT_TRUE(smartSelectHelp(false).startsWith("Select eligible extra copies across every group."));
    EXPECT_TRUE(smartSelectHelp(true).endsWith("Existing selections outside the filter stay selected."));
    EXPECT_TRUE(smartSelectEnabled(false));
    EXPECT_FALSE(smartSelectEnabled(true));
    // Clearing needs both a non-zero count and a false second argument: a count of 1 enables it,
    // and the flag then disables it again.
    EXPECT_FALSE(clearSelectionEnabled(0, false));
    EXPECT_TRUE(clearSelectionEnabled(1, false));
    EXPECT_FALSE(clearSelectionEnabled(1, true));
    EXPECT_TRUE(showsClearSearch("  ")) << "blanks show the clear button, though they filter nothing";
    EXPECT_FALSE(showsClearSearch(""));
    // Blanks, tabs and newlines are trimmed from both ends, while the case of the text is kept.
    EXPECT_EQ(query(" \tIMG\n"), "IMG");

    struct Case {
        QString searchText;
        int64_t minimum;
        NoMatchNotice notice;
    };
    // Text that is more than blanks decides the wording, even when a minimum is set too; three
    // spaces count as no text, so the size wording appears. The last field is true in each case
    // with a non-zero minimum. 123 is not one of the sizes with a title of its own, so its name
    // falls back to "All sizes".
    const std::vector<Case> cases = {
        {"nowhere", 0, {"No matching groups", "Try another name or show all sizes.", false}},
        {"nowhere", 10'000'000, {"No matching groups", "Try another name or show all sizes.", true}},
        {"", 1'000'000'000,
         {"No groups at this size", "No groups have 1 GB+ in extra copies. Choose a smaller size.", true}},
        {"   ", 100'000'000,
         {"No groups at this size", "No groups have 100 MB+ in extra copies. Choose a smaller size.", true}},
        {"", 123, {"No groups at this size", "No groups have All sizes in extra copies. Choose a smaller size.", true}},
    };
    for (const Case& c : cases) EXPECT_EQ(noMatchNotice(c.searchText, c.minimum), c.notice) << c.searchText.toStdString();
}

TEST(DuplicateGroupRules, MatchingCopiesComeFirstAndNameTheCard) {
    // The paths are not in alphabetical order, so the cases below can tell keeping the group's
    // order from sorting it again.
    const DuplicateGroup group = groupOf(
        2'000'000, {"/home/pat/a/cv.pdf", "/home/pat/Documents/Résumé.pdf", "/home/pat/b/cv.pdf", "/home/pat/Old/RESUME.pdf"},
        'a');
    struct Case {
        QString query;
        std::vector<std::string> order;
    };
    // Matches move to the front and both halves keep the group's order: "resume" matches the
    // second and fourth copies, giving 2, 4, 1, 3. The whole path is searched, so "b/CV" matches
    // across a folder and a file name. A query that matches nothing leaves the order as it was and
    // drops no copy.
    const std::vector<Case> cases = {
        {"", {"/home/pat/a/cv.pdf", "/home/pat/Documents/Résumé.pdf", "/home/pat/b/cv.pdf", "/home/pat/Old/RESUME.pdf"}},
        {" \t\n",
         {"/home/pat/a/cv.pdf", "/home/pat/Documents/Résumé.pdf", "/home/pat/b/cv.pdf", "/home/pat/Old/RESUME.pdf"}},
        {"resume",
         {"/home/pat/Documents/Résumé.pdf", "/home/pat/Old/RESUME.pdf", "/home/pat/a/cv.pdf", "/home/pat/b/cv.pdf"}},
        {"b/CV", {"/home/pat/b/cv.pdf", "/home/pat/a/cv.pdf", "/home/pat/Documents/Résumé.pdf", "/home/pat/Old/RESUME.pdf"}},
        {"nowhere",
         {"/home/pat/a/cv.pdf", "/home/pat/Documents/Résumé.pdf", "/home/pat/b/cv.pdf", "/home/pat/Old/RESUME.pdf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pathsOf(filesForDisplay(group, c.query)), c.order) << c.query.toStdString();
    // The title is the file name of the first copy displayed, so the same group changes its title
    // with the query.
    EXPECT_EQ(cardTitle(filesForDisplay(group, "resume")), "Résumé.pdf");
    EXPECT_EQ(cardTitle(filesForDisplay(group, "")), "cv.pdf");
    EXPECT_EQ(cardTitle({}), "Matching files");

    // The size is that of one copy in decimal megabytes, not the 8 MB that the four take together.
    EXPECT_EQ(copiesText(4, 2'000'000), "4 copies · 2 MB each");
    // The selection spans all groups, so a path outside this one is not counted: 1, not 2.
    EXPECT_EQ(selectedCount(group, {"/home/pat/a/cv.pdf", "/elsewhere"}), 1);
    EXPECT_EQ(selectedText(1), "1 selected");
    EXPECT_FALSE(offersClearGroup(0));
    EXPECT_TRUE(offersClearGroup(1));
    EXPECT_FALSE(groupMenuEnabled(true));
    EXPECT_FALSE(keepItemEnabled(true));
}

TEST(DuplicateGroupRules, RowStatesKeepOneLockedAndDuringAMoveWithTheirReasons) {
    const std::string home = "/home/pat";
    const DuplicateGroup three = groupOf(2'000'000, {home + "/a.jpg", home + "/b.jpg", home + "/c.jpg"}, 'a');
    // Only the folder starts with a dot, not the file, and that is enough to lock the copy.
    const DuplicateGroup withHidden =
        groupOf(2'000'000, {home + "/a.jpg", home + "/b.jpg", home + "/.hidden/d.jpg"}, 'b');
    const std::set<std::string> one = {home + "/a.jpg"};
    const std::set<std::string> two = {home + "/a.jpg", home + "/b.jpg"};
    const std::optional<std::string> scope = home;
    struct Case {
        const char* what;
        // A reference, so the groups above must outlive the table of cases.
        const DuplicateGroup& group;
        size_t file;
        std::set<std::string> selected;
        std::optional<std::string> scope;
        bool moving;
        RowState row;
    };
    // In the hidden case the other two copies are selected, so the keep-one flag is true as well,
    // yet the badge and tooltip come from the lock. The closing string is given only in the cases
    // whose toggle is disabled; during a move it holds the reason while the tooltip keeps its
    // usual text.
    const std::vector<Case> cases = {
        {"eligible and free", three, 2, one, scope, false,
         {false, std::nullopt, false, true, "circle", Tone::accent, "", Tone::secondary, "Select this copy for Trash"}},
        {"selected", three, 0, two, scope, false,
         {true, std::nullopt, false, true, "checkmark.circle.fill", Tone::reclaim, "", Tone::secondary, "Keep this copy"}},
        {"the last free copy of three with two selected", three, 2, two, scope, false,
         {false, std::nullopt, true, false, "circle", Tone::accent, "Keep one", Tone::accent,
          "At least one matching copy must remain", "At least one matching copy must remain"}},
        {"a selected copy can still be dropped then", three, 1, two, scope, false,
         {true, std::nullopt, false, true, "checkmark.circle.fill", Tone::reclaim, "", Tone::secondary,
          "Keep this copy"}},
        {"a hidden copy stays: its reason wins over keep-one", withHidden, 2, two, scope, false,
         {false, "Hidden files and folders stay in the file manager.", true, false, "lock.circle", Tone::secondary,
          "File manager only", Tone::secondary, "Hidden files and folders stay in the file manager.",
          "Hidden files and folders stay in the file manager."}},
        {"a move disables the toggle", three, 2, one, scope, true,
         {false, std::nullopt, false, false, "circle", Tone::accent, "", Tone::secondary, "Select this copy for Trash",
          "Copies are being moved to the Trash"}},
        {"without a result nothing is locked", withHidden, 2, {}, std::nullopt, false,
         {false, std::nullopt, false, true, "circle", Tone::accent, "", Tone::secondary, "Select this copy for Trash"}},
    };
    for (const Case& c : cases) {
        const DuplicateFile& file = c.group.files[c.file];
        // The count is derived from the same selection that is passed in, so the two cannot
        // disagree.
        EXPECT_EQ(rowState(file, c.group, c.selected, selectedCount(c.group, c.selected), c.scope,
                           UserFolders::of(home, {}), c.moving),
                  c.row)
            << c.what;
    }
}

TEST(DuplicateGroupRules, LongGroupsPageByFortyAfterEight) {
    struct Case {
        size_t copies;
        int limit;
        Paging paging;
    };
    // Shown is the smaller of copies and limit, and the next step is at most 40 of the rest: 100
    // copies at 48 leave 52 and offer 40. Showing fewer is offered once more than 8 rows are
    // visible, which is why 5 copies under a limit of 48 do not offer it.
    const std::vector<Case> cases = {
        {2, 8, {2, 0, 0, false, ""}},
        {8, 8, {8, 0, 0, false, ""}},
        {9, 8, {8, 1, 1, false, "1 more copy"}},
        {10, 8, {8, 2, 2, false, "2 more copies"}},
        {10, 10, {10, 0, 0, true, ""}},
        {100, 8, {8, 92, 40, false, "92 more copies"}},
        {100, 48, {48, 52, 40, true, "52 more copies"}},
        {100, 88, {88, 12, 12, true, "12 more copies"}},
        {100, 100, {100, 0, 0, true, ""}},
        {5, 48, {5, 0, 0, false, ""}},  // a group that shrank after a move
    };
    for (const Case& c : cases) EXPECT_EQ(paging(c.copies, c.limit), c.paging) << c.copies << " " << c.limit;
    EXPECT_FALSE(paging(8, 8).hasFooter());
    // Nothing is hidden here, but the footer stays for the way back to fewer rows.
    EXPECT_TRUE(paging(10, 10).hasFooter());

    // 8 → 48 → 88 → 100, and back to 8.
    int limit = rowLimit({}, "g");
    std::vector<int> steps;
    // The paging is computed again from each new limit, adding 40, 40 and then 12. The loop ends
    // only when nothing more is offered, so a limit that failed to grow would hang the test.
    for (Paging p = paging(100, limit); p.showMore > 0; p = paging(100, limit)) {
        limit = rowLimitAfterShowMore(p, 100);
        steps.push_back(limit);
    }
    EXPECT_EQ(steps, (std::vector<int>{48, 88, 100}));
    EXPECT_EQ(rowLimit({{"g", 48}}, "g"), 48);
    // Limits are kept per group id, so expanding one group leaves another at the default.
    EXPECT_EQ(rowLimit({{"g", 48}}, "h"), kDefaultRows);

    EXPECT_EQ(cardHeight(paging(3, 8)), 2 * kCardPadding + kHeaderHeight + kHeaderGap + 3 * kRowHeight);
    // Hidden copies add no height: ten copies at a limit of 8 take eight rows plus the footer and
    // its gap.
    EXPECT_EQ(cardHeight(paging(10, 8)),
              2 * kCardPadding + kHeaderHeight + kHeaderGap + 8 * kRowHeight + kFooterGap + kFooterHeight);
}

}  // namespace
