#pragma once
// The rule for folders that are measured as a whole and never mapped into children:
// dependency trees, build output, Python environments and caches, package-manager caches,
// Xcode's derived data and version-control history. Thread-safe.

#include <optional>
#include <string>
#include <string_view>

enum class OpaqueFolderKind {
    nodeModules,
    nextBuild,
    swiftBuild,
    cargoTarget,
    pythonEnvironment,
    pythonCache,
    packageCache,
    xcodeDerivedData,
    gitRepository,
};

namespace OpaqueFolderPolicy {

// The six package-manager cache folders under `home`: home + "/.npm/_cacache", "/.cache/uv",
// "/Library/Caches/ms-playwright", "/go/pkg/mod", "/Library/pnpm/store",
// "/.local/share/pnpm/store".
bool isPackageCachePath(std::string_view standardizedPath, std::string_view home);

// The kind of the folder at `path`, or none when it is mapped normally. Names compare exactly
// and case-sensitively; only ".build", "target", "venv" and ".venv" touch the disk (one
// existence test of a marker file that follows links). The caller passes a folder; this does
// not check that it is one. `home` defaults to the user's home folder.
std::optional<OpaqueFolderKind> kind(std::string_view path);
std::optional<OpaqueFolderKind> kind(std::string_view path, std::string_view home);

}  // namespace OpaqueFolderPolicy
