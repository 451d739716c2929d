#pragma once
// The desktop's file manager as FinderActions' hand-off. Showing an item sends
// org.freedesktop.FileManager1.ShowItems on the session bus without waiting for the answer; when the
// bus is missing or the call comes back with an error (no file manager implements the interface,
// or it refused), the fallback folder is opened through the desktop's URL handler
// (QDesktopServices::openUrl). Folders are opened through that handler directly. Where the
// handler cannot start, or no application is associated with folders, the request went
// unanswered and the caller is told (the handler itself fails without a word). Paths travel as
// file:// URIs whose bytes are percent-encoded, so names that are not UTF-8 reach the file manager
// intact. Main thread only (the answer of the bus is handled by the main event loop).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QUrl>

#include <functional>
#include <string_view>

#include "Platform/FileManagerHandOff.h"

class DesktopFileManager final : public FileManagerHandOff {
public:
    // Opens a folder URL; false when nothing will show it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // `bus` carries ShowItems; `opener` opens folder URLs (when empty: QDesktopServices::openUrl,
    // where an application is associated with folders).
    explicit DesktopFileManager(QDBusConnection bus = QDBusConnection::sessionBus(), UrlOpener opener = {});

    // The application's one hand-off to the desktop, on the session bus (created on first use).
    static DesktopFileManager& shared();

    void showItem(const std::string& itemPath, const std::string& fallbackFolder, Unanswered unanswered) override;
    void openFolder(const std::string& folderPath, Unanswered unanswered) override;

    // "file://" followed by the path's bytes, every byte other than an unreserved character
    // (letters, digits, "-", ".", "_", "~") and "/" written as %XX: "/a b/\xff" gives
    // "file:///a%20b/%FF". `path` is absolute.
    static QString fileUri(std::string_view path);
    static QUrl fileUrl(std::string_view path);

    // The ShowItems call for one item: the list with the item's file URI and an empty startup id.
    static QDBusMessage showItemsMessage(std::string_view itemPath);

private:
    QDBusConnection bus_;
    UrlOpener opener_;
};
