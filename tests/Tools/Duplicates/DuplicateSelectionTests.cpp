#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Duplicates/DuplicateSelection.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateSelection;

const std::string kHome = "/home/kim";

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
        {"/home/kim/Projects2/a", "/home/kim/Projects", kOutsideScope},
        {"/home/kim/Projects", "/home/kim/Projects", kOutsideScope},
        {"/home/kim/Projects/a", "/home/kim/Projects", std::nullopt},
        {"/home/kim/Projects/x/../a", "/home/kim/Projects/", std::nullopt},
        {"/home/kim/Projects/../Other/a", "/home/kim/Projects", kOutsideScope},
        {"/home/kim/Work/a.bin", "/", std::nullopt},
        {"/home/kim/Library/Caches/a", "/", kUserLibrary},
        {"/home/kim/Work/Library/x", kHome, kInsideLibrary},
        {"/home/kim/Work/library/x", kHome, std::nullopt},
        {"/home/kim/Pictures/Photos Library.photoslibrary/masters/a.jpg", kHome, kInsidePackage},
        {"/home/kim/Apps/Tool.APP/Contents/x", kHome, kInsidePackage},
        {"/home/kim/Work/disk.sparsebundle", kHome, kInsidePackage},
        {"/home/kim/.config/a.bin", kHome, kHidden},
        {"/home/kim/Docs/.a.bin", kHome, kHidden},
        // A package inside a Library folder: the package rule comes first.
        {"/home/kim/Work/Library/Tool.app/x", kHome, kInsidePackage},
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
        {"/home/kim/Documents/report.pdf", 180 - 5},
        {"/home/kim/Downloads/report copy.pdf", 100 - 40 - 30 - 5},
        {"/home/kim/Desktop/Photo Copy.JPG", 100 + 45 - 30 - 5},
        {"/home/kim/Music/a duplicate (1).mp3", 180 - 30 - 5},
        {"/home/kim/copy/a.bin", 100 - 5},  // only the file's own name counts
        {"/home/kim/Pictures/x/y.jpg", 180 - 6},
        {"/home/kim/.hidden/a.bin", 1000},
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
        {"one copy", {copyAt("/home/kim/a.bin")}, {}},
        {"higher score wins",
         {copyAt("/home/kim/Downloads/a.bin"), copyAt("/home/kim/Documents/a.bin")},
         {"/home/kim/Downloads/a.bin"}},
        {"older creation second wins a tie",
         {copyAt("/home/kim/A/a.bin", 200), copyAt("/home/kim/B/a.bin", 100)},
         {"/home/kim/A/a.bin"}},
        {"name order: a2 before a10",
         {copyAt("/home/kim/a10.bin", 5), copyAt("/home/kim/a2.bin", 5)},
         {"/home/kim/a10.bin"}},
        {"name order ignores case",
         {copyAt("/home/kim/b.bin", 5), copyAt("/home/kim/A.bin", 5)},
         {"/home/kim/b.bin"}},
        {"full tie keeps the first copy",
         {copyAt("/home/kim/x/a.bin", 5), copyAt("/home/kim/X/a.bin", 5)},
         {"/home/kim/X/a.bin"}},
        {"a Finder-only copy is kept, the movable rest selected",
         {copyAt("/home/kim/Documents/a.bin"), copyAt("/home/kim/.cache/a.bin"), copyAt("/home/kim/a.bin")},
         {"/home/kim/Documents/a.bin", "/home/kim/a.bin"}},
        {"all Finder-only selects nothing", {copyAt("/home/kim/.a/x"), copyAt("/home/kim/.b/x")}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(smartSelect(groupOf(c.files), kHome, kHome), c.selected) << c.name;
}

TEST(DuplicateSelection, SelectExtrasMatchesTheKeeperByPathAndSkipsFinderOnlyCopies) {
    const DuplicateGroup group =
        groupOf({copyAt("/home/kim/a.bin"), copyAt("/home/kim/.b/a.bin"), copyAt("/home/kim/c.bin")});
    EXPECT_EQ(selectExtras(group, copyAt("/home/kim/a.bin", 999), kHome, kHome), std::set<std::string>{"/home/kim/c.bin"});
    // Keeping a Finder-only copy selects every movable one.
    EXPECT_EQ(selectExtras(group, copyAt("/home/kim/.b/a.bin"), kHome, kHome),
              (std::set<std::string>{"/home/kim/a.bin", "/home/kim/c.bin"}));
    EXPECT_TRUE(selectExtras(group, copyAt("/home/kim/elsewhere.bin"), kHome, kHome).empty());
}
