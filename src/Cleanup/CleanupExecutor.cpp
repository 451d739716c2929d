#include "Cleanup/CleanupExecutor.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "Cleanup/CleanupExecutorSteps.h"
#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Platform/UserFolders.h"
#include "Scanning/ScanFolderIdentity.h"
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

// One folder of the recommendation for the checked move: its own checks are the expected name
// (never "/" or the home folder), the manifest beside it and the identity the scan recorded.
CheckedMove folderMove(const Recommendation& recommendation, const std::string& path,
                       const std::string& expectedName, const std::string* manifest, const CleanupServices& services) {
    CheckedMove move;
    move.path = path;
    move.kind = CheckedMove::Kind::folder;
    move.sentences = {kUnexpectedFolder, kChangedSinceScan, kChangedDuringPreparation, kMountInside,
                      kChangedDuringPreparation};
    move.scope = [&expectedName, &services](const std::string& folder) -> std::optional<std::string> {
        if (Paths::lastComponent(folder) != expectedName || folder == "/" || folder == services.home)
            return kUnexpectedFolder;
        return std::nullopt;
    };
    if (manifest) {
        move.ownChecks = [manifest](const std::string& folder) -> std::optional<std::string> {
            struct stat manifestStat;
            const std::string manifestPath = Paths::appending(Paths::deletingLastComponent(folder), *manifest);
            if (::stat(manifestPath.c_str(), &manifestStat) != 0) return kManifestMissing;
            return std::nullopt;
        };
    }
    move.chosen = services.chosen;
    const auto stored = recommendation.folderIdentities.find(path);
    move.recorded = [&recommendation, stored](const std::string&, const struct stat& status) {
        const std::optional<ScanFolderIdentity> now = ScanFolderIdentity::of(status);
        return stored != recommendation.folderIdentities.end() && now && now->sameAs(stored->second);
    };
    return move;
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
    const CheckedMoves moves(services.trash, services.pathsChanged, recommendation.paths);
    for (const std::string& path : recommendation.paths) {
        // Said in the confirmation: a folder no Trash can take stays, and is not tried.
        if (const auto refused = recommendation.refusedFolders.find(path);
            refused != recommendation.refusedFolders.end()) {
            outcome.failedFolders.push_back({path, std::string(refused->second.sentence())});
            continue;
        }
        const CheckedMoveResult moved =
            moves.move(folderMove(recommendation, path, expectedName, requiredManifest, services));
        if (moved.moved) {
            ++outcome.movedFolders;
            outcome.movedPaths.push_back(path);
        } else {
            outcome.failedFolders.push_back({path, moved.refusal});
        }
    }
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
                  const CleanupServices& given) {
    CleanupServices services = given;
    // Where the home folder and the mapped folder lead, read once for the whole run.
    services.chosen.clear();
    for (const std::string* folder : {&services.home, &services.mappedFolder}) {
        if (!folder->empty()) services.chosen.push_back(ChosenFolder::read(*folder));
    }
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
        item.noTrash = {};
        item.refusedFolders.clear();
        if (actionDescription(item) != kMoveGeneratedFolders || item.paths.empty()) continue;
        for (const std::string& path : item.paths) {
            if (const TrashRefusal refusal = trash.refusalFor(path)) item.refusedFolders.emplace(path, refusal);
        }
        // Refused as a whole only when every folder is; then for the first folder's reason.
        if (item.refusedFolders.size() == std::set<std::string>(item.paths.begin(), item.paths.end()).size())
            item.noTrash = item.refusedFolders.at(item.paths.front());
    }
}

}  // namespace CleanupExecutor
