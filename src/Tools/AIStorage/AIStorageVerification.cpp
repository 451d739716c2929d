// The two rules that stand between a measured location and the Trash: approval from the record
// alone, and the re-walk that proves the folder is still what the scan measured.

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Scanning/ScanFolderIdentity.h"
#include "Tools/AIStorage/AIStorageScanner.h"

namespace AIStorageScanner {
namespace {

// What both rules ask of the record before anything else.
bool isMeasuredCleanable(const AIStorageLocation& location) {
    return location.cleanable && location.status == AIStorageStatus::measured && location.fingerprint &&
           location.bytes >= 1;
}

// Only what lies inside the home folder, or inside one of the user's own base folders (which may
// live elsewhere), can pass; a base folder set to "/" admits nothing.
bool isInsideUserFolders(const std::string& folder, const UserFolders& folders) {
    if (folders.home.size() > 1 && Paths::isInside(folder, folders.home)) return true;
    for (const std::string* base : folders.baseFolders()) {
        if (base->size() > 1 && Paths::isInside(folder, *base)) return true;
    }
    return false;
}

}  // namespace

bool isApprovedCleanupLocation(const AIStorageLocation& location) {
    return isApprovedCleanupLocation(location, approvedCleanupPaths());
}

bool isApprovedCleanupLocation(const AIStorageLocation& location, const std::set<std::string>& approved) {
    return !location.noTrash && isApprovedKind(location, approved);
}

bool isApprovedKind(const AIStorageLocation& location, const std::set<std::string>& approved) {
    if (!isMeasuredCleanable(location) || location.isCustom) return false;
    if (location.kind != AIStorageKind::cache && location.kind != AIStorageKind::logs) return false;
    return approved.contains(location.path);
}

std::vector<ChosenFolder> chosenFolders(const UserFolders& folders) {
    std::vector<ChosenFolder> chosen;
    if (folders.home.size() > 1) chosen.push_back(ChosenFolder::read(folders.home));
    for (const std::string* base : folders.baseFolders()) {
        if (base->size() > 1 && !Paths::isSameOrInside(*base, folders.home))
            chosen.push_back(ChosenFolder::read(*base));
    }
    return chosen;
}

bool stillMatches(const AIStorageLocation& location, const AIStorageWalkProgress& progress,
                  const AIStorageServices& services) {
    return stillMatches(location, progress, services, chosenFolders(services.folders()));
}

bool stillMatches(const AIStorageLocation& location, const AIStorageWalkProgress& progress,
                  const AIStorageServices& services, const std::vector<ChosenFolder>& chosen) {
    if (!isMeasuredCleanable(location)) return false;
    const std::string folder = Paths::standardized(location.path);
    if (!isInsideUserFolders(folder, services.folders())) return false;
    // The scan walked the folder where the user's folders led (with no link below them), and
    // fingerprinted entries by that path: the same string is walked again. A link below them, or
    // one of them leading elsewhere now, is another folder.
    const std::string walkedPath = leadsBelowChosen(folder, chosen);
    if (Paths::resolvingSymlinks(folder) != walkedPath) return false;

    const std::optional<ScanFolderIdentity> before = ScanFolderIdentity::read(walkedPath);
    if (!before) return false;
    // A volume mounted inside (a bind mount of the same device included, which the walk's device
    // fence lets through) would leave with the folder and be emptied with the Trash.
    if (MountTable::hasMountBelow(walkedPath)) return false;

    // Nobody sets this one: the walk must see the whole folder to say it is unchanged.
    const ScanCancellation uncancellable;
    AIStorageWalkTally tally;
    int64_t checked = 0;
    AIStorageWalkProgress counting;
    if (progress) {
        counting = [&](int64_t entries) {
            checked += entries;
            progress(checked);
        };
    }
    const AIStorageMeasurement walked =
        measure(walkedPath, before->device, uncancellable, tally, nullptr, true, counting, services);

    const std::optional<ScanFolderIdentity> after = ScanFolderIdentity::read(walkedPath);
    if (!after || !after->sameAs(*before)) return false;
    return walked.fingerprint && *walked.fingerprint == *location.fingerprint && tally.unreadable == 0;
}

}  // namespace AIStorageScanner
