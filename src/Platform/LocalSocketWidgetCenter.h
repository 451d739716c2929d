#pragma once
// The widget centre of this desktop: each reload request is one connection to the widget
// host's per-user local socket carrying the single line "reload <kind>\n". The socket is
// "$XDG_RUNTIME_DIR/tavrik-widget.sock", or "/tmp/tavrik-<uid>/widget.sock" without a
// runtime folder. Only a socket owned by the calling user is contacted. No listener, a full
// backlog or any other failure drops the request at once; the reloads the application asks for
// never wait for the host. The host acknowledges a whole line with one byte, and only that
// answer counts as the request taken: a line written into the socket may still be dropped
// unread (a host busy with a flood of connections lets the oldest go).
// Thread-safe.

#include <chrono>
#include <string>
#include <string_view>

#include "Platform/WidgetCenter.h"

class LocalSocketWidgetCenter : public WidgetCenter {
public:
    explicit LocalSocketWidgetCenter(std::string socketPath = defaultSocketPath());

    // The host's answer to a whole request line.
    static constexpr char kAcknowledgement = 0x06;

    // Worked out from the environment on each call.
    static std::string defaultSocketPath();
    // The line sent for `kind`, newline included.
    static std::string message(std::string_view kind);

    const std::string& socketPath() const { return socketPath_; }
    // Sends the request and goes on at once, whatever becomes of it.
    void reloadTimelines(std::string_view kind) override;
    // The same request, waiting up to `patience` for the host's acknowledgement: true only once
    // the host said it took the line.
    bool send(std::string_view kind, std::chrono::milliseconds patience = std::chrono::seconds(2)) const;

private:
    // Connects and writes the line; the connected descriptor, or -1.
    int connectAndWrite(std::string_view kind) const;

    std::string socketPath_;
};
