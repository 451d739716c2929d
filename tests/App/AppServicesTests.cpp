// The services the application makes once: every part of it that moves files to the Trash ends
// with its own step of what follows a move, which marks the scan session and the saved maps
// stale at once and then tells the main thread which mover moved what.

#include <gtest/gtest.h>

#include <QCoreApplication>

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
    services.markStale = [&told](const std::vector<std::string>& paths) { told.push_back(paths); };
    std::vector<AfterMove::Mover> followed;
    QObject::connect(services.afterMove.get(), &AfterMove::moved, services.afterMove.get(),
                     [&followed](AfterMove::Mover mover, const std::vector<std::string>&) { followed.push_back(mover); });

    // Each is asked to move a folder that is gone: nothing moves, and the step runs all the same.
    const std::string gone = temp / "gone/.next";
    DiskMapModelServices diskMap = services.diskMap();
    AIStorageModelServices aiStorage = services.aiStorage();
    DevCleanupModelServices devCleanup = services.devCleanup();
    struct Mover {
        const char* name;
        AfterMove::Mover mover;
        std::function<void()> move;
    };
    const std::vector<Mover> movers = {
        {"the map's cleanup", AfterMove::Mover::mapCleanup,
         [&] {
             Recommendation recommendation;
             recommendation.id = "next";
             recommendation.kind = RecommendationKind::safe;
             recommendation.paths = {gone};
             CleanupExecutor::run({recommendation}, [](const std::string&, int, int) {}, diskMap.cleanup);
         }},
        {"the duplicate finder", AfterMove::Mover::duplicates,
         [&] { diskMap.moveDuplicatesToTrash(DuplicateScanResult{}, {gone}, [](int64_t, int64_t) {}); }},
        {"the AI storage tool", AfterMove::Mover::aiStorage,
         [&] {
             AIStorageLocation location;
             location.path = gone;
             aiStorage.moveToTrash({location}, {}, [](int64_t, int64_t, const AIStorageCleanupPhase&) {});
         }},
        {"the developer cleanup", AfterMove::Mover::devCleanup,
         [&] {
             DevCleanupItem item;
             item.path = gone;
             devCleanup.moveToTrash({item}, temp.path(), [](int64_t, int64_t, const DevCleanupMovePhase&) {});
         }},
    };
    for (const Mover& mover : movers) {
        told.clear();
        followed.clear();
        mover.move();
        EXPECT_EQ(told, std::vector<std::vector<std::string>>{{gone}}) << mover.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(followed, std::vector<AfterMove::Mover>{mover.mover}) << mover.name;
    }
    // The space tracker's download moves are handed a step of their own; the map's own writes
    // mark things stale and nothing more.
    told.clear();
    followed.clear();
    services.activityEnvironment().pathsChanged({gone});
    diskMap.pathsChanged({gone});
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{gone}, {gone}}));
    EXPECT_EQ(followed, std::vector<AfterMove::Mover>{AfterMove::Mover::downloads});
}
