#pragma once
// The recent files of the user's Downloads folder ("Downloads" directly inside the home
// folder): listing them, and moving one to the Trash after making sure it is still the file
// that was listed. No state of its own; any thread; both operations block on the file system.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"
#include "Tools/Activity/TrackedDownload.h"
#include "Platform/PathsChanged.h"

class Trash;

namespace DownloadInventory {

inline constexpr size_t kLimit = 80;
inline constexpr std::chrono::seconds kWindow{2'592'000};  // 30 days back
inline constexpr std::chrono::seconds kAhead{86'400};      // a day ahead, for a clock set back

// "<home>/Downloads", standardized.
std::string downloadsFolder(const std::string& homeDirectory);

// The regular files directly inside the Downloads folder, hidden ones included, whose `addedAt`
// lies between 30 days before `now` and a day after it (both inclusive): later `addedAt` first,
// equal ones by path in code-point order of their composed form, at most 80. Links, folders and
// anything else are skipped; an entry whose status cannot be read is left out; a folder that
// cannot be listed gives an empty list. With a `trash`, each file is marked `noTrash` with why it
// cannot take it (asked about every file).
std::vector<TrackedDownload> collect(Timestamp now, const std::string& homeDirectory, const Trash* trash = nullptr);
// The same for the user's own home folder, asking the real Trash.
std::vector<TrackedDownload> collect(Timestamp now);

// A number that grows with every call, in every thread: taken right before a listing begins and
// right after a download went to the Trash, it tells whether a list may predate a move or
// another list (CollectedDownloads).
uint64_t takeListingSequence();
// `collect` with the sequence taken right before it lists.
CollectedDownloads collectWithSequence(Timestamp now, const std::string& homeDirectory, const Trash* trash = nullptr);

// Why a download was not moved. Codes 1 and 2 are the inventory's own ("TavrikTracker"); a
// refusal of the Trash itself keeps the system's message with code 0.
struct MoveError {
    static constexpr const char* kDomain = "TavrikTracker";
    static constexpr int kNotInDownloads = 1;
    static constexpr int kChanged = 2;
    static constexpr const char* kNotInDownloadsText = "This item is no longer directly inside Downloads.";
    static constexpr const char* kChangedText = "This download changed. Refresh the list before moving it.";

    int code = 0;
    std::string message;  // shown to the user as it is

    bool operator==(const MoveError&) const = default;
};

struct MoveEnvironment {
    std::string homeDirectory;  // standardized
    std::shared_ptr<Trash> trash;  // none: no disk has a Trash
    // Told the download's path (standardized) after every move, moved or not; any thread.
    PathsChanged pathsChanged;
};

// Moves `download` to the Trash through the checked move (CheckedMove). Its own checks: the
// parent is the Downloads folder (else code 1, as for a symbolic link on the path), and the file
// there is a regular file with the recorded device, inode and modification second (else code 2,
// as for anything that changed while it was checked or went to the Trash in its place, put back,
// or said where it is in the Trash). A mount point, a disk without a Trash or the Trash's own
// refusal gives code 0 with its message. None on success.
std::optional<MoveError> moveToTrash(const TrackedDownload& download, const MoveEnvironment& environment);

}  // namespace DownloadInventory
