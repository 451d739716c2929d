// Cleanup through the model: validation of the selection against the disk, copying the script,
// and the background run of the safe items with its progress, report, activity records and the
// scan that follows. Real scans of small fixture trees; the Trash and the clipboard are recorded.

#include <unistd.h>

#include <QSignalSpy>

#include <filesystem>
#include <mutex>

#include "Cleanup/RecommendationBuilder.h"
#include "DiskMapModelTestSupport.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"

using namespace tavrik::test;

namespace {

// Moves items into a folder of its own (rename), remembering what it moved.
class RecordingTrash final : public Trash {
public:
    explicit RecordingTrash(std::string bin) : bin_(std::move(bin)) {}
    // Names each target by how many items have moved so far, so the first goes to bin/0 and the
    // next to bin/1. A failed rename records nothing and leaves its number for the next item.
    // Rename works within one file system, so the bin must share one with the fixture tree. The
    // returned text is the error, and nullopt means the item moved.
    std::optional<std::string> moveToTrash(const std::string& path) override {
        std::lock_guard lock(mutex_);
        const std::string target = bin_ + "/" + std::to_string(moved_.size());
        if (::rename(path.c_str(), target.c_str()) != 0) return std::string("not moved");
        moved_.push_back(path);
        return std::nullopt;
    }
    // Compares the parent of the path with the resolved bin, so an item deeper inside the bin does
    // not count. The path itself is not resolved and has to arrive with its symlinks already
    // followed.
    bool holds(const std::string& path) const override {
        return Paths::deletingLastComponent(path) == Paths::resolvingSymlinks(bin_);
    }
    // Returns a copy made under the lock, so a test can compare it while a background run may
    // still be adding to the list.
    std::vector<std::string> moved() {
        std::lock_guard lock(mutex_);
        return moved_;
    }

private:
    std::mutex mutex_;
    std::string bin_;
    std::vector<std::string> moved_;
};

class CleanupDiskMapModel : public DiskMapModelTest {
protected:
    CleanupDiskMapModel() : trash(std::make_shared<RecordingTrash>(temp.mkdirs("bin"))) {}

    // Builds the model anew on each call and replaces the one before, so references from an
    // earlier call no longer hold.
    DiskMapModel& makeCleanupModel() {
        DiskMapModelServices s = services();
        s.cleanup.home = home;
        s.cleanup.trash = trash;
        // Notes the paths for the test, then passes them on to the session cache, so the
        // invalidation still takes effect.
        s.cleanup.invalidateScanSession = [this](const std::vector<std::string>& paths) {
            std::lock_guard lock(invalidationMutex);
            executorInvalidated.insert(executorInvalidated.end(), paths.begin(), paths.end());
            sessionCache.invalidateCurrent(paths);
        };
        model = std::make_unique<DiskMapModel>(std::move(s));
        return *model;
    }

    // Scans `folder` and waits for the map.
    void scanAndWait(DiskMapModel& m, const std::string& folder) {
        m.scan(folder);
        ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
        ASSERT_TRUE(m.snapshot());
    }

    std::shared_ptr<RecordingTrash> trash;
    std::mutex invalidationMutex;
    std::vector<std::string> executorInvalidated;
};

TEST_F(CleanupDiskMapModel, CleaningMovesTheFolderPublishesTheReportAndScansAgain) {
    const std::string folder = makeProjectTree();
    const std::string next = folder + "/app/.next";
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);
    ASSERT_EQ(m.selectedIDs(), (std::set<std::string>{"next"}));
    // Read before the cleanup, because the scan that follows replaces the snapshot and no longer
    // has this folder.
    const int64_t nextBytes = m.snapshot()->discoveredDirectories.at(next);
    ASSERT_GT(nextBytes, 0);

    // Both signals feed one list, and every entry samples title, progress and total together, so
    // the order of the combinations can be checked.
    std::vector<std::tuple<QString, int64_t, int64_t>> progress;
    const auto record = [&] {
        progress.emplace_back(m.cleanupCurrentTitle(), m.cleanupProgress(), m.cleanupTotal());
    };
    QObject::connect(&m, &DiskMapModel::cleanupCurrentTitleChanged, record);
    QObject::connect(&m, &DiskMapModel::cleanupProgressChanged, record);
    QSignalSpy reports(&m, &DiskMapModel::cleanupReportChanged);

    m.cleanSelectedSafeItems();
    // These hold as soon as the call returns, before the event loop turns: the running state is
    // set by the call itself.
    EXPECT_TRUE(m.isCleaning());
    EXPECT_EQ(m.cleanupCurrentTitle(), text("Preparing cleanup"));
    EXPECT_EQ(m.cleanupTotal(), 1);
    // Had this second call started a run, the single report, the single move and the exact
    // progress list below would not match.
    m.cleanSelectedSafeItems();  // refused while running

