// Cleanup through the model: validation of the selection against the disk, copying the script,
// and the background run of the safe items with its progress, report, activity records and the
// scan that follows. Real scans of small fixture trees; the Trash and the clipboard are recorded.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "Cleanup/RecommendationBuilder.h"
#include "DiskMapModelTestSupport.h"
#include "Persistence/ScanSessionCache.h"

using namespace tavrik::test;

namespace {

// Points the user's data folder (and so the Trash) at `folder` while it lives.
class DataFolder {
public:
    explicit DataFolder(const std::string& folder) {
        if (const char* value = std::getenv("XDG_DATA_HOME")) previous_ = value;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataFolder() {
        if (previous_)
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    std::optional<std::string> previous_;
};

class CleanupDiskMapModel : public DiskMapModelTest {
protected:
    DiskMapModel& makeCleanupModel() {
        DiskMapModelServices s = services();
        s.cleanup.pathsChanged = [this](const std::vector<std::string>& paths) {
            std::lock_guard lock(invalidationMutex);
            executorInvalidated.insert(executorInvalidated.end(), paths.begin(), paths.end());
            sessionCache.invalidateCurrent(paths);
        };
        model = std::make_unique<DiskMapModel>(std::move(s));
        return *model;
    }

    // Scans `folder` and waits for the map.
    void scanAndWait(DiskMapModel& m, const std::string& folder) {
        requestScan(m, folder);
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
        ASSERT_TRUE(m.map().snapshot);
    }

    std::mutex invalidationMutex;
    std::vector<std::string> executorInvalidated;
};

// A folder no Trash can take is marked when the map is made: it is not selected after the scan
// and a cleanup that names it anyway runs nothing.
TEST_F(CleanupDiskMapModel, AnItemNoTrashCanTakeIsNeitherSelectedNorCleaned) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();
    trash->takes = [](const std::string&) { return false; };
    scanAndWait(m, folder);
    const auto next = std::find_if(m.map().recommendations.begin(), m.map().recommendations.end(),
                                   [](const Recommendation& item) { return item.id == "next"; });
    ASSERT_NE(next, m.map().recommendations.end());
    EXPECT_TRUE(next->noTrash);
    EXPECT_TRUE(m.selection().selectedIDs.empty());
    m.setSelectedIDs({"next"});
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.cleanup().isCleaning);
    EXPECT_TRUE(trash->moved().empty());
    EXPECT_TRUE(pathExists(folder + "/app/.next"));
}

TEST_F(CleanupDiskMapModel, CleaningMovesTheFolderPublishesTheReportAndScansAgain) {
    const std::string folder = makeProjectTree();
    const std::string next = folder + "/app/.next";
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);
    ASSERT_EQ(m.selection().selectedIDs, (std::set<std::string>{"next"}));
    const int64_t nextBytes = m.map().snapshot->discoveredDirectories.at(next);
    ASSERT_GT(nextBytes, 0);

    using Progress = std::tuple<QString, int64_t, int64_t>;
    ChangeRecord<Progress> progress(m, &DiskMapModel::cleanupChanged, [&] {
        return Progress{m.cleanup().cleanupCurrentTitle, m.cleanup().cleanupProgress,
                        m.cleanup().cleanupTotal};
    });
    ChangeRecord<std::optional<QUuid>> reports(m, &DiskMapModel::cleanupChanged, [&] {
        return m.cleanup().cleanupReport ? std::optional(m.cleanup().cleanupReport->id) : std::nullopt;
    });

