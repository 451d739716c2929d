#include <gtest/gtest.h>

#include "Platform/TerminationSignals.h"

#include <QSignalSpy>

#include <csignal>

namespace {
sighandler_t currentHandler(int signalNumber) {
    struct sigaction action = {};
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}
}  // namespace

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndDefaultsComeBack) {
    const sighandler_t before = currentHandler(SIGTERM);
    {
        TerminationSignals handlers;
        ASSERT_TRUE(handlers.isInstalled());
        QSignalSpy spy(&handlers, &TerminationSignals::received);
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            ASSERT_EQ(::raise(signalNumber), 0);
            ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
            EXPECT_EQ(spy.takeFirst().at(0).toInt(), signalNumber);
        }
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled()) << "one set of handlers per process";
    }
    EXPECT_EQ(currentHandler(SIGTERM), before);
}
