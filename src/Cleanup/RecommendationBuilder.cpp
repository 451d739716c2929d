#include "Cleanup/RecommendationBuilder.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "Cleanup/ShellQuoting.h"
#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/ToolLocations.h"

namespace RecommendationBuilder {
namespace {

bool aboveThreshold(int64_t bytes) {
    return bytes > sizeThreshold;
}

int64_t sizeAt(const PathSizes& sizes, const std::string& path) {
    auto it = sizes.find(path);
    return it == sizes.end() ? 0 : it->second;
}

// Paths that are folders now (read with lstat) mapped to their identity; others are left out.
std::map<std::string, ScanFolderIdentity> folderIdentities(const std::vector<std::string>& paths) {
    std::map<std::string, ScanFolderIdentity> identities;
    for (const auto& path : paths) {
        if (auto identity = ScanFolderIdentity::read(path)) identities.emplace(path, *identity);
    }
    return identities;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

// Opens each folder in the file manager; nothing is removed.
std::string openCommand(const std::vector<std::string>& paths) {
    std::vector<std::string> lines;
    for (const auto& path : paths)
        lines.push_back("xdg-open " + shellQuoted(path));
    return joinedLines(lines);
}

std::vector<std::string> keysOf(const PathSizes& group) {
    std::vector<std::string> keys;
    for (const auto& [path, bytes] : group)
        keys.push_back(path);
    return keys;
}

int64_t total(const PathSizes& group) {
    int64_t bytes = 0;
    for (const auto& [path, size] : group)
        bytes += size;
    return bytes;
}

PathSizes filtered(const PathSizes& sizes, const std::function<bool(const std::string&, int64_t)>& keep) {
    PathSizes out;
    for (const auto& [path, bytes] : sizes) {
        if (keep(path, bytes)) out.emplace(path, bytes);
    }
    return out;
}

// A safe item, with the identities of `paths` read now.
Recommendation safeItem(std::string id, std::string title, std::string subtitle, int64_t bytes,
                        std::vector<std::string> paths, std::string command) {
    std::map<std::string, ScanFolderIdentity> identities = folderIdentities(paths);
    return Recommendation{.id = std::move(id),
                          .title = std::move(title),
                          .subtitle = std::move(subtitle),
                          .bytes = bytes,
                          .kind = RecommendationKind::safe,
                          .paths = std::move(paths),
                          .command = std::move(command),
                          .folderIdentities = std::move(identities)};
}

Recommendation safeGeneratedItem(std::string id, std::string title, std::string subtitle,
                                 const PathSizes& group, const std::optional<std::string>& manifest) {
    std::vector<std::string> paths = keysOf(group);
    std::vector<std::string> lines;
    for (const auto& path : paths)
        lines.push_back(guardedGeneratedRemoval(path, manifest));
    return safeItem(std::move(id), std::move(title), std::move(subtitle), total(group), std::move(paths),
                    joinedLines(lines));
}

Recommendation reviewItem(std::string id, std::string title, std::string subtitle, const PathSizes& group) {
    std::vector<std::string> paths = keysOf(group);
    std::string command = openCommand(paths);
    return Recommendation{.id = std::move(id),
                          .title = std::move(title),
                          .subtitle = std::move(subtitle),
                          .bytes = total(group),
                          .kind = RecommendationKind::review,
                          .paths = std::move(paths),
                          .command = std::move(command),
                          .folderIdentities = {}};
}

struct Builder {
    const PathSizes& sizes;
    const UserFolders& folders;
    std::vector<Recommendation> list;
    // Folders in a trash folder are measured like any other, but nothing already moved to the
    // Trash is offered for cleanup again.
    std::string userTrash = TrashFolders::userTrash();

    bool outsideTrash(const std::string& path) const { return !TrashFolders::isInTrash(path, userTrash); }

    // A package cache measured at one fixed location; `command` is written only when the item
    // is listed (a guarded removal reads the disk).
    void packageCache(std::string id, std::string title, std::string subtitle, const std::string& location,
                      const std::function<std::string()>& command) {
        const int64_t bytes = sizeAt(sizes, location);
        if (!aboveThreshold(bytes)) return;
        list.push_back(
            safeItem(std::move(id), std::move(title), std::move(subtitle), bytes, {location}, command()));
    }

    void nextOutput() {
        const PathSizes top = nonNested(filtered(sizes, [this](const std::string& path, int64_t bytes) {
            return bytes > 0 && isGeneratedFolderCandidate(path, ".next") && outsideTrash(path);
        }));
        const PathSizes safe = filtered(top, [](const std::string& path, int64_t) {
            return isProjectOutput(path, ".next", "package.json");
        });
        if (!safe.empty()) {
            list.push_back(safeGeneratedItem("next", "Next.js build output",
                                             std::to_string(safe.size()) + " generated .next folders", safe,
                                             "package.json"));
        }
        const PathSizes review = filtered(top, [&](const std::string& path, int64_t bytes) {
            return !safe.contains(path) && aboveThreshold(bytes);
        });
        if (!review.empty()) {
            list.push_back(reviewItem("next-unverified", "Other .next folders",
                                      std::string(PlatformWords::kNoAdjacentPackageJson), review));
        }
    }

    void swiftPackageOutput() {
        const PathSizes top = nonNested(filtered(sizes, [this](const std::string& path, int64_t bytes) {
            return aboveThreshold(bytes) && isGeneratedFolderCandidate(path, ".build") && outsideTrash(path);
        }));
        const PathSizes safe = filtered(top, [](const std::string& path, int64_t) {
            return isProjectOutput(path, ".build", "Package.swift");
        });
        if (!safe.empty()) {
            const std::string noun = safe.size() == 1 ? " generated folder" : " generated folders";
            list.push_back(safeGeneratedItem("swiftpm", "Swift build output",
                                             std::to_string(safe.size()) + noun, safe, "Package.swift"));
        }
        const PathSizes review =
            filtered(top, [&](const std::string& path, int64_t) { return !safe.contains(path); });
        if (!review.empty()) {
            list.push_back(reviewItem("swiftpm-unverified", "Other .build folders",
                                      std::string(PlatformWords::kNoAdjacentPackageSwift), review));
        }
    }

    void derivedData() {
        const PathSizes top = nonNested(filtered(sizes, [this](const std::string& path, int64_t bytes) {
            return aboveThreshold(bytes) && Paths::lastComponent(path) == "DerivedData" && outsideTrash(path);
        }));
        const std::string standard = ToolLocations::xcodeDerivedData(folders);
        const PathSizes safe = filtered(
            top, [&](const std::string& path, int64_t) { return Paths::standardized(path) == standard; });
        if (!safe.empty()) {
            list.push_back(safeGeneratedItem("xcode", "Xcode DerivedData",
                                             "Xcode\u2019s standard generated-data folder", safe,
                                             std::nullopt));
        }
        const PathSizes review =
            filtered(top, [&](const std::string& path, int64_t) { return !safe.contains(path); });
        if (!review.empty()) {
            list.push_back(reviewItem("xcode-custom", "Other DerivedData folders",
                                      "Confirm these are Xcode output before removing them", review));
        }
    }

    void dependencies() {
        const PathSizes top = nonNested(filtered(sizes, [this](const std::string& path, int64_t bytes) {
            return bytes > 0 && Paths::lastComponent(path) == "node_modules" && outsideTrash(path);
        }));
        if (!top.empty()) {
            list.push_back(
                reviewItem("modules", "Project dependencies",
                           std::to_string(top.size()) + " node_modules folders \u00b7 review projects", top));
        }
    }

    void reviewLocation(std::string id, std::string title, const std::string& location,
                        std::string subtitle) {
        const int64_t bytes = sizeAt(sizes, location);
        if (!aboveThreshold(bytes)) return;
        list.push_back(reviewItem(std::move(id), std::move(title), std::move(subtitle), {{location, bytes}}));
    }

    void pnpmStore() {
        std::vector<std::string> paths;
        int64_t bytes = 0;
        for (const std::string& location : ToolLocations::pnpmStores(folders)) {
            const int64_t size = sizeAt(sizes, location);
            if (!aboveThreshold(size)) continue;
            paths.push_back(location);
            bytes += size;
        }
        if (paths.empty()) return;
        std::string command = pnpmPruneCommand(paths);
        list.push_back(safeItem("pnpm", "pnpm store",
                                "Store usage; pruning removes only unreferenced packages", bytes,
                                std::move(paths), std::move(command)));
    }
};

}  // namespace

std::vector<Recommendation> build(const std::string& scanRoot, const ScanSnapshot& snapshot,
                                  const std::string& home) {
    return build(scanRoot, snapshot, UserFolders::forHome(home));
}

std::vector<Recommendation> build(const std::string& scanRoot, const ScanSnapshot& snapshot,
                                  const UserFolders& folders) {
    try {
        const std::string& home = folders.home;
        const std::string root = Paths::standardized(scanRoot);
        const bool coversHome = root == "/" || root == home || home.starts_with(root + "/");
        Builder builder{snapshot.discoveredDirectories, folders, {}};

        if (coversHome) {
            builder.packageCache("npm", "npm cache", "Clear cached packages", ToolLocations::npmCache(folders), [&] {
                return guardedCacheCommand("npm", "npm config get cache", ToolLocations::npmFolder(folders),
                                           "npm cache clean --force", "npm cache");
            });
            const std::string uv = ToolLocations::uvCache(folders);
            builder.packageCache("uv", "uv cache", "Prune unused cache entries", uv, [&] {
                return guardedCacheCommand("uv", "uv cache dir", uv, "uv cache prune", "uv cache");
            });
            const std::string playwright = ToolLocations::playwrightBrowsers(folders);
            builder.packageCache("playwright", "Playwright browsers", "Remove downloaded browsers",
                                 playwright,
                                 [&] { return guardedGeneratedRemoval(playwright, std::nullopt); });
            const std::string goModules = ToolLocations::goModules(folders);
            builder.packageCache("go", "Go module cache", "Remove downloaded modules", goModules, [&] {
                return guardedCacheCommand("go", "go env GOMODCACHE", goModules, "go clean -modcache",
                                           "Go module cache");
            });
        }

        builder.nextOutput();
        builder.swiftPackageOutput();
        builder.derivedData();
        builder.dependencies();

        if (coversHome) {
            builder.reviewLocation("codex", "Codex history", ToolLocations::codexHistory(folders),
                                   "Inspect old sessions before removing anything");
            builder.reviewLocation("claude", "Claude data", ToolLocations::claudeData(folders),
                                   "Inspect conversations and projects before removing anything");
            builder.reviewLocation("docker", "Docker data", ToolLocations::dockerData(folders),
                                   "Review unused images and volumes in Docker");
            builder.reviewLocation("huggingface", "Hugging Face models", ToolLocations::huggingFaceCache(folders),
                                   "Check which downloaded models you still use");
            builder.reviewLocation("appcaches", "App caches", ToolLocations::applicationCaches(folders),
                                   "Review app caches before removing anything");
            builder.pnpmStore();
        }

        std::stable_sort(builder.list.begin(), builder.list.end(), [](const auto& a, const auto& b) {
            if (a.kind != b.kind) return a.kind == RecommendationKind::safe;
            return a.bytes > b.bytes;
        });
        return std::move(builder.list);
    } catch (...) {
        // Only an allocation failure can land here; no list is better than a partial one.
        return {};
    }
}

std::vector<Recommendation> build(const std::string& scanRoot, const ScanSnapshot& snapshot) {
    return build(scanRoot, snapshot, Paths::homeDirectory());
}

}  // namespace RecommendationBuilder
