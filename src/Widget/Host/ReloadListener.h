#pragma once
// The host's end of the reload requests: a local socket at the per-user path the application
// sends to (LocalSocketWidgetCenter), held by one host at a time. Each connection carries one
// line, "reload <kind>\n", acknowledged with one byte once whole; a connection from another
// user, a line that is too long or malformed, or one that does not arrive within a few seconds is
// dropped unanswered. A flood of connections neither
// keeps a request from the application out for long nor stops the listening
// (LocalMessageServer). Main thread only.
//
// The socket's folder must be a folder of the user's own that no one else may write to;
// without one (or with another host running) the host runs without requests and only follows
// its timelines.

#include "Platform/LocalMessageServer.h"

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ReloadListener : public QObject {
    Q_OBJECT
public:
    enum class Start {
        listening,
        alreadyRunning,  // another host holds the socket
        unavailable,     // no usable folder, or the socket could not be made
    };

    explicit ReloadListener(QString socketPath, QObject* parent = nullptr);
    ~ReloadListener() override;

    Start start();
    const QString& socketPath() const { return socketPath_; }

    // The kind a request line names: exactly "reload " and a non-empty kind of printable ASCII,
    // ending in one newline. None for anything else.
    static std::optional<QString> requestedKind(const QByteArray& line);

    // What the bytes a connection sent so far make of its one request line: not yet a whole
    // line, more than a line may hold without its newline (the connection is dropped), or a
    // line of `length` bytes up to and including its first newline.
    struct Frame {
        enum class Kind { incomplete, tooLong, line };
        Kind kind = Kind::incomplete;
        qsizetype length = 0;
    };
    static Frame frame(const QByteArray& received);

signals:
    void reloadRequested(const QString& kind);

private:
    bool prepareFolder() const;

    QString socketPath_;
    LocalMessageServer server_;
    std::unique_ptr<QLockFile> lock_;
};
