#include <gtest/gtest.h>

#include "ToolWindows/Duplicates/DuplicateGroupFilter.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateGroupFilter;

using duplicates::test::groupOf;

std::shared_ptr<const DuplicateScanResult> resultOf(std::vector<DuplicateGroup> groups) {
    auto result = std::make_shared<DuplicateScanResult>();
    result->revision = QUuid::createUuid();
    result->groups = std::move(groups);
    sortDuplicateGroups(result->groups);
    result->deriveTotals();
    return result;
}

std::vector<std::string> idsOf(const DuplicateGroupFilterCache::Groups& groups) {
    std::vector<std::string> ids;
    for (const DuplicateGroup* group : groups) ids.push_back(group->id.substr(0, group->id.find('-')) + group->digest[0]);
    return ids;
}

// Three groups: 12 MB extra (a Résumé under Documents), 10 MB extra (under Downloads), 6 MB extra.
std::shared_ptr<const DuplicateScanResult> sample() {
    return resultOf({
        groupOf(6'000'000, {"/home/pat/Documents/Résumé.pdf", "/home/pat/Old/cv.pdf", "/home/pat/Old/cv2.pdf"}, 'a'),
        groupOf(10'000'000, {"/home/pat/Downloads/setup.iso", "/home/pat/Studio/setup.iso"}, 'b'),
        groupOf(6'000'000, {"/home/pat/Music/song.flac", "/home/pat/Backup/Downloads/song.flac"}, 'c'),
    });
}

TEST(DuplicateGroupFilter, FiltersBySizeAndByPathIgnoringCaseAndAccents) {
    const auto result = sample();
    struct Case {
        QString searchText;
        int64_t minimum;
        std::vector<std::string> visible;
    };
    const std::vector<Case> cases = {
        {"", 0, {"6000000a", "10000000b", "6000000c"}},
        {" \t\n", 0, {"6000000a", "10000000b", "6000000c"}},
        {"", 10'000'000, {"6000000a", "10000000b"}},  // 12 MB and exactly 10 MB pass, 6 MB does not
        {"", 100'000'000, {}},
        {"RESUME", 0, {"6000000a"}},
        {"résumé", 0, {"6000000a"}},
        {"  Downloads ", 0, {"10000000b", "6000000c"}},  // any folder of that name, anywhere on the path
        {"downloads", 10'000'000, {"10000000b"}},
        {"setup.iso", 0, {"10000000b"}},
        {"nowhere", 0, {}},
        {"\u0301", 0, {}},  // only a mark: a query, but nothing can match it
    };
    for (const Case& c : cases) {
        DuplicateGroupFilterCache cache;
        EXPECT_EQ(idsOf(visibleGroups(cache, result, c.searchText, c.minimum)), c.visible)
            << c.searchText.toStdString() << " " << c.minimum;
    }
    EXPECT_FALSE(hasActiveFilter(" \t\n", 0));
    EXPECT_TRUE(hasActiveFilter("a", 0));
    EXPECT_TRUE(hasActiveFilter("", 1));
}

TEST(DuplicateGroupFilter, CountsSelectedCopiesOutsideTheList) {
    const auto result = sample();
    DuplicateGroupFilterCache cache;
    const std::set<std::string> selected = {"/home/pat/Old/cv.pdf", "/home/pat/Studio/setup.iso", "/gone/x.bin"};
    visibleGroups(cache, result, "resume", 0);
    EXPECT_EQ(selectedOutsideFilterCount(cache, selected, "resume", 0), 2);
    visibleGroups(cache, result, "", 0);
    EXPECT_EQ(selectedOutsideFilterCount(cache, selected, "", 0), 0) << "no filter, nothing outside";
    visibleGroups(cache, result, "", 10'000'000);
    EXPECT_EQ(selectedOutsideFilterCount(cache, selected, "", 10'000'000), 1) << "a path of no group is outside";
    EXPECT_EQ(selectedOutsideFilterCount(cache, {}, "", 10'000'000), 0);
}

