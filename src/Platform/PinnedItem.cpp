/*
 * Keeps one object open by descriptor and answers later questions about it without trusting the
 * path it was opened by. open() records the status once, and isIn() compares that identity with
 * the item in the Trash entry's folder. currentPath() asks the kernel anew on each call, and
 * takeBack() uses the descriptor as the folder to rename into.
 */
#include "Platform/PinnedItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "Platform/Paths.h"

namespace {

// The path the kernel keeps for an open descriptor; none when it names no path.
std::optional<std::string> descriptorPath(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        // readlink() cuts a long path without an error, so a full buffer may hold only part of it;
        // the read is repeated with 8192 bytes, then more.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(length));
            // Pipes and sockets read as text such as "pipe:[123]", which is no path.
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
    // For an unlinked object the kernel's link reads as the old path with " (deleted)" added,
    // which would pass for a real path.
    if (::fstat(descriptor_, &now) != 0 || now.st_nlink == 0) return std::nullopt;
    return descriptorPath(descriptor_);
}

bool PinnedItem::takeBack(const TrashEntry& entry, const std::string& name) const {
    // With a slash in it, the name could lead out of the held folder.
    if (descriptor_ < 0 || name.empty() || name.find('/') != std::string::npos) return false;
    if (!entry.itemFolder || !entry.itemFolder->isOpen()) return false;
    const std::string inTrash = Paths::lastComponent(entry.item);
    // The kernel checks for the name and renames in one step, so nothing can take the name in
    // between and be overwritten.
    if (inTrash.empty() || ::renameat2(entry.itemFolder->get(), inTrash.c_str(), descriptor_, name.c_str(),
                                       RENAME_NOREPLACE) != 0)
        return false;
    // An info file left behind would only show the Trash an entry that is gone.
    const std::string info = Paths::lastComponent(entry.info);
    if (entry.infoFolder && entry.infoFolder->isOpen() && !info.empty())
        ::unlinkat(entry.infoFolder->get(), info.c_str(), 0);
    return true;
}

bool PinnedItem::isIn(const TrashEntry& entry) const {
    if (!entry.itemFolder || !entry.itemFolder->isOpen()) return false;
    const std::string inTrash = Paths::lastComponent(entry.item);
    struct stat there {};
    // Inode numbers are unique only within one file system, so the device must match too.
    return !inTrash.empty() &&
           ::fstatat(entry.itemFolder->get(), inTrash.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           there.st_dev == status_.st_dev && there.st_ino == status_.st_ino;
}
