// The Downloads inventory: which entries it lists and in what order, and the checks before a
// download goes to the Trash, against real folders (and the freedesktop Trash for a real move).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "Platform/GioTrash.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Support/ScriptedTrash.h"
#include "Support/TempDir.h"
#include "Tools/Activity/DownloadInventory.h"

namespace {

using namespace std::chrono_literals;
using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;

// Later than any file's birth here, so only the modification times decide what is listed.
Timestamp inventoryNow() {
    // Each file's birth is then about 60 days back, outside the 30 days the listing reaches.
    // Dropping the fraction of a second lets expected times compare equal with the whole seconds
    // that setModified writes.
    return std::chrono::floor<std::chrono::seconds>(nowTimestamp()) + std::chrono::days(60);
}

// Sets access and modification time to the whole second. A link gets the times itself, not its
// target. The ASSERT returns from this helper alone, so after a failure the calling test carries
// on with the failure recorded.
void setModified(const std::string& path, Timestamp moment) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Keeps the order of the list, so one comparison checks both which entries were taken and how they
// were sorted.
std::vector<std::string> names(const std::vector<TrackedDownload>& downloads) {
    std::vector<std::string> result;
    for (const TrackedDownload& download : downloads)
        result.push_back(Paths::lastComponent(download.path));
    return result;
}

TEST(DownloadInventory, ListsRecentRegularFilesDirectlyInDownloadsNewestFirst) {
    TempDir home;
    const Timestamp now = inventoryNow();
    const std::string folder = home.mkdirs("Downloads");
    struct Entry {
        const char* name;
        std::chrono::seconds age;  // negative: in the future
    };
    // Both edges of the window count as inside: 30 days old and 24 hours ahead are listed, 31 days
    // and 25 hours are not. B.zip and a.zip share a time, and B.zip is expected first, which an
    // order ignoring case would not give.
    const Entry entries[] = {
        {"29 days.pdf", 29 * 86'400s},   {"31 days.pdf", 31 * 86'400s},  {"30 days exactly.pdf", 30 * 86'400s},
        {"in 23 hours.iso", -23h},        {"in 25 hours.iso", -25h},       {"in 24 hours exactly.iso", -24h},
        {".directory", 2h},               {"B.zip", 1h},                   {"a.zip", 1h},
        {"empty.txt", 3h},
    };
    for (const Entry& entry : entries) {
        const std::string path = home.writeFile(std::string("Downloads/") + entry.name, 1000);
        // A negative age moves the time forward: for "in 23 hours.iso" this is now - (-23h), that
        // is now + 23h.
        setModified(path, now - entry.age);
    }
    home.writeFile("empty.txt.part", 0);
    setModified(home.writeFile("Downloads/zero.bin", 0), now - 4h);
    setModified(home.mkdirs("Downloads/Project"), now - 1h);
    setModified(home.mkdirs("Downloads/Tool.app"), now - 1h);
    setModified(home.writeFile("Downloads/Project/inner.zip", 10), now - 1h);
    setModified(home.writeFile("elsewhere.zip", 10), now - 1h);
    // The link itself gets the recent time, so its age cannot be the reason it is missing from the
    // list. Its target lies outside Downloads and must not show up either.
    setModified(home.symlink(home / "elsewhere.zip", "Downloads/link.zip"), now - 1h);

    const std::vector<TrackedDownload> listed = DownloadInventory::collect(now, home.path());
    EXPECT_EQ(names(listed), (std::vector<std::string>{"in 24 hours exactly.iso", "in 23 hours.iso", "B.zip",
                                                       "a.zip", ".directory", "empty.txt", "zero.bin",
                                                       "29 days.pdf", "30 days exactly.pdf"}));

    ASSERT_FALSE(listed.empty());
    const TrackedDownload& first = listed.front();
    struct stat info {};
    ASSERT_EQ(::lstat(first.path.c_str(), &info), 0);
    EXPECT_EQ(first.path, folder + "/in 24 hours exactly.iso");
    // The size is the space allocated on disk, which can differ from the 1000 bytes written.
    EXPECT_EQ(first.bytes, tavrik::test::allocatedBytesOf(first.path));
    // With the birth some 60 days before now, the modification time is the later of the two, so
    // the time added equals it.
    EXPECT_EQ(first.addedAt, now + 24h);
    EXPECT_EQ(first.modifiedAt, now + 24h);
    // Device and inode identify the file beyond its path; the move tests below change one or the
    // other and expect a refusal.
    EXPECT_EQ(first.device, static_cast<uint64_t>(info.st_dev));
    EXPECT_EQ(first.inode, static_cast<uint64_t>(info.st_ino));
}

TEST(DownloadInventory, TakesTheLaterOfBirthAndModificationAsTheTimeAdded) {
    TempDir home;
    // A file just made: born now, modified long ago. Listed by its birth, where the system keeps
    // one; by its modification time (and so not at all) where it does not.
    const std::string path = home.writeFile("Downloads/old contents.zip", 10);
    // The real time this time, not inventoryNow(), because here the birth has to fall inside the
    // 30 days.
    const Timestamp now = std::chrono::floor<std::chrono::seconds>(nowTimestamp());
    // 400 days is far outside the window, so if the file is listed, its birth must have put it
    // there.
    setModified(path, now - std::chrono::days(400));
    struct statx status {};
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status), 0);
    const std::vector<TrackedDownload> listed = DownloadInventory::collect(now + 1min, home.path());
    // statx succeeds even where the file system keeps no birth time; the returned mask is what
    // tells whether stx_btime was filled in.
    if (!(status.stx_mask & STATX_BTIME)) {
        EXPECT_TRUE(listed.empty());
        return;
    }
    ASSERT_EQ(listed.size(), 1u);
    // The fraction in tv_nsec is left out of the comparison, as the time added is expected in
    // whole seconds.
    EXPECT_EQ(listed[0].addedAt, Timestamp(std::chrono::seconds(status.stx_btime.tv_sec)));
    EXPECT_EQ(listed[0].modifiedAt, now - std::chrono::days(400));
}

