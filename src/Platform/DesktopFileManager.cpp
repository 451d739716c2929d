#include "Platform/DesktopFileManager.h"

#include <QByteArray>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

}  // namespace

DesktopFileManager::DesktopFileManager(QDBusConnection bus, UrlOpener opener)
    : bus_(std::move(bus)), opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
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

void DesktopFileManager::showItem(const std::string& itemPath, const std::string& fallbackFolder) {
    const QUrl fallback = fileUrl(fallbackFolder);
    if (!bus_.isConnected()) {
        opener_(fallback);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(showItemsMessage(itemPath)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, opener = opener_, fallback] {
                         if (watcher->isError()) opener(fallback);
                         watcher->deleteLater();
                     });
}

void DesktopFileManager::openFolder(const std::string& folderPath) {
    opener_(fileUrl(folderPath));
}