    ASSERT_TRUE(eventually([&] { return m.cleanupReport().has_value(); }));
    EXPECT_FALSE(m.isCleaning());
    EXPECT_EQ(reports.count(), 1);
    ASSERT_EQ(m.cleanupReport()->results.size(), 1u);
    EXPECT_TRUE(m.cleanupReport()->results[0].succeeded);
    EXPECT_EQ(m.cleanupReport()->movedPaths(), std::vector<std::string>{next});
    EXPECT_EQ(trash->moved(), std::vector<std::string>{next});
    EXPECT_FALSE(std::filesystem::exists(next));
    {
        std::lock_guard lock(invalidationMutex);
        EXPECT_EQ(executorInvalidated, std::vector<std::string>{next});
    }
    // The progress hops: the title with 0 of 1 while it runs, then 1 of 1.
    const QString title = QString::fromStdString(m.cleanupReport()->results[0].title);
    // One entry per signal. A further title or progress change before the report was seen would
    // add a fourth and fail the comparison.
    EXPECT_EQ(progress, (std::vector<std::tuple<QString, int64_t, int64_t>>{
                            {text("Preparing cleanup"), 0, 1}, {title, 0, 1}, {title, 1, 1}}));
    ASSERT_EQ(tracker.trashRecords.size(), 1u);
    EXPECT_EQ(tracker.trashRecords[0].title, "Generated folders");
    EXPECT_EQ(tracker.trashRecords[0].bytes, nextBytes);
    EXPECT_EQ(tracker.trashRecords[0].count, 1);
    EXPECT_TRUE(tracker.toolCleanups.empty());

    // The scan that follows walks the folder again and finds nothing left to clean.
    EXPECT_EQ(m.scanGeneration(), 2);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.snapshot());
    EXPECT_FALSE(m.snapshot()->discoveredDirectories.contains(next));
    EXPECT_TRUE(m.recommendations().empty());
    EXPECT_EQ(scanned().size(), 2u);
}

TEST_F(CleanupDiskMapModel, ALocationChangedAfterTheScanFailsValidationAndNothingMoves) {
    struct Change {
        const char* name;
        std::function<void(const std::string& next, const std::string& project)> apply;
    };
    const std::vector<Change> changes{
        {"replaced by a folder of the same name",
         [](const std::string& next, const std::string&) {
             // The original is kept under another name instead of being deleted. While it exists,
             // the new folder cannot be given its inode number, so the two stay distinguishable.
             std::filesystem::rename(next, next + "-old");
             std::filesystem::create_directory(next);
         }},
        {"turned into a link to a folder",
         [](const std::string& next, const std::string& project) {
             // Following the link leads to the very folder that was scanned, so a check that looks
             // through links would find nothing changed.
             std::filesystem::rename(next, project + "/elsewhere");
             std::filesystem::create_directory_symlink(project + "/elsewhere", next);
         }},
        {"removed", [](const std::string& next, const std::string&) { std::filesystem::remove_all(next); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Clears what the previous round renamed or linked, so each change starts from an
        // untouched tree.
        std::filesystem::remove_all(temp / "Projects");
        const std::string folder = makeProjectTree();
        const std::string next = folder + "/app/.next";
        DiskMapModel& m = makeCleanupModel();
        scanAndWait(m, folder);
        ASSERT_EQ(m.recommendations().size(), 1u);
        change.apply(next, folder + "/app");

        EXPECT_FALSE(m.copyScript());
        EXPECT_EQ(m.scanError(),
                  text("A cleanup location changed. Scan again before copying cleanup commands."));
        EXPECT_TRUE(clipboard->texts.empty());
        EXPECT_TRUE(m.mapNeedsRefresh());
        // The stale mark has to reach the stored digest as well as the live model.
        ASSERT_TRUE(storedDigest());
        EXPECT_EQ(storedDigest()->needsRefresh, true);

        // Clears the copy attempt's message, so the next one can come only from the cleaning
        // attempt.
        m.setScanError(std::nullopt);
        m.cleanSelectedSafeItems();
        EXPECT_EQ(m.scanError(),
                  text("A cleanup location changed. Scan again before cleaning selected items."));
        EXPECT_FALSE(m.isCleaning());
        // A run started by mistake would report later, so pending work gets its time before the
        // checks that nothing happened.
        settle();
        EXPECT_FALSE(m.cleanupReport().has_value());
        EXPECT_TRUE(trash->moved().empty());
        EXPECT_EQ(scanned().size(), 1u);
        // The model goes before the list is cleared, so the next round again counts one scan from
        // an empty list.
        model.reset();
        std::lock_guard lock(scanMutex);
        scannedFolders.clear();
    }
}

TEST_F(CleanupDiskMapModel, ACapturedItemThatNoLongerMatchesTheMapFails) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);
    const Recommendation current = m.recommendations().front();

    std::vector<std::pair<const char*, Recommendation>> cases;
    Recommendation otherCommand = current;
    // One trailing newline is enough to fail: the command must match the current item's exactly.
    otherCommand.command += "\n";
    cases.emplace_back("another command", otherCommand);
    Recommendation otherPaths = current;
    otherPaths.paths.push_back(folder + "/docs");
    cases.emplace_back("another set of paths", otherPaths);
    Recommendation noIdentity = current;
    // Command and paths still match here, so the missing identity alone has to cause the failure.
    noIdentity.folderIdentities.clear();
    cases.emplace_back("no recorded identity", noIdentity);
    Recommendation unknown = current;
    unknown.id = "npm";
    cases.emplace_back("no current item", unknown);
    // The same path listed twice still gives the same set, unlike the added docs folder above.
    Recommendation repeated = current;
    repeated.paths.push_back(current.paths.front());
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        m.setScanError(std::nullopt);
        EXPECT_FALSE(m.validateCleanupItems({item}, text("copying cleanup commands")));
        EXPECT_EQ(m.scanError(),
                  text("A cleanup location changed. Scan again before copying cleanup commands."));
    }
    m.setScanError(std::nullopt);
    EXPECT_TRUE(m.validateCleanupItems({repeated}, text("copying cleanup commands")))
        << "order and repeats of paths do not matter";
    EXPECT_EQ(m.scanError(), std::nullopt);
}