TEST(DownloadInventory, KeepsTheEightyMostRecent) {
    TempDir home;
    const Timestamp now = inventoryNow();
    // One file more than the limit, each a minute older than the one before. Even file-80 is just
    // 80 minutes old, so the limit on the count drops it and not its age.
    for (int i = 0; i < 81; ++i) {
        const std::string path = home.writeFile("Downloads/file-" + std::to_string(i), 1);
        setModified(path, now - std::chrono::minutes(i));
    }
    const std::vector<std::string> listed = names(DownloadInventory::collect(now, home.path()));
    ASSERT_EQ(listed.size(), 80u);
    EXPECT_EQ(listed.front(), "file-0");
    EXPECT_EQ(listed.back(), "file-79") << "the oldest, file-80, is the one left out";
}

// Two ways to fail: the home has no Downloads at all, or Downloads is a plain file. Both give an
// empty list and no error.
TEST(DownloadInventory, GivesAnEmptyListWhenDownloadsCannotBeListed) {
    TempDir missing;
    EXPECT_TRUE(DownloadInventory::collect(inventoryNow(), missing.path()).empty());
    TempDir notAFolder;
    notAFolder.writeFile("Downloads", 10);
    EXPECT_TRUE(DownloadInventory::collect(inventoryNow(), notAFolder.path()).empty());
}

