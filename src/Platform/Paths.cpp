#include "Platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Paths {

std::string standardized(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '/') ++i;
        std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    if (absolute) out.push_back('/');
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back('/');
        out.append(parts[k]);
    }
    if (out.empty()) out = ".";
    return out;
}

std::string resolvingSymlinks(std::string_view path) {
    std::string standard = standardized(path);
    if (standard.empty()) return standard;
    if (standard.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return standard;
        standard = standardized(std::string(cwd) + "/" + standard);
    }
    // Try the whole path first, then shorter prefixes; the first that exists is resolved.
    std::string prefix = standard;
    std::string rest;
    while (true) {
        if (char* real = ::realpath(prefix.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return rest.empty() ? resolved : standardized(resolved + "/" + rest);
        }
        if (prefix == "/") return standard;
        std::string last = lastComponent(prefix);
        rest = rest.empty() ? last : last + "/" + rest;
        prefix = deletingLastComponent(prefix);
    }
}

std::string standardizedFilePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return standardized(path);
    char cwd[PATH_MAX];
    const std::string base = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
    return standardized(path.empty() ? base : base + "/" + path);
}

bool isDirectPath(const std::string& path) {
    const std::string standard = standardizedFilePath(path);
    return standard == resolvingSymlinks(standard);
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/" || path.empty()) return {};
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string appending(std::string_view folder, std::string_view component) {
    std::string out(folder);
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(component);
    return out;
}

std::string extension(std::string_view path) {
    std::string last = lastComponent(path);
    auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
    return last.substr(dot + 1);
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    size_t i = 0;
    if (!path.empty() && path.front() == '/') out.emplace_back("/");
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '/') ++i;
        if (i > start) out.emplace_back(path.substr(start, i - start));
    }
    return out;
}

std::string prefixOf(std::string_view path) {
    if (path == "/") return "/";
    return std::string(path) + "/";
}

bool isInside(std::string_view path, std::string_view folder) {
    // The same test as starting with prefixOf(folder), without building it: a scan asks this
    // for every folder it watches.
    if (folder == "/") return path != folder && path.starts_with('/');
    return path.size() > folder.size() && path[folder.size()] == '/' && path.starts_with(folder);
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
    return path == folder || isInside(path, folder);
}

std::string homeDirectory() {
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') return standardized(env);
    // The password database's answer does not change while the process runs.
    static const std::string recorded = [] {
        if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return standardized(pw->pw_dir);
        return std::string("/");
    }();
    return recorded;
}

namespace {
std::string xdgFolder(const char* variable, const char* fallback) {
    const char* env = std::getenv(variable);
    if (env && env[0] == '/') return standardized(env);
    return appending(homeDirectory(), fallback);
}
}  // namespace

std::string applicationSupportDirectory() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string stateDirectory() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string configDirectory() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

bool makeDirectories(const std::string& path, unsigned mode) {
    struct stat st;
    // Existing folders may be reached through links (a linked ~/.local/share, say).
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = deletingLastComponent(path);
    if (!parent.empty() && parent != path && !makeDirectories(parent, mode)) return false;
    if (::mkdir(path.c_str(), mode) != 0) {
        // Made by someone else meanwhile: theirs, with the mode they gave it.
        return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // mkdir honours the umask; give what we made the mode we were asked for, but only where the
    // umask took something away: a mode change is one more event for whoever watches the folder
    // above (our own map of the home among them), and the usual umask leaves 0700 as it is.
    if ((st.st_mode & 07777) != (mode & 07777)) ::chmod(path.c_str(), mode);
    return true;
}

}  // namespace Paths