TEST_F(CleanupDiskMapModel, CopyingTheScriptValidatesFirstAndReviewItemsAlwaysPass) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();

    // No map: a safe item cannot be acted on; review items and an empty list pass.
    Recommendation review;
    review.id = "review";
    review.kind = RecommendationKind::review;
    Recommendation safe;
    safe.id = "next";
    safe.kind = RecommendationKind::safe;
    EXPECT_TRUE(m.validateCleanupItems({}, text("copying cleanup commands")));
    EXPECT_TRUE(m.validateCleanupItems({review}, text("copying cleanup commands")));
    // One safe item fails the whole list, even behind a review item that passes by itself.
    EXPECT_FALSE(m.validateCleanupItems({review, safe}, text("copying cleanup commands")));
    // With no map there is nothing to have changed, so the message lacks the sentence about a
    // changed location and the map is not marked stale.
    EXPECT_EQ(m.scanError(), text("Scan again before copying cleanup commands."));
    EXPECT_FALSE(m.mapNeedsRefresh());

    scanAndWait(m, folder);
    EXPECT_TRUE(m.copyScript());
    ASSERT_EQ(clipboard->texts.size(), 1u);
    EXPECT_EQ(clipboard->texts[0], RecommendationBuilder::script(m.recommendations()));
    EXPECT_EQ(m.scanError(), std::nullopt);

    // The items are still valid here, so the false result comes from the clipboard refusing the
    // text.
    clipboard->accepts = false;
    EXPECT_FALSE(m.copyScript());

    // Changes under the folder that touch no selected folder mark the map stale only.
    flushedGeneration = [](const std::string&) { return std::optional<uint64_t>(); };
    // Without a generation recorded for the mapped session these checks are skipped. With one, the
    // copy still succeeds although the current generation can no longer be had.
    if (DiskMapModelTestAccess::mappedSessionGeneration(m)) {
        clipboard->accepts = true;
        EXPECT_TRUE(m.copyScript());
        EXPECT_TRUE(m.mapNeedsRefresh());
    }
}

TEST_F(CleanupDiskMapModel, ASavedMapOrABusyModelRefusesTheCleanup) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);

    DiskMapModelTestAccess::setShowingCachedScan(m, true);
    EXPECT_FALSE(m.copyScript());
    EXPECT_EQ(m.scanError(), text("Scan again before copying cleanup commands."));
    m.setScanError(std::nullopt);
    // The same state that gives copying an error makes cleaning refuse silently, which is why the
    // message was cleared first.
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.isCleaning());
    EXPECT_EQ(m.scanError(), std::nullopt) << "a refused start publishes nothing";
    // Each condition is undone before the next is set, so every refusal has a single cause.
    DiskMapModelTestAccess::setShowingCachedScan(m, false);

    DiskMapModelTestAccess::setMovingDuplicates(m, true);
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.isCleaning());
    DiskMapModelTestAccess::setMovingDuplicates(m, false);

    m.setSelectedIDs({});
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.isCleaning());
    // One wait covers all the refused starts above: none may have moved anything or left an error
    // behind.
    settle();
    EXPECT_TRUE(trash->moved().empty());
    EXPECT_EQ(m.scanError(), std::nullopt);
}

}  // namespace