// Every file is asked about on its own: one may be bound into Downloads from a disk with no Trash
// while the others are not, whichever of them is the newest.
TEST(DownloadInventory, AsksTheTrashAboutEveryFile) {
    TempDir home;
    const Timestamp now = inventoryNow();
    const char* const files[] = {"newest.zip", "middle.pdf", "oldest.iso"};
    // The files are 1, 2 and 3 hours old, which fixes the order expected in each pass below.
    for (size_t i = 0; i < std::size(files); ++i)
        setModified(home.writeFile(std::string("Downloads/") + files[i], 100),
                    now - std::chrono::hours(1 + i));
    TempDir bin;
    // One pass per file, with a new trash that refuses just that file. With middle.pdf refused,
    // for example, newest.zip and oldest.iso must still come back without a refusal, so an answer
    // for one file cannot stand in for the others.
    for (const char* sealed : files) {
        ScriptedTrash trash(bin.path());
        const std::string refused = home / "Downloads/" + sealed;
        trash.takes = [refused](const std::string& path) { return path != refused; };
        const std::vector<TrackedDownload> listed = DownloadInventory::collect(now, home.path(), &trash);
        ASSERT_EQ(names(listed), (std::vector<std::string>{"newest.zip", "middle.pdf", "oldest.iso"}));
        for (const TrackedDownload& download : listed) {
            // A default TrashRefusal means the file can go to the Trash.
            EXPECT_EQ(download.noTrash, download.path == refused ? TrashRefusal::noTrash() : TrashRefusal())
                << download.path << " with " << sealed << " refused";
        }
    }
}

// Takes a number, collects a list, then takes another number. Each must be strictly greater than
// the last, so a list collected later can be told from an earlier one.
TEST(DownloadInventory, ListingSequencesOnlyGrow) {
    const uint64_t first = DownloadInventory::takeListingSequence();
    TempDir home;
    const CollectedDownloads collected = DownloadInventory::collectWithSequence(inventoryNow(), home.path());
    EXPECT_GT(collected.sequence, first);
    EXPECT_GT(DownloadInventory::takeListingSequence(), collected.sequence);
}

// A home whose Downloads holds one listed file, "report.pdf".
struct ListedDownload {
    // A constructor cannot use ASSERT, which returns from the function. If the listing does not
    // hold exactly one file, download keeps its default value, and tests compare download.path
    // with path to notice that.
    ListedDownload() {
        path = home.writeFile("Downloads/report.pdf", 5000);
        const std::vector<TrackedDownload> listed = DownloadInventory::collect(nowTimestamp() + 1h, home.path());
        if (listed.size() == 1) download = listed.front();
    }

    // The callback holds a pointer to this object, so the object must outlive the environment and
    // any call made through it. The lock covers appending; the tests read the record without it,
    // after moveToTrash has returned.
    DownloadInventory::MoveEnvironment environment(std::shared_ptr<Trash> trash) {
        return {home.path(), std::move(trash), [this](const std::vector<std::string>& paths) {
                    std::lock_guard lock(mutex);
                    invalidated.push_back(paths);
                }};
    }

    TempDir home;
    std::string path;
    TrackedDownload download;
    std::mutex mutex;
    // One entry per call, each with the list of paths passed, so a test sees both how often the
    // callback ran and what it was told.
    std::vector<std::vector<std::string>> invalidated;
};

