// GLib reads $HOME and $XDG_DATA_HOME once per process, so these tests point both at one
// temporary folder before the first GIO call and keep it for the whole process.

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/CheckedMove.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/GioTrash.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Support/LinkedTrashFiles.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::moveToTrashAt;
using tavrik::test::TempDir;

// The verified move of the item at `path`, held with its folder as the checked move holds them.
std::optional<VerifiedTrashMove> heldAndMoved(Trash& trash, const std::string& path) {
    const std::optional<PinnedItem> pinned = PinnedItem::open(path);
    const std::optional<PinnedItem> folder = PinnedItem::open(Paths::deletingLastComponent(path));
    if (!pinned || !folder) return std::nullopt;
    return moveToTrashVerified(trash, path, *pinned, *folder);
}

TEST(GioTrash, MovesAFolderIntoTheHomeTrashWithItsInfoFile) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    TempDir work;
    std::string folder = work.mkdirs("project/.next");
    work.writeFile("project/.next/cache/page.js", 100);

    GioTrash trash;
    const JobOutcome<TrashEntry> moved = moveToTrashAt(trash, folder);
    ASSERT_TRUE(moved) << moved.failureReason();
    EXPECT_EQ(moved->item, base / "data/Trash/files/.next");
    EXPECT_EQ(moved->info, base / "data/Trash/info/.next.trashinfo");

    EXPECT_FALSE(tavrik::test::pathExists(folder));
    EXPECT_TRUE(tavrik::test::pathExists(base / "data/Trash/files/.next/cache/page.js"));
    const std::string info = tavrik::test::readFile(base / "data/Trash/info/.next.trashinfo");
    EXPECT_NE(info.find("Path=" + folder + "\n"), std::string::npos) << info;
}

TEST(GioTrash, HoldsWhatLiesDirectlyInATrashFilesFolder) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    GioTrash trash;
    const std::string uid = std::to_string(::getuid());
    const std::pair<std::string, bool> cases[] = {
        {base / "data/Trash/files/.next", true},
        {base / "data/Trash/files/.next.2/", true},
        {base / "data/Trash/files/.next/cache", false},
        {base / "data/Trash/info/.next.trashinfo", false},
        {base / "data/Trash/files", false},
        {base / "elsewhere/Trash/files/.next", false},
        // A volume's own trash counts only at the top of the volume; "/" always is one.
        {"/.Trash-" + uid + "/files/.build", true},
        {"/.Trash/" + uid + "/files/.build", true},
        {"/.Trash-" + uid + "0/files/.build", false},
        {"/.Trash/" + uid + "/info/.build", false},
        {base / "volume/.Trash-" + uid + "/files/.build", false},
    };
    for (const auto& [path, held] : cases) {
        EXPECT_EQ(trash.holds(path), held) << path;
    }
}

// The Trash renames into whatever a "files" link leads to (a folder of the same volume), as GIO
// does: what went in is held there, and a verified move of it counts as moved.
TEST(GioTrash, AFilesFolderThatIsALinkHoldsWhatWentIn) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    base.mkdirs("data/Trash/info");
    const std::string target = base.mkdirs("data/trash-files-elsewhere");
    tavrik::test::LinkedTrashFiles link(base / "data/Trash/files", target);
    ASSERT_TRUE(link.linked());
    TempDir work;
    const std::string folder = work.mkdirs("project/.build");

    GioTrash trash;
    const std::optional<VerifiedTrashMove> move = heldAndMoved(trash, folder);

    ASSERT_TRUE(move);
    EXPECT_EQ(move->outcome, TrashMoveOutcome::moved) << move->error;
    EXPECT_FALSE(tavrik::test::pathExists(folder));
    EXPECT_TRUE(tavrik::test::pathExists(target + "/.build"));
    EXPECT_TRUE(trash.holds(target + "/.build"));
    EXPECT_TRUE(trash.holds(base / "data/Trash/files/.build"));
    EXPECT_FALSE(trash.holds(target));
    EXPECT_FALSE(trash.holds(target + "/.build/inside"));
}

