// Map freshness and summary export: the check against the scan session generation, the path
// rules of marking a map stale, and the report copied or saved. The session watcher is a
// stand-in that counts changes reported under one root, the way the real one does.

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <QProcessEnvironment>
#include <QScopeGuard>

#include "DiskMapModelTestSupport.h"
#include "Platform/GioTrash.h"

using namespace tavrik::test;

namespace {

bool overlaps(const std::string& path, const std::string& root) {
    return path == root || path.starts_with(root + "/") || root.starts_with(path + "/");
}

class FreshnessTest : public DiskMapModelTest {
protected:
    FreshnessTest() {
        scanStandIn = [this](const std::string& path, const ScanCancellation&,
                             const DiskScanner::ProgressCallback&,
                             const DiskScanner::PartialCallback& partial) {
            if (onScan) onScan(path, partial);
            return JobOutcome(scannedAs(
                snapshotOf(path), issueTickets ? std::optional<uint64_t>(generation.load()) : std::nullopt));
        };
        flushedGeneration = [this](const std::string& path) -> std::optional<uint64_t> {
            if (onFlush) onFlush(path);
            std::lock_guard lock(watcherMutex);
            if (path != watchedRoot) return std::nullopt;
            return generation.load();
        };
        onInvalidate = [this](const std::vector<std::string>& paths) {
            for (const std::string& path : paths)
                fileChanged(path);
        };
    }
    ~FreshnessTest() override { endJobs(); }

    // What the watcher sees when a file changes.
    void fileChanged(const std::string& path) {
        std::lock_guard lock(watcherMutex);
        if (overlaps(path, watchedRoot)) ++generation;
    }

