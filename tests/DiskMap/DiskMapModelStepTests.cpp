// How the model announces its steps: a full scan, a restored saved map, an exploration and a
// cleanup, observed through every signal. Each step announces each slice it changed once and
// then `stateChanged` once, and whoever reads the map when it is announced finds the
// recommendations (and the selection) of that same map.

#include <QSignalSpy>

#include <algorithm>
#include <set>

#include "Cleanup/RecommendationBuilder.h"
#include "DiskMapModelTestSupport.h"

using namespace tavrik::test;

namespace {

// Every announcement of a model, grouped by step (a `stateChanged` ends a step), and what an
// observer of the map found wrong when it was announced.
class StepRecorder {
public:
    StepRecorder(DiskMapModel& model, std::string home) : model_(model), home_(std::move(home)) {
        const std::pair<const char*, void (DiskMapModel::*)()> slices[] = {
            {"map", &DiskMapModel::mapChanged},
            {"scanActivity", &DiskMapModel::scanActivityChanged},
            {"exploration", &DiskMapModel::explorationChanged},
            {"cleanup", &DiskMapModel::cleanupChanged},
            {"notices", &DiskMapModel::noticesChanged},
            {"selection", &DiskMapModel::selectionChanged},
            {"environment", &DiskMapModel::environmentChanged},
        };
        for (const auto& [name, signal] : slices) {
            QObject::connect(&model, signal, &context_, [this, name = std::string(name)] {
                open_.push_back(name);
                checkMapAndSelection(name);
            });
        }
        QObject::connect(&model, &DiskMapModel::stateChanged, &context_, [this] {
            steps.push_back(open_);
            open_.clear();
        });
    }

    // Announcements since the last `stateChanged`: none, as long as every step ended with one.
    const std::vector<std::string>& unfinished() const { return open_; }

    // Steps that announced some slice more than once.
    std::vector<std::vector<std::string>> repeats() const {
        std::vector<std::vector<std::string>> found;
        for (const auto& step : steps) {
            if (std::set<std::string>(step.begin(), step.end()).size() != step.size()) found.push_back(step);
        }
        return found;
    }

    // Steps that announced all of `names`.
    size_t stepsWithAll(const std::vector<std::string>& names) const {
        return std::count_if(steps.begin(), steps.end(), [&](const std::vector<std::string>& step) {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::find(step.begin(), step.end(), name) != step.end();
            });
        });
    }

    std::vector<std::vector<std::string>> steps;
    std::vector<std::string> problems;  // what an observer found out of step
    int mapsSeen = 0;                   // map announcements with a map to check

private:
    void checkMapAndSelection(const std::string& announced) {
        const DiskMapState::Map& map = model_.map();
        std::set<std::string> ids;
        for (const Recommendation& recommendation : map.recommendations)
            ids.insert(recommendation.id);
        for (const std::string& id : model_.selection().selectedIDs) {
            if (!ids.contains(id)) problems.push_back(announced + ": selected " + id + " is not on the map");
        }
        if (announced != "map") return;
        if (!map.snapshot) {
            if (!map.recommendations.empty()) problems.push_back("recommendations without a map");
            return;
        }
        ++mapsSeen;
        const std::vector<Recommendation> built =
            RecommendationBuilder::build(map.selectedURL, *map.snapshot, home_);
        if (!DiskMapState::sameRecommendations(built, map.recommendations)) {
            problems.push_back("the recommendations of another map");
        }
        if (map.snapshotCategoryBytes != map.snapshot->root->categoryTotals()) {
            problems.push_back("the category totals of another map");
        }
    }

    DiskMapModel& model_;
    std::string home_;
    std::vector<std::string> open_;
    QObject context_;
};

using StepDiskMapModel = DiskMapModelTest;

TEST_F(StepDiskMapModel, EveryStepAnnouncesEachChangedSliceOnceAndTheMapWithItsOwnRecommendations) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    settle();  // the start-up's Full Disk Access check
    StepRecorder recorder(m, home);
    QSignalSpy steps(&m, &DiskMapModel::stateChanged);

    // A full scan with the real scanner: the start is one step, every partial tree and count one
    // more, and the map arrives with its recommendations and selection in one step.
    requestScan(m, folder);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(recorder.steps.back(), (std::vector<std::string>{"map", "scanActivity", "environment"}));
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    settle();
    ASSERT_TRUE(m.map().snapshot);
    ASSERT_FALSE(m.map().recommendations.empty());
    ASSERT_FALSE(m.selection().selectedIDs.empty());
    EXPECT_GE(steps.count(), 3) << "the start, at least one partial tree, the end";
    EXPECT_EQ(recorder.steps.back(), (std::vector<std::string>{"map", "scanActivity", "selection"}));

    // The saved map of a recent folder: the check, the cleared map, then the saved map with its
    // recommendations, each one step.
    const ScanSnapshot saved = *m.map().snapshot;
    stores.load = [saved](const std::string&) { return std::optional<ScanSnapshot>(saved); };
    steps.clear();
    m.scanRecent(folder);
    EXPECT_EQ(steps.count(), 1);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    settle();
    EXPECT_EQ(steps.count(), 3);
    EXPECT_EQ(recorder.steps[recorder.steps.size() - 2],
              (std::vector<std::string>{"map", "scanActivity", "selection"}));
    EXPECT_EQ(recorder.steps.back(), (std::vector<std::string>{"map", "scanActivity"}));

    // An exploration: its start and its end, one step each.
    steps.clear();
    std::vector<DiskNodePtr> answers;
    m.explore(nodeAt(folder + "/docs", 4096), [&](const DiskNodePtr& node) { answers.push_back(node); });
    EXPECT_EQ(steps.count(), 1);
    ASSERT_TRUE(eventually([&] { return answers.size() == 1; }));
    settle();
    EXPECT_EQ(recorder.steps.back(), (std::vector<std::string>{"exploration"}));

    // A cleanup of a live map: the start, its progress, and its end together with the start of
    // the scan that follows, then that scan's steps.
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && m.map().snapshot; }));
    steps.clear();
    m.cleanSelectedSafeItems();
    EXPECT_EQ(steps.count(), 1);
    EXPECT_EQ(recorder.steps.back(), (std::vector<std::string>{"cleanup"}));
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport && !m.scanActivity().isScanning; }));
    settle();
    EXPECT_TRUE(m.map().recommendations.empty());
    EXPECT_EQ(recorder.stepsWithAll({"map", "scanActivity", "cleanup", "selection"}), 1u)
        << "the report, the end of cleaning and the new scan's start";

    EXPECT_TRUE(recorder.unfinished().empty());
    EXPECT_TRUE(recorder.repeats().empty()) << ::testing::PrintToString(recorder.repeats());
    EXPECT_TRUE(recorder.problems.empty()) << ::testing::PrintToString(recorder.problems);
    EXPECT_GE(recorder.mapsSeen, 4);
}

}  // namespace
