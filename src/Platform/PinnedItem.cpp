#include "Platform/PinnedItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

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
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor_);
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

VerifiedTrashMove moveToTrashVerified(Trash& trash, const std::string& path, const PinnedItem& pinned) {
    if (std::optional<std::string> error = trash.moveToTrash(path)) {
        return {TrashMoveOutcome::failed, std::move(*error)};
    }
    const std::optional<std::string> now = pinned.currentPath();
    if (!now || !trash.holds(*now)) return {TrashMoveOutcome::replaced, {}};
    return {TrashMoveOutcome::moved, {}};
}

std::optional<std::string> refusalOf(const VerifiedTrashMove& move, const std::string& replacedReason) {
    switch (move.outcome) {
        case TrashMoveOutcome::moved:
            return std::nullopt;
        case TrashMoveOutcome::failed:
            return move.error;
        case TrashMoveOutcome::replaced:
            break;
    }
    return replacedReason;
}