// The same for a volume's own trash: an item renamed (as GLib does) into the folder that the
// volume trash's "files" link leads to is held, and its verified move counts as moved.
TEST(GioTrash, AVolumeTrashWhoseFilesFolderIsALinkHoldsWhatWentIn) {
    tavrik::test::isolatedTrashHome();
    TempDir dir;
    const std::string volume = dir.mkdirs("volume");
    const std::string uid = std::to_string(::getuid());
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tavrik-test", volume.c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        const std::string trashFolder = volume + "/.Trash-" + uid;
        const std::string target = dir.mkdirs("volume/kept");
        dir.mkdirs("volume/.Trash-" + uid + "/info");
        dir.mkdirs("volume/project/.build");
        if (::symlink(target.c_str(), (trashFolder + "/files").c_str()) != 0) return 11;

        // Renamed where GLib renames, into what the "files" link leads to.
        tavrik::test::ScriptedTrash trash(trashFolder);
        const std::string folder = volume + "/project/.build";
        const std::optional<VerifiedTrashMove> move = heldAndMoved(trash, folder);
        if (!move || move->outcome != TrashMoveOutcome::moved) return 13;
        if (!GioTrash().holds(target + "/.build")) return 16;
        if (!GioTrash().holds(trashFolder + "/files/.build")) return 14;
        if (GioTrash().holds(volume + "/project/.build")) return 15;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

TEST(GioTrash, MissingItemFailsWithTheLibraryMessage) {
    tavrik::test::isolatedTrashHome();
    TempDir work;
    GioTrash gio;
    const JobOutcome<TrashEntry> moved = moveToTrashAt(gio, work / "gone");
    ASSERT_TRUE(moved.isFailed());
    EXPECT_NE(moved.failureReason().find("No such file or directory"), std::string::npos) << moved.failureReason();
}

TEST(GioTrash, FolderNoTrashCanTakeStaysWhereItIs) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    // /dev/shm is a separate system mount: GIO offers no trash there, and the folder must not be
    // copied into the home trash and deleted instead.
    struct stat shm;
    struct stat here;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(base.path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no separate writable /dev/shm";
    }
    char pattern[] = "/dev/shm/tavrik-trash-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/stays";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);

    GioTrash gio;
    EXPECT_FALSE(gio.canTrash(folder));
    const JobOutcome<TrashEntry> moved = moveToTrashAt(gio, folder);
    EXPECT_TRUE(moved.isFailed());
    EXPECT_EQ(moved.failureReason(), Trash::kNoTrashReason);
    EXPECT_TRUE(tavrik::test::pathExists(folder));
    EXPECT_FALSE(tavrik::test::pathExists(base / "data/Trash/files/stays"));
    ::rmdir(folder.c_str());
    ::rmdir(pattern);
}

}  // namespace

namespace {

using tavrik::test::pathExists;

// Folders and files of `folder`, "." and ".." aside.
size_t entriesIn(const std::string& folder) {
    size_t count = 0;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            count += name != "." && name != "..";
        }
        ::closedir(listing);
    }
    return count;
}

// A tmpfs is a system mount to GIO: it has no Trash. The probe says so before any move, and a
// move that is tried anyway fails in plain words and leaves the item.
TEST(GioTrash, AnItemOnADiskWithoutATrashIsNotMovableAndSaysSoPlainly) {
    tavrik::test::isolatedTrashHome();
    TempDir dir;
    const std::string volume = dir.mkdirs("volume");
    const std::string onHomeDisk = dir.writeFile("kept.txt", 10);
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(volume)) return 10;
        const std::string item = dir.writeFile("volume/notes.txt", 10);
        GioTrash trash;
        if (trash.canTrash(item)) return 11;
        if (!trash.canTrash(onHomeDisk)) return 12;
        const JobOutcome<TrashEntry> moved = moveToTrashAt(trash, item);
        if (!moved.isFailed() || moved.failureReason() != Trash::kNoTrashReason) return 13;
        return pathExists(item) ? 0 : 14;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// On a full home file system the info file cannot be written; an item moved without one could
