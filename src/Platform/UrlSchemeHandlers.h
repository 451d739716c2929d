#pragma once
// Whether the desktop has an application for links of a scheme or files of a type, as the
// freedesktop MIME associations say (the key "x-scheme-handler/<scheme>", or the type itself):
// the default and added associations of every mimeapps.list (desktop-specific ones first) in the
// configuration and data folders, and the desktop files' own claims gathered in each applications
// folder's mimeinfo.cache. An association counts only when one of the desktop files it names
// exists. This is what decides whether opening such a link would show anything at all: where
// nothing handles it, the desktop's opener fails without a word. Reads a handful of small files;
// any thread.

#include <string>
#include <string_view>
#include <vector>

namespace UrlSchemeHandlers {

struct Folders {
    std::string configHome;
    std::vector<std::string> configDirs;
    std::string dataHome;
    std::vector<std::string> dataDirs;
    // The lower-case names of $XDG_CURRENT_DESKTOP, for "<desktop>-mimeapps.list".
    std::vector<std::string> desktops;
};

// From $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME, $XDG_DATA_DIRS and
// $XDG_CURRENT_DESKTOP; an unset or empty variable stands for its usual default
// (~/.config, /etc/xdg, ~/.local/share, /usr/local/share:/usr/share).
Folders fromEnvironment();

bool isRegistered(std::string_view scheme, const Folders& folders);

// The desktop file ids an association file (a mimeapps.list or a mimeinfo.cache, given as its
// text) names for `key` in the given groups (written with their brackets, "[MIME Cache]"), in
// the order written.
std::vector<std::string> associations(std::string_view text, const std::vector<std::string>& groups,
                                      const std::string& key);
inline bool isRegistered(std::string_view scheme) { return isRegistered(scheme, fromEnvironment()); }

// Whether an application is associated with files of `mimeType` ("inode/directory": a file
// manager), by the same association files.
bool hasApplicationFor(std::string_view mimeType, const Folders& folders);
inline bool hasApplicationFor(std::string_view mimeType) { return hasApplicationFor(mimeType, fromEnvironment()); }

}  // namespace UrlSchemeHandlers
