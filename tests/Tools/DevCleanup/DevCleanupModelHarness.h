#pragma once
// The developer cleanup model over a fake search and a fake move, with its background work held
// in a queue that each test runs by hand, so the order of searches, moves, progress and outcomes
// is the test's choice. Shared by the model's tests and the tests of its sheets.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/HeldJobs.h"
#include "Support/RecordingActivityTracker.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/DevCleanup/DevCleanupTestSupport.h"
#include "Tools/ToolFileMoves.h"

namespace devcleanup::test {

struct ScanCall {
    std::string scope;
    const ScanCancellation* cancellation = nullptr;
    DevCleanupScanner::Progress progress;
};

// /p/a 300, /p/b 200, /p/c 100 (selectable), /p/bad 50 (with an unreadable entry).
inline DevCleanupResult fourFolders() {
    return DevCleanupResult::assembled("/p",
                                       {item("/p/a", 300), item("/p/b", 200, DevCleanupKind::rust),
                                        item("/p/c", 100), item("/p/bad", 50, DevCleanupKind::node, 2)},
                                       7);
}

class ModelHarness {
public:
    ModelHarness() {
        services.home = "/home/pat/";
        services.activityTracker = &tracker;
        services.fileMoves = &moves;
        services.runInBackground = jobs.runner();
        services.scan = [this](const std::string& scope, const ScanCancellation& cancellation,
                               const DevCleanupScanner::Progress& progress) {
            scanCalls.push_back({scope, &cancellation, progress});
            if (duringScan) duringScan(scanCalls.back());
            if (cancellation.isCancelled()) return JobOutcome<DevCleanupResult>::cancelled();
            if (!nextResult) return JobOutcome<DevCleanupResult>::failed("cannot list");
            return JobOutcome<DevCleanupResult>(*nextResult);
        };
        services.moveToTrash = [this](const std::vector<DevCleanupItem>& items, const std::string& scope,
                                      const DevCleanupTrashExecutor::Progress& progress) {
            movedItems = items;
            moveScope = scope;
            if (duringMove) duringMove(progress);
            DevCleanupReport report;
            report.id = QUuid::createUuid();
            for (const DevCleanupItem& i : items) {
                const bool moved = !failing.contains(i.path);
                report.moves.push_back(
                    {i.path, moved,
                     moved ? "Moved to Trash" : "This folder changed or no longer matches. Scan again."});
            }
            // As the executor does, once the run ends: every path asked, moved or not.
            if (pathsChanged) pathsChanged(pathsOf(items));
            return report;
        };
    }

    std::unique_ptr<DevCleanupModel> make() { return std::make_unique<DevCleanupModel>(services); }

    void runNext() { jobs.runNext(); }

    std::unique_ptr<DevCleanupModel> scannedModel(DevCleanupResult result = fourFolders()) {
        std::unique_ptr<DevCleanupModel> model = make();
        nextResult = std::move(result);
        model->scan();
        runNext();
        return model;
    }

    tavrik::test::RecordingActivityTracker tracker;
    ToolFileMoves moves;
    DevCleanupModelServices services;
    tavrik::test::HeldJobs jobs;
    std::vector<ScanCall> scanCalls;
    std::function<void(ScanCall&)> duringScan;
    std::optional<DevCleanupResult> nextResult;
    std::vector<DevCleanupItem> movedItems;
    std::string moveScope;
    std::function<void(const DevCleanupTrashExecutor::Progress&)> duringMove;
    std::set<std::string> failing;
    // Told what every move was asked to move, as the executor tells its step.
    PathsChanged pathsChanged;

private:
    static std::vector<std::string> pathsOf(const std::vector<DevCleanupItem>& items) {
        std::vector<std::string> paths;
        for (const DevCleanupItem& i : items) paths.push_back(i.path);
        return paths;
    }
};

}  // namespace devcleanup::test
