// The freedesktop Trash's own writer: what its info files say, the names it takes, and which
// trash folder of a volume it picks, against real folders and (for volumes) real mounts. Which
// folders GIO itself would pick, and the probe as an unprivileged user, are in GioTrashTests.

#include "Platform/FreedesktopTrash.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"
#include "Platform/TrashInfo.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::pathExists;
using tavrik::test::readFile;
using tavrik::test::TempDir;

// The writer's answer for the item at `path`, its folder opened as the checked move holds it.
FreedesktopTrash::Choice chosen(const std::string& path, const FreedesktopTrash::Desktop& desktop) {
    const OwnedDescriptor folder(
        ::open(Paths::deletingLastComponent(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return FreedesktopTrash::choose(folder.get(), Paths::lastComponent(path), desktop);
}

JobOutcome<TrashEntry> moved(const std::string& path, const FreedesktopTrash::Desktop& desktop) {
    const OwnedDescriptor folder(
        ::open(Paths::deletingLastComponent(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return FreedesktopTrash::move(folder.get(), Paths::lastComponent(path), path, desktop);
}

// The info file says where the item came from as the Trash's readers take it: percent-encoded,
// absolute in the home trash, from the top in a volume's; with the time it was taken.
TEST(FreedesktopTrash, InfoFilesRecordTheOriginReadersRestoreItTo) {
    const struct {
        const char* original;
        const char* top;
        const char* line;
    } rows[] = {
        {"/home/ann/caf\xC3\xA9 notes #1.txt", "", "Path=/home/ann/caf%C3%A9%20notes%20%231.txt\n"},
        {"/home/ann/a%b?c&d", "", "Path=/home/ann/a%25b%3Fc%26d\n"},
        {"/media/stick/photos/2024/x.jpg", "/media/stick", "Path=photos/2024/x.jpg\n"},
        {"/media/sticky/x.jpg", "/media/stick", "Path=/media/sticky/x.jpg\n"},
        {"/srv/data/x", "/", "Path=srv/data/x\n"},
        {"/home/ann/~keep-_.it", "", "Path=/home/ann/~keep-_.it\n"},
    };
    const std::time_t deleted = 1'700'000'000;
    for (const auto& row : rows) {
        const std::string text = FreedesktopTrash::infoText(row.original, row.top, deleted);
        EXPECT_TRUE(text.starts_with("[Trash Info]\n")) << text;
        EXPECT_NE(text.find(row.line), std::string::npos) << text;
        EXPECT_TRUE(TrashInfo::recordsOrigin(text)) << text;
        const std::string base = *row.top ? row.top : "/nowhere";
        EXPECT_EQ(TrashInfo::originalPath(text, base), Paths::standardized(row.original)) << text;
    }
    std::tm local{};
    ::localtime_r(&deleted, &local);
    char date[64];
    ASSERT_NE(std::strftime(date, sizeof date, "DeletionDate=%Y-%m-%dT%H:%M:%S\n", &local), 0u);
    EXPECT_NE(FreedesktopTrash::infoText("/x", "", deleted).find(date), std::string::npos) << "local time";
}

TEST(FreedesktopTrash, NamesTakenAlreadyGetANumberBeforeTheFirstDot) {
    const struct {
        const char* name;
        int attempt;
        const char* taken;
    } rows[] = {
        {"report.pdf", 1, "report.pdf"},
        {"report.pdf", 2, "report.2.pdf"},
        {"archive.tar.gz", 3, "archive.3.tar.gz"},
        {"Makefile", 2, "Makefile.2"},
        {".next", 2, ".next.2"},
        {".config.json", 4, ".config.4.json"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FreedesktopTrash::nameInTrash(row.name, row.attempt), row.taken)
            << row.name << " " << row.attempt;
}

// An item of the home folder's disk goes to the home trash, which is made when missing (this
// user's alone); a name
// taken by an info file or by an entry of "files" left without one is passed over, and neither is
// touched.
TEST(FreedesktopTrash, MovesIntoTheHomeTrashPastNamesAlreadyTaken) {
    TempDir dir;
    const FreedesktopTrash::Desktop desktop{dir.mkdirs("home"), dir / "home/.local/share", {}};
    const std::string item = dir.writeFile("home/Downloads/report.pdf", "new");
    const std::string trash = dir / "home/.local/share/Trash";

    ASSERT_EQ(chosen(item, desktop).trashFolder, trash);
    EXPECT_FALSE(pathExists(trash)) << "the probe makes nothing";
    ASSERT_TRUE(moved(dir.writeFile("home/first.txt", "1"), desktop));
    for (const std::string& made : {trash, trash + "/files", trash + "/info"}) {
        struct stat status {};
        ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    dir.writeFile("home/.local/share/Trash/info/report.pdf.trashinfo", "[Trash Info]\nPath=/old\n");
    dir.writeFile("home/.local/share/Trash/files/report.2.pdf", "orphan");

    const JobOutcome<TrashEntry> entry = moved(item, desktop);

    ASSERT_TRUE(entry) << entry.failureReason();
    EXPECT_EQ(entry->item, trash + "/files/report.3.pdf");
    EXPECT_EQ(entry->info, trash + "/info/report.3.pdf.trashinfo");
    EXPECT_EQ(readFile(entry->item), "new");
    EXPECT_FALSE(pathExists(item));
    EXPECT_EQ(TrashInfo::originalPath(readFile(entry->info), "/nowhere"), item);
    EXPECT_EQ(readFile(trash + "/files/report.2.pdf"), "orphan");
    EXPECT_FALSE(pathExists(trash + "/info/report.2.pdf.trashinfo")) << "no info file left for a failed name";
    EXPECT_EQ(readFile(trash + "/info/report.pdf.trashinfo"), "[Trash Info]\nPath=/old\n");
}

// A missing item fails with the system's reason; a folder that is a mount point is not taken,
// in the probe's words.
TEST(FreedesktopTrash, RefusesAMissingItemAndAMountPointInThePlainWords) {
    TempDir dir;
    const FreedesktopTrash::Desktop desktop{dir.mkdirs("home"), dir / "home/.local/share", {}};
    const JobOutcome<TrashEntry> missing = moved(dir / "home/gone", desktop);
    ASSERT_TRUE(missing.isFailed());
    EXPECT_NE(missing.failureReason().find("No such file or directory"), std::string::npos)
        << missing.failureReason();
    EXPECT_EQ(chosen(dir / "home/gone", desktop).error, ENOENT);

    const std::string mounted = dir.mkdirs("home/mounted");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(mounted)) return 10;
        if (chosen(mounted, desktop).refusal != TrashRefusal::mountPoint()) return 11;
        const JobOutcome<TrashEntry> refused = moved(mounted, desktop);
        if (!refused.isFailed() || refused.failureReason() != Trash::kMountPointReason) return 12;
        return pathExists(dir / "home/.local/share/Trash/files/mounted") ? 13 : 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// On a disk with no free inodes and no trash folder yet, the item is offered (a trash folder can
// be made there once room is made) and its move says the disk is full, not that it has no Trash;
// the item stays.
TEST(FreedesktopTrash, ADiskWithoutFreeInodesIsFullNotWithoutATrash) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tavrik-test", home.c_str(), "tmpfs", 0, "size=16m,nr_inodes=32") != 0) return 10;
        const FreedesktopTrash::Desktop desktop{home, home + "/.local/share", {}};
        const std::string item = dir.writeFile("home/report.pdf", "r");
        ::mkdir((home + "/filler").c_str(), 0755);
        for (int n = 0;; ++n) {
            const int fd = ::open((home + "/filler/" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                continue;
            }
            if (errno != ENOSPC) return 11;
            break;
        }
        if (chosen(item, desktop).trashFolder != home + "/.local/share/Trash") return 12;
        const JobOutcome<TrashEntry> refused = moved(item, desktop);
        if (!refused.isFailed()) return 13;
        if (refused.failureReason() != FreedesktopTrash::kFullDisk) return 14;
        return pathExists(item) ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
    EXPECT_EQ(status, 0);
}

// Which trash folder of another volume takes an item, by what stands at the volume's top. Each
// case mounts a fresh volume; the home folder lies on another disk.
TEST(FreedesktopTrash, AVolumeItemGoesToTheTrashFolderItsTopAllows) {
    const std::string uid = std::to_string(::geteuid());
    struct Case {
        const char* name;
        std::function<void(const std::string& top)> arrange;
        const char* trash;  // relative to the top; none: no Trash
        bool refusedByDesktop = false;
    };
    const Case cases[] = {
        {"nothing there yet", {}, ".Trash-U"},
        {"an administrator's sticky .Trash",
         [](const std::string& top) { ::mkdir((top + "/.Trash").c_str(), 01777); }, ".Trash/U"},
        {"a .Trash that is not sticky",
         [](const std::string& top) { ::mkdir((top + "/.Trash").c_str(), 0777); }, ".Trash-U"},
        {"a .Trash that is a link to a sticky folder",
         [](const std::string& top) {
             ::mkdir((top + "/shared").c_str(), 01777);
             ::symlink("shared", (top + "/.Trash").c_str());
         },
         ".Trash-U"},
        {"a sticky .Trash whose own entry is a file",
         [uid](const std::string& top) {
             ::mkdir((top + "/.Trash").c_str(), 01777);
             ::close(::creat((top + "/.Trash/" + uid).c_str(), 0600));
         },
         ".Trash-U"},
        {"a .Trash-<uid> that is another user's",
         [uid](const std::string& top) {
             ::mkdir((top + "/.Trash-" + uid).c_str(), 0700);
             ::chown((top + "/.Trash-" + uid).c_str(), 65534, 65534);
         },
         nullptr},
        {"a .Trash-<uid> that is a link",
         [uid](const std::string& top) {
             ::mkdir((top + "/mine").c_str(), 0700);
             ::symlink("mine", (top + "/.Trash-" + uid).c_str());
         },
         nullptr},
        {"a volume the desktop gives no trash", {}, nullptr, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = dir.mkdirs(std::string("volumes/") + std::to_string(&c - cases));
        const int status = tavrik::test::runWithPrivateMounts([&] {
            if (::mount("tavrik-test", top.c_str(), "ramfs", 0, nullptr) != 0) return 10;
            ::chmod(top.c_str(), 0755);
            if (c.arrange) c.arrange(top);
            const std::string item =
                dir.writeFile(std::string("volumes/") + std::to_string(&c - cases) + "/a b/x.txt", "x");
            FreedesktopTrash::Desktop desktop{"/proc", "/proc/nowhere", {}};
            if (c.refusedByDesktop)
                desktop.refusesTrash = [&top](const std::string& at) { return at == top; };
            std::string expected;
            if (c.trash) {
                expected = top + "/" + c.trash;
                expected.replace(expected.rfind('U'), 1, uid);
            }
            const FreedesktopTrash::Choice choice = chosen(item, desktop);
            if (choice.trashFolder != expected) return 11;
            if (choice.refusal != (c.trash ? TrashRefusal() : TrashRefusal::noTrash())) return 12;
            const JobOutcome<TrashEntry> entry = moved(item, desktop);
            if (!c.trash) {
                const bool stayed = entry.isFailed() && entry.failureReason() == Trash::kNoTrashReason;
                return stayed && pathExists(item) ? 0 : 13;
            }
            if (!entry || entry->item != expected + "/files/x.txt" || pathExists(item)) return 14;
            // Written from the volume's top, so the volume can be mounted anywhere.
            if (readFile(entry->info).find("\nPath=a%20b/x.txt\n") == std::string::npos) return 15;
            return TrashInfo::originalPath(readFile(entry->info), top) == item ? 0 : 16;
        });
        if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << tavrik::test::kPrivateMountsNeeded;
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
