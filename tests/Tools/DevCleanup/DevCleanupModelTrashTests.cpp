// The model over the real search and the real verified move, with the freedesktop Trash of an
// isolated home; searches and moves run as detached jobs, as in the application. GLib reads $HOME
// and $XDG_DATA_HOME once per process, so each test points both at the isolated folder first.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <future>

#include "DevCleanupTestSupport.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Support/RecordingActivityTracker.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/ToolFileMoves.h"

using tavrik::test::pathExists;
using tavrik::test::RecordingActivityTracker;
using tavrik::test::TempDir;

namespace {

constexpr int kPatience = 30'000;

struct EndToEnd {
    EndToEnd() : base(tavrik::test::isolatedTrashHome()) {
        // The real search and move, as the application wires them, over the isolated home.
        services.home = Paths::homeDirectory();
        services.scan = [](const std::string& scope, const ScanCancellation& cancellation,
                           const DevCleanupScanner::Progress& progress) {
            return DevCleanupScanner::scan(scope, cancellation, progress);
        };
        services.moveToTrash = [](const std::vector<DevCleanupItem>& items, const std::string& scope,
                                  const DevCleanupTrashExecutor::Progress& progress) {
            return DevCleanupTrashExecutor::run(items, scope, progress, DevCleanupServices::system());
        };
        services.runInBackground = [](std::function<void()> job) { DetachedJobs::run(std::move(job)); };
        services.activityTracker = &tracker;
        services.fileMoves = &moves;
    }

    // A project with a node_modules folder, searched from `name`'s folder; returns the folder.
    std::string searchedProject(DevCleanupModel& model, const std::string& name) {
        const std::string folder = devcleanup::test::makeProject(base, "home/" + name + "/web",
                                                                 "node_modules", "package.json", 8192);
        base.writeFile("home/" + name + "/web/node_modules/a/b/index.js", 300);
        model.setScope(base / ("home/" + name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.scanState().isScanning; }, kPatience));
        EXPECT_TRUE(model.scanState().result && model.scanState().result->items.size() == 1u);
        return folder;
    }

    const TempDir& base;
    RecordingActivityTracker tracker;
    ToolFileMoves moves;
    DevCleanupModelServices services;
};

TEST(DevCleanupModelEndToEnd, SelectedNodeModulesLandsInTheTrashAndTheReportSaysSo) {
    EndToEnd e;
    DevCleanupModel model(e.services);
    const std::string folder = e.searchedProject(model, "moved");
    const DevCleanupItem item = model.scanState().result->items[0];
    EXPECT_EQ(item.path, folder);
    EXPECT_EQ(item.kind, DevCleanupKind::node);

    model.toggle(folder);
    model.moveSelectedToTrash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.move().report.has_value(); }, kPatience));

    const DevCleanupReport& report = *model.move().report;
    ASSERT_EQ(report.moves.size(), 1u);
    EXPECT_EQ(report.moves[0], (DevCleanupMove{folder, true, "Moved to Trash"}));
    EXPECT_FALSE(pathExists(folder));
    EXPECT_TRUE(pathExists(e.base / "home/moved/web/package.json"));
    EXPECT_TRUE(pathExists(e.base / "data/Trash/files/node_modules/a/b/index.js"));
    EXPECT_TRUE(model.scanState().result->items.empty());
    EXPECT_TRUE(model.move().needsRescanAfterMove);
    ASSERT_EQ(e.tracker.trashRecords.size(), 1u);
    EXPECT_EQ(e.tracker.trashRecords[0].title, "Developer folders");
    EXPECT_EQ(e.tracker.trashRecords[0].bytes, item.bytes);
    EXPECT_EQ(e.tracker.trashRecords[0].count, 1);
    EXPECT_FALSE(e.moves.isAnyMoving());
}

TEST(DevCleanupModelEndToEnd, QuitDuringTheMoveWaitsForIt) {
    EndToEnd e;
    std::promise<void> started;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> finished{false};
    const DevCleanupModelServices::MoveToTrash real = e.services.moveToTrash;
    e.services.moveToTrash = [&, real](const std::vector<DevCleanupItem>& items, const std::string& scope,
                                       const DevCleanupTrashExecutor::Progress& progress) {
        started.set_value();
        opened.wait();
        DevCleanupReport report = real(items, scope, progress);
        finished = true;
        return report;
    };
    DevCleanupModel model(e.services);
    const std::string folder = e.searchedProject(model, "quit");
    model.toggle(folder);
    model.moveSelectedToTrash();
    started.get_future().wait();

    // What quit does: stop the model's background work, then wait for the detached jobs. The
    // held move is one of them.
    model.stopBackgroundWork();
    EXPECT_FALSE(DetachedJobs::waitForAll(std::chrono::milliseconds(0)));
    gate.set_value();
    EXPECT_TRUE(DetachedJobs::waitForAll(std::chrono::milliseconds(kPatience)));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(pathExists(folder));
    EXPECT_TRUE(e.moves.isMoving(DevCleanupModel::kToolName));  // until the outcome reaches the model

    QCoreApplication::processEvents();
    ASSERT_TRUE(model.move().report);
    EXPECT_TRUE(model.move().report->moves[0].moved);
    EXPECT_FALSE(e.moves.isAnyMoving());
}

}  // namespace
