// Exploring grouped items through the model: immediate answers, measurements of fixture trees
// with the real scanner, the cache and its tie to the session generation, eviction, progress,
// stopping and superseding, and the messages of failed or incomplete measurements.

#include <atomic>
#include <filesystem>

#include "DiskMapModelTestSupport.h"
#include "Platform/Paths.h"

using namespace tavrik::test;

namespace {

DiskNodePtr summaryNode(const std::string& folder, std::set<std::string> excluded, int64_t bytes) {
    DiskNode node;
    node.path = folder + "/__other";
    node.name = "Other";
    node.bytes = bytes;
    node.isSummary = true;
    node.excludedPaths = std::move(excluded);
    return makeNode(std::move(node));
}

// The completions of one test: every node handed back, in order.
struct Answers {
    std::vector<DiskNodePtr> nodes;
    // The completion keeps a pointer to this object, so an Answers must outlive each exploration
    // that can still call it.
    DiskMapModel::ExplorationCompletion record() {
        return [this](const DiskNodePtr& node) { nodes.push_back(node); };
    }
};

class ExploreDiskMapModel : public DiskMapModelTest {
protected:
    // The session generation of the mapped folder; negative: no watcher covers it.
    std::atomic<int64_t> generation{5};

    // A model showing a map of `root` made in the current generation (the map itself comes from a
    // stand-in; explorations measure the fixture tree with the real scanner).
    DiskMapModel& mapFixture() {
        root = temp.mkdirs("Mapped");
        // The folder deep holds 10,000 and 20,000 bytes, which gives the lower limit of 30,000
        // that a measurement of it is tested against.
        temp.writeFile("Mapped/deep/a.bin", 10'000);
        temp.writeFile("Mapped/deep/sub/b.bin", 20'000);
        temp.writeFile("Mapped/big/c.bin", 30'000);
        temp.writeFile("Mapped/loose.txt", 5'000);
        temp.writeFile("Mapped/node_modules/x/index.js", 3'000);
        // Reads the value at each call, so a test can change the generation after the map is made:
        // 5 gives 5, and -1 gives no generation.
        flushedGeneration = [this](const std::string&) -> std::optional<uint64_t> {
            const int64_t value = generation.load();
            if (value < 0) return std::nullopt;
            return static_cast<uint64_t>(value);
        };
        scanStandIn = [](const std::string& folder, const ScanCancellation&,
                         const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            return JobOutcome(scannedAs(snapshotOf(folder), std::nullopt));
        };
        DiskMapModel& m = makeModel();
        settle();
        requestScan(m, root);
        EXPECT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
        EXPECT_TRUE(m.map().snapshot);
        // The map carries the generation it was made in. Staleness is judged against this value,
        // so a wrong one here would mislead the tests of the cache.
        EXPECT_EQ(m.map().mappedSessionGeneration, flushedGeneration(root));
        return m;
    }

    std::string root;
};

TEST_F(ExploreDiskMapModel, MeasuresAChildlessFolderOnceAndAnswersTheSecondTimeFromTheCache) {
    DiskMapModel& m = mapFixture();
    // A size without children is what calls for a measurement. With zero bytes, or with a child,
    // the node would be answered at once.
    const DiskNodePtr deep = folderNode(root + "/deep", 4096);
    Answers answers;

    m.explore(deep, answers.record());
    EXPECT_EQ(m.exploration().exploringPath, root + "/deep");
    EXPECT_EQ(m.exploration().exploringName, "deep");
    EXPECT_EQ(activityBegins, 2);  // the scan's, then the exploration's
    ASSERT_TRUE(eventually([&] { return !answers.nodes.empty(); }));
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);
    EXPECT_EQ(m.exploration().exploringName, std::nullopt);
    EXPECT_EQ(m.exploration().exploredFolderCount, 0);
    EXPECT_EQ(activityEnds, 2);
    EXPECT_EQ(m.notices().scanError, std::nullopt);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    const DiskNodePtr result = answers.nodes.front();
    EXPECT_EQ(result->path, root + "/deep");
    // A lower limit rather than an exact size, since space taken on disk can exceed the length of
    // the files.
    EXPECT_GE(result->bytes, 30'000);
    EXPECT_FALSE(result->children.empty());

    // Attached only after the first exploration has ended, so that a count of zero means the
    // cached answer never showed an exploration as running.
    ChangeRecord<std::optional<std::string>> exploring(m, &DiskMapModel::explorationChanged,
                                                       [&] { return m.exploration().exploringPath; });
    m.explore(deep, answers.record());
    ASSERT_EQ(answers.nodes.size(), 2u);  // before explore returned
    EXPECT_EQ(answers.nodes[1], result);
    EXPECT_EQ(exploring.count(), 0);
    settle();
    EXPECT_EQ(measured().size(), 1u);
}

// The path of the node ends in __other, which is no folder of the fixture. What gets measured is
// its parent, less the excluded paths, so deep is among the children and big is not.
TEST_F(ExploreDiskMapModel, AnOtherNodeIsMeasuredWithoutItsShownSiblingsAndCached) {
    DiskMapModel& m = mapFixture();
    const DiskNodePtr other = summaryNode(root, {root + "/big"}, 8192);
    Answers answers;

    m.explore(other, answers.record());
    EXPECT_EQ(m.exploration().exploringName, "grouped items");
    ASSERT_TRUE(eventually([&] { return !answers.nodes.empty(); }));
    const DiskNodePtr remainder = answers.nodes.front();
    EXPECT_TRUE(remainder->isSummary);
    EXPECT_EQ(remainder->name, "Other");
    EXPECT_EQ(remainder->path, root + "/__other");
    std::set<std::string> names;
    for (const DiskNodePtr& child : remainder->children)
        names.insert(child->name);
    EXPECT_TRUE(names.contains("deep"));
    EXPECT_FALSE(names.contains("big"));

    m.explore(other, answers.record());
    ASSERT_EQ(answers.nodes.size(), 2u);
    EXPECT_EQ(answers.nodes[1], remainder);

    // Another set of shown siblings is another node.
    m.explore(summaryNode(root, {root + "/big", root + "/deep"}, 8192), answers.record());
    EXPECT_TRUE(m.exploration().exploringPath.has_value());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 3; }));
    // Three explorations, two measurements: the repeated one was a hit, while the one that also
    // excludes deep has the same path but not the same key.
    EXPECT_EQ(measured().size(), 2u);
}

TEST_F(ExploreDiskMapModel, AFileSystemChangeMakesTheNextExplorationMeasureAgain) {
    DiskMapModel& m = mapFixture();
    const DiskNodePtr deep = folderNode(root + "/deep", 4096);
    Answers answers;
    m.explore(deep, answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));

    temp.writeFile("Mapped/deep/new.bin", 50'000);
    // The write above does not move the generation by itself. Setting it to 6 is how the model
    // learns of a change.
    generation = 6;
    ChangeRecord<bool> stale(m, &DiskMapModel::mapChanged, [&] { return m.map().mapNeedsRefresh; });
    m.explore(deep, answers.record());
    // The map was made in generation 5: it is stale now, and the stale entry is gone.
    EXPECT_TRUE(m.map().mapNeedsRefresh);
    EXPECT_EQ(stale.count(), 1);
    EXPECT_TRUE(m.exploration().exploringPath) << "measured again, not answered from the cache";
    EXPECT_EQ(answers.nodes.size(), 1u);
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 2; }));
    // The new file adds 50,000 bytes to a folder of at least 30,000, so an answer from the old
    // entry could not pass.
    EXPECT_GE(answers.nodes[1]->bytes, answers.nodes[0]->bytes + 50'000);
    EXPECT_EQ(measured().size(), 2u);

    // Measured in generation 6 and unchanged since: cached again.
    m.explore(deep, answers.record());
    EXPECT_EQ(answers.nodes.size(), 3u);
    EXPECT_EQ(answers.nodes[2], answers.nodes[1]);
}

TEST_F(ExploreDiskMapModel, AChangeWhileMeasuringShowsTheResultUncachedAndMarksTheMapStale) {
    DiskMapModel& m = mapFixture();
    measureStandIn = [this](const std::string& path, const ScanCancellation&,
                            const DiskScanner::ProgressCallback&) {
        // The change falls inside the measurement, which starts in generation 5 and ends in 7. Its
        // result belongs to neither with certainty, so it is handed over but not kept.
        generation = 7;
        return JobOutcome(DiskScanner::ExplorationResult{folderNode(path, 9000), 0});
    };
    Answers answers;
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));
    EXPECT_TRUE(m.map().mapNeedsRefresh);
    EXPECT_EQ(m.notices().scanError, std::nullopt);

    // Not cached: the same node, in the same generation now, is measured again.
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    EXPECT_EQ(answers.nodes.size(), 1u);
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 2; }));
    EXPECT_EQ(measured().size(), 2u);
}