    // A model showing the finished map of `folder`, made while the watcher watched it.
    DiskMapModel& mapFolder(const std::string& folder) {
        {
            std::lock_guard lock(watcherMutex);
            watchedRoot = DiskScanner::sessionPath(folder);
        }
        DiskMapModel& m = makeModel();
        requestScan(m, folder);
        EXPECT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
        EXPECT_EQ(m.map().mappedSessionGeneration, generation.load());
        EXPECT_FALSE(m.map().mapNeedsRefresh);
        return m;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::mutex watcherMutex;
    std::string watchedRoot;
    std::atomic<uint64_t> generation{7};
    std::atomic<bool> issueTickets{true};  // the scanner reports the generation it started in
    std::function<void(const std::string&)> onFlush;
    std::function<void(const std::string&, const DiskScanner::PartialCallback&)> onScan;
};

TEST_F(FreshnessTest, TheCheckMarksTheMapOnlyForChangesBelowTheMappedFolder) {
    const std::string folder = temp.mkdirs("Work/Photos");
    struct Case {
        const char* name;
        std::string changed;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"a new file inside", temp.writeFile("Work/Photos/2024/a.jpg", "x"), true},
        {"a sibling whose name begins alike", temp.writeFile("Work/Photos2/a.jpg", "x"), false},
        {"a folder elsewhere", temp.writeFile("Other/a.jpg", "x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskMapModel& m = mapFolder(folder);
        ChangeRecord<bool> stale(m, &DiskMapModel::mapChanged, [&] { return m.map().mapNeedsRefresh; });
        fileChanged(c.changed);
        fireFreshnessTimer(m);
        EXPECT_FALSE(m.map().mapNeedsRefresh) << "the check answers later";
        settle();
        EXPECT_EQ(m.map().mapNeedsRefresh, c.stale);
        EXPECT_EQ(stale.count(), c.stale ? 1 : 0);
        if (c.stale) {
            EXPECT_EQ(storedDigest()->needsRefresh, true);
        }
    }
}

TEST_F(FreshnessTest, AWatcherThatNoLongerWatchesTheFolderMarksTheMap) {
    DiskMapModel& m = mapFolder(temp.mkdirs("Photos"));
    {
        std::lock_guard lock(watcherMutex);
        watchedRoot = temp / "Elsewhere";
    }
    m.refreshMapFreshness();
    settle();
    EXPECT_TRUE(m.map().mapNeedsRefresh);
}

TEST_F(FreshnessTest, SavedAndUnwatchedMapsAreNeverCompared) {
    // A map made while no watcher covered the folder.
    issueTickets = false;
    DiskMapModel& m = makeModel();
    requestScan(m, temp.mkdirs("Photos"));
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    ASSERT_EQ(m.map().mappedSessionGeneration, std::nullopt);
    ASSERT_FALSE(m.map().mapNeedsRefresh);

    {
        std::lock_guard lock(watcherMutex);
        watchedRoot = DiskScanner::sessionPath(temp / "Photos");
    }
    fileChanged(temp / "Photos/a.jpg");
    std::vector<std::string> asked;
    onFlush = [&](const std::string& path) { asked.push_back(path); };
    m.refreshMapFreshness();
    (void)m.summaryText();  // checks freshness before it reports
    settle();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(m.map().mapNeedsRefresh);
}

// A check that has not returned (the mapped folder on a mount that stopped answering) holds back
// the next checks of that place: the timer starts no other thread until it returns; the ticks
// that came meanwhile make one more check then.
TEST_F(FreshnessTest, NoCheckStartsWhileThePreviousOneHasNotReturned) {
    const std::string folder = temp.mkdirs("Mapped");
    DiskMapModel& m = mapFolder(folder);
    const auto answering = makeGate();
    std::atomic<int> checks{0};
    onFlush = [&checks, answering](const std::string&) {
        ++checks;
        answering->wait();
    };
    for (int tick = 0; tick < 5; ++tick)
        fireFreshnessTimer(m);
    ASSERT_TRUE(eventually([&] { return answering->waiting() == 1; }));
    fireFreshnessTimer(m);
    EXPECT_EQ(checks.load(), 1);

    answering->open();
    ASSERT_TRUE(eventually([&] { return checks.load() == 2; }));
    settle();
    EXPECT_EQ(checks.load(), 2);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
}

// A check stuck on one map's folder (a share that stopped answering): that map counts as changed
// once its check has gone unanswered past the deadline, and the stuck check holds up no other
// map: a map of a local folder made next is checked at once, and marked for a change under it.
TEST_F(FreshnessTest, AStuckCheckOfOneMapLeavesAnotherMapsFreshnessWorking) {
    const std::string stuck = temp.mkdirs("Share");
    const std::string local = temp.mkdirs("Local");
    DiskMapModel& m = mapFolder(stuck);
    const auto answering = makeGate();
    const std::string stuckRoot = DiskScanner::sessionPath(stuck);
    onFlush = [answering, stuckRoot](const std::string& path) {
        if (path == stuckRoot) answering->wait();
    };
    QTimer* deadline = m.findChild<QTimer*>(QStringLiteral("freshnessDeadline"));
    ASSERT_NE(deadline, nullptr);
    fireFreshnessTimer(m);
    ASSERT_TRUE(eventually([&] { return answering->waiting() == 1; }));
    fireFreshnessTimer(m);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_TRUE(deadline->isActive());
    EXPECT_LT(deadline->interval(), DiskMapModel::kFreshnessIntervalMilliseconds) << "before the next tick";
    ASSERT_TRUE(QMetaObject::invokeMethod(deadline, "timeout", Qt::DirectConnection));
    EXPECT_TRUE(eventually([&] { return m.map().mapNeedsRefresh; })) << "unanswered, the map counts as changed";
    EXPECT_EQ(storedDigest()->needsRefresh, true);

    {
        std::lock_guard lock(watcherMutex);
        watchedRoot = DiskScanner::sessionPath(local);
    }
    requestScan(m, local);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    ASSERT_EQ(m.map().mappedSessionGeneration, generation.load());
    ASSERT_FALSE(m.map().mapNeedsRefresh);
    fileChanged(local + "/new.bin");
    fireFreshnessTimer(m);
    EXPECT_TRUE(eventually([&] { return m.map().mapNeedsRefresh; })) << "the local map is checked all the same";
    EXPECT_EQ(answering->waiting(), 1);
    answering->open();
}

TEST_F(FreshnessTest, AnAnswerForAMapNoLongerShownIsDiscarded) {
    const std::string first = temp.mkdirs("First");
    const std::string second = temp.mkdirs("Second");
    DiskMapModel& m = mapFolder(first);
    const auto gate = makeGate();
    const std::string firstRoot = DiskScanner::sessionPath(first);
    onFlush = [gate, firstRoot](const std::string& path) {
        if (path == firstRoot) gate->wait();
    };
    m.refreshMapFreshness();
    {
        std::lock_guard lock(watcherMutex);
        watchedRoot = DiskScanner::sessionPath(second);
    }
    requestScan(m, second);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    gate->open();
    settle();
    EXPECT_EQ(m.map().selectedURL, second);
    EXPECT_FALSE(m.map().mapNeedsRefresh) << "the first map's answer (none) was dropped";
}

TEST_F(FreshnessTest, MarkingFollowsWholePathComponentsAndLinks) {
    const std::string photos = temp.mkdirs("Work/Photos");
    temp.mkdirs("Work/Photos2");
    const std::string link = temp.symlink(photos, "PhotosLink");
    struct Case {
        const char* name;
        std::string mapped;
        std::vector<std::string> affected;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"inside", photos, {temp / "Work/Photos/2024/a.jpg"}, true},
        {"the folder itself", photos, {photos + "/"}, true},
        {"a folder containing it", photos, {temp / "Work"}, true},
        {"a sibling with the same beginning", photos, {temp / "Work/Photos2/a.jpg"}, false},
        {"dot-dot out of it", photos, {temp / "Work/Photos/../Photos2/a.jpg"}, false},
        {"no paths", photos, {}, false},
        {"the second path matches", photos, {temp / "Other", temp / "Work/Photos/a"}, true},
        {"a linked map, change under the target", link, {temp / "Work/Photos/a.jpg"}, true},
        {"a real map, change through a link", photos, {link + "/a.jpg"}, true},
        {"the startup disk, any path", "/", {"/usr/share"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(watcherMutex);
            watchedRoot = DiskScanner::sessionPath(c.mapped);
        }
        DiskMapModel& m = makeModel();
        if (c.mapped != "/") {
            requestScan(m, c.mapped);
            ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
        }
        ASSERT_FALSE(m.map().mapNeedsRefresh);
        ChangeRecord<bool> stale(m, &DiskMapModel::mapChanged, [&] { return m.map().mapNeedsRefresh; });
        m.markMapNeedsRefresh(c.affected);
        settle();  // links are compared off the main thread
        EXPECT_EQ(m.map().mapNeedsRefresh, c.stale);
        EXPECT_EQ(stale.count(), c.stale ? 1 : 0);
    }
}

// Paths that meet the mapped folder only through a link are compared off the main thread: the
// call returns while the links are read, and the answer marks the map only while it is the one
// on screen.
TEST_F(FreshnessTest, LinksAreComparedOffTheMainThreadForTheMapStillOnScreen) {
    const std::string photos = temp.mkdirs("Work/Photos");
    const std::string other = temp.mkdirs("Work/Other");
    const std::string link = temp.symlink(photos, "PhotosLink");
    DiskMapModel& m = mapFolder(photos);

    auto reading = holdReadsOf(link + "/a.jpg");
    m.markMapNeedsRefresh({link + "/a.jpg"});
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    reading->open();
    ASSERT_TRUE(eventually([&] { return m.map().mapNeedsRefresh; }));

    // A map made while the links are read already holds the change: it is not marked.
    for (const std::string& next : {photos, other}) {
        requestScan(m, photos);
        ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
        ASSERT_FALSE(m.map().mapNeedsRefresh);
        reading = holdReadsOf(link + "/b.jpg");
        m.markMapNeedsRefresh({link + "/b.jpg"});
        {
            std::lock_guard lock(watcherMutex);
            watchedRoot = DiskScanner::sessionPath(next);
        }
        requestScan(m, next);
        ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
        reading->open();
        settle();
        EXPECT_FALSE(m.map().mapNeedsRefresh) << next;
    }
    EXPECT_EQ(mainThreadFolderReads.load(), 0);
}

TEST_F(FreshnessTest, SavingTheReportInsideTheMappedFolderMarksTheMapAtTheNextCheck) {
    const std::string folder = temp.mkdirs("Photos");
    DiskMapModel& m = mapFolder(folder);
    savePanel->answer = folder + "/report.txt";

    m.saveSummary();
    ASSERT_EQ(savePanel->requests.size(), 1u);
    EXPECT_EQ(savePanel->requests[0].defaultFileName, "Tavrik - Scan Summary.txt");
    EXPECT_EQ(savePanel->requests[0].prompt, "Save Report");
    EXPECT_EQ(savePanel->requests[0].message, "This report includes local file paths.");
    const std::string report = contents(folder + "/report.txt");
    EXPECT_NE(report.find(DiskMapModel::kCompleteReportStatus), std::string::npos);
    EXPECT_EQ(invalidated, std::vector<std::string>{folder + "/report.txt"});
    EXPECT_EQ(m.notices().scanError, std::nullopt);
    EXPECT_FALSE(m.map().mapNeedsRefresh) << "not until the next check";

    m.refreshMapFreshness();
    settle();
    EXPECT_TRUE(m.map().mapNeedsRefresh);
    savePanel->answer = temp / "elsewhere.txt";
    m.saveSummary();
    EXPECT_EQ(savePanel->requests.back().message,
              "This report includes local file paths and measurements from an earlier map.");
    EXPECT_NE(contents(temp / "elsewhere.txt").find(DiskMapModel::kStaleReportStatus), std::string::npos);
}

// A report is the user's file: a new one gets the mode the umask allows, a replaced one keeps
// its own.
TEST_F(FreshnessTest, TheSavedReportTakesTheUmaskOrKeepsTheReplacedFilesMode) {
    DiskMapModel& m = mapFolder(temp.mkdirs("Photos"));
    const std::string kept = temp.writeFile("kept.txt", "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    const std::pair<std::string, mode_t> cases[] = {{temp / "new.txt", 0600}, {kept, 0640}};

    const mode_t previous = ::umask(077);
    for (const auto& [path, mode] : cases) {
        savePanel->answer = path;
        m.saveSummary();
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
    ::umask(022);
    savePanel->answer = temp / "other.txt";
    m.saveSummary();
    ::umask(previous);
    struct stat st;
    ASSERT_EQ(::stat((temp / "other.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FreshnessTest, SaveFailuresAndCancellingAreReported) {
    const std::string folder = temp.mkdirs("Photos");
    DiskMapModel& m = mapFolder(folder);

    savePanel->answer = std::nullopt;
    m.saveSummary();
    EXPECT_EQ(m.notices().scanError, std::nullopt);

    savePanel->answer = temp / "missing/report.txt";
    m.saveSummary();
    ASSERT_TRUE(m.notices().scanError);
    EXPECT_TRUE(m.notices().scanError->startsWith("Could not save the report: "))
        << m.notices().scanError->toStdString();

    // The map goes away while the panel is open: a scan of another folder starts.
    const std::string other = temp.mkdirs("Other");
    const auto gate = makeGate();
    onScan = [gate, other](const std::string& path, const DiskScanner::PartialCallback&) {
        if (path == other) gate->wait();
    };
    m.setScanError(std::nullopt);
    savePanel->answer = temp / "report.txt";
    savePanel->whileOpen = [&] { requestScan(m, other); };
    m.saveSummary();
    EXPECT_EQ(m.notices().scanError, "The map changed while choosing a report destination. Save it again.");
    EXPECT_FALSE(std::ifstream(temp / "report.txt").is_open());
    EXPECT_TRUE(invalidated.empty());
}

TEST_F(FreshnessTest, TheReportOfARunningOrStoppedScanIsPartial) {
    const std::string folder = temp.mkdirs("Photos");
    const auto gate = makeGate();
    onScan = [gate](const std::string& path, const DiskScanner::PartialCallback& partial) {
        partial(nodeAt(path, 4096), VolumeSpace{1, 2}, {});
        gate->wait();
    };
    DiskMapModel& m = makeModel();
    EXPECT_FALSE(m.canExportSummary());
    m.copySummary();
    EXPECT_TRUE(clipboard->texts.empty());

    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return m.scanActivity().scanPreview.root != nullptr; }));
    EXPECT_TRUE(m.canExportSummary());
    m.saveSummary();
    EXPECT_EQ(savePanel->requests.back().defaultFileName, "Tavrik - Scan Progress.txt");
    EXPECT_EQ(savePanel->requests.back().message,
              "This report includes local file paths and incomplete measurements.");

    m.cancelScan();
    m.saveSummary();
    EXPECT_EQ(savePanel->requests.back().defaultFileName, "Tavrik - Partial Scan.txt");

    EXPECT_TRUE(m.copySummary());
    ASSERT_EQ(clipboard->texts.size(), 1u);
    EXPECT_EQ(clipboard->texts[0], m.summaryText());
}

// A check that asks the session watcher before it trusts the map on screen.
struct FreshnessCheck {
    const char* name;
    std::function<void()> check;
};

// The export, an exploration and the check before a cleanup, each run on the map of `m`.
std::vector<FreshnessCheck> checksBeforeTrusting(DiskMapModel& m) {
    return {
        {"summary export", [&m] { EXPECT_TRUE(m.summaryText()); }},
        {"exploration", [&m] { m.explore(m.map().snapshot->root, [](const DiskNodePtr&) {}); }},
        {"cleanup validation",
         [&m] { m.validateCleanupItems(m.map().recommendations, QStringLiteral("cleaning")); }},
    };
}

}  // namespace

// The same checks against the real scanner and its session watcher.
class WatchedFreshnessTest : public DiskMapModelTest {
protected:
    DiskMapModel& mapFolder(const std::string& folder) {
        DiskMapModel& m = makeModel();
        requestScan(m, folder);
        EXPECT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
        return m;
    }
};

TEST_F(WatchedFreshnessTest, AChangeBelowTheMappedFolderMakesTheMapStaleAtTheNextCheck) {
    const std::string folder = temp.mkdirs("Work/Photos");
    temp.writeFile("Work/Photos/old.jpg", "x");
    temp.mkdirs("Work/Photos2");
    DiskMapModel& m = mapFolder(folder);
    if (!m.map().mappedSessionGeneration) GTEST_SKIP() << "no file-system watcher here";

    temp.writeFile("Work/Photos2/a.jpg", "x");
    m.refreshMapFreshness();
    settle();
    EXPECT_FALSE(m.map().mapNeedsRefresh) << "a sibling folder changed";

    temp.writeFile("Work/Photos/2024/a.jpg", "x");
    m.refreshMapFreshness();
    settle();
    EXPECT_TRUE(m.map().mapNeedsRefresh);
}

TEST_F(WatchedFreshnessTest, AReportSavedInsideTheMappedFolderMakesTheMapStale) {
    const std::string folder = temp.mkdirs("Photos");
    DiskMapModelServices s = services();
    s.pathsChanged = [this](const std::vector<std::string>& paths) {
        sessionCache.invalidateCurrent(paths);
    };
    model = std::make_unique<DiskMapModel>(std::move(s));
    DiskMapModel& m = *model;
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    if (!m.map().mappedSessionGeneration) GTEST_SKIP() << "no file-system watcher here";

    savePanel->answer = folder + "/report.txt";
    m.saveSummary();
    ASSERT_TRUE(pathExists(folder + "/report.txt"));
    m.refreshMapFreshness();
    settle();
    EXPECT_TRUE(m.map().mapNeedsRefresh);
}

// The export, an exploration and the check before a cleanup each count a change made just before
// them, though nothing read the watcher's events since: its watchers here read them only when
// flushed, as a busy reader thread would not have yet.
TEST_F(DiskMapModelTest, TheChecksCountAChangeMadeJustBeforeThem) {
    sessionCache.setBackgroundDelivery(false);
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeModel();
    int changes = 0;
    for (const FreshnessCheck& c : checksBeforeTrusting(m)) {
        requestScan(m, folder);
        ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; })) << c.name;
        ASSERT_TRUE(m.map().mappedSessionGeneration) << c.name;
        ASSERT_FALSE(m.map().recommendations.empty()) << c.name;
        c.check();
        EXPECT_FALSE(m.map().mapNeedsRefresh) << c.name << ": nothing changed";

        temp.writeFile("Projects/docs/change-" + std::to_string(++changes) + ".txt", 100);
        c.check();
        EXPECT_TRUE(m.map().mapNeedsRefresh) << c.name;
    }
}

// A folder of more folders than the watches a watcher may take: the map is followed all the same,
// and knows how many folders only their change times follow. A file or a folder removed where no
// watch reaches is never taken for the map as it was: not by the report, an exploration, the
// check before a cleanup or the periodic check; the scan that follows measures the folder anew.
TEST_F(DiskMapModelTest, WhatIsRemovedWhereNoWatchReachesIsNeverTakenForTheMapAsItWas) {
    const std::string folder = makeProjectTree();
    const std::string week = "Projects/docs/old/2019/q1/jan/w";
    for (int leaf = 0; leaf < 20; ++leaf)
        temp.writeFile(week + std::to_string(leaf) + "/notes.txt", 100);
    const size_t rootAndAbove = sessionCache.prepare(folder, 0).ticket->watcher->watchCount();
    sessionCache.releaseCurrent();
    sessionCache.setWatchLimit(rootAndAbove + 6);
    DiskMapModel& m = makeModel();
    std::vector<FreshnessCheck> checks = checksBeforeTrusting(m);
    checks.push_back({"periodic check", [&] {
                          m.refreshMapFreshness();
                          settle();
                      }});
    int leaf = 0;
    const std::vector<FreshnessCheck> removals = {
        {"a file removed",
         [&] { ASSERT_TRUE(std::filesystem::remove(temp / (week + std::to_string(leaf) + "/notes.txt"))); }},
        {"a folder removed",
         [&] { ASSERT_GT(std::filesystem::remove_all(temp / (week + std::to_string(leaf))), 0u); }},
    };
    for (const FreshnessCheck& removal : removals) {
        for (const FreshnessCheck& c : checks) {
            const std::string name = std::string(removal.name) + ", " + c.name;
            requestScan(m, folder);
            ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; })) << name;
            ASSERT_TRUE(m.map().mappedSessionGeneration) << name << ": the map is followed";
            ASSERT_TRUE(m.map().watchCoverage) << name;
            EXPECT_GT(m.map().watchCoverage->unwatchedFolders, 0) << name;
            EXPECT_FALSE(m.map().mapNeedsRefresh) << name << ": nothing changed";
            c.check();
            EXPECT_FALSE(m.map().mapNeedsRefresh) << name << ": nothing changed";