TEST(DownloadMove, RefusesADownloadThatIsNotTheListedFileDirectlyInDownloads) {
    // Code 1 stands for a wrong place and code 2 for a file that is no longer the one listed. Code
    // 0, used further down, carries the Trash's own words.
    const DownloadInventory::MoveError notInDownloads{1, "This item is no longer directly inside Downloads."};
    const DownloadInventory::MoveError changed{2, "This download changed. Refresh the list before moving it."};
    struct Case {
        const char* name;
        // Changes the disk, the record passed, or both.
        std::function<void(ListedDownload&, TrackedDownload&)> change;
        DownloadInventory::MoveError expected;
    };
    const Case cases[] = {
        {"renamed inside Downloads",
         [](ListedDownload& l, TrackedDownload&) {
             ::rename(l.path.c_str(), (l.home / "Downloads/renamed.pdf").c_str());
         },
         changed},
        {"moved into a subfolder",
         [](ListedDownload& l, TrackedDownload&) {
             // The record still holds the old path, where nothing is left. That counts as a
             // change, even though the file is still somewhere below Downloads.
             l.home.mkdirs("Downloads/Sorted");
             ::rename(l.path.c_str(), (l.home / "Downloads/Sorted/report.pdf").c_str());
         },
         changed},
        {"replaced by a new file of the same name and time",
         [](ListedDownload& l, TrackedDownload& record) {
             // Made before the old one goes, so it cannot take over its inode number.
             const std::string newcomer = l.home.writeFile("Downloads/report.pdf.part", 5000);
             // Name, length and modification time now match the listed file, so the inode number
             // has to give the newcomer away.
             setModified(newcomer, record.modifiedAt);
             ::rename(newcomer.c_str(), l.path.c_str());
         },
         changed},
        {"rewritten in place",
         [](ListedDownload& l, TrackedDownload& record) { setModified(l.path, record.modifiedAt + 1s); }, changed},
        {"now a folder",
         [](ListedDownload& l, TrackedDownload&) {
             ::unlink(l.path.c_str());
             // The path exists again and is directly in Downloads, but as a folder, so a check
             // that merely looks for the path would let it through.
             l.home.mkdirs("Downloads/report.pdf");
         },
         changed},
        {"on another device", [](ListedDownload&, TrackedDownload& record) { record.device ^= 1; }, changed},
        {"outside Downloads",
         [](ListedDownload& l, TrackedDownload& record) { record.path = l.home.writeFile("report.pdf", 10); },
         notInDownloads},
        {"inside a subfolder of Downloads",
         [](ListedDownload& l, TrackedDownload& record) {
             // This file is also not the one in the record, as its inode differs, yet the expected
             // answer is code 1: a wrong place is reported ahead of a change.
             record.path = l.home.writeFile("Downloads/Sorted/report.pdf", 10);
         },
         notInDownloads},
        {"Downloads itself", [](ListedDownload& l, TrackedDownload& record) { record.path = l.home / "Downloads"; },
         notInDownloads},
        {"a link in Downloads",
         [](ListedDownload& l, TrackedDownload& record) {
             // The link sits directly in Downloads and leads to the listed file itself, and is
             // still refused with code 1.
             record.path = l.home.symlink(l.path, "Downloads/shortcut.pdf");
         },
         notInDownloads},
    };
    for (const Case& c : cases) {
        // Cases alter the disk, so each starts from a home of its own.
        ListedDownload listed;
        ASSERT_EQ(listed.download.path, listed.path) << c.name;
        // A copy, so that a case can alter the record and leave the listed one as it was.
        TrackedDownload record = listed.download;
        c.change(listed, record);
        TempDir bin;
        auto trash = std::make_shared<ScriptedTrash>(bin.path());
        EXPECT_EQ(DownloadInventory::moveToTrash(record, listed.environment(trash)), c.expected) << c.name;
        // The checks come before the Trash: for a refused download it is not even asked.
        EXPECT_TRUE(trash->asked().empty()) << c.name;
        // What follows a move is told the path it was asked to move, moved or not.
        EXPECT_EQ(listed.invalidated, (std::vector<std::vector<std::string>>{{Paths::standardized(record.path)}}))
            << c.name;
    }
}

