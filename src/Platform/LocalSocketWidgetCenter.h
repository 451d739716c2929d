#pragma once
// The widget centre of this desktop: each reload request is one connection to the widget
// host's per-user local socket carrying the single line "reload <kind>\n". The socket is
// "$XDG_RUNTIME_DIR/tavrik-widget.sock", or "/tmp/tavrik-<uid>/widget.sock" without a
// runtime folder. Only a socket owned by the calling user is contacted. No listener, a full
// backlog or any other failure drops the request at once; nothing ever waits for the host.
// Thread-safe.

#include <string>
#include <string_view>

#include "Platform/WidgetCenter.h"

class LocalSocketWidgetCenter : public WidgetCenter {
public:
    explicit LocalSocketWidgetCenter(std::string socketPath = defaultSocketPath());

    // Worked out from the environment on each call.
    static std::string defaultSocketPath();
    // The line sent for `kind`, newline included.
    static std::string message(std::string_view kind);

    const std::string& socketPath() const { return socketPath_; }
    void reloadTimelines(std::string_view kind) override;
    // The same request, telling whether the host accepted the whole line.
    bool send(std::string_view kind) const;

private:
    std::string socketPath_;
};