            removal.check();
            ++leaf;
            c.check();
            EXPECT_TRUE(m.map().mapNeedsRefresh) << name;
            if (c.name == checks.front().name) {
                EXPECT_NE(m.summaryText()->find(DiskMapModel::kStaleReportStatus), std::string::npos) << name;
            }
        }
    }
}

// The folders no watch covers are read off the main thread, and one that does not answer (a share
// that stopped answering) holds up neither the window nor the report: the report, which cannot
// wait for it, takes the map as changed.
TEST_F(DiskMapModelTest, AFolderNoWatchCoversThatDoesNotAnswerHoldsUpNeitherTheWindowNorTheReport) {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool armed = false;
        bool open = false;
        bool entered = false;
        bool waitedOut = false;
        bool readOnTheMainThread = false;
    };
    const auto hold = std::make_shared<Hold>();
    sessionCache.setBeforeReadingUnwatched([hold, main = std::this_thread::get_id()](const std::string&) {
        std::unique_lock lock(hold->mutex);
        if (std::this_thread::get_id() == main) hold->readOnTheMainThread = true;
        if (!hold->armed || hold->waitedOut) return;
        hold->entered = true;
        hold->changed.notify_all();
        // Bounded, so that a fault fails the test rather than hanging it.
        if (!hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->open; }))
            hold->waitedOut = true;
    });
    const auto open = [hold] {
        {
            std::lock_guard lock(hold->mutex);
            hold->open = true;
        }
        hold->changed.notify_all();
    };
    const auto openedAtTheEnd = qScopeGuard(open);
    const std::string folder = makeProjectTree();
    for (int leaf = 0; leaf < 10; ++leaf)
        temp.writeFile("Projects/docs/old/2019/w" + std::to_string(leaf) + "/notes.txt", 100);
    const size_t rootAndAbove = sessionCache.prepare(folder, 0).ticket->watcher->watchCount();
    sessionCache.releaseCurrent();
    sessionCache.setWatchLimit(rootAndAbove + 4);
    DiskMapModel& m = makeModel();
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().mappedSessionGeneration);
    ASSERT_GT(m.map().watchCoverage->unwatchedFolders, 0);

    {
        std::lock_guard lock(hold->mutex);
        hold->armed = true;
    }
    m.refreshMapFreshness();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(hold->mutex);
        return hold->entered;
    })) << "the periodic check reads them";
    EXPECT_FALSE(m.map().mapNeedsRefresh) << "not known yet";
    const std::optional<std::string> report = m.summaryText();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find(DiskMapModel::kStaleReportStatus), std::string::npos);
    EXPECT_TRUE(m.map().mapNeedsRefresh);
    {
        std::lock_guard lock(hold->mutex);
        EXPECT_FALSE(hold->waitedOut) << "the report waited for the folder";
    }
    open();
    settle();
    std::lock_guard lock(hold->mutex);
    EXPECT_FALSE(hold->readOnTheMainThread);
}