TEST_F(ExploreDiskMapModel, WithoutAWatcherResultsAreCachedUnderAnAbsentGeneration) {
    // Set before the map is made, so that the map too has no generation. Absent then equals
    // absent: the entry is a hit and the map does not become stale.
    generation = -1;
    DiskMapModel& m = mapFixture();
    Answers answers;
    const DiskNodePtr deep = folderNode(root + "/deep", 4096);
    m.explore(deep, answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));
    m.explore(deep, answers.record());
    EXPECT_EQ(answers.nodes.size(), 2u);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_EQ(measured().size(), 1u);
}

TEST_F(ExploreDiskMapModel, NodesThatNeedNoMeasurementAreAnsweredAtOnce) {
    DiskMapModel& m = mapFixture();
    const DiskNodePtr withChildren = folderNode(root + "/big", 30'000, {folderNode(root + "/big/c", 30'000)});
    const DiskNodePtr empty = folderNode(root + "/empty", 0);
    // The same path and size as the opaque folder below, but marked partial. That mark alone
    // decides that it is measured instead of answered at once.
    DiskNode partialNode = *folderNode(root + "/node_modules", 3'000);
    partialNode.isPartial = true;

    Answers answers;
    m.explore(withChildren, answers.record());
    m.explore(empty, answers.record());
    ASSERT_EQ(answers.nodes.size(), 2u);
    // A node that already has children, and one of zero bytes, come back as they are.
    EXPECT_EQ(answers.nodes[0], withChildren);
    EXPECT_EQ(answers.nodes[1], empty);

    // An opaque folder comes back as one childless block.
    DiskNode opaque =
        *folderNode(root + "/node_modules", 3'000, {folderNode(root + "/node_modules/x", 3'000)});
    m.explore(makeNode(opaque), answers.record());
    ASSERT_EQ(answers.nodes.size(), 3u);
    EXPECT_TRUE(answers.nodes[2]->children.empty());
    EXPECT_TRUE(answers.nodes[2]->isDirectory);
    EXPECT_EQ(answers.nodes[2]->bytes, 3'000);
    settle();
    EXPECT_TRUE(measured().empty());
    EXPECT_EQ(activityBegins, 1);  // the scan's only

    // The same folder left unfinished by a stopped scan is measured (the opaque answer above was
    // not cached under its key).
    m.explore(makeNode(partialNode), answers.record());
    EXPECT_TRUE(m.exploration().exploringPath.has_value());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 4; }));

    // A file, and anything while a scan runs, is ignored without a word.
    m.setScanError(QStringLiteral("kept"));
    DiskNode file = *folderNode(root + "/loose.txt", 5'000);
    file.isDirectory = false;
    m.explore(makeNode(file), answers.record());
    EXPECT_EQ(m.notices().scanError, QStringLiteral("kept"));
    const auto scanning = holdScansAtGate();
    requestScan(m, root);
    // Set again after the scan is requested, so that only the exploration below could be what
    // removes it.
    m.setScanError(QStringLiteral("kept"));
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);
    scanning->open();
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    settle();
    EXPECT_EQ(answers.nodes.size(), 4u);
    EXPECT_EQ(m.notices().scanError, QStringLiteral("kept"));
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);
    // Of all the nodes in this test only the partial one was measured.
    EXPECT_EQ(measured().size(), 1u);
}