    m.cleanSelectedSafeItems();
    EXPECT_TRUE(m.cleanup().isCleaning);
    EXPECT_EQ(m.cleanup().cleanupCurrentTitle, text("Preparing cleanup"));
    EXPECT_EQ(m.cleanup().cleanupTotal, 1);
    m.cleanSelectedSafeItems();  // refused while running

    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport.has_value(); }));
    EXPECT_FALSE(m.cleanup().isCleaning);
    EXPECT_EQ(reports.count(), 1);
    ASSERT_EQ(m.cleanup().cleanupReport->results.size(), 1u);
    EXPECT_TRUE(m.cleanup().cleanupReport->results[0].succeeded);
    EXPECT_EQ(m.cleanup().cleanupReport->movedPaths(), std::vector<std::string>{next});
    EXPECT_EQ(trash->moved(), std::vector<std::string>{next});
    EXPECT_FALSE(std::filesystem::exists(next));
    {
        std::lock_guard lock(invalidationMutex);
        EXPECT_EQ(executorInvalidated, std::vector<std::string>{next});
    }
    // The progress hops: the title with 0 of 1 while it runs, then 1 of 1.
    const QString title = QString::fromStdString(m.cleanup().cleanupReport->results[0].title);
    EXPECT_EQ(progress.values,
              (std::vector<Progress>{{text("Preparing cleanup"), 0, 1}, {title, 0, 1}, {title, 1, 1}}));
    ASSERT_EQ(tracker.trashRecords.size(), 1u);
    EXPECT_EQ(tracker.trashRecords[0].title, "Generated folders");
    EXPECT_EQ(tracker.trashRecords[0].bytes, nextBytes);
    EXPECT_EQ(tracker.trashRecords[0].count, 1);
    EXPECT_TRUE(tracker.toolCleanups.empty());

    // The scan that follows walks the folder again and finds nothing left to clean.
    ASSERT_TRUE(eventually([&] { return m.map().scanGeneration == 2 && !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_FALSE(m.map().snapshot->discoveredDirectories.contains(next));
    EXPECT_TRUE(m.map().recommendations.empty());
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
             std::filesystem::rename(next, next + "-old");
             std::filesystem::create_directory(next);
         }},
        {"turned into a link to a folder",
         [](const std::string& next, const std::string& project) {
             std::filesystem::rename(next, project + "/elsewhere");
             std::filesystem::create_directory_symlink(project + "/elsewhere", next);
         }},
        {"removed", [](const std::string& next, const std::string&) { std::filesystem::remove_all(next); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove_all(temp / "Projects");
        const std::string folder = makeProjectTree();
        const std::string next = folder + "/app/.next";
        DiskMapModel& m = makeCleanupModel();
        scanAndWait(m, folder);
        ASSERT_EQ(m.map().recommendations.size(), 1u);
        change.apply(next, folder + "/app");

        EXPECT_FALSE(m.copyScript());
        EXPECT_EQ(m.notices().scanError,
                  text("A cleanup location changed. Scan again before copying cleanup commands."));
        EXPECT_TRUE(clipboard->texts.empty());
        EXPECT_TRUE(m.map().mapNeedsRefresh);
        ASSERT_TRUE(storedDigest());
        EXPECT_EQ(storedDigest()->needsRefresh, true);

        m.setScanError(std::nullopt);
        m.cleanSelectedSafeItems();
        EXPECT_EQ(m.notices().scanError,
                  text("A cleanup location changed. Scan again before cleaning selected items."));
        EXPECT_FALSE(m.cleanup().isCleaning);
        settle();
        EXPECT_FALSE(m.cleanup().cleanupReport.has_value());
        EXPECT_TRUE(trash->moved().empty());
        EXPECT_EQ(scanned().size(), 1u);
        model.reset();
        std::lock_guard lock(scanMutex);
        scannedFolders.clear();
    }
}

TEST_F(CleanupDiskMapModel, ACapturedItemThatNoLongerMatchesTheMapFails) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);
    const Recommendation current = m.map().recommendations.front();

    std::vector<std::pair<const char*, Recommendation>> cases;
    Recommendation otherCommand = current;
    otherCommand.command += "\n";
    cases.emplace_back("another command", otherCommand);
    Recommendation otherPaths = current;
    otherPaths.paths.push_back(folder + "/docs");
    cases.emplace_back("another set of paths", otherPaths);
    Recommendation noIdentity = current;
    noIdentity.folderIdentities.clear();
    cases.emplace_back("no recorded identity", noIdentity);
    Recommendation unknown = current;
    unknown.id = "npm";
    cases.emplace_back("no current item", unknown);
    Recommendation repeated = current;
    repeated.paths.push_back(current.paths.front());
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        m.setScanError(std::nullopt);
        EXPECT_FALSE(m.validateCleanupItems({item}, text("copying cleanup commands")));
        EXPECT_EQ(m.notices().scanError,
                  text("A cleanup location changed. Scan again before copying cleanup commands."));
    }
    m.setScanError(std::nullopt);
    EXPECT_TRUE(m.validateCleanupItems({repeated}, text("copying cleanup commands")))
        << "order and repeats of paths do not matter";
    EXPECT_EQ(m.notices().scanError, std::nullopt);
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
    EXPECT_FALSE(m.validateCleanupItems({review, safe}, text("copying cleanup commands")));
    EXPECT_EQ(m.notices().scanError, text("Scan again before copying cleanup commands."));
    EXPECT_FALSE(m.map().mapNeedsRefresh);

    scanAndWait(m, folder);
    EXPECT_TRUE(m.copyScript());
    ASSERT_EQ(clipboard->texts.size(), 1u);
    EXPECT_EQ(clipboard->texts[0], RecommendationBuilder::script(m.map().recommendations));
    EXPECT_EQ(m.notices().scanError, std::nullopt);

    clipboard->accepts = false;
    EXPECT_FALSE(m.copyScript());

    // Changes under the folder that touch no selected folder mark the map stale only.
    flushedGeneration = [](const std::string&) { return std::optional<uint64_t>(); };
    if (m.map().mappedSessionGeneration) {
        clipboard->accepts = true;
        EXPECT_TRUE(m.copyScript());
        EXPECT_TRUE(m.map().mapNeedsRefresh);
    }
}

