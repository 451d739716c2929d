#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServer>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QTest>

#include <functional>
#include <optional>

#include "Platform/ProcessActivity.h"

namespace {

// Runs the event loop until `done` holds; false when it still does not after five seconds.
bool waitUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 5000);
}

// Stands in for logind: each inhibitor handed out is the write end of a pipe, so the test can
// see when every copy of it has been closed (its read end then reads end of file).
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        for (int fd : readEnds)
            ::close(fd);
    }
    QList<QStringList> calls;
    QList<int> readEnds;

    bool released(int index) const {
        char byte;
        struct pollfd entry = {readEnds.at(index), POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1 && ::read(readEnds.at(index), &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls << QStringList{what, who, why, mode};
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        readEnds << fds[0];
        QDBusUnixFileDescriptor handed(fds[1]);  // holds a copy
        ::close(fds[1]);
        return handed;
    }
};

class ProcessActivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isConnected()) << server.lastError().message().toStdString();
        QObject::connect(&server, &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            serverSide = connection;
            serverSide->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                       QDBusConnection::ExportAllSlots);
        });
        client = QDBusConnection::connectToPeer(server.address(), kPeer);
        ASSERT_TRUE(client->isConnected()) << client->lastError().message().toStdString();
        ASSERT_TRUE(waitUntil([&] { return serverSide.has_value(); }));
    }
    void TearDown() override {
        client.reset();
        QDBusConnection::disconnectFromPeer(kPeer);
    }

    static constexpr const char* kPeer = "tavrik-logind-peer";
    QDBusServer server;
    FakeLogind logind;
    std::optional<QDBusConnection> serverSide;
    std::optional<QDBusConnection> client;
};

TEST_F(ProcessActivityTest, AsksForAnIdleInhibitorWithoutWaitingAndHoldsItOnceGranted) {
    std::shared_ptr<ProcessActivity::Token> token = ProcessActivity::begin("Scanning", *client);
    // The service answers from this thread's event loop: a call that waited would have been
    // answered (or have timed out) before returning.
    EXPECT_TRUE(logind.calls.isEmpty());
    EXPECT_FALSE(token->isHeld());

    ASSERT_TRUE(waitUntil([&] { return token->isHeld(); }));
    EXPECT_EQ(logind.calls, (QList<QStringList>{{"idle", "Tavrik", "Scanning", "block"}}));
    EXPECT_FALSE(logind.released(0));

    token.reset();
    EXPECT_TRUE(waitUntil([&] { return logind.released(0); }));
}

TEST_F(ProcessActivityTest, ATokenDroppedBeforeTheAnswerTakesNothing) {
    ProcessActivity::begin("Scanning", *client).reset();
    ASSERT_TRUE(waitUntil([&] { return logind.calls.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return logind.released(0); }));
}

TEST(ProcessActivity, WithoutABusNothingIsHeld) {
    auto token =
        ProcessActivity::begin("Scanning", QDBusConnection(QStringLiteral("tavrik-never-connected")));
    EXPECT_FALSE(token->isHeld());
}

}  // namespace

#include "ProcessActivityTests.moc"