// The cache holds 64 entries. Using an entry makes it the newest, so the order of eviction follows
// the last use and not the first measurement.
TEST_F(ExploreDiskMapModel, TheSixtyFifthDistinctExplorationEvictsTheLeastRecentlyUsed) {
    DiskMapModel& m = mapFixture();
    measureStandIn = [](const std::string& path, const ScanCancellation&,
                        const DiskScanner::ProgressCallback&) {
        return JobOutcome(
            DiskScanner::ExplorationResult{folderNode(path, 4096, {folderNode(path + "/f", 4096)}), 0});
    };
    Answers answers;
    // Waits for one more answer whether it comes from the cache or from a measurement. The count
    // of measurements after each call tells which it was.
    auto exploreNumber = [&](int i) {
        const size_t before = answers.nodes.size();
        m.explore(folderNode(root + "/f" + std::to_string(i), 4096), answers.record());
        ASSERT_TRUE(eventually([&] { return answers.nodes.size() == before + 1; }));
    };
    for (int i = 0; i < 64; ++i)
        exploreNumber(i);
    EXPECT_EQ(measured().size(), 64u);

    // A hit makes the first entry the newest; the 65th exploration then evicts the second.
    exploreNumber(0);
    EXPECT_EQ(measured().size(), 64u);
    exploreNumber(64);
    EXPECT_EQ(measured().size(), 65u);

    // By last use the entries now run 2, 3, up to 63, then 0 and 64. Exploring 0 is a hit and
    // moves it to the end. Exploring 1 measures and evicts 2, so exploring 2 measures once more:
    // 65, 66, 67.
    exploreNumber(0);
    EXPECT_EQ(measured().size(), 65u);
    // Measured again, which evicts the next least recently used entry, the third.
    exploreNumber(1);
    EXPECT_EQ(measured().size(), 66u);
    exploreNumber(2);
    EXPECT_EQ(measured().size(), 67u);
}

