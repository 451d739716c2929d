/*
 * Turns a request to show an item or open a folder into a D-Bus call or a folder URL. showItem
 * tries the bus first and comes to the URL opener only when the bus is not connected or the reply
 * is an error, while openFolder goes there at once. Both end in openOrTell, which reports a folder
 * that did not open.
 */
#include "Platform/DesktopFileManager.h"

#include <QByteArray>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>

#include "Platform/UrlSchemeHandlers.h"

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

// A free function handed what it needs, so the bus reply can run it when no DesktopFileManager is
// left. An empty `tell` drops the report.
void openOrTell(const DesktopFileManager::UrlOpener& open, const std::string& folder,
                const FileManagerHandOff::Unanswered& tell) {
    if (!open(DesktopFileManager::fileUrl(folder)) && tell) tell(folder);
}

}  // namespace

DesktopFileManager::DesktopFileManager(QDBusConnection bus, UrlOpener opener)
    : bus_(std::move(bus)), opener_(std::move(opener)) {
    if (!opener_) {
        opener_ = [](const QUrl& url) {
            // The handler may start and then find nothing that opens folders, without a word.
            return QDesktopServices::openUrl(url) && UrlSchemeHandlers::hasApplicationFor("inode/directory");
        };
    }
}

QString DesktopFileManager::fileUri(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

QUrl DesktopFileManager::fileUrl(std::string_view path) {
    return QUrl::fromEncoded(fileUri(path).toLatin1(), QUrl::StrictMode);
}

QDBusMessage DesktopFileManager::showItemsMessage(std::string_view itemPath) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("ShowItems"));
    message << QStringList{fileUri(itemPath)} << QString();
    return message;
}

DesktopFileManager& DesktopFileManager::shared() {
    static DesktopFileManager desktop;
    return desktop;
}

void DesktopFileManager::showItem(const std::string& itemPath, const std::string& fallbackFolder,
                                  Unanswered unanswered) {
    if (!bus_.isConnected()) {
        // On this path `unanswered` may run before showItem returns.
        openFolder(fallbackFolder, std::move(unanswered));
        return;
    }
    // The answer may come after this hand-off is gone: the step after it keeps its own copies.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(showItemsMessage(itemPath)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, open = opener_, fallbackFolder, tell = orNotice(std::move(unanswered))] {
                         if (watcher->isError()) openOrTell(open, fallbackFolder, tell);
                         // The watcher has no parent to delete it, and it is still emitting its
                         // signal here, so its deletion is deferred.
                         watcher->deleteLater();
                     });
}

void DesktopFileManager::openFolder(const std::string& folderPath, Unanswered unanswered) {
    openOrTell(opener_, folderPath, orNotice(std::move(unanswered)));
}
