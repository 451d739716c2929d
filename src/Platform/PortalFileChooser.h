#pragma once
// The desktop's own open and save panels through the XDG desktop portal
// (`org.freedesktop.portal.FileChooser` on the session bus): the panel runs in the portal's
// process, so a folder it shows that does not answer (a share that went away) holds that process,
// never this one. One request at a time per object.
//
// A request is asked in three steps, none of which waits on the main thread: the portal's version
// is read (a chooser that cannot pick folders, before version 3, or none at all, means
// `unavailable`); `OpenFile` or `SaveFile` is called with a handle token of this object's own, so
// that the request's object path is known and its `Response` signal listened for before the call
// goes out; the `Response` then tells the outcome (0 chosen, 1 cancelled by the user, anything else
// ended without a choice). The chosen file comes as a file URI, turned back into the path's bytes.
// A portal that leaves the bus while a request is open ends it without a choice.
// Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QVariant;

class PortalFileChooser : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.FileChooser";
    static constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
    // The portal's first version whose OpenFile picks folders ("directory").
    static constexpr unsigned kFolderVersion = 3;
    // How long the portal may take to answer a call (not the user to answer the panel).
    static constexpr int kCallTimeoutMilliseconds = 10'000;

    struct Request {
        enum class Kind { openFolder, saveFile };
        Kind kind = Kind::openFolder;
        // The window the panel belongs to, as the portal names windows ("x11:<hex id>"); empty
        // when it has no name the portal knows.
        QString parentWindow;
        QString title;
        QString acceptLabel;
        bool modal = true;
        // Bytes of the folder the panel opens in; empty: the portal's own choice.
        std::string currentFolder;
        // Saving: the proposed name and the one filter offered ("Plain text", "*.txt").
        QString currentName;
        QString filterName;
        QString filterPattern;
    };
    enum class Outcome { chosen, cancelled, unavailable };
    struct Answer {
        Outcome outcome = Outcome::unavailable;
        std::string path;  // when chosen
    };
    using Done = std::function<void(const Answer&)>;

    explicit PortalFileChooser(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~PortalFileChooser() override;

    // Asks the portal for `request`; `done` runs once, later, from the event loop (never inside
    // this call). A request still open is ended first.
    void ask(const Request& request, Done done);
    // Ends the open request, if any, as cancelled, and asks the portal to close its panel.
    void cancel();
    bool isAsking() const { return static_cast<bool>(done_); }
    // Whether there is a bus to ask on (without one every request is `unavailable`).
    bool isConnected() const { return bus_.isConnected(); }

    // The path a "file://" URI names, its percent escapes turned back into bytes whatever they
    // are; none for any other URI, a host other than this one, a query or fragment, a bad escape
    // or a NUL byte.
    static std::optional<std::string> pathOfFileUri(const QString& uri);
    // The object path of a request made with `token` by the connection named `uniqueName`.
    static QString requestPath(const QString& uniqueName, const QString& token);

private slots:
    void response(uint code, const QVariantMap& results);

private:
    void versionRead(QDBusPendingCallWatcher* call);
    void callAnswered(QDBusPendingCallWatcher* call);
    void listenAt(const QString& path);
    void stopListening();
    // Asks the portal to close the request listened to (its answer is not waited for).
    void closeRequest();
    void finish(const Answer& answer);

    QDBusConnection bus_;
    QDBusServiceWatcher* portalWatcher_ = nullptr;
    Request request_;
    Done done_;
    QString listening_;  // the request object listened to
    unsigned tokens_ = 0;
    // Each request's steps carry its number; a step of an ended one finds another.
    unsigned current_ = 0;
};