TEST_F(CleanupDiskMapModel, ASavedMapOrABusyModelRefusesTheCleanup) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);

    // The same map, restored as a saved map, with its safe item selected by the user.
    const ScanSnapshot saved = *m.map().snapshot;
    stores.load = [saved](const std::string&) { return std::optional<ScanSnapshot>(saved); };
    m.scanRecent(folder);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    m.setSelectedIDs({"next"});
    EXPECT_FALSE(m.copyScript());
    EXPECT_EQ(m.notices().scanError, text("Scan again before copying cleanup commands."));
    m.setScanError(std::nullopt);
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.cleanup().isCleaning);
    // The user confirmed this cleanup: the refusal says why nothing happened.
    EXPECT_EQ(m.notices().scanError, text("Scan again before cleaning selected items."));
    m.setScanError(std::nullopt);

    // A busy model refuses by the job rules (DiskMapJobRulesTests): while a scan runs, say.
    const std::vector<Recommendation> confirmed = m.selectedRecommendations();
    const auto gate = holdScansAtGate();
    requestScan(m, folder);
    m.cleanSafeItems(confirmed);
    EXPECT_FALSE(m.cleanup().isCleaning);
    EXPECT_EQ(m.notices().scanError, text("Wait for the scan to finish before cleaning selected items."));
    m.setScanError(std::nullopt);
    gate->open();
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    scanStandIn = nullptr;
    scanAndWait(m, folder);

    m.setSelectedIDs({});
    m.cleanSelectedSafeItems();
    EXPECT_FALSE(m.cleanup().isCleaning);
    settle();
    EXPECT_TRUE(trash->moved().empty());
    EXPECT_EQ(m.notices().scanError, std::nullopt);
}

// The confirmation hands over the items it showed: those are cleaned, whatever the selection
// says by the time the user confirms.
TEST_F(CleanupDiskMapModel, TheConfirmedItemsAreCleanedNotTheSelectionReadAgain) {
    const std::string folder = makeProjectTree();
    const std::string next = folder + "/app/.next";
    DiskMapModel& m = makeCleanupModel();
    scanAndWait(m, folder);
    const std::vector<Recommendation> confirmed = m.selectedRecommendations();
    ASSERT_EQ(confirmed.size(), 1u);

    m.setSelectedIDs({});
    m.cleanSafeItems(confirmed);
    EXPECT_TRUE(m.cleanup().isCleaning);
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport.has_value(); }));
    EXPECT_EQ(trash->moved(), std::vector<std::string>{next});

    // A second confirmation of the same, now gone, location is refused with its reason.
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && !m.cleanup().isCleaning; }));
    m.cleanSafeItems(confirmed);
    EXPECT_FALSE(m.cleanup().isCleaning);
    EXPECT_EQ(m.notices().scanError, text("A cleanup location changed. Scan again before cleaning selected items."));
    EXPECT_EQ(trash->moved().size(), 1u);
}

}  // namespace

