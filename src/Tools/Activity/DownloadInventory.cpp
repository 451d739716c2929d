#include "Tools/Activity/DownloadInventory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "Platform/CheckedMove.h"
#include "Platform/GioTrash.h"
#include "Platform/NameCollation.h"
#include "Platform/Paths.h"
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
    // Each file on its own: one may be bound into the folder from another disk, or be a mount
    // point of the same disk.
    if (trash) {
        for (TrackedDownload& download : downloads)
            download.noTrash = trash->refusalFor(download.path);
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
    const std::string folder = downloadsFolder(environment.homeDirectory);
    CheckedMove move;
    move.path = download.path;
    move.kind = CheckedMove::Kind::regularFile;
    move.sentences = {MoveError::kNotInDownloadsText, MoveError::kChangedText, MoveError::kChangedText,
                      MoveError::kChangedText, MoveError::kChangedText};
    move.scope = [&folder](const std::string& item) -> std::optional<std::string> {
        if (Paths::deletingLastComponent(item) != folder) return MoveError::kNotInDownloadsText;
        return std::nullopt;
    };
    // A home moved to another disk and linked back, or a folder above it that is a link, is
    // where the user lives: only a link below the home is one inside the selection.
    move.chosen = {ChosenFolder::read(environment.homeDirectory)};
    move.recorded = [&download](const std::string&, const struct stat& status) {
        return static_cast<uint64_t>(status.st_dev) == download.device &&
               static_cast<uint64_t>(status.st_ino) == download.inode &&
               wholeSeconds(status.st_mtim.tv_sec) == download.modifiedAt;
    };
    // A download renamed since it was listed has no item at its path: it is reported as changed.
    const std::string item = Paths::standardizedFilePath(download.path);
    const CheckedMoveResult moved =
        CheckedMoves(environment.trash, environment.pathsChanged, {item}).move(move);
    if (moved.moved) return std::nullopt;
    switch (moved.refusedAt) {
        case CheckedMoveStep::scope:
        case CheckedMoveStep::link:
            return MoveError{MoveError::kNotInDownloads, moved.refusal};
        case CheckedMoveStep::trash:
            return MoveError{0, moved.refusal};
        case CheckedMoveStep::mount:
            // A mount point is refused in the Trash's words, as the listing marks one.
            if (moved.mountPoint) return MoveError{0, moved.refusal};
            break;
        case CheckedMoveStep::moved:
            if (moved.trashRefused) return MoveError{0, moved.refusal};
            break;
        default:
            break;
    }
    return MoveError{MoveError::kChanged, moved.refusal};
}

}  // namespace DownloadInventory