// The user's home, mapped with its Trash, with the real Trash and the real session watcher. The
// map's own cleanup moves a folder into the Trash and maps the home again: that map stays fresh,
// since the move's own arrivals in the Trash came before it was made. Emptying the Trash outside
// the application then marks it changed, and the scan that follows measures the home anew.
TEST_F(WatchedFreshnessTest, EmptyingTheTrashOutsideTheApplicationMarksTheHomeMapChanged) {
    // GLib reads the home once per process, at the Trash's first question.
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    const auto restore = qScopeGuard([&] {
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            if (before.contains(variable)) {
                qputenv(variable, before.value(variable).toLocal8Bit());
            } else {
                qunsetenv(variable);
            }
        }
    });
    ::setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::unsetenv(variable);
    temp.writeFile("home/Projects/app/package.json", "{}");
    temp.writeFile("home/Projects/app/.next/build.bin", 200'000);
    temp.writeFile("home/.local/share/Trash/files/old.iso", 400'000);
    temp.writeFile("home/.local/share/Trash/info/old.iso.trashinfo",
                   "[Trash Info]\nPath=" + home + "/old.iso\nDeletionDate=2024-03-05T14:07:00\n");
    trash = std::make_shared<ScriptedTrash>(std::make_shared<GioTrash>());
    DiskMapModel& m = mapFolder(home);
    if (!m.map().mappedSessionGeneration) GTEST_SKIP() << "no file-system watcher here";
    ASSERT_EQ(m.selection().selectedIDs.size(), 1u);

    m.cleanSelectedSafeItems();
    ASSERT_TRUE(eventually([&] {
        return m.cleanup().cleanupReport && !m.cleanup().isCleaning && !m.scanActivity().isScanning &&
               m.map().snapshot;
    }));
    ASSERT_TRUE(m.cleanup().cleanupReport->results.at(0).succeeded);
    ASSERT_TRUE(pathExists(home + "/.local/share/Trash/files/.next/build.bin"));
    ASSERT_TRUE(m.map().mappedSessionGeneration);
    m.refreshMapFreshness();
    settle();
    EXPECT_FALSE(m.map().mapNeedsRefresh) << "the cleanup's own move marked the map made after it";
    const int64_t withTrash = m.map().snapshot->root->bytes;

    // As a file manager empties it.
    for (const char* folder : {"files", "info"}) {
        for (const auto& entry : std::filesystem::directory_iterator(home + "/.local/share/Trash/" + folder))
            std::filesystem::remove_all(entry.path());
    }
    m.refreshMapFreshness();
    settle();
    EXPECT_TRUE(m.map().mapNeedsRefresh);

    requestScan(m, home);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_LE(m.map().snapshot->root->bytes, withTrash - 600'000) << "the emptied files are still counted";
}
