/*
 * Checks the rules that decide which copies of a group may be moved and which one is kept.
 * finderOnlyReason names why a copy must stay, keepPlace ranks the folder it lies in, and
 * keepScore rates copies within the same rank. smartSelect combines the three and returns the
 * paths to move, never the kept one; selectExtras does the same around a keeper the caller names.
 * The rules work on paths, the scope and the user's folders, so the paths here need not exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Variables.h"
#include "Tools/Duplicates/DuplicateSelection.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

namespace {

using namespace DuplicateSelection;

const std::string kHome = "/home/pat";
// Built without environment variables, so the tests start from the default folders below the home.
const UserFolders kFolders = UserFolders::of(kHome, {});

// Creation time is 0 unless given, so copies tie on age and a test sets it only where age should
// decide.
DuplicateFile copyAt(std::string path, int64_t created = 0) {
    return DuplicateFile{.path = std::move(path), .bytes = 2'000'000, .createdSeconds = created};
}

DuplicateGroup groupOf(std::vector<DuplicateFile> files) { return duplicates::test::groupOf(std::move(files), 'd'); }

// Builds a path with the given number of components, counting "/" as the first: 4 gives
// /home/pat/f3.
std::string deepPath(int components) {
    std::string path = kHome;  // "/", "home", "pat"
    for (int i = 3; i < components; ++i) path += "/f" + std::to_string(i);
    return path;
}

// A group's copies and the copies smart selection picks to move.
struct SmartSelectCase {
    const char* name;
    std::vector<DuplicateFile> files;
    // Paths to move, not paths to keep: an empty set means that nothing is selected.
    std::set<std::string> selected;
};

}  // namespace

TEST(DuplicateSelection, FinderOnlyRulesRunInOrder) {
    struct Case {
        std::string path;
        std::string scope;
        // No reason means that the copy may be moved.
        std::optional<std::string_view> reason;
    };
    // Only the first matching rule is reported: /Library/Fonts lies outside the home scope too,
    // yet counts as a system location. Folders match by whole components, so /usrlocal is not /usr
    // and Projects2 is not Projects. The scope itself is not inside the scope. Paths are resolved
    // first, so "x/../a" stays inside while "../Other" leaves. With scope "/" an ordinary copy
    // still has to be below the home folder. "Library" depends on case, package endings do not.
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
        {"/home/pat/Projects2/a", "/home/pat/Projects", kOutsideScope},
        {"/home/pat/Projects", "/home/pat/Projects", kOutsideScope},
        {"/home/pat/Projects/a", "/home/pat/Projects", std::nullopt},
        {"/home/pat/Projects/x/../a", "/home/pat/Projects/", std::nullopt},
        {"/home/pat/Projects/../Other/a", "/home/pat/Projects", kOutsideScope},
        {"/home/pat/Studio/a.bin", "/", std::nullopt},
        {"/home/pat/.cache/thumbnails/a", "/", kUserLibrary},
        {"/home/pat/.local/share/app/a", kHome, kUserLibrary},
        {"/home/pat/Library/Caches/a", "/", kInsideLibrary},
        {"/home/pat/Studio/Library/x", kHome, kInsideLibrary},
        {"/home/pat/Studio/library/x", kHome, std::nullopt},
        {"/home/pat/Pictures/Photos Library.photoslibrary/masters/a.jpg", kHome, kInsidePackage},
        {"/home/pat/Apps/Tool.APP/Contents/x", kHome, kInsidePackage},
        {"/home/pat/Studio/disk.sparsebundle", kHome, kInsidePackage},
        {"/home/pat/.config/a.bin", kHome, kUserLibrary},
        {"/home/pat/.configs/a.bin", kHome, kHidden},
        {"/home/pat/Docs/.a.bin", kHome, kHidden},
        // A package inside a Library folder: the package rule comes first.
        {"/home/pat/Studio/Library/Tool.app/x", kHome, kInsidePackage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finderOnlyReason(copyAt(c.path), c.scope, kFolders), c.reason) << c.path << " in " << c.scope;
}

TEST(DuplicateSelection, KeepScores) {
    struct Case {
        std::string path;
        int64_t score;
    };
    // The base is 100, or 180 in the user's documents, music, pictures and videos folders. Desktop
    // adds 45, Downloads takes 40, and a name that marks a copy takes 30 once, even with both
    // "duplicate" and "(1)" in it. Each path component, "/" included, takes 1, up to 20. So
    // Downloads/report copy.pdf gets 100 - 40 - 30 - 5 = 25. A copy that must stay gets 1000 and
    // outranks the rest.
    const std::vector<Case> cases = {
        {"/home/pat/Documents/report.pdf", 180 - 5},
        {"/home/pat/Downloads/report copy.pdf", 100 - 40 - 30 - 5},
        {"/home/pat/Desktop/Photo Copy.JPG", 100 + 45 - 30 - 5},
        {"/home/pat/Music/a duplicate (1).mp3", 180 - 30 - 5},
        {"/home/pat/Videos/clip.mp4", 180 - 5},  // the user's videos folder, the macOS "Movies"
        {"/home/pat/Movies/clip.mp4", 100 - 5},
        {"/home/pat/Projects/app/cache/x.png", 100 - 7},
        {"/home/pat/Downloads/x.png", 100 - 40 - 5},
        {"/home/pat/copy/a.bin", 100 - 5},  // only the file's own name counts
        {"/home/pat/Pictures/x/y.jpg", 180 - 6},
        {"/home/pat/.hidden/a.bin", 1000},
        {"/etc/a.bin", 1000},
        {deepPath(25), 100 - 20},
        {deepPath(20), 100 - 20},
        {deepPath(19), 100 - 19},
    };
    for (const Case& c : cases) EXPECT_EQ(keepScore(copyAt(c.path), kHome, kFolders), c.score) << c.path;
}

TEST(DuplicateSelection, SmartSelectKeepsTheBestCopy) {
    // Ties are settled step by step: score, then older creation, then name order, then the place
    // in the group. Documents beats Downloads by 175 to 55. A and B both score 95, so the copy
    // created at 100 stays and the one from 200 is selected. x/a.bin and X/a.bin are equal even by
    // name once case is ignored, so the first one listed stays.
    const std::vector<SmartSelectCase> cases = {
        {"empty group", {}, {}},
        {"one copy", {copyAt("/home/pat/a.bin")}, {}},
        {"higher score wins",
         {copyAt("/home/pat/Downloads/a.bin"), copyAt("/home/pat/Documents/a.bin")},
         {"/home/pat/Downloads/a.bin"}},
        {"older creation second wins a tie",
         {copyAt("/home/pat/A/a.bin", 200), copyAt("/home/pat/B/a.bin", 100)},
         {"/home/pat/A/a.bin"}},
        {"name order: a2 before a10",
         {copyAt("/home/pat/a10.bin", 5), copyAt("/home/pat/a2.bin", 5)},
         {"/home/pat/a10.bin"}},
        {"name order ignores case",
         {copyAt("/home/pat/b.bin", 5), copyAt("/home/pat/A.bin", 5)},
         {"/home/pat/b.bin"}},
        {"full tie keeps the first copy",
         {copyAt("/home/pat/x/a.bin", 5), copyAt("/home/pat/X/a.bin", 5)},
         {"/home/pat/X/a.bin"}},
        {"a Finder-only copy is kept, the movable rest selected",
         {copyAt("/home/pat/Documents/a.bin"), copyAt("/home/pat/Studio/Library/a.bin"), copyAt("/home/pat/a.bin")},
         {"/home/pat/Documents/a.bin", "/home/pat/a.bin"}},
        {"all Finder-only selects nothing", {copyAt("/home/pat/.a/x"), copyAt("/home/pat/.b/x")}, {}},
    };
    for (const SmartSelectCase& c : cases) EXPECT_EQ(smartSelect(groupOf(c.files), kHome, kFolders), c.selected) << c.name;
}

// Smart selection never leaves the only kept copy where it is as good as lost while the group has
// a copy in an ordinary folder; copies that must stay are still never selected.
TEST(DuplicateSelection, SmartSelectKeepsACopyOutsideHiddenCacheAndTemporaryFolders) {
    // The place is compared before the score. In the first case the hidden backup would win with
    // its 1000, but it is not in a lasting place. Among the others Documents/Reports has 180 - 6 =
    // 174, Desktop 110 and Downloads 55, so Documents stays and the other two are selected. The
    // backup is not selected either, because hidden copies must stay. That is also why several
    // sets here are empty: one copy is kept, the other is locked.
    const std::vector<SmartSelectCase> cases = {
        {"a hidden backup is not the only copy kept",
         {copyAt("/home/pat/.backup/Q3 report.pdf"), copyAt("/home/pat/Desktop/Q3 report copy.pdf"),
          copyAt("/home/pat/Documents/Reports/Q3 report.pdf"), copyAt("/home/pat/Downloads/Q3 report.pdf")},
         {"/home/pat/Desktop/Q3 report copy.pdf", "/home/pat/Downloads/Q3 report.pdf"}},
        {"a cache copy is not the kept one", {copyAt("/home/pat/.cache/thumbs/big.png"), copyAt("/home/pat/Pictures/big.png")}, {}},
        {"a project's cache folder is an ordinary folder: the scores keep its copy over Downloads",
         {copyAt("/home/pat/Projects/app/cache/x.png"), copyAt("/home/pat/Downloads/x.png")},
         {"/home/pat/Downloads/x.png"}},
        {"a folder named Cache is kept over a hidden one",
         {copyAt("/home/pat/Studio/.old/a.bin"), copyAt("/home/pat/Studio/Cache/a.bin")},
         {}},
        {"a temporary folder ranks below an ordinary one, even Downloads",
         {copyAt("/home/pat/tmp/a.bin"), copyAt("/home/pat/Downloads/a.bin")},
         {"/home/pat/tmp/a.bin"}},
        {"a volume's Trash is never the kept copy",
         {copyAt("/home/pat/.Trash-1000/files/a.bin"), copyAt("/home/pat/Music/a.bin")},
         {}},
        {"only cache copies: the best of them is kept",
         {copyAt("/home/pat/Studio/cache/a.bin"), copyAt("/home/pat/Documents/cache/a.bin")},
         {"/home/pat/Studio/cache/a.bin"}},
        {"a locked copy in an ordinary folder still counts as kept",
         {copyAt("/home/pat/Studio/Library/a.bin"), copyAt("/home/pat/Documents/a.bin")},
         {"/home/pat/Documents/a.bin"}},
        {"the locked cache copy is not selected when another is kept",
         {copyAt("/home/pat/.cache/a.bin"), copyAt("/home/pat/A/a.bin"), copyAt("/home/pat/B/a.bin", -5)},
         {"/home/pat/A/a.bin"}},
    };
    for (const SmartSelectCase& c : cases) EXPECT_EQ(smartSelect(groupOf(c.files), kHome, kFolders), c.selected) << c.name;
    // A whole-disk search meets other users' homes: a copy in another user's Trash must stay (it
    // is outside the home folder), and is still not the copy kept.
    EXPECT_EQ(smartSelect(groupOf({copyAt("/home/kim/.local/share/Trash/files/a.bin"), copyAt("/home/pat/Music/a.bin")}),
                          "/", kFolders),
              std::set<std::string>{});

    // Only temporary and Trash copies (a data folder that is the home folder leaves its Trash
    // movable): the temporary one is kept.
    const UserFolders dataAtHome = UserFolders::of(kHome, tavrik::test::variables({{"XDG_DATA_HOME", kHome}}));
    // With the data folder at the home itself, /home/pat/Trash is recognised as trash but not
    // locked. Temporary ranks above trash, so the copy in tmp stays and both trash copies are
    // selected.
    EXPECT_EQ(smartSelect(groupOf({copyAt("/home/pat/Trash/files/a.bin"), copyAt("/home/pat/tmp/a.bin"),
                                   copyAt("/home/pat/Trash/files/b.bin")}),
                          kHome, dataAtHome),
              (std::set<std::string>{"/home/pat/Trash/files/a.bin", "/home/pat/Trash/files/b.bin"}));

    // The ranks are lasting, then hidden or temporary, then cache or trash. The user's cache
    // folder is matched in any case, while a folder that is merely called CACHE is ordinary. A
    // leading dot on the file's own name does count, and a folder has to be called tmp, not
    // "temporary".
    EXPECT_EQ(keepPlace(copyAt("/home/pat/.CACHE/a.bin"), kHome, kFolders), KeepPlace::cacheOrTrash);
    EXPECT_EQ(keepPlace(copyAt("/home/pat/Studio/CACHE/a.bin"), kHome, kFolders), KeepPlace::lasting);
    EXPECT_EQ(keepPlace(copyAt("/home/pat/Documents/cache.bin"), kHome, kFolders), KeepPlace::lasting) << "only folders";
    EXPECT_EQ(keepPlace(copyAt("/home/pat/Documents/.a.bin"), kHome, kFolders), KeepPlace::hiddenOrTemporary);
    EXPECT_EQ(keepPlace(copyAt("/home/pat/Documents/temporary/a.bin"), kHome, kFolders), KeepPlace::lasting);
}

// Places are judged by the folders below the home folder (below the scope for a copy outside it)
// and by the temporary roots: what the folders above are called changes no copy's place against
// another's.
TEST(DuplicateSelection, SmartSelectJudgesPlacesBelowTheHomeOrTheScopeAndByTheTemporaryRoots) {
    // If the tmp above the home counted, all four copies would rank as temporary, the hidden
    // backup would win by its score of 1000, and the Documents copy would be selected for moving.
    const UserFolders underTmp = UserFolders::of("/srv/tmp/pat", {});
    EXPECT_EQ(smartSelect(groupOf({copyAt("/srv/tmp/pat/.backup/Q3 report.pdf"),
                                   copyAt("/srv/tmp/pat/Desktop/Q3 report.pdf"),
                                   copyAt("/srv/tmp/pat/Documents/Q3 report.pdf"),
                                   copyAt("/srv/tmp/pat/Downloads/Q3 report.pdf")}),
                          "/srv/tmp/pat", underTmp),
              (std::set<std::string>{"/srv/tmp/pat/Desktop/Q3 report.pdf", "/srv/tmp/pat/Downloads/Q3 report.pdf"}))
        << "a home below a folder named tmp";
    EXPECT_EQ(keepPlace(copyAt("/srv/tmp/pat/Pictures/big.png"), "/srv/tmp/pat", underTmp), KeepPlace::lasting);
    // A scope outside the home folder, below a folder named "temp".
    EXPECT_EQ(smartSelect(groupOf({copyAt("/mnt/temp/photos/.thumbs/a.jpg"), copyAt("/mnt/temp/photos/2023/a.jpg")}),
                          "/mnt/temp/photos", kFolders),
              std::set<std::string>{});
    EXPECT_EQ(keepPlace(copyAt("/mnt/temp/photos/2023/a.jpg"), "/mnt/temp/photos", kFolders), KeepPlace::lasting);
    // $TMPDIR counts as temporary whatever it is called, and so do the system's temporary roots.
    const UserFolders aside = UserFolders::of(kHome, tavrik::test::variables({{"TMPDIR", "/data/aside"}}));
    // Both copies are movable and equally deep, and "aside" comes before "kept" by name. Only the
    // rank of the $TMPDIR folder makes the copy in kept the one that stays.
    EXPECT_EQ(smartSelect(groupOf({copyAt("/data/aside/a.bin"), copyAt("/data/kept/a.bin")}), "/data", aside),
              std::set<std::string>{"/data/aside/a.bin"});
    // Here neither the home nor the scope lies inside the temporary root, so the root does set
    // these copies apart from others.
    EXPECT_EQ(keepPlace(copyAt("/var/tmp/a.bin"), "/", kFolders), KeepPlace::hiddenOrTemporary);
    EXPECT_EQ(keepPlace(copyAt("/tmp/x/a.bin"), "/", kFolders), KeepPlace::hiddenOrTemporary);
}

// A home or a searched folder inside a temporary root (a guest session's home under /tmp, a search
// of a folder there): the root holds every copy alike and decides nothing.
TEST(DuplicateSelection, SmartSelectUnderATemporaryRootJudgesOnlyBelowTheHomeOrTheScope) {
    // The home itself lies under /tmp, so ranking by that root would put all copies of this user
    // on one level and leave the choice to the score, which favours locked copies.
    const UserFolders guest = UserFolders::of("/tmp/guest-x1y2", {});
    const std::string home = guest.home;
    struct Case {
        const char* name;
        std::string scope;
        std::vector<DuplicateFile> files;
        std::set<std::string> selected;
    };
    // Most sets are empty because the losing copies are hidden or in the user's library and must
    // stay. In the search of /tmp itself the root is ignored, but a folder named tmp below it
    // still counts: photos/a.jpg stays, photos/tmp/a.jpg is selected, and the hidden .old copy is
    // left alone.
    const std::vector<Case> cases = {
        {"the picture is kept over the cache and settings copies",
         home,
         {copyAt(home + "/.cache/thumbs/big.png"), copyAt(home + "/.config/app/big.png"), copyAt(home + "/Pictures/big.png")},
         {}},
        {"the documents copy is kept over a hidden backup",
         home,
         {copyAt(home + "/.backup/Q3 report.pdf"), copyAt(home + "/Desktop/Q3 report.pdf"),
          copyAt(home + "/Documents/Q3 report.pdf"), copyAt(home + "/Downloads/Q3 report.pdf")},
         {home + "/Desktop/Q3 report.pdf", home + "/Downloads/Q3 report.pdf"}},
        {"a whole-disk search from the guest home",
         "/",
         {copyAt(home + "/.backup/a.pdf"), copyAt(home + "/Documents/a.pdf")},
         {}},
        {"a search of a folder under /tmp",
         "/tmp/shoot",
         {copyAt("/tmp/shoot/.thumbs/a.jpg"), copyAt("/tmp/shoot/2023/a.jpg")},
         {}},
        {"a search of /tmp itself",
         "/tmp",
         {copyAt("/tmp/.old/a.jpg"), copyAt("/tmp/photos/a.jpg"), copyAt("/tmp/photos/tmp/a.jpg")},
         {"/tmp/photos/tmp/a.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smartSelect(groupOf(c.files), c.scope, guest), c.selected) << c.name;
    // The same root is read in two ways: it is ignored for a copy inside the guest's home, but
    // counts for a folder beside that home when the whole disk is searched.
    EXPECT_EQ(keepPlace(copyAt(home + "/Pictures/big.png"), home, guest), KeepPlace::lasting);
    EXPECT_EQ(keepPlace(copyAt("/tmp/elsewhere/a.png"), "/", guest), KeepPlace::hiddenOrTemporary);
}

TEST(DuplicateSelection, SelectExtrasMatchesTheKeeperByPathAndSkipsFinderOnlyCopies) {
    const DuplicateGroup group =
        groupOf({copyAt("/home/pat/a.bin"), copyAt("/home/pat/.b/a.bin"), copyAt("/home/pat/c.bin")});
    // The keeper differs from the listed copy in its creation time and is still recognised, since
    // only the path is compared. The copy in .b is hidden, so it is not selected although it is
    // not the keeper.
    EXPECT_EQ(selectExtras(group, copyAt("/home/pat/a.bin", 999), kHome, kFolders), std::set<std::string>{"/home/pat/c.bin"});
    // Keeping a Finder-only copy selects every movable one.
    EXPECT_EQ(selectExtras(group, copyAt("/home/pat/.b/a.bin"), kHome, kFolders),
              (std::set<std::string>{"/home/pat/a.bin", "/home/pat/c.bin"}));
    // A keeper that is not in the group selects nothing; otherwise every movable copy would be
    // selected and none might remain.
    EXPECT_TRUE(selectExtras(group, copyAt("/home/pat/elsewhere.bin"), kHome, kFolders).empty());
}

TEST(DuplicateSelection, AHomeInsideASystemFolderKeepsItsOwnRules) {
    // Some systems keep homes under /var; the home's rules decide before the system folders do.
    const UserFolders kim = UserFolders::of("/var/home/kim", {});
    struct Case {
        std::string path;
        std::string scope;
        std::optional<std::string_view> reason;
    };
    // Below the home the usual rules hold, with the whole disk as scope too. kimberly only starts
    // with the same letters, so it is not part of the home and falls under /var, a system folder.
    const std::vector<Case> cases = {
        {"/var/home/kim/Documents/a.bin", "/", std::nullopt},
        {"/var/home/kim/Documents/a.bin", "/var/home/kim", std::nullopt},
        {"/var/home/kim/.cache/a.bin", "/", kUserLibrary},
        {"/var/home/kim/.hidden/a.bin", "/var/home/kim", kHidden},
        {"/var/home/kimberly/a.bin", "/", kSystemLocation},
        {"/var/lib/a.bin", "/", kSystemLocation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finderOnlyReason(copyAt(c.path), c.scope, kim), c.reason) << c.path << " in " << c.scope;
    // Both copies are movable although they lie under /var, so the scores decide: Documents has
    // 180 - 6 = 174, Downloads 100 - 40 - 6 = 54.
    const DuplicateGroup pair =
        groupOf({copyAt("/var/home/kim/Downloads/a.bin"), copyAt("/var/home/kim/Documents/a.bin")});
    EXPECT_EQ(smartSelect(pair, "/", kim), std::set<std::string>{"/var/home/kim/Downloads/a.bin"});
}

TEST(DuplicateSelection, BaseFoldersElsewhereStayPut) {
    // One base folder lies outside the home, one is an ordinary-looking folder inside it, and one
    // is the home itself.
    const UserFolders pat = UserFolders::of(kHome, tavrik::test::variables({{"XDG_CACHE_HOME", "/data/cache/pat"},
                                                                            {"XDG_CONFIG_HOME", "/home/pat/settings"},
                                                                            {"XDG_DATA_HOME", "/home/pat"}}));
    // By its name "settings" would be movable; it is locked only because the variable makes it the
    // configuration folder.
    EXPECT_EQ(finderOnlyReason(copyAt("/home/pat/settings/app/a.bin"), kHome, pat), kUserLibrary);
    // Inside the searched scope and still locked: the rule follows the base folder out of the
    // home.
    EXPECT_EQ(finderOnlyReason(copyAt("/data/cache/pat/a.bin"), "/data", pat), kUserLibrary);
    // A base folder that is the home folder itself would hold every copy: it is not a Library.
    EXPECT_EQ(finderOnlyReason(copyAt("/home/pat/Studio/a.bin"), kHome, pat), std::nullopt);
}
