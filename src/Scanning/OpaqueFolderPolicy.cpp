#include "Scanning/OpaqueFolderPolicy.h"

#include <unistd.h>

#include <array>

#include "Platform/Paths.h"

namespace OpaqueFolderPolicy {
namespace {

constexpr std::array<std::string_view, 5> kPackageCacheNames = {"_cacache", "uv", "ms-playwright", "mod",
                                                                "store"};
constexpr std::array<std::string_view, 6> kPackageCacheSuffixes = {
    "/.npm/_cacache", "/.cache/uv",          "/Library/Caches/ms-playwright",
    "/go/pkg/mod",    "/Library/pnpm/store", "/.local/share/pnpm/store"};

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The last component without allocating; trailing slashes ignored.
std::string_view lastComponentView(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isPackageCacheName(std::string_view name) {
    for (std::string_view candidate : kPackageCacheNames) {
        if (name == candidate) return true;
    }
    return false;
}

}  // namespace

bool isPackageCachePath(std::string_view standardizedPath, std::string_view home) {
    if (standardizedPath.size() <= home.size() || standardizedPath.substr(0, home.size()) != home)
        return false;
    std::string_view suffix = standardizedPath.substr(home.size());
    for (std::string_view candidate : kPackageCacheSuffixes) {
        if (suffix == candidate) return true;
    }
    return false;
}

std::optional<OpaqueFolderKind> kind(std::string_view path) {
    return kind(path, Paths::homeDirectory());
}

std::optional<OpaqueFolderKind> kind(std::string_view path, std::string_view home) {
    const std::string_view name = lastComponentView(path);
    if (isPackageCacheName(name) && isPackageCachePath(Paths::standardized(path), home)) {
        return OpaqueFolderKind::packageCache;
    }
    if (name == "node_modules") return OpaqueFolderKind::nodeModules;
    if (name == ".next") return OpaqueFolderKind::nextBuild;
    if (name == "__pycache__") return OpaqueFolderKind::pythonCache;
    if (name == ".git") return OpaqueFolderKind::gitRepository;
    if (name == ".build") {
        std::string parent = Paths::deletingLastComponent(Paths::standardized(path));
        return exists(Paths::appending(parent, "Package.swift")) ? std::optional(OpaqueFolderKind::swiftBuild)
                                                                 : std::nullopt;
    }
    if (name == "target") {
        std::string parent = Paths::deletingLastComponent(Paths::standardized(path));
        return exists(Paths::appending(parent, "Cargo.toml")) ? std::optional(OpaqueFolderKind::cargoTarget)
                                                              : std::nullopt;
    }
    if (name == "venv" || name == ".venv") {
        return exists(Paths::appending(Paths::standardized(path), "pyvenv.cfg"))
                   ? std::optional(OpaqueFolderKind::pythonEnvironment)
                   : std::nullopt;
    }
    if (name == "DerivedData") {
        if (Paths::standardized(path) == std::string(home) + "/Library/Developer/Xcode/DerivedData") {
            return OpaqueFolderKind::xcodeDerivedData;
        }
    }
    return std::nullopt;
}

}  // namespace OpaqueFolderPolicy
