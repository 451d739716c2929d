#include "Platform/PinnedItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"

namespace {

// The path the kernel keeps for an open descriptor; none when it names no path.
std::optional<std::string> descriptorPath(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(length));
            if (path.empty() || path.front() != '/') return std::nullopt;
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::optional<PinnedItem> PinnedItem::open(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return PinnedItem(descriptor, status);
}

PinnedItem::PinnedItem(PinnedItem&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), status_(other.status_) {}

PinnedItem& PinnedItem::operator=(PinnedItem&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        status_ = other.status_;
    }
    return *this;
}

PinnedItem::~PinnedItem() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> PinnedItem::currentPath() const {
    if (descriptor_ < 0) return std::nullopt;
    // Still linked somewhere: the kernel then names its path; an unlinked object has none.
    struct stat now;
    if (::fstat(descriptor_, &now) != 0 || now.st_nlink == 0) return std::nullopt;
    return descriptorPath(descriptor_);
}

bool putBackFromTrash(const TrashEntry& entry, const std::string& path) {
    const std::string target = Paths::standardized(path);
    const std::string name = Paths::lastComponent(target);
    const std::string folder = Paths::deletingLastComponent(target);
    if (name.empty() || target.front() != '/') return false;
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const bool named = descriptorPath(folderFd) == folder;
    const bool renamed =
        named && ::renameat2(AT_FDCWD, entry.item.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0;
    ::close(folderFd);
    // An info file left behind would only show the Trash an entry that is gone.
    if (renamed && !entry.info.empty()) ::unlink(entry.info.c_str());
    return renamed;
}

VerifiedTrashMove moveToTrashVerified(Trash& trash, const std::string& path, const PinnedItem& pinned) {
    const auto started = std::chrono::system_clock::now();
    JobOutcome<TrashEntry> trashed = trash.moveToTrash(path);
    if (!trashed) return {TrashMoveOutcome::failed, trashed.failureReason(), {}};
    const std::optional<std::string> now = pinned.currentPath();
    if (now && trash.holds(*now)) {
        // Something mounted inside the folder between the last check and the move went along:
        // emptying the Trash would then delete what that file system holds.
        if (!MountTable::hasMountBelow(*now)) return {TrashMoveOutcome::moved, {}, {}};
        TrashEntry entry{*now, trashed->item == *now ? trashed->info : std::string()};
        if (entry.info.empty()) {
            if (std::optional<TrashEntry> known = trash.entryMovedFrom(path, started); known && known->item == *now)
                entry.info = known->info;
        }
        if (putBackFromTrash(entry, path)) return {TrashMoveOutcome::mountInside, {}, {}};
        return {TrashMoveOutcome::mountInsideInTrash, {}, *now};
    }
    // Whatever stood at the path when the Trash acted went in instead of the checked item.
    const std::optional<TrashEntry> entry = trash.entryMovedFrom(path, started);
    if (!entry) return {TrashMoveOutcome::replacedInTrash, {}, {}};
    if (putBackFromTrash(*entry, path)) return {TrashMoveOutcome::replaced, {}, {}};
    return {TrashMoveOutcome::replacedInTrash, {}, entry->item};
}

std::optional<std::string> refusalOf(const VerifiedTrashMove& move, const std::string& replacedReason) {
    switch (move.outcome) {
        case TrashMoveOutcome::moved:
            return std::nullopt;
        case TrashMoveOutcome::failed:
            return move.error;
        case TrashMoveOutcome::replaced:
            return replacedReason;
        case TrashMoveOutcome::mountInside:
            return std::string(kMountInsideReason);
        case TrashMoveOutcome::mountInsideInTrash:
            return mountInsideInTrashReason(move.trashPath);
        case TrashMoveOutcome::replacedInTrash:
            break;
    }
    return withTrashLocation(replacedReason, move.trashPath);
}

std::string mountInsideInTrashReason(const std::string& trashPath) {
    return "Something was mounted inside this folder while it went to the Trash. It is in the Trash at " + trashPath +
           "; unmount what is inside it before you empty the Trash.";
}

std::string withTrashLocation(const std::string& reason, const std::string& trashPath) {
    const std::string where = trashPath.empty() ? "What took its place went to the Trash."
                                                : "What took its place is in the Trash at " + trashPath + ".";
    const size_t lastSentence = reason.rfind(". ");
    if (lastSentence != std::string::npos) {
        return reason.substr(0, lastSentence + 2) + where + " " + reason.substr(lastSentence + 2);
    }
    if (!reason.empty() && reason.back() == '.') return reason + " " + where;
    return reason + ". " + where;
}
