#pragma once
// What the tests that stage every gallery scene share: a desktop of their own (home, settings,
// data, state and cache in a folder of the test's), a way to let queued work run out, and the
// desktop's colour scheme switched over their private bus.

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <utility>

#include "Support/FakePortal.h"
#include "Support/TempDir.h"
#include "ViewKit/Theme.h"

namespace tavrik::test::gallery {

inline TempDir& home() {
    static TempDir folder;
    return folder;
}

// Points the desktop's folders into the test's own.
inline void isolate() {
    const TempDir& folder = home();
    for (const auto& [variable, name] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},
                                         {"XDG_CACHE_HOME", "cache"}})
        qputenv(variable, QByteArray::fromStdString(folder.mkdirs(name)));
}

// Runs the event loop until what was queued so far, and what that queued in turn, has run.
inline void settle() {
    for (int turn = 0; turn < 3; ++turn) {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 10'000));
    }
}

// The desktop switches its colour scheme; returns once the application follows it.
inline bool switchTo(PrivateBus& bus, Appearance appearance) {
    if (Theme::appearance() == appearance) return true;
    bus.change(appearance == Appearance::dark ? 1 : 2);
    if (!QTest::qWaitFor([appearance] { return Theme::appearance() == appearance; }, 20'000)) return false;
    settle();
    return true;
}

}  // namespace tavrik::test::gallery