TEST_F(ExploreDiskMapModel, ProgressOfTheCurrentMeasurementIsPublishedAndStopClearsItAtOnce) {
    DiskMapModel& m = mapFixture();
    const std::shared_ptr<Gate> gate = makeGate();
    std::atomic<bool> sawCancel{false};
    std::atomic<const ScanCancellation*> running{nullptr};
    measureStandIn = [&, gate](const std::string& path, const ScanCancellation& cancellation,
                               const DiskScanner::ProgressCallback& progress) {
        running = &cancellation;
        progress(path + "/sub", 3, 12);
        gate->wait();
        sawCancel = cancellation.isCancelled();
        // Progress and a complete result both arrive after the stop. The model has to ignore them:
        // the file count must stay 0 instead of becoming 99, and no completion may run.
        progress(path + "/late", 9, 99);
        return JobOutcome(DiskScanner::ExplorationResult{folderNode(path, 9000), 0});
    };
    Answers answers;
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return m.exploration().exploredFileCount == 12; }));
    EXPECT_EQ(m.exploration().exploringFolder, root + "/deep/sub");
    EXPECT_EQ(m.exploration().exploredFolderCount, 3);

    // The measurement still waits at its gate here, so the cleared fields and the ended activity
    // come from the call itself and not from the scanner's return.
    m.cancelExploration();
    EXPECT_TRUE(running.load()->isCancelled());
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);
    EXPECT_EQ(m.exploration().exploringName, std::nullopt);
    EXPECT_EQ(m.exploration().exploringFolder, std::nullopt);
    EXPECT_EQ(m.exploration().exploredFolderCount, 0);
    EXPECT_EQ(m.exploration().exploredFileCount, 0);
    EXPECT_EQ(activityEnds, 2);  // the scan's and the exploration's

    gate->open();
    settle();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(answers.nodes.empty());
    EXPECT_EQ(m.exploration().exploredFileCount, 0);
    EXPECT_EQ(m.notices().scanError, std::nullopt);

    // Nothing was cached: the node is measured again.
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));
    EXPECT_EQ(measured().size(), 2u);
}

