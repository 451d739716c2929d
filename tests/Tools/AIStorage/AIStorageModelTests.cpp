// The AI storage model with its background work held in a queue that each test runs by hand, so
// the order of scans, moves, progress and results is the test's choice.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <functional>

#include "Tools/ToolFileMoves.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Settings.h"
#include "Support/HeldJobs.h"
#include "Support/RecordingActivityTracker.h"
#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/Activity/ActivityTracker.h"

using tavrik::test::RecordingActivityTracker;
using tavrik::test::TempDir;

namespace {

// One scan the model asked for: what it was given, and what the test makes it answer.
struct ScanCall {
    std::vector<AIStorageCustomLocation> customLocations;
    // Borrowed from the call, so a test can ask later whether the model cancelled this scan.
    const ScanCancellation* cancellation = nullptr;
    AIStorageProgress progress;
};

// Builds a location that passes the cleanup checks once its path is approved: a cache with a size,
// a fingerprint and `cleanable` set. Tests then spoil one property at a time.
AIStorageLocation location(const std::string& path, AIStorageKind kind = AIStorageKind::cache,
                           int64_t bytes = 4'096) {
    AIStorageLocation l;
    l.path = path;
    l.label = Paths::lastComponent(path);
    l.kind = kind;
    l.bytes = bytes;
    l.cleanable = true;
    // The numbers are arbitrary. No disk is read here, so what counts is that a fingerprint is
    // present.
    l.fingerprint = FileTreeFingerprint{1, 2, 3};
    return l;
}

AIStorageGroup group(const std::string& id, std::vector<AIStorageLocation> locations) {
    return AIStorageGroup{id, id, "sparkles", std::move(locations)};
}

// Wires a model to fake services. Scans and moves wait in `jobs` until `runNext`, and their
// results come from the fields below, which a test may set after it has asked for the work. The
// services point at members and their lambdas capture `this`, so the harness has to stay in place
// and outlive its model; tests declare it first for that reason.
class Harness {
public:
    explicit Harness(std::set<std::string> approved = {}) {
        services.settings = &settings;
        services.activityTracker = &tracker;
        services.fileMoves = &moves;
        // Empty by default, which leaves no location cleanable.
        services.approvedCleanupPaths = std::move(approved);
        services.runInBackground = jobs.runner();
        services.scan = [this](const std::vector<AIStorageCustomLocation>& custom,
                               const ScanCancellation& cancellation, const AIStorageProgress& progress) {
            // Recorded before the hook runs, so that the hook receives the stored call and a
            // cancelled scan is listed too.
            scanCalls.push_back({custom, &cancellation, progress});
            if (duringScan) duringScan(scanCalls.back());
            // Asked after the hook, so a cancel made while the scan runs counts as well. A
            // cancelled scan hands back no snapshot.
            if (cancellation.isCancelled()) return JobOutcome<AIStorageSnapshot>::cancelled();
            // Read when the job runs, not when it was queued.
            return JobOutcome<AIStorageSnapshot>(nextSnapshot);
        };
        services.moveToTrash = [this](const std::vector<AIStorageLocation>& locations,
                                      const std::vector<std::string>& protectedPaths,
                                      const AIStorageCleanupExecutor::Progress& progress) {
            movedLocations = locations;
            givenProtectedPaths = protectedPaths;
            // The hook comes before the report is built, so a test can look at the model in the
            // middle of a move.
            if (duringMove) duringMove(progress);
            AIStorageCleanupReport report;
            report.id = QUuid::createUuid();
            for (const AIStorageLocation& l : locations) {
                // Paths listed in `failing` are reported as refused with 0 bytes, and the
                // remaining ones as moved with their full size.
                const bool moved = !failing.contains(l.path);
                report.moves.push_back({l.path, l.label, moved, moved ? "Moved to Trash" : "refused",
                                        moved ? l.bytes : 0});
            }
            return report;
        };
    }

    std::unique_ptr<AIStorageModel> make() { return std::make_unique<AIStorageModel>(services); }

    void runNext() { jobs.runNext(); }

    // A model whose first scan completed with `snapshot`.
    std::unique_ptr<AIStorageModel> scannedModel(AIStorageSnapshot snapshot) {
        std::unique_ptr<AIStorageModel> model = make();
        // Has to be set before the job runs. It also stays set, so a later scan gives the same
        // snapshot unless the test replaces it.
        nextSnapshot = std::move(snapshot);
        model->scan();
        runNext();
        return model;
    }