// never be restored from the Trash. The item stays where it is, no half-written entry is left,
// and the move is reported as a failure.
TEST(GioTrash, AMoveWhoseInfoFileCannotBeWrittenLeavesTheItemAndSaysWhy) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfsHome()) return 10;
        const std::string item = base.writeFile("home/report.pdf", 100);
        const std::string folder = base.mkdirs("home/project/.next");
        if (!tavrik::test::fillFileSystem(base.path())) return 11;
        GioTrash trash;
        for (const std::string& path : {item, folder}) {
            const JobOutcome<TrashEntry> moved = moveToTrashAt(trash, path);
            if (!moved.isFailed()) return 12;
            if (moved.failureReason() != GioTrash::kUnrecordedMove) return 13;
            if (!pathExists(path)) return 14;
        }
        if (entriesIn(base / "data/Trash/files") != 0 || entriesIn(base / "data/Trash/info") != 0) return 15;
        // With room again, the same move goes through with a full info file.
        ::unlink((base / ".filler").c_str());
        const JobOutcome<TrashEntry> moved = moveToTrashAt(trash, item);
        if (!moved || tavrik::test::readFile(moved->info).find("\nDeletionDate=") == std::string::npos) return 16;
        return pathExists(item) ? 17 : 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// A file system mounted inside a folder as it goes to the Trash goes with it; the verified move
// puts the folder back (the mount inside it and all) rather than leave it for emptying the Trash.
TEST(GioTrash, AFolderThatTookAMountAlongIsPutBack) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    TempDir work;
    const std::string folder = work.mkdirs("project/node_modules");
    work.mkdirs("project/node_modules/mounted");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        const auto trash = tavrik::test::ScriptedTrash::overGio(tavrik::test::ScriptedTrash::mountInside("mounted"));
        const std::optional<VerifiedTrashMove> move = heldAndMoved(*trash, folder);
        if (!move || move->outcome != TrashMoveOutcome::mountInside) return 11;
        if (refusalOf(*move, "changed") != std::string(kMountInsideReason)) return 12;
        if (!pathExists(folder + "/mounted")) return 13;
        if (pathExists(base / "data/Trash/files/node_modules") ||
            pathExists(base / "data/Trash/info/node_modules.trashinfo"))
            return 14;
        return MountTable::hasMountBelow(folder) ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// The home trash made afresh, a folder ".build" to move, and a decoy trash holding an unselected
// file of that name and its info file; `swap()` puts one folder of the home trash (`swapped`:
// "files", "info", or "" for the trash folder itself) aside and a link to the decoy's in its place,
// and the end puts it back. `files` and `info` are the folders the move holds, wherever they are
// after the swap.
struct SwappedTrashFolder {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string which;
    TempDir work;
    TempDir decoy;
    std::string folder;
    std::string swapped;
    std::string aside;
    std::string files;
    std::string info;

    explicit SwappedTrashFolder(const char* swappedFolder) : which(swappedFolder) {
        std::filesystem::remove_all(base / "data/Trash");
        base.mkdirs("data/Trash/files");
        base.mkdirs("data/Trash/info");
        folder = work.mkdirs("project/.build");
        work.writeFile("project/.build/kept.o", 10);
        decoy.writeFile("files/.build", "unselected");
        decoy.writeFile("info/.build.trashinfo", kDecoyInfo);
        swapped = which.empty() ? base / "data/Trash" : base / "data/Trash/" + which;
        aside = swapped + ".aside";
        const std::string held = which.empty() ? aside : base / "data/Trash";
        files = which == "files" ? aside : held + "/files";
        info = which == "info" ? aside : held + "/info";
    }
    ~SwappedTrashFolder() {
        ::unlink(swapped.c_str());
        ::rename(aside.c_str(), swapped.c_str());
    }
    bool swap() const {
        return ::rename(swapped.c_str(), aside.c_str()) == 0 &&
               ::symlink((which.empty() ? decoy.path() : decoy / which).c_str(), swapped.c_str()) == 0;
    }
    // The decoy is as it was.
    bool decoyUntouched() const {
        return tavrik::test::readFile(decoy / "files/.build") == "unselected" &&
               tavrik::test::readFile(decoy / "info/.build.trashinfo") == kDecoyInfo;
    }

