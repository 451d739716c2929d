/*
 * Checks how DesktopFileManager asks a file manager to show an item, and what it does when none
 * answers. The first cases look at the URI and the message alone; the next use a connection that
 * was never made, so each request goes straight to the folder opener passed in. The last runs a
 * fake service on a private peer connection, where a refusal comes back later through the event
 * loop. Paths are bytes throughout, and several are deliberately not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServer>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <QUrl>
#include <functional>

#include <optional>

#include "Platform/DesktopFileManager.h"

// Encoding goes byte by byte, with no decoding first: é in UTF-8 becomes %C3%A9, while a lone E9
// byte becomes %E9. A percent sign in a name is encoded too, so "%41" turns into "%2541" and
// cannot be read back as "A".
TEST(DesktopFileManager, FileUriPercentEncodesEveryByteButUnreservedAndSlash) {
    const std::pair<std::string_view, const char*> cases[] = {
        {"/", "file:///"},
        {"/home/u/a-b_c.d~e", "file:///home/u/a-b_c.d~e"},
        {"/tmp/a b/Caf\xC3\xA9", "file:///tmp/a%20b/Caf%C3%A9"},
        {"/x/caf\xE9/\xFF\xFE", "file:///x/caf%E9/%FF%FE"},
        {"/a/%41#?;=&+", "file:///a/%2541%23%3F%3B%3D%26%2B"},
        {"/new\nline", "file:///new%0Aline"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(DesktopFileManager::fileUri(path), QString::fromLatin1(uri)) << std::string(path);
        const QUrl url = DesktopFileManager::fileUrl(path);
        EXPECT_TRUE(url.isValid()) << std::string(path);
        // The encoded form must match exactly, which shows that QUrl neither decoded nor encoded
        // the escapes a second time.
        EXPECT_EQ(url.toEncoded(), QByteArray(uri)) << std::string(path);
    }
}

TEST(DesktopFileManager, ShowItemsMessageCarriesTheItemUri) {
    const QDBusMessage message = DesktopFileManager::showItemsMessage("/home/u/caf\xE9 notes.txt");
    EXPECT_EQ(message.type(), QDBusMessage::MethodCallMessage);
    EXPECT_EQ(message.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(message.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(message.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(message.member(), "ShowItems");
    ASSERT_EQ(message.arguments().size(), 2);
    // D-Bus matches a method by its argument types as well as its name, so these must be a string
    // list and a string, "as" and "s" on the wire.
    EXPECT_EQ(message.arguments()[0].metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(message.arguments()[1].metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(message.arguments()[0].toStringList(), QStringList{"file:///home/u/caf%E9%20notes.txt"});
    EXPECT_EQ(message.arguments()[1].toString(), QString());
}

TEST(DesktopFileManager, WithoutABusTheFallbackFolderOpens) {
    QList<QUrl> opened;
    // A name that was never connected yields a disconnected QDBusConnection, so these cases do not
    // depend on the desktop's session bus.
    DesktopFileManager fileManager(QDBusConnection(QStringLiteral("tavrik-never-connected")), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    std::vector<std::string> unanswered;
    fileManager.setUnansweredNotice([&](const std::string& folder) { unanswered.push_back(folder); });
    fileManager.showItem("/x/item", "/x", {});
    fileManager.openFolder("/y/caf\xE9", {});
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("file:///x"), QUrl::fromEncoded("file:///y/caf%E9")}));
    EXPECT_TRUE(unanswered.empty());
}

// Where nothing opens folders, the request says so: to its own listener, else to the notice.
TEST(DesktopFileManager, ARequestNothingTookIsTold) {
    DesktopFileManager fileManager(QDBusConnection(QStringLiteral("tavrik-never-connected")),
                                   [](const QUrl&) { return false; });
    std::vector<std::string> notices;
    std::vector<std::string> own;
    fileManager.showItem("/x/item", "/x", {});  // no notice yet: nobody to tell
    fileManager.setUnansweredNotice([&](const std::string& folder) { notices.push_back(folder); });
    fileManager.showItem("/x/item", "/x", {});
    fileManager.openFolder("/y", {});
    fileManager.openFolder("/z", [&](const std::string& folder) { own.push_back(folder); });
    // "/x" is here once although it was asked for twice, as the first request came before the
    // notice was set. "/z" is missing because its own listener took it.
    EXPECT_EQ(notices, (std::vector<std::string>{"/x", "/y"}));
    EXPECT_EQ(own, std::vector<std::string>{"/z"});
}

namespace {

// Runs the event loop until `done` holds; false when it still does not after five seconds.
bool waitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // qWait processes events while it waits. Client and service share this thread, so a plain
        // sleep would hold up both the calls and their answers.
        QTest::qWait(10);
    }
    return true;
}

// Stands in for a file manager on a private peer connection; refuses items whose URI has "refuse".
class FakeFileManagerService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> received;

public slots:
    // Notes the call before deciding, so refused requests are in `received` too. A startup id that
    // is not empty is also refused, which would show up in the test as an unexpected fallback.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        received << uris;
        if (!startupId.isEmpty() || uris.join(' ').contains("refuse")) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
        }
    }
};

}  // namespace

TEST(DesktopFileManager, ShowItemsGoesOverTheBusAndARefusalOpensTheFallback) {
    QDBusServer server;
    ASSERT_TRUE(server.isConnected()) << server.lastError().message().toStdString();
    FakeFileManagerService service;
    std::optional<QDBusConnection> serverSide;
    // The object is registered as the connection arrives, and the copy kept in `serverSide` is
    // what the test waits for; no item is shown before the service can be reached.
    QObject::connect(&server, &QDBusServer::newConnection, [&](const QDBusConnection& connection) {
        serverSide = connection;
        serverSide->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                   QDBusConnection::ExportAllSlots);
    });
    const QString peerName = QStringLiteral("tavrik-file-manager-peer");
    {
        // Held in an inner scope, so that this handle is gone before the peer connection is closed
        // by name below.
        QDBusConnection client = QDBusConnection::connectToPeer(server.address(), peerName);
        ASSERT_TRUE(client.isConnected()) << client.lastError().message().toStdString();
        ASSERT_TRUE(waitUntil([&] { return serverSide.has_value(); }));

        // Both lists stand outside the file manager's block because the callbacks write to them
        // after it has been destroyed; the answers are handled only once the event loop runs.
        QList<QUrl> opened;
        std::vector<std::string> unanswered;
        {
            // Nothing opens the fallback either; told after this hand-off is gone.
            DesktopFileManager fileManager(client, [&](const QUrl& url) {
                opened << url;
                return false;
            });
            fileManager.showItem("/x/caf\xE9.txt", "/x", {});
            fileManager.showItem("/y/refuse", "/y", [&](const std::string& folder) { unanswered.push_back(folder); });
        }
        // Answers arrive in order, so once the refusal has been handled the first answer has too.
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        // Only the refused request falls back. The one for "/x" was accepted, so its folder is not
        // opened.
        EXPECT_EQ(opened, QList<QUrl>{QUrl("file:///y")});
        EXPECT_EQ(unanswered, std::vector<std::string>{"/y"});
        EXPECT_EQ(service.received, (QList<QStringList>{{"file:///x/caf%E9.txt"}, {"file:///y/refuse"}}));
    }
    QDBusConnection::disconnectFromPeer(peerName);
}

#include "DesktopFileManagerTests.moc"