    MemorySettingsStore settings;
    RecordingActivityTracker tracker;
    ToolFileMoves moves;
    AIStorageModelServices services;
    tavrik::test::HeldJobs jobs;
    std::vector<ScanCall> scanCalls;
    // Stays in place for later scans until a test assigns another hook.
    std::function<void(ScanCall&)> duringScan;
    AIStorageSnapshot nextSnapshot;
    std::vector<AIStorageLocation> movedLocations;
    std::vector<std::string> givenProtectedPaths;
    std::function<void(const AIStorageCleanupExecutor::Progress&)> duringMove;
    std::set<std::string> failing;
};

AIStorageSnapshot snapshotOf(std::vector<AIStorageGroup> groups) {
    AIStorageSnapshot snapshot;
    snapshot.groups = std::move(groups);
    // Snapshots expected after a move are built here too, so both sides of such a comparison carry
    // the same count.
    snapshot.unreadableItems = 3;
    return snapshot;
}

// Keeps the order, so comparing the paths checks the order of the locations as well.
std::vector<std::string> pathsOf(const std::vector<AIStorageLocation>& locations) {
    std::vector<std::string> paths;
    for (const AIStorageLocation& l : locations)
        paths.push_back(l.path);
    return paths;
}

// Encodes the elements as the setting holds them: a binary property list in a byte array. The
// nodes are handed over to the array and are not freed here, so use each one once.
QVariant storedList(const std::vector<plist_t>& elements) {
    PropertyList::Node array(PropertyList::makeArray());
    for (plist_t element : elements)
        PropertyList::append(array.get(), element);
    const std::string bytes = PropertyList::toBinary(array.get());
    // This constructor copies the bytes, so the result doesn't depend on the local string.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Tool and kind are plain text, which lets a test store words the model cannot decode. The caller
// gets a raw node and passes it on to `storedList`.
plist_t element(const char* path, const char* tool, const char* kind) {
    plist_t dict = PropertyList::makeDict();
    PropertyList::set(dict, "path", PropertyList::makeString(path));
    PropertyList::set(dict, "tool", PropertyList::makeString(tool));
    PropertyList::set(dict, "kind", PropertyList::makeString(kind));
    return dict;
}

// Returns the raw stored bytes, or an empty string if nothing is stored, so tests can tell whether
// the setting was rewritten.
std::string storedBytes(const SettingsStore& settings) {
    const QByteArray bytes = settings.value(AIStorageModel::kCustomLocationsKey).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// --- Scanning

TEST(AIStorageModelScan, SecondScanSupersedesTheFirstWhoseProgressAndResultAreDropped) {
    Harness h;
    auto model = h.make();
    model->scan();
    model->scan();
    // The superseded job stays in the queue. It is cancelled, not removed, and still runs below.
    ASSERT_EQ(h.jobs.size(), 2u);
    EXPECT_TRUE(model->scanState().isScanning);
    // Shown from the start of a scan until its first progress names a tool.
    EXPECT_EQ(model->scanState().currentTool, "Finding AI storage");

    h.nextSnapshot = snapshotOf({group("ollama", {location("/h/first")})});
    // Had this progress been accepted, the count of 3 locations would also make the second scan's
    // count of 1 look late.
    h.duringScan = [](ScanCall& call) { call.progress("Ollama", 3, 9, 500); };
    h.runNext();
    ASSERT_EQ(h.scanCalls.size(), 1u);
    EXPECT_TRUE(h.scanCalls[0].cancellation->isCancelled());
    EXPECT_TRUE(model->scanState().isScanning);
    // Still 0 rather than 3, because progress from a superseded scan is dropped.
    EXPECT_EQ(model->scanState().completedLocations, 0);
    EXPECT_EQ(model->scanState().snapshot, nullptr);

    h.nextSnapshot = snapshotOf({group("claude", {location("/h/second")})});
    h.duringScan = [](ScanCall& call) { call.progress("Claude Code", 1, 9, 40); };
    h.runNext();
    EXPECT_FALSE(model->scanState().isScanning);
    ASSERT_NE(model->scanState().snapshot, nullptr);
    EXPECT_EQ(*model->scanState().snapshot, h.nextSnapshot);
    // The last progress stays readable after the scan has completed.
    EXPECT_EQ(model->scanState().currentTool, "Claude Code");
    EXPECT_EQ(model->scanState().checkedEntries, 40);
}

TEST(AIStorageModelScan, ProgressThatArrivesLateChangesNothing) {
    Harness h;
    auto model = h.make();
    model->scan();
    // The checks sit inside the scan so that they see the state before its result arrives.
    h.duringScan = [&](ScanCall& call) {
        // Sets the marks at 2 locations and 300 entries. Neither number may go down, so the next
        // two calls are dropped although the other number rises in each.
        call.progress("Cursor", 2, 9, 300);
        call.progress("Ollama", 1, 9, 400);  // fewer locations: late
        call.progress("Codex", 3, 9, 200);   // fewer entries: late
        // Lets progress waiting in the event loop reach the model before the state is read.
        QCoreApplication::processEvents();
        const AIStorageModelState::Scan& state = model->scanState();
        EXPECT_EQ(std::tie(state.currentTool, state.completedLocations, state.locationCount, state.checkedEntries),
                  std::make_tuple(std::string("Cursor"), int64_t{2}, int64_t{9}, int64_t{300}));
    };
    h.runNext();
}

TEST(AIStorageModelScan, StopKeepsTheSnapshotAndIgnoresTheStoppedScan) {
    Harness h;
    const AIStorageSnapshot first = snapshotOf({group("ollama", {location("/h/a")})});
    auto model = h.scannedModel(first);
    model->toggleCleanup("/h/a");  // not approved here: stays empty
    model->scan();
    model->stop();
    EXPECT_FALSE(model->scanState().isScanning);
    EXPECT_TRUE(model->scanState().wasStopped);
    // An answer without groups differs from `first`, so accepting the stopped scan's result would
    // be noticed.
    h.nextSnapshot = snapshotOf({});
    // The stopped scan's job is still queued; it runs here and has to leave the state alone.
    h.runNext();
    EXPECT_EQ(*model->scanState().snapshot, first);
    EXPECT_TRUE(model->scanState().wasStopped);
    EXPECT_TRUE(h.scanCalls.back().cancellation->isCancelled());

    // With nothing running it still marks the result stopped.
    Harness idle;
    auto untouched = idle.make();
    untouched->stop();
    EXPECT_TRUE(untouched->scanState().wasStopped);
}

TEST(AIStorageModelScan, InvalidationForgetsTheResultAndAnyRunningScan) {
    Harness h({"/h/a"});
    auto model = h.scannedModel(snapshotOf({group("ollama", {location("/h/a")})}));
    model->toggleCleanup("/h/a");
    ASSERT_EQ(model->selection().selectedCleanupPaths.size(), 1u);
    // Leaves a scan waiting, so that invalidation has both a result and a running scan to forget.
    model->scan();
    model->invalidateAfterExternalChanges();
    // The harness still holds the old snapshot, so a result accepted here would bring it back.
    h.runNext();
    EXPECT_EQ(model->scanState().snapshot, nullptr);
    EXPECT_FALSE(model->scanState().isScanning);
    // Forgetting a result is not the same as the user stopping a scan, so the mark stays off.
    EXPECT_FALSE(model->scanState().wasStopped);
    EXPECT_TRUE(model->selection().selectedCleanupPaths.empty());
}

// --- Cleanup selection

TEST(AIStorageModelSelection, OnlyApprovedLocationsClearOfTrackedFoldersAreCleanable) {
    // One row for each reason to accept or refuse a location. The name is printed when a check
    // fails.
    struct Case {
        const char* name;
        AIStorageLocation location;
        bool cleanable;
    };
    AIStorageLocation missing = location("/h/missing");
    missing.status = AIStorageStatus::missing;
    AIStorageLocation unfingerprinted = location("/h/unfingerprinted");
    unfingerprinted.fingerprint.reset();
    AIStorageLocation custom = location("/h/custom");
    // The flag alone is enough to refuse it: no folder stored below contains `/h/custom` or lies
    // inside it.
    custom.isCustom = true;
    TempDir dir;
    const std::string real = dir.mkdirs("real");
    // The link is what gets tracked, while the location below uses the real path. They match only
    // once the link is resolved.
    dir.symlink(real, "link");
    const Case cases[] = {
        {"approved cache", location("/h/cache"), true},
        {"approved logs", location("/h/logs", AIStorageKind::logs), true},
        {"0 B", location("/h/empty", AIStorageKind::cache, 0), false},
        {"missing", missing, false},
        {"no fingerprint", unfingerprinted, false},
        {"models", location("/h/models", AIStorageKind::models), false},
        {"tracked folder", custom, false},
        {"tracked folder inside", location("/h/holds-tracked"), false},
        {"inside a tracked folder", location("/h/tracked-parent/cache"), false},
        {"sibling of a tracked folder", location("/h/sibling"), true},
        {"inside a folder tracked through a link", location(real + "/cache"), false},
        {"not on the approved list", location("/h/unlisted"), false},
    };
    std::set<std::string> approved;
    std::vector<AIStorageLocation> all;
    for (const Case& c : cases) {
        // Everything else is approved, so the other refusals must come from the rule their row
        // names.
        if (c.location.path != "/h/unlisted") approved.insert(c.location.path);
        all.push_back(c.location);
    }
    Harness h(approved);
    // Stored before the model is built, because it loads its tracked folders from the settings.
    // `/h/sibling-other` begins with the text `/h/sibling` but is a different folder, so paths
    // must be compared by component and not by prefix.
    h.settings.setValue(AIStorageModel::kCustomLocationsKey,
                        storedList({element("/h/holds-tracked/sub", "claude", "Cache"),
                                    element("/h/tracked-parent", "other", "Models"),
                                    element("/h/sibling-other", "other", "Logs"),
                                    element((dir / "link").c_str(), "other", "Logs")}));
    auto model = h.scannedModel(snapshotOf({group("claude", all)}));

    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(model->canSelectForCleanup(c.location), c.cleanable) << c.name;
        if (c.cleanable) expected.push_back(c.location.path);
        // Toggling a path that may not be selected does nothing, so the selection ends up matching
        // the column.
        model->toggleCleanup(c.location.path);
        EXPECT_EQ(model->selection().selectedCleanupPaths.contains(c.location.path), c.cleanable) << c.name;
    }
    // Both lists follow the order of the snapshot, which is the order of the table.
    EXPECT_EQ(pathsOf(model->cleanableLocations()), expected);
    EXPECT_EQ(pathsOf(model->selectedCleanupLocations()), expected);
    // Three rows are cleanable, so this comes to 3 × 4,096 = 12,288 bytes.
    EXPECT_EQ(model->selectedCleanupBytes(), 4'096 * static_cast<int64_t>(expected.size()));
}

TEST(AIStorageModelSelection, SelectAllReplacesWhileSelectingShownPathsAdds) {
    Harness h({"/h/a", "/h/b", "/h/c"});
    auto model = h.scannedModel(
        snapshotOf({group("ollama", {location("/h/a"), location("/h/b")}), group("cursor", {location("/h/c")})}));
    model->toggleCleanup("/h/c");
    // Adds to what is selected, so `/h/c` stays. The unknown path is ignored.
    model->selectCleanableLocations(std::set<std::string>{"/h/a", "/h/unknown"});
    EXPECT_EQ(model->selection().selectedCleanupPaths, (std::set<std::string>{"/h/a", "/h/c"}));
    model->toggleCleanup("/h/c");
    // An empty set adds nothing, whereas the call without an argument below selects everything
    // cleanable.
    model->selectCleanableLocations(std::set<std::string>{});
    EXPECT_EQ(model->selection().selectedCleanupPaths, (std::set<std::string>{"/h/a"}));
    model->selectCleanableLocations();
    EXPECT_EQ(model->selection().selectedCleanupPaths, (std::set<std::string>{"/h/a", "/h/b", "/h/c"}));

    // A scan empties the selection and keeps it closed until it completes.
    model->scan();
    EXPECT_TRUE(model->selection().selectedCleanupPaths.empty());
    // The scan's job has not run yet, so both calls meet a closed selection.
    model->selectCleanableLocations();
    model->toggleCleanup("/h/a");
    EXPECT_TRUE(model->selection().selectedCleanupPaths.empty());
}

// --- The move

TEST(AIStorageModelMove, MoveWithOneFailureKeepsItDropsAnEmptiedGroupKeepsTheOrderAndRecordsOnce) {
    Harness h({"/h/a", "/h/b", "/h/c", "/h/d"});
    // Tracked so that the move has a path to protect and the calls below have a folder to try to
    // change.
    h.settings.setValue(AIStorageModel::kCustomLocationsKey, storedList({element("/h/t", "other", "Models")}));
    // The sizes all differ, so the recorded total shows which locations were counted.
    const AIStorageSnapshot scanned = snapshotOf({group("ollama", {location("/h/a", AIStorageKind::cache, 9'000),
                                                                   location("/h/b", AIStorageKind::logs, 5'000)}),
                                                  group("cursor", {location("/h/c", AIStorageKind::cache, 7'000)}),
                                                  group("codex", {location("/h/d", AIStorageKind::cache, 1'000)})});
    auto model = h.scannedModel(scanned);
    // Leaves `/h/d` out, which should keep its group untouched by the move.
    model->selectCleanableLocations(std::set<std::string>{"/h/a", "/h/b", "/h/c"});
    h.failing = {"/h/b"};
    int moveSteps = 0;
    QObject::connect(model.get(), &AIStorageModel::moveChanged, [&] { ++moveSteps; });

    model->moveSelectedToTrash();
    // A reference to the model's live state, not a copy. The checks below see what
    // `moveSelectedToTrash` set before its job ran.
    const AIStorageModelState::Move& started = model->move();
    EXPECT_TRUE(started.isMoving);
    EXPECT_EQ(started.moveTotal, 3);
    EXPECT_EQ(started.movePhase, AIStorageCleanupPhase::checking("/h/a", 0));
    // The mark shared with other tools goes up when the move starts, not when its job runs.
    EXPECT_TRUE(h.moves.isAnyMoving());
    EXPECT_EQ(moveSteps, 1);

    // While the move runs, scanning, invalidation, selection and tracked-folder changes wait.
    model->scan();
    model->invalidateAfterExternalChanges();
    model->toggleCleanup("/h/d");
    model->moveSelectedToTrash();
    EXPECT_FALSE(model->addCustomLocation("/tmp", AIStorageToolID::other, AIStorageKind::models));
    EXPECT_FALSE(model->updateCustomLocation("/h/t", AIStorageToolID::claude, AIStorageKind::logs));
    const std::string storedBefore = storedBytes(h.settings);
    // Its effect is checked through the stored bytes, which must not change.
    model->removeCustomLocation("/h/t");
    EXPECT_EQ(storedBytes(h.settings), storedBefore);
    // The move itself is the one job, so neither the scan nor the second move was queued.
    EXPECT_EQ(h.jobs.size(), 1u);
    EXPECT_NE(model->scanState().snapshot, nullptr);
    EXPECT_EQ(model->tracked().customLocations.size(), 1u);
    EXPECT_EQ(model->selection().selectedCleanupPaths.size(), 3u);

    h.duringMove = [&](const AIStorageCleanupExecutor::Progress& progress) {
        progress(2, 3, AIStorageCleanupPhase::moving("/h/b"));
        // Its step is 1 after 2 has been seen, so both the step and the phase are dropped.
        progress(1, 3, AIStorageCleanupPhase::checking("/h/b", 7));  // late
        QCoreApplication::processEvents();
        EXPECT_EQ(model->move().moveProgress, 2);
        EXPECT_EQ(model->move().movePhase, AIStorageCleanupPhase::moving("/h/b"));
    };
    h.runNext();

    // The move gets the locations in snapshot order.
    EXPECT_EQ(pathsOf(h.movedLocations), (std::vector<std::string>{"/h/a", "/h/b", "/h/c"}));
    EXPECT_EQ(h.givenProtectedPaths, std::vector<std::string>{"/h/t"});
    // `/h/b` failed and stays, the emptied `cursor` group goes, and `codex` keeps its place after
    // `ollama`.
    const AIStorageSnapshot expected = snapshotOf(
        {group("ollama", {location("/h/b", AIStorageKind::logs, 5'000)}),
         group("codex", {location("/h/d", AIStorageKind::cache, 1'000)})});
    EXPECT_EQ(*model->scanState().snapshot, expected);
    const AIStorageModelState::Move& done = model->move();
    EXPECT_FALSE(done.isMoving);
    EXPECT_TRUE(done.needsRefreshAfterMove);
    EXPECT_EQ(done.movePhase, AIStorageCleanupPhase::finished());
    ASSERT_TRUE(done.cleanupReport);
    EXPECT_EQ(done.cleanupReport->movedCount(), 2);
    EXPECT_TRUE(model->selection().selectedCleanupPaths.empty());
    EXPECT_FALSE(h.moves.isAnyMoving());
    // One record covers the whole move: 9,000 + 7,000 = 16,000 bytes in 2 locations. The failed
    // 5,000 are not in it.
    ASSERT_EQ(h.tracker.trashRecords.size(), 1u);
    EXPECT_EQ(h.tracker.trashRecords[0].title, "AI storage");
    EXPECT_EQ(h.tracker.trashRecords[0].bytes, 16'000);
    EXPECT_EQ(h.tracker.trashRecords[0].count, 2);

    // Sizes are stale now: nothing can be selected or moved until the next scan.
    model->toggleCleanup("/h/d");
    EXPECT_TRUE(model->selection().selectedCleanupPaths.empty());
    model->scan();
    // Starting the scan is enough to clear the mark; its job has not run yet.
    EXPECT_FALSE(model->move().needsRefreshAfterMove);
    model->dismissCleanupReport();
    EXPECT_FALSE(model->move().cleanupReport);
}

TEST(AIStorageModelMove, SelectionThatIsNoLongerCleanableStartsNoMove) {
    TempDir dir;
    const std::string tracked = dir.mkdirs("tracked");
    const std::string cache = tracked + "/cache";
    Harness h({cache});
    auto model = h.make();
    // Sets the path directly, without a snapshot to check it against. The move has to check for
    // itself.
    model->setSelectedCleanupPaths({cache});
    model->moveSelectedToTrash();  // no snapshot yet
    EXPECT_FALSE(model->move().isMoving);

    h.nextSnapshot = snapshotOf({group("ollama", {location(cache)})});
    model->scan();
    h.runNext();
    model->toggleCleanup(cache);
    // Shows that the cache is cleanable before its parent is tracked, so the later refusal is down
    // to the tracked folder.
    ASSERT_EQ(model->selectedCleanupLocations().size(), 1u);
    // A tracked folder added since shields the cache; the path may stay selected, to no effect.
    ASSERT_TRUE(model->addCustomLocation(tracked, AIStorageToolID::other, AIStorageKind::models));
    // Adding the folder queued a new scan. It runs here so that a snapshot exists again and its
    // absence can't be what blocks the move.
    h.runNext();
    model->setSelectedCleanupPaths({cache});
    model->moveSelectedToTrash();
    EXPECT_FALSE(model->move().isMoving);
    // Stays 0, as nothing was even prepared for a move.
    EXPECT_EQ(model->move().moveTotal, 0);
    EXPECT_TRUE(h.jobs.empty());
    EXPECT_FALSE(h.moves.isAnyMoving());
}

TEST(AIStorageModelMove, WorkThatCannotGetAThreadIsRefusedWithASentence) {
    const std::string refusal =
        "Tavrik can\u2019t start this now: the system allows it no more tasks. Close some apps and try again.";
    Harness h({"/h/a", "/h/b"});
    auto model = h.scannedModel(snapshotOf({group("ollama", {location("/h/a"), location("/h/b")})}));
    // Kept to compare the pointer itself later: a refusal must leave the very same snapshot in
    // place.
    const auto before = model->scanState().snapshot;
    model->selectCleanableLocations(std::set<std::string>{"/h/b", "/h/a"});
    // From here the runner takes no jobs, so starting work fails at once instead of waiting in the
    // queue.
    h.jobs.refuseThreads(true);

    // A move: nothing moves, and the report says why for each location.
    model->moveSelectedToTrash();
    const AIStorageModelState::Move& move = model->move();
    EXPECT_FALSE(move.isMoving);
    // The mark for a running move must not be left behind by a start that failed.
    EXPECT_FALSE(h.moves.isAnyMoving());
    EXPECT_TRUE(h.jobs.empty());
    ASSERT_TRUE(move.cleanupReport);
    std::vector<std::string> reported;
    for (const AIStorageCleanupMove& each : move.cleanupReport->moves) {
        reported.push_back(each.path);
        EXPECT_FALSE(each.moved);
        EXPECT_EQ(each.detail, refusal);
    }
    // Snapshot order again, with one entry for each selected location.
    EXPECT_EQ(reported, (std::vector<std::string>{"/h/a", "/h/b"}));
    EXPECT_FALSE(move.needsRefreshAfterMove) << "nothing changed on disk";
    EXPECT_EQ(model->scanState().snapshot, before);
    EXPECT_TRUE(h.movedLocations.empty());
    EXPECT_TRUE(h.tracker.trashRecords.empty());

    // A scan: the result on screen stays, the refusal is kept for the window, nothing scans.
    model->scan();
    EXPECT_FALSE(model->scanState().isScanning);
    // A refused scan has no report to carry the sentence, so it is kept in the scan state.
    EXPECT_EQ(model->scanState().refusal, refusal);
    EXPECT_EQ(model->scanState().snapshot, before);
    EXPECT_TRUE(h.jobs.empty());

    h.jobs.refuseThreads(false);
    model->scan();
    // Cleared as soon as a scan starts, before its job runs.
    EXPECT_EQ(model->scanState().refusal, std::nullopt);
    h.runNext();
    EXPECT_FALSE(model->scanState().isScanning);
}

// --- Tracked folders

TEST(AIStorageModelTracked, AddStoresTheNormalisedFolderAsABinaryListAndRefusesDuplicatesLinksRootAndFiles) {
    TempDir dir;
    const std::string models = dir.mkdirs("X/Models");
    dir.writeFile("file", "x");
    dir.symlink(models, "link-to-models");
    Harness h;
    auto model = h.make();

    // The detour through `..` is resolved before storing, so the list holds the plain path of
    // `X/Models`.
    ASSERT_TRUE(model->addCustomLocation(dir / "X/../X/Models", AIStorageToolID::ollama, AIStorageKind::models));
    EXPECT_EQ(model->tracked().customLocations,
              (std::vector<AIStorageCustomLocation>{{models, AIStorageToolID::ollama, AIStorageKind::models}}));
    const std::string stored = storedBytes(h.settings);
    // These eight characters open a binary property list.
    EXPECT_EQ(stored.substr(0, 8), "bplist00");
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(stored), model->tracked().customLocations);
    // Adding a folder starts a scan without a call to `scan`.
    ASSERT_EQ(h.jobs.size(), 1u);
    EXPECT_TRUE(model->scanState().isScanning);
    h.runNext();
    // The scan receives the new folder, so the list was updated before the scan was asked for.
    EXPECT_EQ(h.scanCalls.at(0).customLocations, model->tracked().customLocations);

    // In order: already tracked, a link to a tracked folder, the root, a plain file and a path
    // that doesn't exist.
    for (const std::string& refused : {models, dir / "link-to-models", std::string("/"), dir / "file",
                                       dir / "absent"}) {
        EXPECT_FALSE(model->addCustomLocation(refused, AIStorageToolID::other, AIStorageKind::cache)) << refused;
    }
    EXPECT_EQ(model->tracked().customLocations.size(), 1u);
    // A refused folder must not start a scan either.
    EXPECT_TRUE(h.jobs.empty());
}

TEST(AIStorageModelTracked, UnchangedReplaceOrUpdateScansNothingWhileChangesClearTheSnapshotAndRescan) {
    TempDir dir;
    const std::string a = dir.mkdirs("a");
    const std::string b = dir.mkdirs("b");
    const std::string c = dir.mkdirs("c");
    Harness h;
    auto model = h.make();
    ASSERT_TRUE(model->addCustomLocation(a, AIStorageToolID::claude, AIStorageKind::cache));
    ASSERT_TRUE(model->addCustomLocation(b, AIStorageToolID::codex, AIStorageKind::logs));
    h.nextSnapshot = snapshotOf({group("claude", {location(a)})});
    // Each add queued a scan. Running both leaves the later one's snapshot in place.
    while (!h.jobs.empty())
        h.runNext();
    const std::string before = storedBytes(h.settings);
    ASSERT_NE(model->scanState().snapshot, nullptr);

    // `./a` is the same folder once normalised. True here means the request is fine, not that
    // something changed.
    EXPECT_TRUE(model->replaceCustomLocation(a, dir / "./a"));
    EXPECT_TRUE(model->updateCustomLocation(b, AIStorageToolID::codex, AIStorageKind::logs));
    EXPECT_FALSE(model->replaceCustomLocation(a, b));  // already tracked
    // The new folder is valid, but the one to be replaced isn't tracked.
    EXPECT_FALSE(model->replaceCustomLocation(dir / "nowhere", c));
    EXPECT_FALSE(model->updateCustomLocation(dir / "nowhere", AIStorageToolID::codex, AIStorageKind::logs));
    EXPECT_TRUE(h.jobs.empty());
    // Neither the unchanged nor the refused calls rewrote the setting.
    EXPECT_EQ(storedBytes(h.settings), before);
    EXPECT_NE(model->scanState().snapshot, nullptr);

    EXPECT_TRUE(model->replaceCustomLocation(a, c));
    // The old result no longer fits the tracked folders, so it goes at once and not when the new
    // scan completes.
    EXPECT_EQ(model->scanState().snapshot, nullptr);
    EXPECT_EQ(h.jobs.size(), 1u);
    EXPECT_TRUE(model->updateCustomLocation(b, AIStorageToolID::gemini, AIStorageKind::appData));
    // Replacing changes the path and keeps tool and kind; updating does the reverse. Both keep the
    // entry's place in the list.
    EXPECT_EQ(model->tracked().customLocations,
              (std::vector<AIStorageCustomLocation>{{c, AIStorageToolID::claude, AIStorageKind::cache},
                                                    {b, AIStorageToolID::gemini, AIStorageKind::appData}}));
    model->removeCustomLocation(c);
    model->removeCustomLocation(b);
    EXPECT_TRUE(model->tracked().customLocations.empty());
    // Removing the last folder stores a list with no elements, which still decodes.
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(storedBytes(h.settings)),
              std::vector<AIStorageCustomLocation>{});
}

TEST(AIStorageModelTracked, ElementThatDoesNotDecodeIsKeptWrittenBackAndStillProtectsItsFolder) {
    // Both caches are approved, so only the tracked folder can hold one of them back.
    Harness h({"/h/newer/cache", "/h/cache"});
    plist_t newer = element("/h/newer", "claude", "cache");  // a kind this version does not know
    // A key the model has no field for, to show that the element is kept whole.
    PropertyList::set(newer, "since", PropertyList::makeInt(3));
    // Of the five elements, the relative path is dropped and the second `/h/a` loses to the first.
    // `newer` isn't listed but is remembered, which leaves two tracked folders.
    h.settings.setValue(AIStorageModel::kCustomLocationsKey,
                        storedList({element("/h/a", "ollama", "Models"), newer,
                                    element("relative/dir", "other", "Logs"), element("/h/a", "codex", "Cache"),
                                    element("/h/b", "gemini", "Logs")}));
    auto model = h.scannedModel(snapshotOf({group("claude", {location("/h/newer/cache"), location("/h/cache")})}));

    EXPECT_EQ(model->tracked().customLocations,
              (std::vector<AIStorageCustomLocation>{{"/h/a", AIStorageToolID::ollama, AIStorageKind::models},
                                                    {"/h/b", AIStorageToolID::gemini, AIStorageKind::logs}}));
    // `/h/newer` is missing from the list above, yet it still shields the cache inside it.
    EXPECT_EQ(pathsOf(model->cleanableLocations()), std::vector<std::string>{"/h/cache"});

    // Any change writes the whole list again, which is when an undecoded element could get lost.
    model->removeCustomLocation("/h/b");
    const std::optional<AIStorageStoredList> saved =
        AIStorageCustomLocationCoding::decodeStoredList(storedBytes(h.settings));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->locations,
              (std::vector<AIStorageCustomLocation>{{"/h/a", AIStorageToolID::ollama, AIStorageKind::models}}));
    // The element with the relative path is not carried along, unlike the one with an unknown
    // kind.
    EXPECT_EQ(saved->undecodedPaths, std::vector<std::string>{"/h/newer"});
    ASSERT_EQ(saved->undecodedElements.size(), 1u);
    PropertyList::Node kept = PropertyList::parse(saved->undecodedElements[0]);
    EXPECT_EQ(PropertyList::stringAt(kept.get(), "kind"), "cache");
    EXPECT_EQ(PropertyList::intAt(kept.get(), "since"), 3);
}

TEST(AIStorageModelTracked, StoredDataThatIsNoListLoadsEmptyAndIsReplacedOnlyByTheNextChange) {
    TempDir dir;
    const std::string folder = dir.mkdirs("models");
    Harness h;
    h.settings.setValue(AIStorageModel::kCustomLocationsKey, QByteArray("not a property list"));
    auto model = h.make();
    EXPECT_TRUE(model->tracked().customLocations.empty());
    // Loading only reads: the bytes stay as they were until a change is saved.
    EXPECT_EQ(storedBytes(h.settings), "not a property list");

    ASSERT_TRUE(model->addCustomLocation(folder, AIStorageToolID::lmstudio, AIStorageKind::models));
    // Leaves the list empty again, so what is stored now shows whether anything of the old bytes
    // was carried over.
    model->removeCustomLocation(folder);
    const std::optional<AIStorageStoredList> saved =
        AIStorageCustomLocationCoding::decodeStoredList(storedBytes(h.settings));
    ASSERT_TRUE(saved);
    // Equal to a new, empty list: the unreadable bytes are not kept as an undecoded element.
    EXPECT_EQ(*saved, AIStorageStoredList{});
}

}  // namespace
