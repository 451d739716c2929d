#pragma once
// What an AI storage scan reads outside the tree it measures: the home folder the known-tool
// table is built on, the process environment (the XDG base folders and three override
// variables move locations), the clone
// accounting of large files and the clock that throttles progress. `system()` gives the real
// ones; tests replace single members with a fixture home, a fixed environment, a fake clone
// source or a hand-driven clock. A copy is handed to one scan and read from all of its
// threads, so every member must be safe to call concurrently.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UptimeClock.h"
#include "Platform/UserFolders.h"
#include "Scanning/ClonedFileSpace.h"

class Trash;

struct AIStorageServices {
    // The user's home folder, standardized, without a trailing slash.
    std::string home;
    // The value of an environment variable; none when it is not set. Empty: nothing is set.
    std::function<std::optional<std::string>(std::string_view name)> environment;
    const ClonedFileSpace::Source* clones = &ClonedFileSpace::systemSource();
    const UptimeClock* clock = &UptimeClock::system();
    // Asked whether a cleanable location's disk has a Trash; none takes every disk to have one.
    std::shared_ptr<const Trash> trash;

    // None when `environment` is empty or the variable is not set.
    std::optional<std::string> variable(std::string_view name) const {
        return environment ? environment(name) : std::nullopt;
    }
    // The home folder and the XDG base folders as `environment` sets them.
    UserFolders folders() const { return UserFolders::of(home, environment); }

    static AIStorageServices system();
};
