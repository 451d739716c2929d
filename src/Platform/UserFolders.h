#pragma once
// The user's home folder, the four XDG base folders under which the tools of this desktop keep
// their caches, settings, data and state, and the folder its programs are told to keep temporary
// files in. A plain value: built once for a scan, a search or
// a cleanup run and then only read, so any thread may use it.
//
// Each base folder is its variable's value when that is an absolute path (standardized), else
// the default under the home folder; an unset, empty or relative value is ignored, as the XDG
// base directory rules ask.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct UserFolders {
    // An environment variable's value; none when it is not set.
    using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

    std::string home;    // standardized, no trailing slash
    std::string cache;   // $XDG_CACHE_HOME, else home + "/.cache"
    std::string config;  // $XDG_CONFIG_HOME, else home + "/.config"
    std::string data;    // $XDG_DATA_HOME, else home + "/.local/share"
    std::string state;   // $XDG_STATE_HOME, else home + "/.local/state"
    std::string temporary;  // $TMPDIR when absolute (standardized), else empty

    // The folders of `home` with the variables read through `variable`; an empty lookup gives
    // the defaults under `home`.
    static UserFolders of(const std::string& home, const Lookup& variable);
    // The folders of `home`. The process's own variables describe the folders of the user the
    // process runs as, so they apply only when `home` is that user's home folder; any other
    // home (a fixture, a home handed in by a caller) has the defaults under it.
    static UserFolders forHome(const std::string& home);
    // The process environment as a lookup.
    static Lookup processEnvironment();

    // cache, config, data and state, in that order.
    std::array<const std::string*, 4> baseFolders() const { return {&cache, &config, &data, &state}; }

    bool operator==(const UserFolders&) const = default;
};
