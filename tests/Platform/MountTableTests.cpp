#include <gtest/gtest.h>

#include <sys/mount.h>

#include <map>
#include <optional>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::TempDir;

TEST(MountTable, ParsesMountPointsAndDecodesTheKernelsEscapes) {
    const std::string table =
        "22 1 0:21 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "36 22 0:33 / /home/ann/my\\040project/.next/cache rw - tmpfs none rw\n"
        "37 22 8:1 /src /mnt/tab\\011and\\012line\\134slash rw - ext4 /dev/sda1 rw\n"
        "38 22 0:40 / /odd\\04 rw - tmpfs none rw\n"
        "short line\n";
    EXPECT_EQ(MountTable::parseMountPoints(table),
              (std::vector<std::string>{"/", "/home/ann/my project/.next/cache", "/mnt/tab\tand\nline\\slash",
                                        "/odd\\04"}));
    const std::string awkward = "/a b/t\tn\nb\\s'q";
    EXPECT_EQ(MountTable::encoded(awkward), "/a\\040b/t\\011n\\012b\\134s'q");
    EXPECT_EQ(MountTable::decoded(MountTable::encoded(awkward)), awkward);
}

// Only a mount whose folders another mount of the same file system shows too opens a second
// path to them.
TEST(MountTable, TellsMountsThatShowFoldersSeenElsewhere) {
    const std::vector<MountTable::Mount> mounts = MountTable::parseMounts(
        "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "30 22 254:0 /srv/a /srv/c/mirror rw - ext4 /dev/vda rw\n"
        "31 22 8:1 / /home rw - ext4 /dev/sda1 rw\n"
        "32 22 0:50 /@ /data rw - btrfs /dev/sdb rw\n"
        "33 22 0:50 /@home /data2 rw - btrfs /dev/sdb rw\n"
        "34 22 0:60 / /twice rw - xfs /dev/sdc rw\n"
        "35 22 0:60 / /again rw - xfs /dev/sdc rw\n");
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[1].fileSystem, "254:0");
    EXPECT_EQ(mounts[1].root, "/srv/a");
    EXPECT_EQ(mounts[1].type, "ext4");
    EXPECT_EQ(mounts[3].type, "btrfs");
    const bool expected[] = {false, true, false, false, false, true, true};
    for (size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(MountTable::showsFoldersSeenElsewhere(mounts[i], mounts), expected[i])
            << mounts[i].mountPoint;
    }
}

TEST(MountTable, MountBelowMeansAtTheFolderOrInsideIt) {
    const std::vector<std::string> mounts = {"/", "/home/ann/p/.next/cache", "/srv/data", "/x/with space"};
    const std::pair<const char*, bool> cases[] = {
        {"/home/ann/p/.next", true},   // inside
        {"/home/ann/p/.next/", true},  // trailing slash
        {"/home/ann", true},           // deeper inside
        {"/srv/data", true},           // the folder itself
        {"/srv/dat", false},           // a name that only begins like it
        {"/srv/data2", false},         // a sibling
        {"/srv/data/inner", false},    // below the mount, nothing mounted below it
        {"/x/with", false},            // the part before the space
        {"/x", true},
    };
    for (const auto& [folder, expected] : cases) {
        EXPECT_EQ(MountTable::hasMountBelow(folder, mounts), expected) << folder;
    }
}

TEST(MountTable, AFolderLiesOnTheLongestMountPointHoldingIt) {
    const std::vector<std::string> points = {"/", "/mnt", "/mnt/net", "/home/u/Cloud", "/srv/a b"};
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/"},
        {"/etc/x", "/"},
        {"/mnt", "/mnt"},
        {"/mnt/netflix", "/mnt"},
        {"/mnt/net", "/mnt/net"},
        {"/mnt/net/share/deep", "/mnt/net"},
        {"/home/u/Cloud/Photos", "/home/u/Cloud"},
        {"/home/u/CloudOld", "/"},
        {"/srv/a b/c", "/srv/a b"},
    };
    for (const auto& [path, mount] : cases)
        EXPECT_EQ(MountTable::mountPointHolding(path, points), mount) << path;
    EXPECT_EQ(MountTable::mountPointHolding("/anything", {}), "/");
}

