/*
 * Answers whether an application is installed for a MIME type by reading association files and
 * checking on disk the desktop files they name. `fromEnvironment` turns the XDG variables into a
 * `Folders` value; `isRegistered` rewrites a scheme as a type and passes it to
 * `hasApplicationFor`, which lists the files to read, takes ids from them through `associations`
 * and stops at the first id whose desktop file exists. Files are read afresh on each call, and one
 * that cannot be opened counts as empty, so the search moves on.
 */
#include "Platform/UrlSchemeHandlers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"

namespace UrlSchemeHandlers {

namespace {

// Larger files are no association lists a desktop writes.
constexpr size_t kMaximumFileSize = 1 << 20;

// Empty parts are dropped, so ";a;;b;" gives "a" and "b", and callers may take the front of a part
// without a check.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        // The last part has no separator after it: the end is clamped to the size, and `start`
        // then moves past it and ends the loop.
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An absolute folder from the environment, else the default.
std::string folder(const char* name, const std::string& fallback) {
    const std::string value = variable(name);
    return !value.empty() && value.front() == '/' ? value : fallback;
}

// Relative entries are dropped one by one, and the fallback applies only when none is left:
// "rel:/opt/share" gives just "/opt/share".
std::vector<std::string> folders(const char* name, const char* fallback) {
    std::vector<std::string> list;
    for (const std::string& part : split(variable(name), ':')) {
        if (part.front() == '/') list.push_back(part);
    }
    return list.empty() ? split(fallback, ':') : list;
}

// The contents of a regular file, opened without blocking (a pipe planted there cannot hang the
// caller); empty when it is missing, not regular or too large.
std::string readSmallFile(const std::string& path) {
    OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return {};
    struct stat info {};
    // Checked on the open descriptor, so the type and size belong to the very file that is read. A
    // file of exactly 1048576 bytes still passes.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kMaximumFileSize)
        return {};
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    // A read may return fewer bytes than asked for, hence the loop. If the file shrank or a read
    // fails, the text is cut to what arrived.
    while (done < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return text;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// The desktop files named for `key` in the given groups of the association file at `path`.
std::vector<std::string> associationsOfFile(const std::string& path, const std::vector<std::string>& groups,
                                            const std::string& key) {
    return associations(readSmallFile(path), groups, key);
}

// A desktop file id ("vendor-app.desktop") is found as "vendor-app.desktop" or, with its
// dashes standing for subfolders, as "vendor/app.desktop" under an applications folder.
// Only a path inside the folder counts: an id of the association file never climbs out of it
// ("..-x.desktop" is not "../x.desktop") or holds a NUL that would end the path early.
bool desktopFileExists(const std::string& id, const std::vector<std::string>& applicationFolders) {
    // The length of 2 is given because a plain literal would end at its NUL and leave only the
    // slash to look for.
    if (id.find_first_of(std::string_view("/\0", 2)) != std::string::npos) return false;
    // Applied to each spelling, since turning dashes into slashes can create new parts:
    // "a--b.desktop" ends up as "a//b.desktop" and is refused for its empty part. An empty id is
    // refused the same way.
    const auto staysInside = [](const std::string& relative) {
        size_t start = 0;
        while (start <= relative.size()) {
            const size_t end = std::min(relative.find('/', start), relative.size());
            const std::string_view part = std::string_view(relative).substr(start, end - start);
            if (part.empty() || part == "." || part == "..") return false;
            start = end + 1;
        }
        return true;
    };
    for (const std::string& applications : applicationFolders) {
        std::string candidate = id;
        // Dashes turn into slashes from the left, one a round: "a-b-c.desktop", "a/b-c.desktop",
        // "a/b/c.desktop". The loop ends when no dash is left, so an id with two dashes costs at
        // most three lookups per folder.
        for (;;) {
            struct stat info {};
            if (staysInside(candidate) &&
                ::stat(Paths::appending(applications, candidate).c_str(), &info) == 0 && S_ISREG(info.st_mode))
                return true;
            const size_t dash = candidate.find('-');
            if (dash == std::string::npos) break;
            candidate[dash] = '/';
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> associations(std::string_view contents, const std::vector<std::string>& groups,
                                      const std::string& key) {
    std::vector<std::string> named;
    std::istringstream lines{std::string(contents)};
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Any other group header switches collecting off again. Ids therefore come out in the
            // order of the file, not in the order of `groups`.
            inGroup = std::find(groups.begin(), groups.end(), text) != groups.end();
            continue;
        }
        if (!inGroup) continue;
        const size_t equals = text.find('=');
        // The line is split at its first "=", and the key must match exactly, including case.
        if (equals == std::string::npos || trimmed(text.substr(0, equals)) != key) continue;
        for (const std::string& file : split(text.substr(equals + 1), ';')) {
            const std::string name = trimmed(file);
            if (!name.empty()) named.push_back(name);
        }
    }
    return named;
}

Folders fromEnvironment() {
    Folders result;
    const std::string home = Paths::homeDirectory();
    result.configHome = folder("XDG_CONFIG_HOME", Paths::appending(home, ".config"));
    result.configDirs = folders("XDG_CONFIG_DIRS", "/etc/xdg");
    result.dataHome = folder("XDG_DATA_HOME", Paths::appending(home, ".local/share"));
    result.dataDirs = folders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // Taken by value because it is lowered in place; "ABC:Def" gives "abc" and "def", in that
    // order.
    for (std::string desktop : split(variable("XDG_CURRENT_DESKTOP"), ':')) {
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        result.desktops.push_back(desktop);
    }
    return result;
}

bool isRegistered(std::string_view scheme, const Folders& folders) {
    // Without this, the key would be a bare "x-scheme-handler/" with no scheme in it.
    if (scheme.empty()) return false;
    return hasApplicationFor("x-scheme-handler/" + std::string(scheme), folders);
}

bool hasApplicationFor(std::string_view mimeType, const Folders& folders) {
    if (mimeType.empty()) return false;
    const std::string key(mimeType);

    // These folders serve twice: as places where desktop files are looked for, and as places that
    // hold association files. The user's own comes first.
    std::vector<std::string> applicationFolders{Paths::appending(folders.dataHome, "applications")};
    for (const std::string& data : folders.dataDirs) applicationFolders.push_back(Paths::appending(data, "applications"));

    std::vector<std::string> lists;
    // For the desktop "abc" and the folder "/c" this adds "/c/abc-mimeapps.list", then
    // "/c/mimeapps.list".
    const auto addLists = [&](const std::string& folder) {
        for (const std::string& desktop : folders.desktops)
            lists.push_back(Paths::appending(folder, desktop + "-mimeapps.list"));
        lists.push_back(Paths::appending(folder, "mimeapps.list"));
    };
    addLists(folders.configHome);
    for (const std::string& config : folders.configDirs) addLists(config);
    for (const std::string& applications : applicationFolders) addLists(applications);

    // An id is looked for in every applications folder, wherever the list that named it lies.
    const auto anyExists = [&](const std::vector<std::string>& ids) {
        return std::any_of(ids.begin(), ids.end(),
                           [&](const std::string& id) { return desktopFileExists(id, applicationFolders); });
    };
    for (const std::string& list : lists) {
        if (anyExists(associationsOfFile(list, {"[Default Applications]", "[Added Associations]"}, key))) return true;
    }
    // The caches are read only once no list has led to an existing desktop file.
    for (const std::string& applications : applicationFolders) {
        if (anyExists(associationsOfFile(Paths::appending(applications, "mimeinfo.cache"), {"[MIME Cache]"}, key)))
            return true;
    }
    return false;
}

}  // namespace UrlSchemeHandlers
