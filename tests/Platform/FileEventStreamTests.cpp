#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/FileEventStream.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

// A stream over `root` whose events are processed only by flush(), counting change reports.
struct Counted {
    std::atomic<int> changes{0};
    std::unique_ptr<FileEventStream> stream;

    explicit Counted(FileEventStream::Options options) {
        options.backgroundDelivery = false;
        stream = FileEventStream::start(std::move(options), [this] { ++changes; });
    }
    // Flushes and tells how many change reports the flush produced.
    int flushed() {
        int before = changes.load();
        stream->flush();
        return changes.load() - before;
    }
};

FileEventStream::Options over(const std::string& root) {
    FileEventStream::Options options;
    options.roots = {root};
    return options;
}

void touch(const std::string& path) {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0) << path;
}

// Makes and removes a link beside a stream's tree, in a folder the stream guards, until it
// goes out of scope: events the stream reads but does not report. Bounded, so the queue
// cannot overflow however long the test thread waits for a core.
class ChangesBeside {
public:
    ChangesBeside(std::string path, bool active) {
        if (!active) return;
        thread_ = std::thread([this, path = std::move(path)] {
            for (int round = 0; round < 3000 && !stop_.load(); ++round) {
                if (::symlink("target", path.c_str()) == 0) ::unlink(path.c_str());
                ++rounds_;
            }
        });
        while (rounds_.load() < 10) {
            std::this_thread::yield();
        }
    }
    ~ChangesBeside() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

}  // namespace