// Where a path leads: links are read on the disks of this machine only. A link into a share
// leads to the share, and nothing inside a share (its mount point included) is ever read, so the
// answer never waits on one that stopped answering.
TEST(MountTable, APathLeadsWhereItsLinksGoWithoutReadingAShare) {
    const std::vector<MountTable::Mount> mounts = MountTable::parseMounts(
        "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "31 22 8:1 / /home rw - ext4 /dev/sda1 rw\n"
        "40 22 0:50 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "41 22 0:51 / /media/u/phone rw - fuse.jmtpfs jmtpfs rw\n"
        "42 22 0:52 / /net rw - autofs systemd-1 rw\n"
        "43 31 0:53 / /home/u/ram rw - tmpfs none rw\n");
    const std::map<std::string, std::string> links = {
        {"/home/u/links/nas", "/mnt/nas/photos"},
        {"/home/u/links/relative", "../Projects"},
        {"/home/u/links/chain", "nas/2024"},
        {"/home/u/links/phone", "/media/u/phone"},
        {"/home/u/links/net", "/net/host/share"},
        {"/home/u/links/loop", "loop"},
        {"/home/u/docs", "/srv/docs"},
        {"/mnt/nas/photos/inside", "/home/u"},  // never read: it lies on the share
    };
    std::vector<std::string> read;
    const auto readLink = [&](const std::string& path) -> std::optional<std::string> {
        read.push_back(path);
        const auto link = links.find(path);
        if (link == links.end()) return std::nullopt;
        return link->second;
    };
    struct Case {
        std::string path;
        std::string leadsTo;
        std::string mountPoint;
        bool mayNotAnswer;
    };
    const Case cases[] = {
        {"/home/u/Projects", "/home/u/Projects", "/home", false},
        {"/home/u/links/nas", "/mnt/nas/photos", "/mnt/nas", true},
        {"/home/u/links/nas/inside/deeper", "/mnt/nas/photos/inside/deeper", "/mnt/nas", true},
        {"/home/u/links/chain", "/mnt/nas/photos/2024", "/mnt/nas", true},
        {"/home/u/links/relative/app", "/home/u/Projects/app", "/home", false},
        {"/home/u/links/phone/DCIM", "/media/u/phone/DCIM", "/media/u/phone", true},
        {"/home/u/links/net", "/net/host/share", "/net", true},
        {"/home/u/docs/a", "/srv/docs/a", "/", false},
        {"/home/u/ram/x", "/home/u/ram/x", "/home/u/ram", false},
        {"/mnt/nas", "/mnt/nas", "/mnt/nas", true},
        {"/home/u/links/../links/nas", "/mnt/nas/photos", "/mnt/nas", true},
    };
    for (const Case& c : cases) {
        read.clear();
        const MountTable::Destination reached = MountTable::destination(c.path, mounts, readLink);
        EXPECT_EQ(reached.path, c.leadsTo) << c.path;
        EXPECT_EQ(reached.mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(reached.mayNotAnswer, c.mayNotAnswer) << c.path;
        for (const std::string& path : read) {
            for (const char* share : {"/mnt/nas", "/media/u/phone", "/net"})
                EXPECT_FALSE(Paths::isSameOrInside(path, share)) << c.path << " read " << path;
        }
    }
    // A loop of links ends; what is left is taken as written.
    const MountTable::Destination loop = MountTable::destination("/home/u/links/loop/x", mounts, readLink);
    EXPECT_EQ(loop.mountPoint, "/home");
    // Without a table every path lies on "/", and its links are still followed.
    EXPECT_EQ(MountTable::destination("/home/u/links/relative", {}, readLink).path, "/home/u/Projects");
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuse.sshfs", "fuseblk", "autofs", "9p", "davfs"})
        EXPECT_TRUE(MountTable::mayNotAnswer(MountTable::Mount{"0:1", "/", "/x", type})) << type;
    for (const char* type : {"ext4", "btrfs", "xfs", "tmpfs", "overlay", "vfat"})
        EXPECT_FALSE(MountTable::mayNotAnswer(MountTable::Mount{"0:1", "/", "/x", type})) << type;
}

// The same through the disk: a link to a folder mounted in this process leads to that mount.
TEST(MountTable, ALinkLeadsToTheMountItPointsInto) {
    TempDir dir;
    const std::string mounted = dir.mkdirs("mounted");
    const std::string link = dir.symlink(mounted + "/inside", "links/there");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tavrik-test", mounted.c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        const MountTable::Destination reached = MountTable::destination(link + "/deeper");
        if (reached.mountPoint != mounted) return 11;
        if (reached.path != mounted + "/inside/deeper") return 12;
        if (MountTable::destination(dir / "links").mountPoint == mounted) return 13;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

TEST(MountTable, SeesAMountOfThisProcess) {
    TempDir dir;
    const std::string folder = dir.mkdirs("with space/.next");
    dir.mkdirs("with space/.next/cache");
    EXPECT_FALSE(MountTable::hasMountBelow(folder));
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tavrik-test", (folder + "/cache").c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        if (!MountTable::hasMountBelow(folder)) return 11;
        if (MountTable::hasMountBelow(folder + "/other")) return 12;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A test's temporary folder goes whole also while something is still mounted inside it, as a test
// that mounts in a namespace of its own leaves it: a mount point cannot be removed, and would stay
// behind, empty, once the namespace is gone.
TEST(TempDir, GoesWholeWithSomethingStillMountedInside) {
    const int status = tavrik::test::runWithPrivateMounts([] {
        std::string path;
        {
            TempDir dir;
            path = dir.path();
            if (!tavrik::test::mountTmpfs(dir.mkdirs("with space/mounted"))) return 10;
            dir.writeFile("with space/mounted/inside", 100);
            if (!tavrik::test::mountTmpfs(dir.mkdirs("with space/mounted/deeper"))) return 11;
            if (!tavrik::test::mountTmpfs(dir.path())) return 12;
        }
        return tavrik::test::pathExists(path) ? 13 : 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
