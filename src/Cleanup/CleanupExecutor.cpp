#include "Cleanup/CleanupExecutor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Cleanup/CleanupExecutorSteps.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Platform/UserFolders.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/ToolLocations.h"

namespace CleanupExecutor {

namespace {

const char* const kUnexpectedFolder = "Unexpected folder";
const char* const kManifestMissing = "Project manifest is missing";
const char* const kChangedSinceScan = "Changed since the scan";
const char* const kChangedDuringPreparation = "Changed during cleanup preparation";
const char* const kMountInside = "Another volume is mounted inside this folder";

// A result with the recommendation's id and title; counts 0 and both lists empty.
CleanupItemResult itemResult(const Recommendation& recommendation, bool succeeded, std::string detail) {
    CleanupItemResult result;
    result.id = recommendation.id;
    result.title = recommendation.title;
    result.succeeded = succeeded;
    result.detail = std::move(detail);
    return result;
}

CleanupItemResult trashResult(const Recommendation& recommendation, const std::string& expectedName,
                              const std::string* manifest, const CleanupServices& services) {
    TrashOutcome outcome = trash(recommendation, expectedName, manifest, services);
    CleanupItemResult result = itemResult(recommendation, outcome.failedFolders.empty(), outcome.detail());
    result.movedFolders = outcome.movedFolders;
    result.totalFolders = outcome.totalFolders;
    result.failedFolders = std::move(outcome.failedFolders);
    result.movedPaths = std::move(outcome.movedPaths);
    return result;
}

CleanupItemResult toolResult(const Recommendation& recommendation, std::string sentence) {
    return itemResult(recommendation, true, std::move(sentence));
}

// Checks one folder again in the fixed order and moves it to the Trash when every check passes.
// Returns the reason of the first check that failed (or the Trash's message), nothing once moved.
std::optional<std::string> checkAndMove(const Recommendation& recommendation, const std::string& path,
                                        const std::string& expectedName, const std::string* manifest,
                                        const CleanupServices& services) {
    const std::string folder = standardizedFilePath(path);
    if (Paths::lastComponent(folder) != expectedName) return kUnexpectedFolder;
    if (folder == "/") return kUnexpectedFolder;
    if (folder == services.home) return kUnexpectedFolder;
    if (Paths::resolvingSymlinks(folder) != folder) return kUnexpectedFolder;

    if (manifest) {
        struct stat manifestStat;
        const std::string manifestPath = Paths::appending(Paths::deletingLastComponent(folder), *manifest);
        if (::stat(manifestPath.c_str(), &manifestStat) != 0) return kManifestMissing;
    }

    auto stored = recommendation.folderIdentities.find(path);
    if (stored == recommendation.folderIdentities.end()) return kChangedSinceScan;
    std::optional<ScanFolderIdentity> current = ScanFolderIdentity::read(path);
    if (!current || !current->sameAs(stored->second)) return kChangedSinceScan;

    struct stat folderStat;
    if (::lstat(folder.c_str(), &folderStat) != 0) {
        return "Could not read " + folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(folderStat.st_mode) || S_ISLNK(folderStat.st_mode)) return kChangedSinceScan;

    // The last identity read is taken from the object that will be moved, and that object is
    // held from here on, so the move can be confirmed afterwards.
    std::optional<PinnedItem> pinned = PinnedItem::open(folder);
    current = pinned ? ScanFolderIdentity::of(pinned->status()) : std::nullopt;
    if (!current || !current->sameAs(stored->second)) return kChangedDuringPreparation;
    if (Paths::resolvingSymlinks(folder) != folder) return kChangedDuringPreparation;
    // A volume mounted inside (a bind mount included) would go to the Trash with the folder, and
    // leave with the Trash when it is emptied; the folder's own identity shows nothing of it.
    if (MountTable::hasMountBelow(folder)) return kMountInside;

    return refusalOf(moveToTrashVerified(*services.trash, folder, *pinned), kChangedDuringPreparation);
}

}  // namespace

std::string TrashOutcome::detail() const {
    std::string text = movedFolders == 0 ? std::string("No folders moved to Trash.")
                                         : "Moved " + std::to_string(movedFolders) + " of " +
                                               std::to_string(totalFolders) + " folder(s) to Trash.";
    if (failedFolders.empty()) text += " Empty Trash when you're ready to reclaim their space.";
    return text;
}

TrashOutcome trash(const Recommendation& recommendation, const std::string& expectedName,
                   const std::string* requiredManifest, const CleanupServices& services) {
    if (recommendation.paths.empty()) throw CleanupError("No scanned folders are available.");
    TrashOutcome outcome;
    outcome.totalFolders = static_cast<int>(recommendation.paths.size());
    for (const std::string& path : recommendation.paths) {
        if (std::optional<std::string> reason =
                checkAndMove(recommendation, path, expectedName, requiredManifest, services)) {
            outcome.failedFolders.push_back({path, std::move(*reason)});
        } else {
            ++outcome.movedFolders;
            outcome.movedPaths.push_back(path);
        }
    }
    services.pathsChanged(recommendation.paths);
    return outcome;
}

CleanupItemResult runOne(const Recommendation& recommendation, const CleanupServices& services) {
    try {
        const std::string& id = recommendation.id;
        const UserFolders folders = UserFolders::forHome(services.home);
        if (id == "playwright") return trashResult(recommendation, "ms-playwright", nullptr, services);
        if (id == "next") {
            const std::string manifest = "package.json";
            return trashResult(recommendation, ".next", &manifest, services);
        }
        if (id == "swiftpm") {
            const std::string manifest = "Package.swift";
            return trashResult(recommendation, ".build", &manifest, services);
        }
        if (id == "xcode") {
            const std::string standard = ToolLocations::xcodeDerivedData(folders);
            for (const std::string& path : recommendation.paths) {
                if (standardizedFilePath(path) != standard) {
                    throw CleanupError(std::string(PlatformWords::kNotStandardDerivedData));
                }
            }
            return trashResult(recommendation, "DerivedData", nullptr, services);
        }
        if (id == "npm") {
            return toolResult(recommendation,
                              cleanCache(recommendation, "npm", {"config", "get", "cache"},
                                         ToolLocations::npmFolder(folders),
                                         {"cache", "clean", "--force"}, services));
        }
        if (id == "uv") {
            return toolResult(recommendation, cleanCache(recommendation, "uv", {"cache", "dir"},
                                                         ToolLocations::uvCache(folders), {"cache", "prune"},
                                                         services));
        }
        if (id == "go") {
            return toolResult(recommendation,
                              cleanCache(recommendation, "go", {"env", "GOMODCACHE"},
                                         ToolLocations::goModules(folders),
                                         {"clean", "-modcache"}, services));
        }
        if (id == "pnpm") return toolResult(recommendation, cleanPnpmStore(recommendation, services));
        throw CleanupError("This recommendation cannot be cleaned in Tavrik.");
    } catch (const std::exception& error) {
        return itemResult(recommendation, false, error.what());
    } catch (...) {
        return itemResult(recommendation, false, "This item could not be cleaned.");
    }
}

CleanupReport run(const std::vector<Recommendation>& recommendations, const Progress& progress,
                  const CleanupServices& services) {
    std::vector<const Recommendation*> safe;
    for (const Recommendation& r : recommendations) {
        if (r.kind == RecommendationKind::safe) safe.push_back(&r);
    }
    const int total = static_cast<int>(safe.size());
    CleanupReport report;
    report.id = QUuid::createUuid();
    for (const Recommendation* item : safe) {
        if (progress) progress(item->title, static_cast<int>(report.results.size()), total);
        report.results.push_back(runOne(*item, services));
        if (progress) progress(item->title, static_cast<int>(report.results.size()), total);
    }
    return report;
}

namespace {
constexpr std::string_view kMoveGeneratedFolders = "Move generated folders to Trash";
}  // namespace

std::string actionDescription(const Recommendation& recommendation) {
    const std::string& id = recommendation.id;
    if (id == "playwright" || id == "next" || id == "swiftpm" || id == "xcode") {
        return std::string(kMoveGeneratedFolders);
    }
    if (id == "npm" || id == "uv" || id == "go" || id == "pnpm") return "Run the tool's own cache cleanup";
    return "Review manually";
}

void markItemsWithoutTrash(std::vector<Recommendation>& items, const Trash& trash) {
    for (Recommendation& item : items) {
        if (actionDescription(item) != kMoveGeneratedFolders || item.paths.empty()) continue;
        item.noTrash = std::none_of(item.paths.begin(), item.paths.end(),
                                    [&](const std::string& path) { return trash.canTrash(path); });
    }
}

}  // namespace CleanupExecutor
