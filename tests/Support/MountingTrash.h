#pragma once
// A real (GIO) Trash that mounts a small tmpfs at `<path>/<inside>` right as the move begins,
// then moves the folder: a file system mounted inside a folder between a tool's last check and
// its move, which the move must not take along. For use inside runWithPrivateMounts.

#include <string>

#include "Platform/GioTrash.h"
#include "Support/TempDir.h"

namespace tavrik::test {

class MountingTrash final : public Trash {
public:
    explicit MountingTrash(std::string inside) : inside_(std::move(inside)) {}
    JobOutcome<TrashEntry> moveToTrash(const std::string& path) override {
        if (!mountTmpfs(path + "/" + inside_)) return JobOutcome<TrashEntry>::failed("mount failed");
        return real_.moveToTrash(path);
    }
    bool holds(const std::string& path) const override { return real_.holds(path); }
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override {
        return real_.entryMovedFrom(originalPath, since);
    }

private:
    std::string inside_;
    GioTrash real_;
};

}  // namespace tavrik::test
