// What follows every move: the step a mover is handed marks things stale on the mover's own
// thread, then tells the main thread's followers, each but the mover's own.

#include "Tools/AfterMove.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Mover = AfterMove::Mover;
using Paths = std::vector<std::string>;

// The mover here is a plain thread joined before the checks, so the test can tell work done on
// that thread from work posted to the main one.
TEST(AfterMove, MarksStaleOnTheMoversThreadThenTellsEveryFollowerButTheMoversOwn) {
    // The stale callback writes from the mover's thread while the checks read on the main one, so
    // both take this lock.
    std::mutex mutex;
    std::vector<std::pair<Paths, std::thread::id>> stale;
    AfterMove afterMove([&](const Paths& paths) {
        std::lock_guard lock(mutex);
        stale.emplace_back(paths, std::this_thread::get_id());
    });
    QObject context;
    std::vector<std::string> told;
    afterMove.follow(Mover::mapCleanup, &context, [&](const Paths& paths) { told.push_back("map " + paths[0]); });
    afterMove.follow(Mover::duplicates, &context, [&](const Paths& paths) { told.push_back("duplicates " + paths[0]); });
    // A follower registered as none belongs to no mover, so it is left out of neither step below.
    afterMove.follow(Mover::none, &context, [&](const Paths& paths) { told.push_back("capacity " + paths[0]); });

    std::thread::id mover;
    std::thread run([&] {
        mover = std::this_thread::get_id();
        afterMove.stepOf(Mover::duplicates)({"/home/a.bin"});
    });
    run.join();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(stale.size(), 1u);
        EXPECT_EQ(stale[0].first, Paths{"/home/a.bin"});
        EXPECT_EQ(stale[0].second, mover) << "marked before the step returns, on the mover's thread";
    }
    // Joining the thread delivers nothing by itself: the step has only posted the calls, and they
    // wait until the main thread handles its events.
    EXPECT_TRUE(told.empty()) << "the followers hear on the main thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (std::vector<std::string>{"map /home/a.bin", "capacity /home/a.bin"}));

    told.clear();
    // With mapCleanup moving, the excluded follower changes: the map one is silent and the
    // duplicates one is told. This step runs on the main thread, and its followers are still
    // checked only after the events are handled.
    afterMove.stepOf(Mover::mapCleanup)({"/p/.next"});
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (std::vector<std::string>{"duplicates /p/.next", "capacity /p/.next"}));
}

// A download move also flags the widget's map, on the mover's thread, whatever the map holds;
// every other mover's step leaves the widget to the map's own rule.
TEST(AfterMove, OnlyADownloadMoveFlagsTheWidgetsMapItself) {
    std::mutex mutex;
    std::vector<std::thread::id> flagged;
    // The stale callback is left empty, so a step has to work without one and still reach the
    // flagging callback.
    AfterMove afterMove({}, [&] {
        std::lock_guard lock(mutex);
        flagged.push_back(std::this_thread::get_id());
    });
    const std::pair<Mover, bool> movers[] = {{Mover::mapCleanup, false},
                                             {Mover::duplicates, false},
                                             {Mover::aiStorage, false},
                                             {Mover::devCleanup, false},
                                             {Mover::downloads, true}};
    for (const auto& [mover, flags] : movers) {
        flagged.clear();
        std::thread::id thread;
        // The init capture gives the lambda its own copy of the structured binding.
        std::thread run([&, mover = mover] {
            thread = std::this_thread::get_id();
            afterMove.stepOf(mover)({"/home/Downloads/a.iso"});
        });
        run.join();
        std::lock_guard lock(mutex);
        // Comparing whole vectors checks the count as well as the thread: downloads must flag
        // exactly once, the other movers not at all.
        EXPECT_EQ(flagged, flags ? std::vector<std::thread::id>{thread} : std::vector<std::thread::id>{})
            << static_cast<int>(mover);
    }
}

TEST(AfterMove, StepsOutlivingItOnlyMarkStaleAndFollowersGoWithTheirContext) {
    int marked = 0;
    auto afterMove = std::make_unique<AfterMove>([&](const Paths&) { ++marked; });
    auto context = std::make_unique<QObject>();
    int told = 0;
    afterMove->follow(Mover::none, context.get(), [&](const Paths&) { ++told; });
    const PathsChanged step = afterMove->stepOf(Mover::downloads);

    // The context goes before the step runs, so the follower's lambda must not be called: told
    // stays 0 while marked still rises to 1.
    context.reset();
    step({"/home/Downloads/x"});
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(marked, 1);

    // The step is held by value and used after its maker is gone, so it must own what it needs to
    // mark paths stale. The second call takes marked from 1 to 2.
    afterMove.reset();
    step({"/home/Downloads/y"});
    QCoreApplication::processEvents();
    EXPECT_EQ(marked, 2);
}

}  // namespace