    static constexpr const char* kDecoyInfo = "[Trash Info]\nPath=/elsewhere/.build\n";
};

// A folder of the home trash ("files", "info", or the trash folder itself) swapped for a link to
// a decoy trash while the item goes in: right after its info file was written, or right after the
// rename. The Trash then shows the item, or its info file, nowhere (or shows the decoy's under the
// item's name). The item goes back into its own folder through the folders the move held, its info
// file goes from the held "info" folder, and the decoy (an unselected file of the same name and
// its info file) is left as it was.
TEST(GioTrash, ATrashFolderSwappedDuringTheMoveSendsTheItemBackAndTouchesNothingBehindTheLink) {
    using Step = FreedesktopTrash::MoveStep;
    struct Case {
        const char* name;
        Step step;
        const char* swapped;  // in the home trash ("" for the trash folder itself)
        TrashMoveOutcome outcome;
    };
    const Case cases[] = {
        {"files swapped before the rename", Step::infoWritten, "files", TrashMoveOutcome::failed},
        {"info swapped before the rename", Step::infoWritten, "info", TrashMoveOutcome::failed},
        {"trash folder swapped before the rename", Step::infoWritten, "", TrashMoveOutcome::failed},
        {"files swapped after the rename", Step::renamed, "files", TrashMoveOutcome::pathChanged},
        {"trash folder swapped after the rename", Step::renamed, "", TrashMoveOutcome::pathChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwappedTrashFolder trashFolder(c.swapped);
        bool changed = false;
        GioTrash trash;
        std::optional<VerifiedTrashMove> move;
        {
            const tavrik::test::TrashMoveStepWatch watch([&](Step step) {
                if (step != c.step || changed) return;
                changed = trashFolder.swap();
            });
            move = heldAndMoved(trash, trashFolder.folder);
        }

        ASSERT_TRUE(changed);
        ASSERT_TRUE(move);
        EXPECT_EQ(move->outcome, c.outcome) << move->error;
        if (c.outcome == TrashMoveOutcome::failed) {
            EXPECT_EQ(move->error, std::string(FreedesktopTrash::kTrashChanged) + " Tavrik left it where it was.");
        }
        EXPECT_TRUE(pathExists(trashFolder.folder + "/kept.o")) << "the item is back";
        EXPECT_TRUE(trashFolder.decoyUntouched());
        // The trash folders the move held, wherever they are now, keep nothing of the item.
        EXPECT_EQ(entriesIn(trashFolder.files), 0u) << trashFolder.files;
        EXPECT_EQ(entriesIn(trashFolder.info), 0u) << trashFolder.info;
    }
}

// A folder of the home trash swapped for a link to a decoy trash while the item goes in, and
// then, before the move puts the item back, its name taken again: in its own folder (another item
// made there), or in the trash folder the move held (the item taken away and another put in its
// place). The put-back never takes the other item for this one, and no info file of the move is
// left to be read as another item's: the item goes back under the next name the Trash would give
// it, or stays wherever it was taken, and the new item and the decoy are left as they were.
TEST(GioTrash, APutBackNeverPairsAFileAndAnInfoFileThatWereNotMovedTogether) {
    using Step = FreedesktopTrash::MoveStep;
    enum class Taken { inItsFolder, inTheTrash };
    struct Case {
        const char* name;
        const char* swapped;  // in the home trash ("" for the trash folder itself)
        Taken taken;
    };
    const Case cases[] = {
        {"files swapped, the name taken in its folder", "files", Taken::inItsFolder},
        {"info swapped, the name taken in its folder", "info", Taken::inItsFolder},
        {"trash folder swapped, the name taken in its folder", "", Taken::inItsFolder},
        {"files swapped, the name taken in the held files", "files", Taken::inTheTrash},
        {"info swapped, the name taken in the held files", "info", Taken::inTheTrash},
    };
    const std::string changed(FreedesktopTrash::kTrashChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwappedTrashFolder trashFolder(c.swapped);
        const std::string& files = trashFolder.files;
        bool swappedIn = false;
        bool takenAgain = false;
        GioTrash trash;
        std::optional<VerifiedTrashMove> move;
        {
            const tavrik::test::TrashMoveStepWatch watch([&](Step step) {
                if (step == Step::infoWritten && !swappedIn) {
                    swappedIn = trashFolder.swap();
                } else if (step == Step::puttingBack && !takenAgain) {
                    if (c.taken == Taken::inItsFolder) {
                        trashFolder.work.writeFile("project/.build", "new");
                        takenAgain = true;
                    } else {
                        takenAgain =
                            ::rename((files + "/.build").c_str(), (files + "/taken-away").c_str()) == 0;
                        std::ofstream(files + "/.build") << "planted";
                    }
                }
            });
            move = heldAndMoved(trash, trashFolder.folder);
        }

        ASSERT_TRUE(swappedIn);
        ASSERT_TRUE(takenAgain);
        ASSERT_TRUE(move);
        EXPECT_EQ(move->outcome, TrashMoveOutcome::failed) << move->error;
        const TempDir& work = trashFolder.work;
        if (c.taken == Taken::inItsFolder) {
            EXPECT_EQ(move->error, changed +
                                       " Its name was taken in the meantime, so Tavrik put it back in its "
                                       "folder as \u201C.build.2\u201D.");
            EXPECT_TRUE(pathExists(work / "project/.build.2/kept.o"))
                << "the item is back, beside the new one";
            EXPECT_EQ(tavrik::test::readFile(work / "project/.build"), "new");
            EXPECT_EQ(entriesIn(files), 0u) << files;
        } else {
            EXPECT_EQ(
                move->error,
                changed + " Another program moved it on from there, so Tavrik cannot tell where it is.");
            EXPECT_FALSE(pathExists(work / "project/.build"))
                << "what took its place was put back as the item";
            EXPECT_EQ(tavrik::test::readFile(files + "/.build"), "planted");
            EXPECT_TRUE(pathExists(files + "/taken-away/kept.o"));
        }
        // The move's info file is gone: it cannot be read as the record of what is in "files" now.
        EXPECT_EQ(entriesIn(trashFolder.info), 0u) << trashFolder.info;
        EXPECT_TRUE(trashFolder.decoyUntouched());
    }
}

}  // namespace