TEST(DuplicateGroupFilter, RecomputesOnlyWhenTheResultTheQueryOrTheMinimumChanges) {
    auto result = sample();
    DuplicateGroupFilterCache cache;
    visibleGroups(cache, result, "cv", 0);
    EXPECT_EQ(cache.computeCount(), 1);
    EXPECT_EQ(cache.foldCount(), 7);

    // Rebuilds with the same inputs and selection changes compute nothing.
    visibleGroups(cache, result, " cv ", 0);
    cache.selectedCount({"/home/pat/Old/cv.pdf"});
    cache.selectedCount({"/home/pat/Old/cv.pdf", "/home/pat/Old/cv2.pdf"});
    visibleGroups(cache, result, "cv", 0);
    EXPECT_EQ(cache.computeCount(), 1);

    // Typing a character and deleting it again: two computations, no path folded again.
    visibleGroups(cache, result, "cv2", 0);
    visibleGroups(cache, result, "cv", 0);
    EXPECT_EQ(cache.computeCount(), 3);
    EXPECT_EQ(cache.foldCount(), 7);

    // A rebuilt result (a move to the Trash) has a new revision: computed and folded afresh.
    auto rebuilt = std::make_shared<DuplicateScanResult>(*result);
    rebuilt->revision = QUuid::createUuid();
    rebuilt->groups.pop_back();
    rebuilt->deriveTotals();
    EXPECT_EQ(visibleGroups(cache, rebuilt, "cv", 0).size(), 1u);
    EXPECT_EQ(cache.computeCount(), 4);
    EXPECT_EQ(cache.foldCount(), 7 + 5);

    // No result: empty, no key; the next result is filtered afresh.
    EXPECT_TRUE(visibleGroups(cache, nullptr, "cv", 0).empty());
    EXPECT_EQ(cache.key(), std::nullopt);
    EXPECT_EQ(visibleGroups(cache, result, "cv", 0).size(), 1u);
    EXPECT_EQ(cache.computeCount(), 5);
}

// Paths folded ahead (in the background) serve the first search text; a search that came first
// keeps what it folded and takes the rest.
TEST(DuplicateGroupFilter, PathsFoldedAheadServeTheFirstSearch) {
    const auto result = sample();
    DuplicateGroupFilterCache ahead;
    ahead.adoptFoldedPaths(result->revision, DuplicateGroupFilterCache::foldPaths(*result));
    EXPECT_EQ(idsOf(visibleGroups(ahead, result, "DOWNLOADS", 0)), (std::vector<std::string>{"10000000b", "6000000c"}));
    EXPECT_EQ(ahead.foldCount(), 0);

    DuplicateGroupFilterCache late;
    visibleGroups(late, result, "", 10'000'000);
    visibleGroups(late, result, "setup", 10'000'000);  // folds the two larger groups itself
    EXPECT_EQ(late.foldCount(), 5);
    late.adoptFoldedPaths(result->revision, DuplicateGroupFilterCache::foldPaths(*result));
    EXPECT_EQ(idsOf(visibleGroups(late, result, "song", 0)), (std::vector<std::string>{"6000000c"}));
    EXPECT_EQ(late.foldCount(), 5);

    // Folded for an older result: the cache folds the new one itself.
    auto rebuilt = std::make_shared<DuplicateScanResult>(*result);
    rebuilt->revision = QUuid::createUuid();
    DuplicateGroupFilterCache stale;
    stale.adoptFoldedPaths(result->revision, DuplicateGroupFilterCache::foldPaths(*result));
    EXPECT_EQ(visibleGroups(stale, rebuilt, "song", 0).size(), 1u);
    EXPECT_EQ(stale.foldCount(), 7);
}

TEST(DuplicateGroupFilter, MinimumSizeTitles) {
    const std::vector<std::pair<int64_t, QString>> cases = {
        {0, "All sizes"}, {10'000'000, "10 MB+"}, {100'000'000, "100 MB+"}, {1'000'000'000, "1 GB+"}, {5'000'000, "All sizes"},
    };
    for (const auto& [minimum, title] : cases) EXPECT_EQ(minimumSizeTitle(minimum), title) << minimum;
}

}  // namespace