TEST(FileEventStream, ReportsEveryKindOfChangeBelowTheRootButNotReads) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> change;
    };
    const Case cases[] = {
        {"touch three levels down", [](const TempDir& d) { touch(d / "root/a/b/c/file"); }},
        {"new file three levels down", [](const TempDir& d) { d.writeFile("root/a/b/c/new", 5); }},
        {"append", [](const TempDir& d) { std::ofstream(d / "root/a/b/c/file", std::ios::app) << "more"; }},
        {"truncate", [](const TempDir& d) { ASSERT_EQ(::truncate((d / "root/a/b/c/file").c_str(), 1), 0); }},
        {"delete", [](const TempDir& d) { ASSERT_EQ(::unlink((d / "root/a/b/c/file").c_str()), 0); }},
        {"rename",
         [](const TempDir& d) {
             ASSERT_EQ(::rename((d / "root/a/b/c/file").c_str(), (d / "root/a/b/c/renamed").c_str()), 0);
         }},
        {"chmod folder", [](const TempDir& d) { ASSERT_EQ(::chmod((d / "root/a/b").c_str(), 0700), 0); }},
        {"new folder", [](const TempDir& d) { d.mkdirs("root/a/new"); }},
        {"remove empty folder",
         [](const TempDir& d) { ASSERT_EQ(::rmdir((d / "root/a/empty").c_str()), 0); }},
        {"symlink", [](const TempDir& d) { d.symlink("/nowhere", "root/a/b/link"); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.writeFile("root/a/b/c/file", 10);
        dir.mkdirs("root/a/empty");
        Counted counted(over(dir / "root"));
        ASSERT_TRUE(counted.stream) << c.name;
        EXPECT_EQ(counted.flushed(), 0) << c.name;

        EXPECT_EQ(tavrik::test::readFile(dir / "root/a/b/c/file").size(), 10u) << c.name;
        EXPECT_EQ(counted.flushed(), 0) << c.name << ": reading is not a change";

        c.change(dir);
        EXPECT_EQ(counted.flushed(), 1) << c.name;
        EXPECT_EQ(counted.flushed(), 0) << c.name << ": a flush reports each change once";
    }
}

TEST(FileEventStream, WatchesNewFoldersInTheStepThatSeesThem) {
    TempDir dir;
    dir.mkdirs("root/a");
    Counted counted(over(dir / "root"));
    ASSERT_TRUE(counted.stream);
    const size_t initial = counted.stream->watchCount();

    // Nested folders made before any event is processed are all picked up by the walk.
    dir.mkdirs("root/a/new/deeper");
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_EQ(counted.stream->watchCount(), initial + 2);

    dir.writeFile("root/a/new/deeper/file", 3);
    EXPECT_EQ(counted.flushed(), 1);
}

TEST(FileEventStream, FollowsFoldersRenamedInsideTheTree) {
    TempDir dir;
    dir.mkdirs("root/a/b");
    Counted counted(over(dir / "root"));
    ASSERT_TRUE(counted.stream);
    const size_t initial = counted.stream->watchCount();

    ASSERT_EQ(::rename((dir / "root/a").c_str(), (dir / "root/c").c_str()), 0);
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_EQ(counted.stream->watchCount(), initial);

    // The moved folder's watches know their new path: a folder made inside it is walked there.
    dir.mkdirs("root/c/b/new");
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_EQ(counted.stream->watchCount(), initial + 1);
    dir.writeFile("root/c/b/new/file", 3);
    EXPECT_EQ(counted.flushed(), 1);
}

TEST(FileEventStream, StopsWatchingFoldersMovedOutOfTheTree) {
    // Busy: another program keeps changing the folder that holds the tree, so the queue is
    // never empty when a flush ends.
    for (const bool busy : {false, true}) {
        TempDir dir;
        dir.mkdirs("root/a/b");
        dir.mkdirs("outside");
        Counted counted(over(dir / "root"));
        ASSERT_TRUE(counted.stream);
        const size_t initial = counted.stream->watchCount();
        ChangesBeside beside(dir / "beside", busy);

        ASSERT_EQ(::rename((dir / "root/a").c_str(), (dir / "outside/a").c_str()), 0);
        EXPECT_EQ(counted.flushed(), 1) << "busy: " << busy;
        EXPECT_EQ(counted.stream->watchCount(), initial - 2) << "busy: " << busy;

        dir.writeFile("outside/a/b/file", 3);
        EXPECT_EQ(counted.flushed(), 0) << "busy: " << busy;
    }
}

TEST(FileEventStream, IgnoresTheApplicationsOwnFolders) {
    TempDir dir;
    dir.mkdirs("root/share/Trash/files");
    dir.mkdirs("root/docs");
    auto options = over(dir / "root");
    options.ignoredFolders = {dir / "root/share/Tavrik", dir / "root/share/Trash"};
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    const size_t initial = counted.stream->watchCount();

    dir.writeFile("root/share/Tavrik/Scans/one.plist", 10);  // makes the ignored folder itself too
    dir.writeFile("root/share/Trash/files/moved", 10);
    EXPECT_EQ(counted.flushed(), 0);
    EXPECT_EQ(counted.stream->watchCount(), initial);

    dir.writeFile("root/share/Tavrikish", 1);  // a sibling whose name merely starts the same
    EXPECT_EQ(counted.flushed(), 1);
    dir.writeFile("root/docs/note", 1);
    EXPECT_EQ(counted.flushed(), 1);
}

// A file replaced as a whole is ignored with the lock and temporary files its writers make beside
// it, and nothing else: not a name that merely starts the same, nor the same name elsewhere.
TEST(FileEventStream, IgnoresAnOwnFileWithItsLockAndTemporarySiblingsOnly) {
    struct Case {
        const char* name;
        bool counts;
    };
    const Case cases[] = {
        {"conf/own.conf", false},         {"conf/own.conf.lock", false},  {"conf/own.conf.aZ09bY", false},
        {"conf/own.conf.aZ09b", true},    {"conf/own.conf.aZ09bY7", true}, {"conf/own.conf.lock~", true},
        {"conf/own.conf.a-09bY", true},   {"conf/own.config", true},      {"conf/#1234", true},
        {"conf/other/own.conf", true},    {"own.conf", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.mkdirs("root/conf/other");
        auto options = over(dir / "root");
        options.ignoredFiles = {dir / "root/conf/own.conf"};
        Counted counted(options);
        ASSERT_TRUE(counted.stream) << c.name;
        dir.writeFile(std::string("root/") + c.name, 10);
        EXPECT_EQ(counted.flushed() > 0, c.counts) << c.name;
    }
}

TEST(FileEventStream, AnIgnoredFolderHoldingTheRootDoesNotHideIt) {
    TempDir dir;
    dir.mkdirs("share/Trash/files");
    auto options = over(dir / "share/Trash");
    options.ignoredFolders = {dir / "share/Trash"};
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    dir.writeFile("share/Trash/files/x", 1);
    EXPECT_EQ(counted.flushed(), 1);
}

TEST(FileEventStream, MovingOrDeletingTheRootOrAFolderAboveItCounts) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> change;
    };
    const Case cases[] = {
        {"rename root",
         [](const TempDir& d) { ASSERT_EQ(::rename((d / "p/root").c_str(), (d / "p/moved").c_str()), 0); }},
        {"rename parent",
         [](const TempDir& d) { ASSERT_EQ(::rename((d / "p").c_str(), (d / "q").c_str()), 0); }},
        {"delete root", [](const TempDir& d) { ASSERT_EQ(::rmdir((d / "p/root").c_str()), 0); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.mkdirs("p/root");
        dir.writeFile("p/unrelated", 1);
        Counted counted(over(dir / "p/root"));
        ASSERT_TRUE(counted.stream) << c.name;
        dir.writeFile("p/another", 1);  // beside the root: not a change of the tree
        EXPECT_EQ(counted.flushed(), 0) << c.name;
        c.change(dir);
        EXPECT_GE(counted.flushed(), 1) << c.name;
    }
}

TEST(FileEventStream, RefusesRootsItMayNotOrCannotWatch) {
    TempDir dir;
    dir.mkdirs("root/sub");
    dir.writeFile("file", 1);
    auto onChange = [] {};
    EXPECT_FALSE(FileEventStream::start(over("/proc"), onChange));
    EXPECT_FALSE(FileEventStream::start(over(dir / "missing"), onChange));
    EXPECT_FALSE(FileEventStream::start(over(dir / "file"), onChange));
    EXPECT_FALSE(FileEventStream::start(over("relative/path"), onChange));

    struct stat st;
    ASSERT_EQ(::lstat((dir / "root").c_str(), &st), 0);
    auto elsewhere = over(dir / "root");
    elsewhere.allowedDevices = {static_cast<uint64_t>(st.st_dev) + 1};
    EXPECT_FALSE(FileEventStream::start(elsewhere, onChange));
    elsewhere.allowedDevices = {static_cast<uint64_t>(st.st_dev)};
    EXPECT_TRUE(FileEventStream::start(elsewhere, onChange));
}

TEST(FileEventStream, ExcludedFoldersAreNeverEntered) {
    TempDir dir;
    dir.mkdirs("root/keep");
    dir.mkdirs("root/skip/deep");
    auto options = over(dir / "root");
    options.excludedFolders = {dir / "root/skip"};
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    dir.writeFile("root/skip/deep/file", 1);
    EXPECT_EQ(counted.flushed(), 0);
}

TEST(FileEventStream, AWalkerIsNotGivenIgnoredOrExcludedFolders) {
    TempDir dir;
    for (const char* folder : {"root/skip", "root/skipper", "root/share/Tavrik", "root/share/Tavrikish"})
        dir.mkdirs(folder);
    auto options = over(dir / "root");
    options.buildTree = false;
    options.excludedFolders = {dir / "root/skip"};
    options.ignoredFolders = {dir / "root/share/Tavrik"};
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    const int root = counted.stream->rootHandle();
    EXPECT_EQ(counted.stream->watchFolder(root, "skip", dir / "root/skip", -1), FileEventStream::kUnwatched);
    EXPECT_NE(counted.stream->watchFolder(root, "skipper", dir / "root/skipper", -1),
              FileEventStream::kUnwatched);
    const int share = counted.stream->watchFolder(root, "share", dir / "root/share", -1);
    ASSERT_NE(share, FileEventStream::kUnwatched);
    EXPECT_EQ(counted.stream->watchFolder(share, "Tavrik", dir / "root/share/Tavrik", -1),
              FileEventStream::kUnwatched);
    EXPECT_NE(counted.stream->watchFolder(share, "Tavrikish", dir / "root/share/Tavrikish", -1),
              FileEventStream::kUnwatched);
    counted.stream->finishTree(true);
    dir.writeFile("root/skip/file", 1);
    dir.writeFile("root/share/Tavrik/file", 1);
    EXPECT_EQ(counted.flushed(), 0);
    dir.writeFile("root/skipper/file", 1);
    EXPECT_EQ(counted.flushed(), 1);
}

TEST(FileEventStream, RunningOutOfWatchesFailsOrMarksTheStreamIncomplete) {
    TempDir dir;
    dir.mkdirs("root/a/b");
    dir.mkdirs("root/c");
    auto probe = FileEventStream::start(over(dir / "root"), [] {});
    ASSERT_TRUE(probe);
    const size_t needed = probe->watchCount();
    probe.reset();

    auto tight = over(dir / "root");
    tight.watchLimit = needed - 1;
    EXPECT_FALSE(FileEventStream::start(tight, [] {}));

    tight.watchLimit = needed;
    Counted counted(tight);
    ASSERT_TRUE(counted.stream);
    EXPECT_TRUE(counted.stream->isComplete());
    dir.mkdirs("root/c/new");  // one folder more than the limit allows
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_FALSE(counted.stream->isComplete());
    // Changes in the unwatched folder could be missed, so every flush now reports a change.
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_EQ(counted.flushed(), 1);
}

TEST(FileEventStream, QueueOverflowCountsAsChange) {
    long queueLimit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLimit;
    if (queueLimit <= 0 || queueLimit > 100000) GTEST_SKIP() << "inotify queue limit " << queueLimit;

    TempDir dir;
    dir.mkdirs("root");
    Counted counted(over(dir / "root"));
    ASSERT_TRUE(counted.stream);
    // Nothing is read until the flush, so the kernel's queue overflows.
    for (long i = 0; i <= queueLimit + 10; ++i) {
        int fd = ::open((dir / ("root/f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_FALSE(counted.stream->isComplete());
    EXPECT_EQ(counted.flushed(), 1);
}

// Under a steady stream of changes a flush still returns: it covers what was queued when it
// was called, not what keeps arriving, and the reader thread, busy with the stream (here with
// a slow owner), never keeps it waiting for long.
TEST(FileEventStream, AFlushEndsWhileChangesKeepComing) {
    TempDir dir;
    dir.mkdirs("root");
    std::atomic<int> changes{0};
    auto stream = FileEventStream::start(over(dir / "root"), [&] {
        ++changes;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    ASSERT_TRUE(stream);
    std::atomic<bool> stop{false};
    std::atomic<bool> writing{true};
    std::atomic<int> written{0};
    std::thread writer([&] {
        const std::string file = dir / "root/churn";
        // Gives up after a while, so a flush that never ends shows as a failure, not a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.load() && std::chrono::steady_clock::now() < giveUp) {
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
            ::unlink(file.c_str());
            ++written;
        }
        writing = false;
    });
    while (written.load() < 1000) {
        std::this_thread::yield();
    }
    for (int round = 0; round < 5; ++round) {
        stream->flush();
    }
    EXPECT_TRUE(writing.load()) << "the flushes only ended when the writer stopped";
    EXPECT_GE(changes.load(), 1);
    stop = true;
    writer.join();
}

TEST(FileEventStream, AFlushThatCannotKeepUpMarksTheStreamIncomplete) {
    TempDir dir;
    dir.mkdirs("root");
    auto options = over(dir / "root");
    options.flushDeadline = std::chrono::milliseconds(0);
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    EXPECT_EQ(counted.flushed(), 0);  // nothing queued: nothing to give up on
    EXPECT_TRUE(counted.stream->isComplete());
    dir.writeFile("root/file", 1);
    EXPECT_EQ(counted.flushed(), 1);
    EXPECT_FALSE(counted.stream->isComplete());
}

// A walker that builds the tree itself: each folder is watched as it is met, even one whose
// path is too long to name; when the watches run out every watch is given back at once.
TEST(FileEventStream, AWalkerBuildsTheTreeFolderByFolder) {
    TempDir dir;
    dir.mkdirs("root/a");
    auto options = over(dir / "root");
    options.buildTree = false;
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    const size_t rootAndAbove = counted.stream->watchCount();
    const int root = counted.stream->rootHandle();
    ASSERT_NE(root, FileEventStream::kUnwatched);
    EXPECT_EQ(counted.stream->rootHandle(1), FileEventStream::kUnwatched);
    dir.writeFile("root/a/unseen", 1);  // "a" is not watched yet
    EXPECT_EQ(counted.flushed(), 0);

    // A chain of folders far longer than a path may be, walked through descriptors.
    const std::string name(200, 'n');
    const int a = counted.stream->watchFolder(root, "a", dir / "root/a", -1);
    ASSERT_NE(a, FileEventStream::kUnwatched);
    std::vector<int> fds = {::open((dir / "root/a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::string path = dir / "root/a";
    int parent = a;
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdirat(fds.back(), name.c_str(), 0755), 0);
        path += "/" + name;
        parent = counted.stream->watchFolder(parent, name, path, fds.back());
        ASSERT_NE(parent, FileEventStream::kUnwatched) << level;
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    counted.stream->finishTree(true);
    EXPECT_TRUE(counted.stream->isComplete());
    EXPECT_EQ(counted.stream->watchCount(), rootAndAbove + 31);
    EXPECT_EQ(counted.flushed(), 1);  // the chain's own folders being made
    const int bottom = ::openat(fds.back(), "file", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(bottom, 0);
    ::close(bottom);
    EXPECT_EQ(counted.flushed(), 1);
    // Taken apart from the bottom: the paths are too long for the temporary folder's removal.
    ::unlinkat(fds.back(), "file", 0);
    for (size_t level = fds.size() - 1; level > 0; --level) {
        ::close(fds[level]);
        ::unlinkat(fds[level - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);

    // Out of watches, the stream keeps those it has and answers that it has no room; the owner
    // follows the rest, so nothing is lost.
    auto tight = over(dir / "root");
    tight.buildTree = false;
    tight.watchLimit = rootAndAbove;
    Counted limited(tight);
    ASSERT_TRUE(limited.stream);
    EXPECT_EQ(limited.stream->watchFolder(limited.stream->rootHandle(), "a", dir / "root/a", -1),
              FileEventStream::kNoRoom);
    EXPECT_TRUE(limited.stream->isFull());
    EXPECT_EQ(limited.stream->watchCount(), rootAndAbove);
    limited.stream->finishTree(true);
    EXPECT_TRUE(limited.stream->isComplete());
    dir.writeFile("root/on-top", 1);
    EXPECT_EQ(limited.flushed(), 1) << "the root is still watched";

    // A second root (another volume's mount point) must be met by the walk too.
    for (const bool walkedThere : {true, false}) {
        auto twoRoots = over(dir / "root");
        twoRoots.roots.push_back(dir / "root/a");
        twoRoots.buildTree = false;
        Counted both(twoRoots);
        ASSERT_TRUE(both.stream);
        if (walkedThere) {
            EXPECT_EQ(both.stream->watchFolder(both.stream->rootHandle(), "a", dir / "root/a", -1),
                      both.stream->rootHandle(1));
        }
        both.stream->finishTree(true);
        EXPECT_EQ(both.stream->isComplete(), walkedThere);
    }
}

// Where the watches ran out while the walker built the tree, the folders wanted most get them
// afterwards, in their order, from the deepest folders not wanted: each of those is named to
// the owner before it goes, and what happened in it until then still counts.
TEST(FileEventStream, TheWantedFoldersTakeTheWatchesOfTheDeepestOthers) {
    TempDir dir;
    for (const char* folder : {"root/deep/a/b", "root/deep/c", "root/shown/inner"})
        dir.mkdirs(folder);
    auto probe = over(dir / "root");
    probe.buildTree = false;
    const size_t rootAndAbove = Counted(probe).stream->watchCount();
    auto options = over(dir / "root");
    options.buildTree = false;
    options.watchLimit = rootAndAbove + 4;
    Counted counted(options);
    ASSERT_TRUE(counted.stream);
    FileEventStream& stream = *counted.stream;
    const int root = stream.rootHandle();
    const int deep = stream.watchFolder(root, "deep", dir / "root/deep", -1);
    const int a = stream.watchFolder(deep, "a", dir / "root/deep/a", -1);
    ASSERT_GE(stream.watchFolder(a, "b", dir / "root/deep/a/b", -1), 0);
    ASSERT_GE(stream.watchFolder(deep, "c", dir / "root/deep/c", -1), 0);
    EXPECT_EQ(stream.watchFolder(root, "shown", dir / "root/shown", -1), FileEventStream::kNoRoom);
    stream.finishTree(true);
    EXPECT_TRUE(stream.isFull());
    EXPECT_TRUE(stream.isComplete());

    dir.writeFile("root/deep/a/b/before", 1);  // queued, not yet counted
    std::vector<std::string> givenUp;
    std::vector<std::string> watched;
    const int countedBefore = counted.changes.load();
    const std::vector<std::string> wanted = {dir / "root", dir / "root/shown", dir / "root/shown/inner"};
    EXPECT_EQ(stream.prioritize(
                  wanted, [&](const std::string& path) { givenUp.push_back(path); },
                  [&](const std::string& path) {
                      EXPECT_EQ(counted.changes.load(), countedBefore + 1)
                          << "counted before any was given up";
                      watched.push_back(path);
                  }),
              0u);
    ASSERT_EQ(givenUp.size(), 2u);
    EXPECT_EQ(givenUp.front(), dir / "root/deep/a/b") << "the deepest first";
    EXPECT_NE(givenUp.back(), dir / "root/deep") << "a folder goes after its subfolders";
    EXPECT_EQ(watched, (std::vector<std::string>{dir / "root/shown", dir / "root/shown/inner"}));
    EXPECT_EQ(stream.watchCount(), rootAndAbove + 4);
    dir.writeFile("root/shown/inner/file", 1);
    EXPECT_EQ(counted.flushed(), 1);
    dir.writeFile("root/deep/a/b/after", 1);
    EXPECT_EQ(counted.flushed(), 0) << "given up";
}

// Four walkers add a tree of a few thousand folders at once, enough for the stream's records
// to grow several times while they do (the memory for it made by the reader thread, or by a
// walker when there is none); every folder ends up watched under its own path.
TEST(FileEventStream, WalkersOnSeveralThreadsWatchALargeTreeTogether) {
    constexpr int kWalkers = 4;
    constexpr int kPerWalker = 800;
    TempDir dir;
    for (int walker = 0; walker < kWalkers; ++walker) {
        for (int folder = 0; folder < kPerWalker; ++folder)
            dir.mkdirs("root/w" + std::to_string(walker) + "/f" + std::to_string(folder));
    }
    for (const bool background : {true, false}) {
        std::atomic<int> changes{0};
        auto options = over(dir / "root");
        options.buildTree = false;
        options.backgroundDelivery = background;
        auto stream = FileEventStream::start(std::move(options), [&] { ++changes; });
        ASSERT_TRUE(stream);
        const size_t rootAndAbove = stream->watchCount();
        const int root = stream->rootHandle();
        std::vector<std::thread> walkers;
        std::atomic<int> unwatched{0};
        for (int walker = 0; walker < kWalkers; ++walker) {
            walkers.emplace_back([&, walker] {
                const std::string name = "w" + std::to_string(walker);
                const std::string path = dir / ("root/" + name);
                const int top = stream->watchFolder(root, name, path, -1);
                if (top == FileEventStream::kUnwatched) ++unwatched;
                for (int folder = 0; folder < kPerWalker; ++folder) {
                    const std::string child = "f" + std::to_string(folder);
                    if (stream->watchFolder(top, child, path + "/" + child, -1) == FileEventStream::kUnwatched)
                        ++unwatched;
                }
            });
        }
        for (auto& walker : walkers) walker.join();
        EXPECT_EQ(unwatched.load(), 0) << background;
        stream->finishTree(true);
        EXPECT_EQ(stream->watchCount(), rootAndAbove + kWalkers * (kPerWalker + 1)) << background;
        stream->flush();
        const int before = changes.load();
        dir.writeFile("root/w3/f799/new", 1);
        stream->flush();
        EXPECT_GE(changes.load(), before + 1) << background;
    }
}

TEST(FileEventStream, DeliversWithoutAFlushAndStopsCleanly) {
    TempDir dir;
    dir.mkdirs("root");
    std::atomic<int> changes{0};
    auto stream = FileEventStream::start(over(dir / "root"), [&] { ++changes; });
    ASSERT_TRUE(stream);
    dir.writeFile("root/file", 1);
    // Bounded wait for the reader thread, not a speed check.
    for (int i = 0; i < 500 && changes.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(changes.load(), 1);
    // One write can arrive in more than one batch; after a flush nothing is pending.
    stream->flush();
    const int seen = changes.load();
    stream->flush();
    EXPECT_EQ(changes.load(), seen);
    stream.reset();
    dir.writeFile("root/later", 1);
    EXPECT_EQ(changes.load(), seen);
}

// A folder that appears and does not answer while it is walked (on a mount that stopped
// answering) holds up neither a flush nor the stream's end: the flush reads the other changes and
// cannot vouch for the tree, the end lets the reader go, and the reader, once the folder
// answers, ends and gives back what it held without calling the handler again.
TEST(FileEventStream, AFolderThatDoesNotAnswerHoldsUpNeitherAFlushNorTheEnd) {
    TempDir dir;
    dir.mkdirs("root");
    struct Hold {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> entered{false};
    };
    auto hold = std::make_shared<Hold>();
    FileEventStream::Options options = over(dir / "root");
    options.beforeListingNewFolder = [hold](const std::string& folder) {
        if (!folder.ends_with("/held")) return;
        hold->entered = true;
        std::unique_lock lock(hold->mutex);
        hold->opened.wait(lock, [&] { return hold->open; });
    };
    std::atomic<int> changes{0};
    auto stream = FileEventStream::start(std::move(options), [&] { ++changes; });
    ASSERT_TRUE(stream);
    dir.mkdirs("root/held");
    // Bounded waits for other threads, not speed checks.
    for (int i = 0; i < 1000 && !hold->entered.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(hold->entered.load());

    dir.writeFile("root/file", 1);
    auto flushed = std::async(std::launch::async, [&] {
        const int before = changes.load();
        stream->flush();
        return changes.load() > before;
    });
    ASSERT_EQ(flushed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the flush waited";
    EXPECT_TRUE(flushed.get());

    auto ended = std::async(std::launch::async, [&] { stream.reset(); });
    const bool endedWhileHeld = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard lock(hold->mutex);
        hold->open = true;
    }
    hold->opened.notify_all();
    ended.wait();
    EXPECT_TRUE(endedWhileHeld) << "the end waited for the reader";
    const int atEnd = changes.load();
    dir.writeFile("root/later", 1);
    for (int i = 0; i < 1000 && hold.use_count() > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(hold.use_count(), 1) << "the reader ended and gave back what it held";
    EXPECT_EQ(changes.load(), atEnd);
}

