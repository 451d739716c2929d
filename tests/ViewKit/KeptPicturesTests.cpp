/*
 * Exercises KeptPictures with plain ints in place of pictures. The first test covers repeated
 * keys, both bounds and drawing on a miss; the second has several threads miss the same key
 * together.
 */
#include <gtest/gtest.h>

#include "ViewKit/KeptPictures.h"

#include <QString>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

TEST(KeptPictures, TheFirstKeptServesAndTheOldestGoPastTheBounds) {
    KeptPictures<int> byCount(2);
    EXPECT_EQ(*byCount.keep(QStringLiteral("a"), 1), 1);
    EXPECT_EQ(*byCount.keep(QStringLiteral("a"), 2), 1);
    byCount.keep(QStringLiteral("b"), 3);
    // A third key exceeds the bound of two, so "a", the oldest, goes.
    byCount.keep(QStringLiteral("c"), 4);
    EXPECT_EQ(byCount.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(*byCount.find(QStringLiteral("b")), 3);
    EXPECT_EQ(*byCount.find(QStringLiteral("c")), 4);

    // Bytes as the pictures count them: the newest stays, however large.
    KeptPictures<int> byBytes(100, 10, [](int size) { return qint64(size); });
    byBytes.keep(QStringLiteral("a"), 6);
    // 6 + 4 meets the limit of 10 exactly, so both stay.
    byBytes.keep(QStringLiteral("b"), 4);
    EXPECT_NE(byBytes.find(QStringLiteral("a")), nullptr);
    // Now 30 in all: dropping "a" and "b" still leaves 20, over the limit.
    byBytes.keep(QStringLiteral("c"), 20);
    EXPECT_EQ(byBytes.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(byBytes.find(QStringLiteral("b")), nullptr);
    EXPECT_EQ(*byBytes.find(QStringLiteral("c")), 20);

    int drawn = 0;
    const auto draw = [&] { return ++drawn; };
    EXPECT_EQ(*byBytes.findOrDraw(QStringLiteral("c"), draw), 20);
    EXPECT_EQ(drawn, 0);
    byBytes.clear();
    EXPECT_EQ(*byBytes.findOrDraw(QStringLiteral("c"), draw), 1);
}

// Threads missing one picture at once each draw it, none waiting for another, and all of them
// draw with the one kept first.
TEST(KeptPictures, ThreadsMissingAPictureAtOnceAllGetTheFirstKept) {
    KeptPictures<int> pictures(4);
    constexpr int kThreads = 8;
    // Holds the threads until all eight have arrived, so that their lookups are likely to overlap.
    std::latch start(kThreads);
    std::atomic<int> drawn = 0;
    std::vector<std::shared_ptr<const int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own element of a vector already at full size, so no lock
            // is needed.
            got[size_t(i)] = pictures.findOrDraw(QStringLiteral("shadow"), [&] { return ++drawn; });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // How many threads draw depends on timing; only one draw is certain.
    EXPECT_GE(drawn, 1);
    // Compares pointers, not numbers: all must share one object.
    for (const auto& picture : got)
        EXPECT_EQ(picture, pictures.find(QStringLiteral("shadow")));
}