// Listing and moving differ on purpose here: collect follows the link and lists the file, while
// moveToTrash refuses it with code 1 and the file stays where it is.
TEST(DownloadMove, RefusesEverythingWhenDownloadsIsReachedThroughALink) {
    TempDir realHome;
    realHome.mkdirs("Elsewhere");
    const std::string file = realHome.writeFile("Elsewhere/report.pdf", 10);
    realHome.symlink(realHome / "Elsewhere", "Downloads");
    const std::vector<TrackedDownload> listed = DownloadInventory::collect(nowTimestamp() + 1h, realHome.path());
    ASSERT_EQ(listed.size(), 1u) << "listed through the link";
    TempDir bin;
    auto trash = std::make_shared<ScriptedTrash>(bin.path());
    // The empty braces leave out the callback, which moveToTrash accepts.
    const std::optional<DownloadInventory::MoveError> error =
        DownloadInventory::moveToTrash(listed[0], {realHome.path(), trash, {}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_TRUE(tavrik::test::pathExists(file));
}

// A home reached through a link (moved to another disk and linked back, or "/home" itself a
// link) is where the user lives: its downloads move as they were offered. A link below the home
// (Downloads itself a link) is still one inside the selection.
TEST(DownloadMove, AHomeReachedThroughALinkMovesItsDownloads) {
    struct Case {
        const char* name;
        std::function<std::string(TempDir&)> makeHome;  // the home as $HOME spells it
        bool moves;
    };
    const Case cases[] = {
        {"the home a link",
         [](TempDir& disk) {
             disk.writeFile("other-disk/pat/Downloads/report.pdf", 10);
             return disk.symlink(disk / "other-disk/pat", "pat");
         },
         true},
        {"the folder of homes a link",
         [](TempDir& disk) {
             disk.writeFile("other-disk/home/pat/Downloads/report.pdf", 10);
             disk.symlink(disk / "other-disk/home", "home");
             // The link is one level higher here: "home" leads to the other disk, while "pat"
             // within it is an ordinary folder.
             return disk / "home/pat";
         },
         true},
        {"Downloads a link inside a linked home",
         [](TempDir& disk) {
             disk.writeFile("other-disk/pat/Elsewhere/report.pdf", 10);
             // Here the link lies below the home, which is what turns the same layout into a
             // refusal.
             disk.symlink(disk / "other-disk/pat/Elsewhere", "other-disk/pat/Downloads");
             return disk.symlink(disk / "other-disk/pat", "pat");
         },
         false},
    };
    for (const Case& c : cases) {
        TempDir disk;
        const std::string home = c.makeHome(disk);
        const std::vector<TrackedDownload> listed = DownloadInventory::collect(nowTimestamp() + 1h, home);
        ASSERT_EQ(listed.size(), 1u) << c.name;
        // The listed path keeps the spelling of the home it was given, with the link in it and not
        // resolved.
        ASSERT_EQ(listed[0].path, home + "/Downloads/report.pdf") << c.name;
        TempDir bin;
        auto trash = std::make_shared<ScriptedTrash>(bin.path());
        const std::optional<DownloadInventory::MoveError> error =
            DownloadInventory::moveToTrash(listed[0], {home, trash, {}});
        if (c.moves) {
            EXPECT_EQ(error, std::nullopt) << c.name;
            // The Trash gets that same spelling, so the path offered in the list and the path
            // moved are one and the same.
            EXPECT_EQ(trash->moved(), std::vector<std::string>{listed[0].path}) << c.name;
            EXPECT_FALSE(tavrik::test::pathExists(listed[0].path)) << c.name;
        } else {
            EXPECT_EQ(error, (DownloadInventory::MoveError{1, "This item is no longer directly inside Downloads."}))
                << c.name;
            EXPECT_TRUE(trash->asked().empty()) << c.name;
            EXPECT_TRUE(tavrik::test::pathExists(listed[0].path)) << c.name;
        }
    }
}

// The check before the move cannot see a swap made after it, so moveToTrash must also compare what
// landed in the Trash with the record. On a mismatch it puts the file back and reports code 2.
TEST(DownloadMove, CountsSomethingElseLandingInTheTrashAsAChange) {
    ListedDownload listed;
    ASSERT_EQ(listed.download.path, listed.path);
    TempDir bin;
    auto trash = std::make_shared<ScriptedTrash>(bin.path());
    // Swapped between the last check and the move: the Trash takes the newcomer.
    trash->beforeMove = [&](const std::string&) {
        // The listed file holds 5000 bytes and this one 10, so the length read at the end shows
        // which of them is at the path.
        const std::string other = listed.home.writeFile("swap.pdf", 10);
        ::rename(listed.path.c_str(), (listed.home / "original.pdf").c_str());
        ::rename(other.c_str(), listed.path.c_str());
    };
    const std::optional<DownloadInventory::MoveError> error =
        DownloadInventory::moveToTrash(listed.download, listed.environment(trash));
    EXPECT_EQ(error,
              (DownloadInventory::MoveError{2, "This download changed. Refresh the list before moving it."}));
    EXPECT_EQ(listed.invalidated, (std::vector<std::vector<std::string>>{{listed.path}}))
        << "told, though nothing moved";
    EXPECT_TRUE(tavrik::test::pathExists(listed.home / "original.pdf"));
    EXPECT_EQ(tavrik::test::readFile(listed.path).size(), 10u) << "the newcomer is back at the path";
}

// The Trash's message arrives word for word under code 0, which sets it apart from the two
// refusals of the inventory itself. The file stays and the callback still runs.
TEST(DownloadMove, PassesOnTheTrashRefusalUnchanged) {
    ListedDownload listed;
    TempDir bin;
    auto trash = std::make_shared<ScriptedTrash>(bin.path());
    trash->refusal = "Unable to find or create trash directory";
    EXPECT_EQ(DownloadInventory::moveToTrash(listed.download, listed.environment(trash)),
              (DownloadInventory::MoveError{0, "Unable to find or create trash directory"}));
    EXPECT_TRUE(tavrik::test::pathExists(listed.path));
    EXPECT_EQ(listed.invalidated, (std::vector<std::vector<std::string>>{{listed.path}}));
}

TEST(DownloadMoveIntoTheTrash, PutsTheFileInTheFreedesktopTrashAndReportsExactlyItsPath) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string home = base / "home";
    const std::string file = base.writeFile("home/Downloads/installer.run", 3000);
    const std::vector<TrackedDownload> listed = DownloadInventory::collect(nowTimestamp() + 1h, home);
    ASSERT_EQ(listed.size(), 1u);

    std::vector<std::vector<std::string>> invalidated;
    // A real GioTrash takes the place of the scripted one, so the file ends up in the Trash folder
    // below the same isolated base.
    const DownloadInventory::MoveEnvironment environment{
        home, std::make_shared<GioTrash>(), [&](const std::vector<std::string>& paths) { invalidated.push_back(paths); }};
    EXPECT_EQ(DownloadInventory::moveToTrash(listed[0], environment), std::nullopt);

    EXPECT_FALSE(tavrik::test::pathExists(file));
    EXPECT_TRUE(tavrik::test::pathExists(base / "data/Trash/files/installer.run"));
    // Exactly one call with exactly one path: the one the file had in Downloads, not its new place
    // in the Trash.
    EXPECT_EQ(invalidated, (std::vector<std::vector<std::string>>{{file}}));
}

}  // namespace