// There is one current exploration at a time. Starting b cancels a before the call returns, and
// a's completion never runs, though its scanner later returns a result.
TEST_F(ExploreDiskMapModel, ExploringBWhileAMeasuresSupersedesA) {
    DiskMapModel& m = mapFixture();
    const std::shared_ptr<Gate> gate = makeGate();
    std::atomic<const ScanCancellation*> a{nullptr};
    measureStandIn = [&, gate](const std::string& path, const ScanCancellation& cancellation,
                               const DiskScanner::ProgressCallback& progress) {
        // Once the gate is open the branch is skipped, so the last exploration of a is an ordinary
        // measurement without the late progress.
        if (path.ends_with("/a") && !gate->isOpen()) {
            a = &cancellation;
            gate->wait();
            progress(path, 1, 1);
        }
        return JobOutcome(DiskScanner::ExplorationResult{folderNode(path, 9000), 0});
    };
    Answers first;
    Answers second;
    m.explore(folderNode(root + "/a", 4096), first.record());
    ASSERT_TRUE(eventually([&] { return a.load() != nullptr; }));
    m.explore(folderNode(root + "/b", 4096), second.record());
    EXPECT_TRUE(a.load()->isCancelled());
    EXPECT_EQ(m.exploration().exploringPath, root + "/b");
    // The answer for b arrives while a is still held, so a superseded measurement that is slow to
    // stop does not delay the next one.
    ASSERT_TRUE(eventually([&] { return second.nodes.size() == 1; }));
    EXPECT_EQ(second.nodes[0]->path, root + "/b");

    gate->open();
    settle();
    EXPECT_TRUE(first.nodes.empty());
    // The late progress of a named its own path. Had it been accepted, that path would be shown
    // here although nothing is being measured.
    EXPECT_EQ(m.exploration().exploringFolder, std::nullopt);
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);

    // Only b was cached.
    m.explore(folderNode(root + "/b", 4096), second.record());
    EXPECT_EQ(second.nodes.size(), 2u);
    m.explore(folderNode(root + "/a", 4096), first.record());
    ASSERT_TRUE(eventually([&] { return first.nodes.size() == 1; }));
    // One measurement of b and two of a: the superseded result of a was not stored, and the second
    // exploration of b was a hit.
    EXPECT_EQ(measured().size(), 3u);
}

// The generation stays 5 throughout, so the entry for deep could still count as current. It is the
// start of a scan that removes it.
TEST_F(ExploreDiskMapModel, AScanStartStopsTheMeasurementAndEmptiesTheCache) {
    DiskMapModel& m = mapFixture();
    Answers answers;
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));
    const std::shared_ptr<Gate> gate = makeGate();
    std::atomic<const ScanCancellation*> running{nullptr};
    measureStandIn = [&, gate](const std::string& path, const ScanCancellation& cancellation,
                               const DiskScanner::ProgressCallback&) {
        if (path.ends_with("/big")) {
            running = &cancellation;
            gate->wait();
        }
        return JobOutcome(DiskScanner::ExplorationResult{folderNode(path, 9000), 0});
    };
    m.explore(folderNode(root + "/big", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return running.load() != nullptr; }));

    requestScan(m, root);
    EXPECT_TRUE(running.load()->isCancelled());
    EXPECT_EQ(m.exploration().exploringPath, std::nullopt);
    gate->open();
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    settle();
    EXPECT_EQ(answers.nodes.size(), 1u);

    // The cache went with the old map: the folder measured before is measured again.
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 2; }));
    // The measurements are deep, the stopped big, and deep again.
    EXPECT_EQ(measured().size(), 3u);
}

TEST_F(ExploreDiskMapModel, AFolderDeletedMeanwhileCannotBeMeasured) {
    DiskMapModel& m = mapFixture();
    std::filesystem::remove_all(root + "/deep");
    Answers answers;
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    // A failed measurement never calls the completion, so the end shows only in the cleared path.
    // The message is read after that.
    ASSERT_TRUE(eventually([&] { return !m.exploration().exploringPath.has_value(); }));
    settle();
    EXPECT_TRUE(answers.nodes.empty());
    EXPECT_EQ(
        m.notices().scanError,
        QStringLiteral("Could not measure deep. The location may have changed or require Full Disk Access."));

    measureStandIn = [](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&) {
        return JobOutcome<DiskScanner::ExplorationResult>::failed("unreadable");
    };
    m.explore(summaryNode(root, {root + "/big"}, 8192), answers.record());
    ASSERT_TRUE(eventually([&] { return !m.exploration().exploringPath.has_value(); }));
    EXPECT_EQ(m.notices().scanError,
              QStringLiteral("Could not measure the grouped items. The location may have "
                             "changed or require Full Disk Access."));
}

