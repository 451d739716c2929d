/*
 * Checks the result types of a duplicate search without searching a disk: phase texts, group ids,
 * the order of groups and the totals. Groups are built in memory from a size, paths and a
 * character, so each expected sum follows from the literals. Sorting and deriving totals are
 * separate calls, and totals must be derived again once the groups change.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Tools/Duplicates/DuplicateScanResult.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using duplicates::test::groupOf;

}  // namespace

TEST(DuplicateScanResult, PhasesComeFromTheirExactTextsOnly) {
    for (DuplicateScanPhase phase : kAllDuplicateScanPhases)
        EXPECT_EQ(duplicateScanPhaseFromText(text(phase)), phase);
    EXPECT_EQ(text(DuplicateScanPhase::collecting), "Looking for matching sizes");
    EXPECT_EQ(text(DuplicateScanPhase::sampling), "Comparing file samples");
    EXPECT_EQ(text(DuplicateScanPhase::verifying), "Verifying entire files");
    // Near misses give no phase: another case, a trailing space, an empty text and the
    // enumerator's own name.
    for (std::string_view raw : {"looking for matching sizes", "Verifying entire files ", "", "sampling"})
        EXPECT_EQ(duplicateScanPhaseFromText(raw), std::nullopt) << raw;
    // The scanner tests compare phases with < and <=, so the enumerators must keep the order in
    // which a search runs them.
    EXPECT_LT(DuplicateScanPhase::collecting, DuplicateScanPhase::sampling);
    EXPECT_LT(DuplicateScanPhase::sampling, DuplicateScanPhase::verifying);
}

TEST(DuplicateScanResult, GroupIdIsTheSizeAndTheBase64Digest) {
    // 32 bytes of 0xff are 256 one bits: 42 groups of six give 42 slashes, the last four bits
    // padded with 00 give 60, which is '8', and one '=' completes the 44 characters.
    const std::string digest(32, '\xff');
    const std::string id = DuplicateGroup::idFor(2'000'000, digest);
    EXPECT_EQ(id, "2000000-" + std::string(42, '/') + "8=");
    EXPECT_EQ(id.size(), std::string("2000000-").size() + 44);
    EXPECT_NE(DuplicateGroup::idFor(2'000'000, std::string(32, 'a')), DuplicateGroup::idFor(2'000'000, digest));
}

TEST(DuplicateScanResult, GroupsOrderByExtraBytesThenIdAsPlainText) {
    // 3,000,000 extra bytes each: the ids decide, "1000000-" before "3000000-".
    std::vector<DuplicateGroup> groups = {
        groupOf(3'000'000, {"/a", "/b"}, 'x'),
        groupOf(1'000'000, {"/c", "/d", "/e", "/f"}, 'y'),
        groupOf(5'000'000, {"/g", "/h"}, 'z'),
        groupOf(9'000'000, {}, 'w'),
    };
    sortDuplicateGroups(groups);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_TRUE(groups[0].id.starts_with("5000000-"));
    EXPECT_TRUE(groups[1].id.starts_with("1000000-"));
    EXPECT_TRUE(groups[2].id.starts_with("3000000-"));
    EXPECT_EQ(groups[3].extraBytes(), 0);  // no files: nothing to free
    // One copy stays, so four files of 1,000,000 bytes free three of them.
    EXPECT_EQ(groups[1].extraBytes(), 3'000'000);
}

TEST(DuplicateScanResult, TotalsAreDerivedFromTheGroups) {
    DuplicateScanResult result;
    result.groups = {groupOf(3'000'000, {"/a", "/b"}, 'x'), groupOf(1'000'000, {"/c", "/d", "/e"}, 'y')};
    // Stale values show that deriving replaces both totals instead of adding to them.
    result.fileBytesByPath = {{"/stale", 1}};
    result.extraBytes = 42;
    result.deriveTotals();
    EXPECT_EQ(result.extraBytes, 5'000'000);
    const std::map<std::string, int64_t> expected = {
        {"/a", 3'000'000}, {"/b", 3'000'000}, {"/c", 1'000'000}, {"/d", 1'000'000}, {"/e", 1'000'000}};
    EXPECT_EQ(result.fileBytesByPath, expected);

    // A result rebuilt without some copies derives them again.
    result.groups[0].files.pop_back();
    result.groups.erase(result.groups.begin());
    result.deriveTotals();
    EXPECT_EQ(result.extraBytes, 2'000'000);
    EXPECT_EQ(result.fileBytesByPath.size(), 3u);

    // Sparse files may claim sizes near the top of the range: the totals stop there.
    const int64_t huge = std::numeric_limits<int64_t>::max() / 2 + 1;
    // huge is 2^62, so three copies have 2 x 2^62 extra bytes, one more than int64_t holds; adding
    // the second group must not wrap either.
    result.groups = {groupOf(huge, {"/s1", "/s2", "/s3"}, 's'), groupOf(huge, {"/t1", "/t2"}, 't')};
    result.deriveTotals();
    EXPECT_EQ(result.groups[0].extraBytes(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(result.extraBytes, std::numeric_limits<int64_t>::max());
}
