#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Duplicates/DuplicateSelection.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateSelection;

const std::string kHome = "/home/t";

DuplicateFile copyAt(std::string path, int64_t created = 0) {
    return DuplicateFile{.path = std::move(path), .bytes = 2'000'000, .createdSeconds = created};
}

DuplicateGroup groupOf(std::vector<DuplicateFile> files) { return duplicates::test::groupOf(std::move(files), 'd'); }

std::string deepPath(int components) {
    std::string path = kHome;  // "/", "home", "t"
    for (int i = 3; i < components; ++i) path += "/f" + std::to_string(i);
    return path;
}

}  // namespace

TEST(DuplicateSelection, FinderOnlyRulesRunInOrder) {
    struct Case {
        std::string path;
        std::string scope;
        std::optional<std::string_view> reason;
    };
    const std::vector<Case> cases = {
        {"/Library/Fonts/a.ttf", kHome, kSystemLocation},
        {"/usr", "/", kSystemLocation},
        {"/usr/share/a.bin", "/", kSystemLocation},
        {"/var/lib/a.bin", "/", kSystemLocation},
        {"/lib64/a.so", "/", kSystemLocation},
        {"/Libraryfoo/a", "/", kOutsideScope},
        {"/usrlocal/a", "/", kOutsideScope},
        {"/opt/data/a.bin", "/", kSystemLocation},
        {"/data/a.bin", "/", kOutsideScope},
        {"/home/t/Projects2/a", "/home/t/Projects", kOutsideScope},
        {"/home/t/Projects", "/home/t/Projects", kOutsideScope},
        {"/home/t/Projects/a", "/home/t/Projects", std::nullopt},
        {"/home/t/Projects/x/../a", "/home/t/Projects/", std::nullopt},
        {"/home/t/Projects/../Other/a", "/home/t/Projects", kOutsideScope},
        {"/home/t/Work/a.bin", "/", std::nullopt},
        {"/home/t/Library/Caches/a", "/", kUserLibrary},
        {"/home/t/Work/Library/x", kHome, kInsideLibrary},
        {"/home/t/Work/library/x", kHome, std::nullopt},
        {"/home/t/Pictures/Photos Library.photoslibrary/masters/a.jpg", kHome, kInsidePackage},
        {"/home/t/Apps/Tool.APP/Contents/x", kHome, kInsidePackage},
        {"/home/t/Work/disk.sparsebundle", kHome, kInsidePackage},
        {"/home/t/.config/a.bin", kHome, kHidden},
        {"/home/t/Docs/.a.bin", kHome, kHidden},
        // A package inside a Library folder: the package rule comes first.
        {"/home/t/Work/Library/Tool.app/x", kHome, kInsidePackage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finderOnlyReason(copyAt(c.path), c.scope, kHome), c.reason) << c.path << " in " << c.scope;
}

TEST(DuplicateSelection, KeepScores) {
    struct Case {
        std::string path;
        int64_t score;
    };
    const std::vector<Case> cases = {
        {"/home/t/Documents/report.pdf", 180 - 5},
        {"/home/t/Downloads/report copy.pdf", 100 - 40 - 30 - 5},
        {"/home/t/Desktop/Photo Copy.JPG", 100 + 45 - 30 - 5},
        {"/home/t/Music/a duplicate (1).mp3", 180 - 30 - 5},
        {"/home/t/copy/a.bin", 100 - 5},  // only the file's own name counts
        {"/home/t/Pictures/x/y.jpg", 180 - 6},
        {"/home/t/.hidden/a.bin", 1000},
        {"/etc/a.bin", 1000},
        {deepPath(25), 100 - 20},
        {deepPath(20), 100 - 20},
        {deepPath(19), 100 - 19},
    };
    for (const Case& c : cases) EXPECT_EQ(keepScore(copyAt(c.path), kHome, kHome), c.score) << c.path;
}

TEST(DuplicateSelection, SmartSelectKeepsTheBestCopy) {
    using Paths = std::set<std::string>;
    struct Case {
        const char* name;
        std::vector<DuplicateFile> files;
        Paths selected;
    };
    const std::vector<Case> cases = {
        {"empty group", {}, {}},
        {"one copy", {copyAt("/home/t/a.bin")}, {}},
        {"higher score wins",
         {copyAt("/home/t/Downloads/a.bin"), copyAt("/home/t/Documents/a.bin")},
         {"/home/t/Downloads/a.bin"}},
        {"older creation second wins a tie",
         {copyAt("/home/t/A/a.bin", 200), copyAt("/home/t/B/a.bin", 100)},
         {"/home/t/A/a.bin"}},
        {"name order: a2 before a10",
         {copyAt("/home/t/a10.bin", 5), copyAt("/home/t/a2.bin", 5)},
         {"/home/t/a10.bin"}},
        {"name order ignores case",
         {copyAt("/home/t/b.bin", 5), copyAt("/home/t/A.bin", 5)},
         {"/home/t/b.bin"}},
        {"full tie keeps the first copy",
         {copyAt("/home/t/x/a.bin", 5), copyAt("/home/t/X/a.bin", 5)},
         {"/home/t/X/a.bin"}},
        {"a Finder-only copy is kept, the movable rest selected",
         {copyAt("/home/t/Documents/a.bin"), copyAt("/home/t/.cache/a.bin"), copyAt("/home/t/a.bin")},
         {"/home/t/Documents/a.bin", "/home/t/a.bin"}},
        {"all Finder-only selects nothing", {copyAt("/home/t/.a/x"), copyAt("/home/t/.b/x")}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(smartSelect(groupOf(c.files), kHome, kHome), c.selected) << c.name;
}

TEST(DuplicateSelection, SelectExtrasMatchesTheKeeperByPathAndSkipsFinderOnlyCopies) {
    const DuplicateGroup group =
        groupOf({copyAt("/home/t/a.bin"), copyAt("/home/t/.b/a.bin"), copyAt("/home/t/c.bin")});
    EXPECT_EQ(selectExtras(group, copyAt("/home/t/a.bin", 999), kHome, kHome), std::set<std::string>{"/home/t/c.bin"});
    // Keeping a Finder-only copy selects every movable one.
    EXPECT_EQ(selectExtras(group, copyAt("/home/t/.b/a.bin"), kHome, kHome),
              (std::set<std::string>{"/home/t/a.bin", "/home/t/c.bin"}));
    EXPECT_TRUE(selectExtras(group, copyAt("/home/t/elsewhere.bin"), kHome, kHome).empty());
}
