// The scanner and the session cache together: an unchanged folder is answered from memory,
// a changed one is walked again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "Persistence/ScanSessionCache.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/VolumeSpace.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

// What one scan did: how it walked (none when it did not walk at all), its progress texts
// and how many partial trees it delivered.
struct ScanRecord {
    std::optional<DiskScanner::ScanOutcome> outcome;
    std::optional<int> walk;
    std::vector<std::tuple<std::string, int64_t, int64_t>> progress;
    int partials = 0;
};

ScanRecord scan(ScanSessionCache& session, const std::string& path) {
    static ScanCancellation never;
    ScanRecord record;
    std::mutex mutex;
    DiskScanner::ScanServices services;
    services.session = &session;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    services.walkChosen = [&](int workers) { record.walk = workers; };
    JobOutcome<DiskScanner::ScanOutcome> outcome = DiskScanner::scan(
        path, never,
        [&](const std::string& text, int64_t folders, int64_t files) {
            std::lock_guard guard(mutex);
            record.progress.emplace_back(text, folders, files);
        },
        [&](const DiskNodePtr&, const VolumeSpace&, const std::vector<LargeFile>&) {
            std::lock_guard guard(mutex);
            ++record.partials;
        },
        services);
    if (outcome) record.outcome = std::move(*outcome);
    return record;
}

class ScanSessionReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.mkdirs("root");
        dir.writeFile("root/a/b/c/file", 20000);
        dir.writeFile("root/d/file", 5000);
        dir.writeFile("root/top", 100);
    }
    ScanRecord scan(const std::string& path) { return ::scan(session, path); }

    TempDir dir;
    std::string root;
    ScanSessionCache session;
};

}  // namespace

TEST_F(ScanSessionReuseTest, ASecondScanOfAnUnchangedFolderIsAnsweredWithoutAWalk) {
    ScanRecord first = scan(root);
    ASSERT_TRUE(first.outcome);
    EXPECT_TRUE(first.walk);
    ASSERT_TRUE(first.outcome->sessionGeneration);

    // Space taken beside the folder changes the volume, not the folder.
    dir.mkdirs("beside");
    const int fd = ::open((dir / "beside/blob").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 256 << 20), 0);
    ::close(fd);

    const auto before = VolumeSpace::read(root);
    ScanRecord second = scan(root);
    const auto after = VolumeSpace::read(root);
    ASSERT_TRUE(second.outcome);
    EXPECT_FALSE(second.walk) << "the folder was walked again";
    EXPECT_EQ(second.partials, 0);
    ASSERT_EQ(second.progress.size(), 1u);
    EXPECT_EQ(second.progress[0],
              std::make_tuple(std::string("Unchanged"), first.outcome->snapshot.visitedFolderCount,
                              first.outcome->snapshot.visitedFileCount));

    const ScanSnapshot& reused = second.outcome->snapshot;
    EXPECT_EQ(reused.root, first.outcome->snapshot.root);  // the same tree, not a new measurement
    EXPECT_EQ(reused.finishedAt, first.outcome->snapshot.finishedAt);
    EXPECT_EQ(second.outcome->sessionGeneration, first.outcome->sessionGeneration);
    EXPECT_EQ(session.flushedGeneration(root), second.outcome->sessionGeneration);
    // The volume space is read for this scan. Other processes share the volume, so it is
    // compared with reads just before and after, with some slack.
    ASSERT_TRUE(before && after);
    const int64_t slack = 32 << 20;
    EXPECT_EQ(reused.volume.total, after->total);
    EXPECT_GE(reused.volume.free, std::min(before->free, after->free) - slack);
    EXPECT_LE(reused.volume.free, std::max(before->free, after->free) + slack);
}

TEST_F(ScanSessionReuseTest, AChangeBelowTheFolderMakesTheNextScanWalk) {
    ScanRecord first = scan(root);
    ASSERT_TRUE(first.outcome);
    const int64_t bytesBefore = first.outcome->snapshot.root->bytes;

    dir.writeFile("root/a/b/c/added", 40000);
    EXPECT_NE(session.flushedGeneration(root), first.outcome->sessionGeneration);

    ScanRecord second = scan(root);
    ASSERT_TRUE(second.outcome);
    EXPECT_TRUE(second.walk);
    ASSERT_FALSE(second.progress.empty());
    EXPECT_NE(std::get<0>(second.progress.front()), "Unchanged");
    EXPECT_GT(second.outcome->snapshot.root->bytes, bytesBefore);

    // The new measurement is kept in turn.
    ScanRecord third = scan(root);
    ASSERT_TRUE(third.outcome);
    EXPECT_FALSE(third.walk);
    EXPECT_EQ(third.outcome->snapshot.root, second.outcome->snapshot.root);
}

