#pragma once
// One recent file of the user's Downloads folder, as the Downloads inventory lists it and the
// activity tracker keeps it. A plain value; any thread.
//
// `device`, `inode` and `modifiedAt` are the identity a later move to the Trash compares
// against; `path`, `bytes` and `addedAt` are what the space tracker shows.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"
#include "Platform/Trash.h"

struct TrackedDownload {
    std::string path;   // the Downloads folder's path, "/", the file name; also the identity
    int64_t bytes = 0;  // allocated bytes, never negative
    Timestamp addedAt{};     // the later of birth and modification time, whole seconds
    Timestamp modifiedAt{};  // whole seconds
    uint64_t device = 0;     // the full 64-bit st_dev
    uint64_t inode = 0;
    // Why the Trash cannot take the file (its disk has no Trash this user can use, or the file is
    // a mount point): it is listed, never offered for a move. Found anew for every file by every
    // listing; not kept in the archive.
    TrashRefusal noTrash{};

    const std::string& id() const { return path; }
    bool operator==(const TrackedDownload&) const = default;
};

// A downloads list with the point at which its listing began (DownloadInventory::
// takeListingSequence): a list begun before another list was applied, or before a download was
// moved to the Trash, is older than what the tracker holds and is dropped.
struct CollectedDownloads {
    std::vector<TrackedDownload> downloads;
    uint64_t sequence = 0;

    bool operator==(const CollectedDownloads&) const = default;
};
