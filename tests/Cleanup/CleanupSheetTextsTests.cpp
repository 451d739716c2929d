/*
 * Pins down the exact wording that the cleanup sheets show before and after a cleanup, by passing
 * small hand-built values to free functions and comparing the returned text. The first tests cover
 * what is said beforehand: the size summary, the notes under it and each item's symbol. The later
 * ones turn a report of item results into a title, a summary line, a spoken sentence and the
 * status of the disk map. No test shares state with another, so they can run in any order.
 */
#include "Cleanup/CleanupSheetTexts.h"

#include <gtest/gtest.h>

namespace {

using namespace CleanupSheetTexts;

Recommendation item(const std::string& id, int64_t bytes) {
    Recommendation r;
    r.id = id;
    r.title = id;
    r.bytes = bytes;
    r.kind = RecommendationKind::safe;
    return r;
}

// The flag and the counts are set independently, so a failed item can still have moved folders.
// The title stays empty.
CleanupItemResult result(bool succeeded, int moved, size_t failed = 0) {
    CleanupItemResult r;
    r.succeeded = succeeded;
    r.movedFolders = moved;
    for (size_t i = 0; i < failed; ++i)
        r.failedFolders.push_back({"/f" + std::to_string(i), "Busy"});
    return r;
}

TEST(CleanupSheetTexts, ConfirmationSummaryCountsItems) {
    EXPECT_EQ(confirmationSummary(0, 0), "0 safe items · 0 GB currently used");
    EXPECT_EQ(confirmationSummary(1, 4'200'000'000), "1 safe item · 4.2 GB currently used");
    EXPECT_EQ(confirmationSummary(3, 4'200'000'000), "3 safe items · 4.2 GB currently used");
}

TEST(CleanupSheetTexts, ConfirmationNotes) {
    const std::string tools = "Package tools may permanently remove downloaded cache entries. ";
    struct Case {
        std::vector<Recommendation> items;
        // Compared with the sum of the items' bytes: 10 + 5 = 15 against a measured 15 adds no
        // note, while 12 means folders overlap and adds the note that they are counted once.
        int64_t measured;
        int reviewCount;
        // Compared as a whole list, so order matters: the overlap or Trash note comes before the
        // package tools note, which is present even with no items.
        std::vector<std::string> notes;
    } cases[] = {
        {{item("npm", 10), item("pip", 5)}, 15, 0, {tools + "Review first items are always excluded."}},
        {{item("npm", 10), item("pip", 5)}, 12, 1,
         {"Overlapping folders are counted once in the total above.", tools + "Your 1 Review first item is excluded."}},
        {{item("npm", 10), item("xcode", 5)}, 15, 5,
         {"Folders moved to Trash keep using space until you empty Trash.",
          tools + "Your 5 Review first items are excluded."}},
        {{}, 0, 0, {tools + "Review first items are always excluded."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(confirmationNotes(c.items, c.measured, c.reviewCount), c.notes);
    EXPECT_EQ(actionSymbol(item("next", 1)), "trash");
    EXPECT_EQ(actionSymbol(item("npm", 1)), "shippingbox");
    // Only playwright and swiftpm count; npm is left to its package tool.
    EXPECT_EQ(trashCount({item("playwright", 1), item("swiftpm", 1), item("npm", 1)}), 2);
}

TEST(CleanupSheetTexts, ResultTitleAndSummary) {
    // A failed item that moved something counts as partly completed, and one that moved nothing
    // needs attention, even with no failed folders listed. Moved folders are summed over all
    // items, so 0 + 2 + 0 gives 2 in the last case.
    struct Case {
        std::vector<CleanupItemResult> results;
        const char* title;
        const char* summary;
    } cases[] = {
        {{}, "Cleanup finished", "0 completed"},
        {{result(true, 2), result(true, 3)}, "Cleanup finished", "2 completed · 5 folders moved"},
        {{result(false, 1, 2)}, "Cleanup needs a look", "0 completed · 1 partly completed · 1 folders moved"},
        {{result(false, 0, 1)}, "Cleanup needs a look", "0 completed · 1 need attention"},
        {{result(true, 0), result(false, 2, 1), result(false, 0)}, "Cleanup needs a look",
         "1 completed · 1 partly completed · 1 need attention · 2 folders moved"},
    };
    for (const Case& c : cases) {
        CleanupReport report;
        report.results = c.results;
        EXPECT_EQ(resultTitle(report), c.title);
        EXPECT_EQ(progressSummary(report), c.summary);
    }
    // Spoken, the items that did not complete are named, and the count words agree.
    const auto titled = [](CleanupItemResult r, const char* title) {
        r.title = title;
        return r;
    };
    // Names are grouped behind their count, and completed items such as "uv cache" go unnamed.
    // Groups with a zero count are dropped, except the completed one.
    const struct Spoken {
        std::vector<CleanupItemResult> results;
        const char* spoken;
    } spoken[] = {
        {{titled(result(true, 1), "Next.js build output")}, "Cleanup finished. 1 completed, 1 folder moved"},
        {{titled(result(true, 0), "uv cache"), titled(result(false, 0, 1), "npm cache")},
         "Cleanup needs a look. 1 completed, 1 needs attention: npm cache"},
        {{titled(result(false, 2, 1), "Project dependencies"), titled(result(false, 0), "npm cache"),
          titled(result(false, 0), "Go module cache")},
         "Cleanup needs a look. 0 completed, 1 partly completed: Project dependencies, 2 need attention: npm cache, "
         "Go module cache, 2 folders moved"},
    };
    for (const Spoken& s : spoken) {
        CleanupReport report;
        report.results = s.results;
        EXPECT_EQ(spokenResult(report), s.spoken);
    }
    EXPECT_EQ(failedFoldersLabel(1), "Review 1 folder");
    EXPECT_EQ(failedFoldersLabel(3), "Review 3 folders");
}

TEST(CleanupSheetTexts, MapStatusAndScanAgain) {
    CleanupReport tools;
    tools.results = {result(true, 0)};
    CleanupReport moved;
    moved.results = {result(true, 4)};
    // Starts with a space because it is appended to the status sentence, and only when the report
    // has moved folders.
    const std::string trash = " Empty Trash separately to reclaim space from moved folders.";
    EXPECT_EQ(mapStatus(tools, true, false), "Tavrik is refreshing the disk map.");
    EXPECT_EQ(mapStatus(tools, false, true), "The disk map has been refreshed.");
    EXPECT_EQ(mapStatus(moved, false, false),
              "The map has not been refreshed. Scan again to see current usage." + trash);
    // With both flags set, refreshing wins over refreshed.
    EXPECT_EQ(mapStatus(moved, true, true), "Tavrik is refreshing the disk map." + trash);
    EXPECT_TRUE(offersScanAgain(false, false));
    EXPECT_FALSE(offersScanAgain(true, false));
    EXPECT_FALSE(offersScanAgain(false, true));
}

}  // namespace