// The scan's one walk watches every folder it enters, whichever walk enters it (the parallel
// root, the mapped levels, the deep measurement below them), so a change anywhere makes the next
// scan walk again. The Trash too: it is measured and watched like any folder, since what happens
// in it (emptied, restored from) is a change of the map.
TEST_F(ScanSessionReuseTest, TheScansWalkWatchesEveryFolderItMeasures) {
    const std::string deep = "root/a/b/c/d/e/f/g/h";
    dir.writeFile(deep + "/file", 100);
    dir.writeFile("root/data/Trash/files/old", 100);
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", (dir / "root/data").c_str(), 1);
    struct Case {
        const char* name;
        std::string change;
        bool counts;
    };
    const Case cases[] = {
        {"deep measurement", deep + "/new", true},
        {"mapped level", "root/a/b/new", true},
        {"trash", "root/data/Trash/files/new", true},
        {"root", "root/new", true},
    };
    for (const Case& c : cases) {
        session.releaseCurrent();
        ScanRecord first = scan(root);
        ASSERT_TRUE(first.outcome && first.outcome->sessionGeneration) << c.name;
        // One watch per folder measured, the Trash's included, plus one for each folder above
        // the root.
        const size_t above = static_cast<size_t>(std::count(root.begin(), root.end(), '/'));
        EXPECT_EQ(session.currentWatcher()->watchCount(),
                  static_cast<size_t>(first.outcome->snapshot.visitedFolderCount) + above)
            << c.name;
        ASSERT_FALSE(scan(root).walk) << c.name;
        dir.writeFile(c.change, 1);
        EXPECT_EQ(scan(root).walk.has_value(), c.counts) << c.name;
        ::unlink((dir / c.change).c_str());
    }
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

// The folders a map shows, the root among them.
int64_t shownFolders(const DiskNode& node) {
    if (!node.isDirectory || node.isSummary) return 0;
    int64_t count = 1;
    for (const DiskNodePtr& child : node.children)
        count += shownFolders(*child);
    return count;
}

// A tree with more folders than a watcher may watch: the folders its map shows get the watches,
// the others are followed by their change times, and the map says how many. Nothing changed,
// the next scan is answered from memory; after a change, where a watch reaches or not, the
// tree is never taken for what it was: the next scan walks it again, and the one after that,
// nothing changed since, is answered from memory again.
TEST_F(ScanSessionReuseTest, ATreeLargerThanTheWatchBudgetIsNeverTakenAsUnchangedAfterAChange) {
    const std::string leaves = dir.mkdirs("root/deep/l1/l2/l3/l4/l5");
    for (int leaf = 0; leaf < 30; ++leaf)
        dir.writeFile("root/deep/l1/l2/l3/l4/l5/leaf-" + std::to_string(leaf) + "/file", 10);
    const size_t rootAndAbove = session.prepare(root, 0).ticket->watcher->watchCount();
    session.releaseCurrent();
    ScanRecord whole = scan(root);
    ASSERT_TRUE(whole.outcome && whole.outcome->coverage);
    EXPECT_EQ(*whole.outcome->coverage, (WatchCoverage{true, 0, 0})) << "every folder watched";
    const int64_t shown = shownFolders(*whole.outcome->snapshot.root);
    ASSERT_LT(shown + 10, whole.outcome->snapshot.visitedFolderCount);
    session.releaseCurrent();

    // Room for the root, the folders above it and those the map shows below it.
    const size_t limit = rootAndAbove + static_cast<size_t>(shown) - 1;
    session.setWatchLimit(limit);
    ScanRecord first = scan(root);
    ASSERT_TRUE(first.outcome);
    ASSERT_TRUE(first.outcome->sessionGeneration) << "the tree is followed";
    EXPECT_EQ(first.outcome->snapshot.root->bytes, whole.outcome->snapshot.root->bytes);
    ASSERT_TRUE(first.outcome->coverage);
    EXPECT_EQ(first.outcome->coverage->unwatchedFolders, whole.outcome->snapshot.visitedFolderCount - shown);
    EXPECT_EQ(first.outcome->coverage->unwatchedShownFolders, 0);
    EXPECT_LE(session.currentWatcher()->watchCount(), limit);
    EXPECT_FALSE(scan(root).walk) << "nothing changed";

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a file removed where no watch reaches",
         [&] { ASSERT_TRUE(std::filesystem::remove(leaves + "/leaf-7/file")); }},
        {"a file made where no watch reaches",
         [&] { dir.writeFile("root/deep/l1/l2/l3/l4/l5/leaf-3/new", 10); }},
        {"a folder renamed where no watch reaches",
         [&] { std::filesystem::rename(leaves + "/leaf-4", leaves + "/leaf-4b"); }},
        {"a folder removed where no watch reaches", [&] { std::filesystem::remove_all(leaves + "/leaf-5"); }},
        {"a file grown in a folder the map shows", [&] { dir.writeFile("root/d/file", 9000); }},
    };
    for (const Case& c : cases) {
        const std::optional<uint64_t> before = session.flushedGeneration(root);
        ASSERT_TRUE(before) << c.name;
        c.change();
        EXPECT_NE(session.flushedGeneration(root), before) << c.name;
        ScanRecord after = scan(root);
        ASSERT_TRUE(after.outcome) << c.name;
        EXPECT_TRUE(after.walk) << c.name << ": measured anew";
        EXPECT_TRUE(after.outcome->sessionGeneration) << c.name;
        EXPECT_FALSE(scan(root).walk) << c.name << ": the new map is kept";
        EXPECT_LE(session.currentWatcher()->watchCount(), limit) << c.name;
    }
}

TEST_F(ScanSessionReuseTest, ACleanupReportedInsideTheFolderMakesTheNextScanWalk) {
    ASSERT_TRUE(scan(root).outcome);
    session.invalidateCurrent({dir / "root/d"});
    ScanRecord second = scan(root);
    ASSERT_TRUE(second.outcome);
    EXPECT_TRUE(second.walk);
}

TEST_F(ScanSessionReuseTest, AScanThatCouldNotReadAnItemIsNotReused) {
    dir.writeFile("root/locked/secret", 10);
    ASSERT_EQ(::chmod((dir / "root/locked").c_str(), 0), 0);
    // The parent holds no watcher that the child could inherit.
    session.releaseCurrent();
    const int status = tavrik::test::runUnprivileged([&] {
        ScanRecord first = scan(root);
        if (!first.outcome || first.outcome->snapshot.unreadableItems == 0) return 2;
        if (!first.outcome->sessionGeneration) return 5;  // no watcher: the check below would prove nothing
        ScanRecord second = scan(root);
        if (!second.outcome) return 3;
        return second.walk ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}