namespace {

// Downloads on a disk without a Trash are listed but marked not movable; the row's trash button
// then stays off (its rule is the space tracker's) and a move that is tried anyway says why in
// plain words and leaves the file.
TEST(DownloadMoveIntoTheTrash, ADiskWithoutATrashMarksTheDownloadsAndMovesNothing) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string home = base.mkdirs("homes/ram");
    // The body returns a number, since ASSERT cannot return from a function that gives back an
    // int. 10 means the setup failed, 11 the listing, 12 the move's answer, and 13 that the file
    // is gone.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // The mount must come before the file is written; a file made earlier would be hidden
        // beneath it.
        if (!tavrik::test::mountTmpfs(home)) return 10;
        const std::string file = base.writeFile("homes/ram/Downloads/installer.run", 3000);
        const auto trash = std::make_shared<GioTrash>();
        const std::vector<TrackedDownload> listed =
            DownloadInventory::collect(nowTimestamp() + 1h, home, trash.get());
        if (listed.size() != 1 || !listed[0].noTrash) return 11;
        const std::optional<DownloadInventory::MoveError> error =
            DownloadInventory::moveToTrash(listed[0], {home, trash, {}});
        if (!error || error->message != Trash::kNoTrashReason) return 12;
        return tavrik::test::pathExists(file) ? 0 : 13;
    });
    // Where private mounts are not to be had, the test is skipped. This must come before the
    // comparison with 0, which would count that status as a failure.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// On a full home disk the Trash cannot write the info file: the download stays in Downloads and
