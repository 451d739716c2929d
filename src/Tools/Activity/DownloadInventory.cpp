#include "Tools/Activity/DownloadInventory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "Platform/GioTrash.h"
#include "Platform/NameCollation.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Platform/Trash.h"

namespace DownloadInventory {
namespace {

Timestamp wholeSeconds(int64_t seconds) {
    return Timestamp(std::chrono::seconds(seconds));
}

// Allocated blocks times 512, or the logical size when that does not fit; never negative.
int64_t allocatedBytes(uint64_t blocks, uint64_t size) {
    constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (blocks <= kLargest / 512) return static_cast<int64_t>(blocks * 512);
    return size <= kLargest ? static_cast<int64_t>(size) : 0;
}

// The entry `name` of the folder open as `folderFd`, listed as `path`, when it is a regular file
// added within [earliest, latest].
std::optional<TrackedDownload> downloadAt(int folderFd, const char* name, const std::string& path, Timestamp earliest,
                                          Timestamp latest) {
    struct statx status {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &status) !=
        0) {
        return std::nullopt;
    }
    if (!(status.stx_mask & STATX_TYPE) || !S_ISREG(status.stx_mode)) return std::nullopt;
    const Timestamp modified = wholeSeconds(status.stx_mtime.tv_sec);
    // File systems that keep no birth time list a file by its modification time.
    const Timestamp born = (status.stx_mask & STATX_BTIME) ? wholeSeconds(status.stx_btime.tv_sec) : modified;
    const Timestamp added = std::max(born, modified);
    if (added < earliest || added > latest) return std::nullopt;
    return TrackedDownload{
        .path = path,
        .bytes = allocatedBytes(status.stx_blocks, status.stx_size),
        .addedAt = added,
        .modifiedAt = modified,
        .device = static_cast<uint64_t>(::makedev(status.stx_dev_major, status.stx_dev_minor)),
        .inode = status.stx_ino,
    };
}

std::atomic<uint64_t> listingSequence{0};

}  // namespace

std::string downloadsFolder(const std::string& homeDirectory) {
    return Paths::standardized(Paths::appending(homeDirectory, "Downloads"));
}

std::vector<TrackedDownload> collect(Timestamp now, const std::string& homeDirectory, const Trash* trash) {
    const std::string folder = downloadsFolder(homeDirectory);
    std::vector<TrackedDownload> downloads;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return downloads;
    const Timestamp earliest = now - kWindow;
    const Timestamp latest = now + kAhead;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (std::optional<TrackedDownload> download =
                downloadAt(::dirfd(directory), entry->d_name, Paths::appending(folder, name), earliest, latest)) {
            downloads.push_back(std::move(*download));
        }
    }
    ::closedir(directory);

    std::sort(downloads.begin(), downloads.end(), [](const TrackedDownload& a, const TrackedDownload& b) {
        if (a.addedAt != b.addedAt) return a.addedAt > b.addedAt;
        return NameCollation::comparePlain(a.path, b.path) < 0;
    });
    if (downloads.size() > kLimit) downloads.resize(kLimit);
    if (trash && !downloads.empty() && !trash->canTrash(downloads.front().path)) {
        for (TrackedDownload& download : downloads) download.noTrash = true;
    }
    return downloads;
}

std::vector<TrackedDownload> collect(Timestamp now) {
    const GioTrash trash;
    return collect(now, Paths::homeDirectory(), &trash);
}

uint64_t takeListingSequence() {
    return listingSequence.fetch_add(1, std::memory_order_acq_rel) + 1;
}

CollectedDownloads collectWithSequence(Timestamp now, const std::string& homeDirectory, const Trash* trash) {
    const uint64_t sequence = takeListingSequence();
    return CollectedDownloads{collect(now, homeDirectory, trash), sequence};
}

std::optional<MoveError> moveToTrash(const TrackedDownload& download, const MoveEnvironment& environment) {
    const MoveError notInDownloads{MoveError::kNotInDownloads, MoveError::kNotInDownloadsText};
    const MoveError changed{MoveError::kChanged, MoveError::kChangedText};

    const std::string folder = downloadsFolder(environment.homeDirectory);
    const std::string item = Paths::standardized(download.path);
    if (!item.starts_with('/') || Paths::deletingLastComponent(item) != folder) return notInDownloads;
    // The resolver keeps what does not exist as written, so a download renamed since it was
    // listed gets past here and is reported as changed below.
    if (Paths::resolvingSymlinks(item) != item) return notInDownloads;

    // The identity is read from the object that will be moved, which is held from here on so the
    // move can be confirmed afterwards.
    const std::optional<PinnedItem> pinned = PinnedItem::open(item);
    if (!pinned) return changed;
    const struct stat& status = pinned->status();
    if (!S_ISREG(status.st_mode)) return changed;
    if (static_cast<uint64_t>(status.st_dev) != download.device) return changed;
    if (static_cast<uint64_t>(status.st_ino) != download.inode) return changed;
    if (wholeSeconds(status.st_mtim.tv_sec) != download.modifiedAt) return changed;

    if (!environment.trash) return MoveError{0, "The Trash is not available."};
    const VerifiedTrashMove move = moveToTrashVerified(*environment.trash, item, *pinned);
    switch (move.outcome) {
        case TrashMoveOutcome::moved:
            break;
        case TrashMoveOutcome::failed:
            return MoveError{0, move.error};
        case TrashMoveOutcome::replaced:
            return changed;
        case TrashMoveOutcome::replacedInTrash:
            return MoveError{MoveError::kChanged, withTrashLocation(MoveError::kChangedText, move.trashPath)};
        case TrashMoveOutcome::mountInside:
        case TrashMoveOutcome::mountInsideInTrash:
            return MoveError{MoveError::kChanged, *refusalOf(move, MoveError::kChangedText)};
    }
    if (environment.pathsChanged) environment.pathsChanged({item});
    return std::nullopt;
}

}  // namespace DownloadInventory
