#pragma once
// A real (GIO) Trash that swaps the item for a link to `target` right as the move begins (the
// item itself is kept beside it as "<path>-kept") and then moves what stands at the path: the
// race a verified move must catch, since the Trash then holds the link, not the checked item.

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "Platform/GioTrash.h"

namespace tavrik::test {

class SwapThenTrash final : public Trash {
public:
    explicit SwapThenTrash(std::string target) : target_(std::move(target)) {}
    std::optional<std::string> moveToTrash(const std::string& path) override {
        if (::rename(path.c_str(), (path + "-kept").c_str()) != 0 ||
            ::symlink(target_.c_str(), path.c_str()) != 0) {
            return std::string("swap failed");
        }
        return real_.moveToTrash(path);
    }
    bool holds(const std::string& path) const override { return real_.holds(path); }

private:
    std::string target_;
    GioTrash real_;
};

}  // namespace tavrik::test