// the move is reported as failed; what follows a move is still told its path.
TEST(DownloadMoveIntoTheTrash, AFullHomeDiskLeavesTheDownloadInPlace) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfsHome()) return 10;
        const std::string home = base / "home";
        const std::string file = base.writeFile("home/Downloads/installer.run", 3000);
        const auto trash = std::make_shared<GioTrash>();
        const std::vector<TrackedDownload> listed =
            DownloadInventory::collect(nowTimestamp() + 1h, home, trash.get());
        // While there is room, the download is listed as movable, so the failure below comes from
        // the move and not from the listing.
        if (listed.size() != 1 || listed[0].noTrash) return 11;
        // Filled after the file is written and listed, because writing the download itself needs
        // space.
        if (!tavrik::test::fillFileSystem(base.path())) return 12;
        std::vector<std::vector<std::string>> invalidated;
        const std::optional<DownloadInventory::MoveError> error = DownloadInventory::moveToTrash(
            listed[0], {home, trash, [&](const std::vector<std::string>& paths) { invalidated.push_back(paths); }});
        // The exact message is compared, so a failure for some other reason does not pass for the
        // full disk.
        if (!error || error->message != GioTrash::kUnrecordedMove) return 13;
        if (invalidated != std::vector<std::vector<std::string>>{{file}}) return 15;
        return tavrik::test::pathExists(file) ? 0 : 14;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// A file bound into Downloads, from another disk or from the same one, is a mount point: listed
// with the mount sentence and not offered, while the files beside it are; a move of one that is
// tried anyway is refused in the same words (as the Trash's, not as a change) and leaves it.
TEST(DownloadMoveIntoTheTrash, AFileBoundIntoDownloadsIsAMountPointInTheListAndTheMove) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string home = base.mkdirs("homes/bound");
    const std::string plain = base.writeFile("homes/bound/Downloads/plain.pdf", 3000);
    const std::string fromThisDisk = base.writeFile("homes/bound/Downloads/same-disk.iso", 10);
    const std::string fromOtherDisk = base.writeFile("homes/bound/Downloads/other-disk.iso", 10);
    const std::string sameDiskSource = base.writeFile("homes/bound/kept/source.iso", 4000);
    const std::string ram = base.mkdirs("homes/bound-ram");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(ram)) return 10;
        // Written after the tmpfs is mounted, so that it really lies on the other disk.
        const std::string otherDiskSource = base.writeFile("homes/bound-ram/source.iso", 5000);
        // For a bind mount the kernel ignores the file system type and the data, hence the null
        // pointers.
        if (::mount(sameDiskSource.c_str(), fromThisDisk.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(otherDiskSource.c_str(), fromOtherDisk.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 10;
        const auto trash = std::make_shared<GioTrash>();
        const std::vector<TrackedDownload> listed =
            DownloadInventory::collect(nowTimestamp() + 1h, home, trash.get());
        // All three are expected: a bound file is still listed, just marked.
        if (listed.size() != 3) return 11;
        for (const TrackedDownload& download : listed) {
            const TrashRefusal expected =
                download.path == plain ? TrashRefusal() : TrashRefusal::mountPoint();
            if (download.noTrash != expected) return 12;
        }
        for (const TrackedDownload& download : listed) {
            if (download.path == plain) continue;
            const std::optional<DownloadInventory::MoveError> error =
                DownloadInventory::moveToTrash(download, {home, trash, {}});
            // Code 0 with the mount sentence, not code 2: the record was made after the mounts, so
            // the file still matches it and the refusal is the Trash's.
            if (error != DownloadInventory::MoveError{0, std::string(Trash::kMountPointReason)}) return 13;
            if (!tavrik::test::pathExists(download.path)) return 14;
        }
        // The files behind the mounts must survive the refused moves as well as the paths in
        // Downloads.
        return tavrik::test::pathExists(sameDiskSource) && tavrik::test::pathExists(otherDiskSource) ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

}  // namespace
