/*
 * Works out a user's base folders from a home path and a variable lookup. `forHome` picks the
 * lookup, and `of` fills the value through `baseFolder`, which falls back to a default under the
 * home.
 */
#include "Platform/UserFolders.h"

#include <cstdlib>

#include "Platform/Paths.h"

namespace {

std::string baseFolder(const UserFolders::Lookup& variable, std::string_view name, const std::string& home,
                       std::string_view fallback) {
    // Calling an empty std::function would throw, so no lookup means straight to the default.
    if (variable) {
        const std::optional<std::string> value = variable(name);
        if (value && !value->empty() && value->front() == '/') return Paths::standardized(*value);
    }
    return Paths::appending(home, fallback);
}

}  // namespace

UserFolders UserFolders::of(const std::string& home, const Lookup& variable) {
    UserFolders folders;
    // Set first, since the defaults below are built on it.
    folders.home = Paths::standardized(home);
    folders.cache = baseFolder(variable, "XDG_CACHE_HOME", folders.home, ".cache");
    folders.config = baseFolder(variable, "XDG_CONFIG_HOME", folders.home, ".config");
    folders.data = baseFolder(variable, "XDG_DATA_HOME", folders.home, ".local/share");
    folders.state = baseFolder(variable, "XDG_STATE_HOME", folders.home, ".local/state");
    // Has no default: without an absolute value the field stays empty.
    if (variable) {
        const std::optional<std::string> value = variable("TMPDIR");
        if (value && !value->empty() && value->front() == '/') folders.temporary = Paths::standardized(*value);
    }
    return folders;
}

UserFolders UserFolders::forHome(const std::string& home) {
    const bool ownHome = Paths::standardized(home) == Paths::homeDirectory();
    return of(home, ownHome ? processEnvironment() : Lookup());
}

UserFolders::Lookup UserFolders::processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // Copied into a string because getenv needs a terminating NUL, which a view does not
        // promise.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}
