#pragma once
// A real (GIO) Trash that swaps the item for a link to `target` right as the move begins (the
// item itself is kept beside it as "<path>-kept") and then moves what stands at the path: the
// race a verified move must catch, since the Trash then holds the link, not the checked item.
// `afterMove`, when set, runs once the link is in the Trash, before the call returns.

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "Platform/GioTrash.h"

namespace tavrik::test {

class SwapThenTrash final : public Trash {
public:
    explicit SwapThenTrash(std::string target) : target_(std::move(target)) {}
    JobOutcome<TrashEntry> moveToTrash(const std::string& path) override {
        if (::rename(path.c_str(), (path + "-kept").c_str()) != 0 ||
            ::symlink(target_.c_str(), path.c_str()) != 0) {
            return JobOutcome<TrashEntry>::failed("swap failed");
        }
        JobOutcome<TrashEntry> moved = real_.moveToTrash(path);
        if (moved && afterMove) afterMove(path);
        return moved;
    }
    bool holds(const std::string& path) const override { return real_.holds(path); }
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override {
        return real_.entryMovedFrom(originalPath, since);
    }

    std::function<void(const std::string& path)> afterMove;

private:
    std::string target_;
    GioTrash real_;
};

}  // namespace tavrik::test