TEST_F(ExploreDiskMapModel, UnreadableItemsAreReportedAndTheResultIsShownUncached) {
    DiskMapModel& m = mapFixture();
    std::atomic<int64_t> unreadable{0};
    measureStandIn = [&](const std::string& path, const ScanCancellation&,
                         const DiskScanner::ProgressCallback&) {
        return JobOutcome(DiskScanner::ExplorationResult{folderNode(path, 9000), unreadable.load()});
    };
    struct Case {
        int64_t unreadable;
        DiskNodePtr node;
        const char* message;
    };
    // The counts 3 and 1 cover the plural and the singular wording, and the summary node covers
    // the text that has no folder name. The first two cases explore the same folder, so a cached
    // incomplete result would show up in the second.
    const std::vector<Case> cases = {
        {3, folderNode(root + "/deep", 4096),
         "3 items in deep could not be measured. The shown size is incomplete."},
        {1, folderNode(root + "/deep", 4096),
         "1 item in deep could not be measured. The shown size is incomplete."},
        {2, summaryNode(root, {root + "/big"}, 8192),
         "2 items in these grouped items could not be measured. The shown size is incomplete."},
    };
    size_t expectedMeasurements = 0;
    for (const Case& c : cases) {
        unreadable = c.unreadable;
        // A new list for each case. The wait below sees the answer before the list goes out of
        // scope, so the completion does not outlive it.
        Answers answers;
        m.explore(c.node, answers.record());
        ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; })) << c.message;
        EXPECT_EQ(m.notices().scanError, QString::fromUtf8(c.message));
        EXPECT_EQ(measured().size(), ++expectedMeasurements) << "measured again: nothing was cached";
    }
    // A new exploration clears the message.
    unreadable = 0;
    Answers answers;
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    // Read before the answer arrives: the message goes when the exploration starts, not when it
    // succeeds.
    EXPECT_EQ(m.notices().scanError, std::nullopt);
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 1; }));
    EXPECT_EQ(measured().size(), 4u);
    // A complete result is cached; the incomplete one of the summary was not.
    m.explore(folderNode(root + "/deep", 4096), answers.record());
    EXPECT_EQ(answers.nodes.size(), 2u);
    m.explore(summaryNode(root, {root + "/big"}, 8192), answers.record());
    ASSERT_TRUE(eventually([&] { return answers.nodes.size() == 3; }));
    EXPECT_EQ(measured().size(), 5u);
}

TEST_F(ExploreDiskMapModel, MarkMapNeedsRefreshMatchesTheMappedFolderByWholeComponents) {
    DiskMapModel& m = mapFixture();
    const std::string link = temp.symlink(root, "MappedLink");
    struct Case {
        std::vector<std::string> paths;
        bool stale;
    };
    // A sibling whose name merely begins with the mapped folder's name does not count, while a
    // path inside the folder, the folder itself and its parent do. A path through the link counts
    // as well, and so does one with dots: /./deep/../big comes down to /big. One match in a list
    // is enough, and an empty list changes nothing.
    const std::vector<Case> cases = {
        {{}, false},
        {{root + "-sibling"}, false},
        {{root + "-sibling", root + "/deep/a.bin"}, true},
        {{root}, true},
        {{temp.path()}, true},
        {{link + "/deep"}, true},
        {{root + "/./deep/../big"}, true},
    };
    for (const Case& c : cases) {
        // A fresh map for each case.
        requestScan(m, root);
        // Waits for the cleared mark as well as for the end of the scan, because the case before
        // may have left the map stale.
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && !m.map().mapNeedsRefresh; }));
        m.markMapNeedsRefresh(c.paths);
        settle();  // links are compared off the main thread
        EXPECT_EQ(m.map().mapNeedsRefresh, c.stale) << ::testing::PrintToString(c.paths);
    }
    // The last case left the map stale, and the stored digest must say so too.
    std::optional<WidgetDigest> digest = storedDigest();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->needsRefresh, true);
}

}  // namespace
