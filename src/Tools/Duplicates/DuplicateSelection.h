#pragma once
// Which copies of a duplicate group the user may move to the Trash, which copy is most worth
// keeping, and which copies become selected when one is kept. A copy with a reason stays where it
// is: it is never selected and never moved, though it can still be shown in the file manager.
//
// Pure functions over values. The scope is always the folder the search ran on
// (`DuplicateScanResult::scope`); `folders` are the user's home folder and base folders, the
// user's own unless a caller passes others. Safe on any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Platform/UserFolders.h"
#include "Scanning/PlatformWords.h"
#include "Tools/Duplicates/DuplicateScanResult.h"

namespace DuplicateSelection {

// The folders of the user the process runs as.
inline UserFolders ownFolders() { return UserFolders::forHome(Paths::homeDirectory()); }

inline constexpr std::string_view kSystemLocation = PlatformWords::kSystemLocationStays;
inline constexpr std::string_view kOutsideScope = "Only copies inside the selected folder can be moved to Trash.";
inline constexpr std::string_view kUserLibrary = PlatformWords::kUserLibraryStays;
inline constexpr std::string_view kInsidePackage = PlatformWords::kInsidePackageStays;
inline constexpr std::string_view kInsideLibrary = PlatformWords::kInsideLibraryStays;
inline constexpr std::string_view kHidden = PlatformWords::kHiddenStays;
inline constexpr std::string_view kNoTrash = Trash::kNoTrashReason;

// The folders whose contents never leave: the system and application locations first, then the
// Linux system folders (SystemFolders).
const std::vector<std::string>& protectedRoots();
// Lower-case extensions of the app and media packages whose contents never leave.
const std::array<std::string_view, 10>& packageExtensions();

// Why the copy must stay where it is, or none when it may be moved. The copy's path and the scope
// are standardized first; a whole-disk scope ("/") only lets copies inside the home folder go.
// The home folder's own rules come before the system locations, since a home folder may itself
// live in one ("/var/home/<user>"); the user's base folders (caches, settings, data, state) are
// the user's Library. A copy on a disk without a Trash stays last of all.
std::optional<std::string_view> finderOnlyReason(const DuplicateFile& file, const std::string& scope,
                                                 const UserFolders& folders = ownFolders());
// The same rules but the last: why the copy's place keeps it, whatever its disk. A move asks the
// Trash itself whether the disk has one.
std::optional<std::string_view> placeReason(const DuplicateFile& file, const std::string& scope,
                                            const UserFolders& folders = ownFolders());

// How much the copy is worth keeping (higher: more): 1000 for a copy that must stay; otherwise
// 180 inside Documents, Pictures, Videos or Music of the home folder and 100 elsewhere, 45 more on
// the Desktop, 40 less in Downloads, 30 less for a name that reads like a copy, and one less per
// path component (at most 20).
int64_t keepScore(const DuplicateFile& file, const std::string& scope, const UserFolders& folders = ownFolders());

// How well a copy's folder keeps it, best first. Hidden and temporary folders are where a user
// does not look and what the system clears; the user's cache folder is what cache cleaners
// delete, the Trash what emptying it deletes: a copy kept only there is as good as lost. A
// folder a project happens to call "cache" is an ordinary folder: the keep score decides.
enum class KeepPlace {
    lasting,            // an ordinary folder
    hiddenOrTemporary,  // a component begins with "." (the name included), a folder is "tmp"/"temp",
                        // a temporary root below the home or scope holds it ("/tmp", "/var/tmp",
                        // $TMPDIR), or the disk has no Trash
    cacheOrTrash,       // the cache base folder, a folder named ".cache", or a Trash
};
// Reads the path and the record only, never the disk; letter case is ignored in folder names.
// Names and temporary roots are judged only below the home folder for a copy in it, else below the
// scope, so that where the home or the searched folder happens to lie changes no copy's place
// against another.
KeepPlace keepPlace(const DuplicateFile& file, const std::string& scope, const UserFolders& folders = ownFolders());

// The copies to select so that the best copy of the group stays: the copy in the best place (so a
// copy in an ordinary folder is kept over one only found in a hidden, temporary or cache folder or
// the Trash), then the highest score, then the older creation second, then the path that comes
// first in the file manager's name order, then the earlier copy of the group. A copy that must
// stay is never selected, wherever the kept copy is.
std::set<std::string> smartSelect(const DuplicateGroup& group, const std::string& scope,
                                  const UserFolders& folders = ownFolders());

// Every copy of the group but `keeping` that may be moved; empty when `keeping` (matched by path)
// is not in the group.
std::set<std::string> selectExtras(const DuplicateGroup& group, const DuplicateFile& keeping,
                                   const std::string& scope, const UserFolders& folders = ownFolders());

}  // namespace DuplicateSelection
