// The services the application makes once: every part of it that moves files to the Trash ends
// with the one step that keeps the scan session from reusing a map of what it touched.

#include <gtest/gtest.h>

#include "App/AppServices.h"
#include "Cleanup/CleanupExecutor.h"
#include "Platform/Settings.h"
#include "Support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

using tavrik::test::TempDir;

TEST(AppServices, EveryMoverTellsTheOneStepWhatItWasAskedToMove) {
    TempDir temp;
    MemorySettingsStore settings;
    AppServices services(settings);
    std::vector<std::vector<std::string>> told;
    services.pathsChanged = [&told](const std::vector<std::string>& paths) { told.push_back(paths); };

    // Each is asked to move a folder that is gone: nothing moves, and the step runs all the same.
    const std::string gone = temp / "gone/.next";
    DiskMapModelServices diskMap = services.diskMap();
    AIStorageModelServices aiStorage = services.aiStorage();
    DevCleanupModelServices devCleanup = services.devCleanup();
    struct Mover {
        const char* name;
        std::function<void()> move;
    };
    const std::vector<Mover> movers = {
        {"the map's cleanup",
         [&] {
             Recommendation recommendation;
             recommendation.id = "next";
             recommendation.kind = RecommendationKind::safe;
             recommendation.paths = {gone};
             CleanupExecutor::run({recommendation}, [](const std::string&, int, int) {}, diskMap.cleanup);
         }},
        {"the duplicate finder",
         [&] { diskMap.moveDuplicatesToTrash(DuplicateScanResult{}, {gone}, [](int64_t, int64_t) {}); }},
        {"the AI storage tool",
         [&] {
             AIStorageLocation location;
             location.path = gone;
             aiStorage.moveToTrash({location}, {}, [](int64_t, int64_t, const AIStorageCleanupPhase&) {});
         }},
        {"the developer cleanup",
         [&] {
             DevCleanupItem item;
             item.path = gone;
             devCleanup.moveToTrash({item}, temp.path(), [](int64_t, int64_t, const DevCleanupMovePhase&) {});
         }},
    };
    for (const Mover& mover : movers) {
        told.clear();
        mover.move();
        EXPECT_EQ(told, std::vector<std::vector<std::string>>{{gone}}) << mover.name;
    }
    // The map's own writes and the space tracker's download moves are handed the same step.
    told.clear();
    diskMap.pathsChanged({gone});
    services.activityEnvironment().pathsChanged({gone});
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{gone}, {gone}}));
}
