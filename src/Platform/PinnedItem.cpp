#include "Platform/PinnedItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <utility>
#include <vector>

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

bool PinnedItem::takeBack(const TrashEntry& entry, const std::string& name) const {
    if (descriptor_ < 0 || name.empty() || name.find('/') != std::string::npos) return false;
    if (::renameat2(AT_FDCWD, entry.item.c_str(), descriptor_, name.c_str(), RENAME_NOREPLACE) != 0) return false;
    // An info file left behind would only show the Trash an entry that is gone.
    if (!entry.info.empty()) ::unlink(entry.info.c_str());
    return true;
}