namespace {

// Runs `body` as the unprivileged user inside a private mount namespace; its status, or
// kNoPrivateMounts.
int asUnprivilegedWithPrivateMounts(const std::function<int()>& prepare, const std::function<int()>& body) {
    return tavrik::test::runWithPrivateMounts([&] {
        if (const int failed = prepare()) return failed;
        return tavrik::test::runUnprivileged(body);
    });
}

// Makes `path` a folder of the unprivileged user (65534) with `mode`.
bool ownFolder(const std::string& path, mode_t mode) {
    return Paths::makeDirectories(path, 0755) && ::chown(path.c_str(), 65534, 65534) == 0 &&
           ::chmod(path.c_str(), mode) == 0;
}

// "<folder>/item", both the unprivileged user's: an item its owner may rename away.
std::string itemOfTheUser(const std::string& folder) {
    ownFolder(folder, 0755);
    ownFolder(folder + "/item", 0755);
    return folder + "/item";
}

// The probe asks what the move asks: an item it calls movable is one the Trash can take. Each
// case builds what stops the move, asks the probe as the unprivileged user, then tries the move.
TEST(GioTrash, TheProbeAnswersWhatTheMoveWouldDo) {
    if (!tavrik::test::runningAsRoot()) GTEST_SKIP() << "needs root to mount and to change owners";
    const TempDir& base = tavrik::test::isolatedTrashHome();
    // The home and its trash become the unprivileged user's for the test, and root's again after.
    const std::vector<std::string> owned = {base / "home", base / "data", base / "data/Trash", base / "data/Trash/files",
                                            base / "data/Trash/info"};
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    for (const std::string& folder : owned) ASSERT_TRUE(ownFolder(folder, 0755));
    struct Restore {
        const std::vector<std::string>& folders;
        ~Restore() {
            for (const std::string& folder : folders) {
                ::chown(folder.c_str(), 0, 0);
                ::chmod(folder.c_str(), 0700);
            }
        }
    } restore{owned};
    struct Case {
        const char* name;
        bool movable;
        // As root, inside the namespace: builds the place; returns the item's path.
        std::function<std::string(const std::string& dir)> build;
    };
    const std::vector<Case> cases = {
        {"an ordinary folder of the home disk", true,
         [](const std::string& dir) { return itemOfTheUser(dir + "/home/plain"); }},
        {"a folder of a read-only bind of the home disk", false,
         [](const std::string& dir) {
             const std::string frozen = dir + "/home/frozen";
             itemOfTheUser(frozen);
             ::mount(frozen.c_str(), frozen.c_str(), nullptr, MS_BIND, nullptr);
             ::mount(nullptr, frozen.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
             return frozen + "/item";
         }},
        {"the home trash's info folder not writable", false,
         [&base](const std::string& dir) {
             ::chmod((base / "data/Trash/info").c_str(), 0500);
             return itemOfTheUser(dir + "/home/blocked");
         }},
        {"a volume whose shared trash is an admin's and whose top is not writable", false,
         [](const std::string& dir) {
             const std::string volume = dir + "/volume";
             Paths::makeDirectories(volume, 0755);
             ::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr);
             ::chmod(volume.c_str(), 0755);
             ::mkdir((volume + "/.Trash").c_str(), 01755);
             ::chmod((volume + "/.Trash").c_str(), 01755);
             return itemOfTheUser(volume + "/user");
         }},
        {"a volume whose top is not writable", false,
         [](const std::string& dir) {
             const std::string volume = dir + "/plain-volume";
             Paths::makeDirectories(volume, 0755);
             ::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr);
             ::chmod(volume.c_str(), 0755);
             return itemOfTheUser(volume + "/user");
         }},
        {"an item directly in a volume top that is root's, with no trash there", false,
         [](const std::string& dir) {
             const std::string volume = dir + "/bare-top";
             Paths::makeDirectories(volume, 0755);
             ::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr);
             ::chmod(volume.c_str(), 0755);
             ownFolder(volume + "/item", 0755);
             return volume + "/item";
         }},
        {"an item directly in a volume top whose administrator's .Trash it cannot write", false,
         [](const std::string& dir) {
             const std::string volume = dir + "/admin-top";
             Paths::makeDirectories(volume, 0755);
             ::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr);
             ::chmod(volume.c_str(), 01755);
             ::mkdir((volume + "/.Trash").c_str(), 01755);
             ::chmod((volume + "/.Trash").c_str(), 01755);
             ownFolder(volume + "/item", 0755);
             return volume + "/item";
         }},
        {"a volume whose top is the user's to write", true,
         [](const std::string& dir) {
             const std::string volume = dir + "/open-volume";
             Paths::makeDirectories(volume, 0755);
             ::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr);
             ::chown(volume.c_str(), 65534, 65534);
             return itemOfTheUser(volume + "/user");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        std::string item;
        const int status = asUnprivilegedWithPrivateMounts(
            [&] {
                item = c.build(dir.path());
                return tavrik::test::pathExists(item) ? 0 : 20;
            },
            [&] {
                GioTrash trash;
                if (trash.canTrash(item) != c.movable) return 21;
                // The move agrees: what the probe refuses does not go, for want of a Trash; what it
                // offers does.
                const JobOutcome<TrashEntry> moved = moveToTrashAt(trash, item);
                if (static_cast<bool>(moved) != c.movable) return 22;
                return c.movable || moved.failureReason() == Trash::kNoTrashReason ? 0 : 23;
            });
        if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
        EXPECT_EQ(status, 0);
    }
}