// Fixture: clean, rescan. The moved folder now lies in the Trash inside the mapped home: the map
// still shows the Trash as a folder, but nothing in it is offered again, neither as a
// recommendation (it would be "Other .next folders") nor as one of the largest files.
TEST_F(CleanupDiskMapModel, WhatWasMovedToTheTrashIsNeverOfferedAgain) {
    const DataFolder data(temp.mkdirs("home/.local/share"));
    // The user's trash as the desktop keeps it: moved items keep their names in "Trash/files".
    auto namedTrash = std::make_shared<ScriptedTrash>(temp.mkdirs("home/.local/share/Trash"));
    const std::string files = namedTrash->files();
    temp.writeFile("home/Projects/app/package.json", "{}");
    temp.writeFile("home/Projects/app/.next/build.bin", 12'000'000);  // above the review threshold
    // A large file already in the Trash, its blocks allocated without writing them.
    const std::string movie = files + "/holiday.mkv";
    const int fd = ::open(movie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool allocated = ::posix_fallocate(fd, 0, 120'000'000) == 0;
    ::close(fd);
    if (!allocated) temp.writeFile("home/.local/share/Trash/files/holiday.mkv", 120'000'000);

    DiskMapModelServices s = services();
    s.cleanup.trash = namedTrash;
    model = std::make_unique<DiskMapModel>(std::move(s));
    DiskMapModel& m = *model;
    scanAndWait(m, home);
    ASSERT_EQ(m.selection().selectedIDs, (std::set<std::string>{"next"}));
    const auto inTrash = [&](const std::string& path) { return Paths::isSameOrInside(path, files); };
    for (const LargeFile& file : m.map().snapshot->largestFiles)
        EXPECT_FALSE(inTrash(file.path)) << file.path;

    const int64_t generation = m.map().scanGeneration;
    m.cleanSelectedSafeItems();
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport.has_value(); }));
    ASSERT_TRUE(m.cleanup().cleanupReport->results.at(0).succeeded);
    ASSERT_TRUE(std::filesystem::exists(files + "/.next/build.bin"));
    ASSERT_TRUE(eventually([&] {
        return m.map().scanGeneration > generation && !m.scanActivity().isScanning && m.map().snapshot;
    }));

    const ScanSnapshot& after = *m.map().snapshot;
    EXPECT_TRUE(after.discoveredDirectories.contains(files + "/.next"));  // measured like any folder
    for (const Recommendation& item : m.map().recommendations) {
        for (const std::string& path : item.paths)
            EXPECT_FALSE(inTrash(path)) << item.id << " " << path;
    }
    for (const LargeFile& file : after.largestFiles)
        EXPECT_FALSE(inTrash(file.path)) << file.path;
}

namespace {

// A home moved to another disk and linked back, or "/home" itself a link: the map of the home,
// spelled as $HOME spells it, cleans what it offers. A link below the home is still one inside
// the selection: a project folder swapped for a link to itself after the scan is refused.
TEST_F(CleanupDiskMapModel, AHomeReachedThroughALinkIsCleanedAsOffered) {
    struct Case {
        const char* name;
        std::function<std::string()> makeHome;  // the home as $HOME spells it
    };
    const Case cases[] = {
        {"the home a link", [&] { return temp.symlink(temp.mkdirs("other-disk/pat"), "pat"); }},
        {"the folder of homes a link",
         [&] {
             temp.mkdirs("other-disk/homes/max");
             temp.symlink(temp / "other-disk/homes", "homes");
             return temp / "homes/max";
         }},
    };
    for (const Case& c : cases) {
        home = c.makeHome();
        const std::string project = home + "/Projects/app";
        temp.writeFile(project.substr(temp.path().size() + 1) + "/package.json", "{}");
        temp.writeFile(project.substr(temp.path().size() + 1) + "/.next/build.bin", 20'000);
        DiskMapModel& m = makeCleanupModel();
        for (const bool linkBelow : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (linkBelow ? ", a link below the home" : ""));
            if (linkBelow) temp.writeFile(project.substr(temp.path().size() + 1) + "/.next/build.bin", 20'000);
            scanAndWait(m, home);
            ASSERT_EQ(m.selection().selectedIDs, (std::set<std::string>{"next"}));
            if (linkBelow) {
                // The same folder, now reached through a link below the home.
                ASSERT_EQ(::rename((home + "/Projects").c_str(), (home + "/Projects-real").c_str()), 0);
                temp.symlink(home + "/Projects-real", (home + "/Projects").substr(temp.path().size() + 1));
            }
            const size_t movedBefore = trash->moved().size();
            m.cleanSelectedSafeItems();
            ASSERT_TRUE(eventually([&] {
                return m.cleanup().cleanupReport && !m.cleanup().isCleaning && !m.scanActivity().isScanning;
            }));
            const CleanupItemResult& result = m.cleanup().cleanupReport->results.at(0);
            if (!linkBelow) {
                EXPECT_TRUE(result.succeeded) << result.detail;
                ASSERT_EQ(trash->moved().size(), movedBefore + 1);
                EXPECT_EQ(trash->moved().back(), project + "/.next");
                EXPECT_FALSE(pathExists(project + "/.next"));
            } else {
                EXPECT_FALSE(result.succeeded);
                ASSERT_EQ(result.failedFolders.size(), 1u);
                EXPECT_EQ(result.failedFolders[0].reason, "Unexpected folder");
                EXPECT_EQ(trash->moved().size(), movedBefore);
                EXPECT_TRUE(pathExists(home + "/Projects-real/app/.next/build.bin"));
            }
        }
        model.reset();
    }
}

}  // namespace