// An item that is itself a mount point cannot be renamed away: a volume, or a file or folder of
// the same disk bound there. It is not offered, whatever the folder above it allows, and the
// probe says why in the words the checked move refuses it with.
TEST(GioTrash, AMountPointIsNotMovable) {
    tavrik::test::isolatedTrashHome();
    TempDir dir;
    const std::string cache = dir.mkdirs("tool/cache");
    const std::string boundFile = dir.writeFile("tool/bound.bin", 10);
    const std::string boundFolder = dir.mkdirs("tool/bound");
    const std::string source = dir.writeFile("elsewhere/source.bin", 10);
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(cache)) return 10;
        if (::mount(source.c_str(), boundFile.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (::mount((dir / "elsewhere").c_str(), boundFolder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 10;
        GioTrash trash;
        for (const std::string& item : {cache, boundFile, boundFolder}) {
            if (trash.canTrash(item)) return 11;
            if (trash.refusalFor(item) != TrashRefusal::mountPoint()) return 12;
            if (trash.refusalFor(item).sentence() != Trash::kMountPointReason) return 13;
        }
        if (!trash.canTrash(dir / "tool") || trash.refusalFor(source)) return 14;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// The "Path=" line of an info file, with `from` replaced by `to`.
std::string pathLine(const std::string& info, const std::string& from, const std::string& to) {
    const size_t start = info.find("\nPath=");
    if (start == std::string::npos) return {};
    std::string line = info.substr(start + 1, info.find('\n', start + 1) - start - 1);
    const size_t name = line.rfind(from);
    if (name != std::string::npos) line.replace(name, from.size(), to);
    return line;
}

// GIO, asked to trash an item beside one of ours, puts it in the same trash folder and records
// where it came from in the same form: what the writer moves, GIO and the file managers list and
// restore as their own.
TEST(GioTrash, PutsItemsWhereGioPutsItsOwn) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string uid = std::to_string(::geteuid());
    TempDir dir;
    struct Case {
        const char* name;
        const char* folder;  // where both items lie, in `dir`
        const char* volume;  // a volume mounted for the case, in `dir`; none: the home disk
        bool sharedTrash;    // an administrator's sticky ".Trash" at the volume's top
        std::string trash;   // where both go
    };
    const Case cases[] = {
        {"the home disk", "home-disk/sub", nullptr, false, base / "data/Trash"},
        {"a volume", "plain/sub", "plain", false, dir / "plain/.Trash-" + uid},
        {"a volume with a shared trash", "shared/sub", "shared", true, dir / "shared/.Trash/" + uid},
    };
    const int status = tavrik::test::runWithPrivateMounts([&] {
        for (const Case& c : cases) {
            if (c.volume) {
                const std::string volume = dir.mkdirs(c.volume);
                if (::mount("tavrik-test", volume.c_str(), "ramfs", 0, nullptr) != 0) return 10;
                if (c.sharedTrash && ::mkdir((volume + "/.Trash").c_str(), 01777) != 0) return 11;
            }
            const std::string theirs = dir.writeFile(std::string(c.folder) + "/by gio.txt", "g");
            const std::string ours = dir.writeFile(std::string(c.folder) + "/by us.txt", "t");
            GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), theirs.c_str());
            const gboolean trashed = g_file_trash(file, nullptr, nullptr);
            g_object_unref(file);
            if (!trashed) return 12;
            GioTrash trash;
            if (!moveToTrashAt(trash, ours)) return 13;
            if (!pathExists(c.trash + "/files/by gio.txt") || !pathExists(c.trash + "/files/by us.txt"))
                return 14;
            const std::string gioPath =
                pathLine(tavrik::test::readFile(c.trash + "/info/by gio.txt.trashinfo"), "by%20gio.txt",
                         "by%20us.txt");
            const std::string ourPath =
                pathLine(tavrik::test::readFile(c.trash + "/info/by us.txt.trashinfo"), "", "");
            if (gioPath.empty() || gioPath != ourPath) return 15;
        }
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

}  // namespace
