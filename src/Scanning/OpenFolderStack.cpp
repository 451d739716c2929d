#include "Scanning/OpenFolderStack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kOpenFrameWindow = 32;  // frames further below the top keep no descriptor
}

bool OpenFolderStack::push(int parentFd, const char* name, const FileKey& identity, size_t pathLength) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t listingStart = listing_.end();
    if (listing_.append(fd) != 0) {
        ::close(fd);
        return false;
    }
    frames_.push_back(Frame{fd, identity, listingStart, listing_.end(), listingStart, pathLength});
    if (frames_.size() > kOpenFrameWindow) {
        Frame& oldest = frames_[frames_.size() - kOpenFrameWindow - 1];
        if (oldest.fd >= 0) {
            ::close(oldest.fd);
            oldest.fd = -1;
        }
    }
    return true;
}

std::optional<DirectoryListing::Entry> OpenFolderStack::nextEntry() {
    Frame& frame = frames_.back();
    if (frame.nextEntry >= frame.listingEnd) return std::nullopt;
    const DirectoryListing::Entry entry = listing_.entry(frame.nextEntry);
    frame.nextEntry = entry.next;
    return entry;
}

bool OpenFolderStack::pop() {
    const Frame done = frames_.back();
    frames_.pop_back();
    listing_.truncate(done.listingStart);
    bool gaveUp = false;
    if (!frames_.empty() && frames_.back().fd < 0) {
        Frame& frame = frames_.back();
        frame.fd = done.fd >= 0 ? ::openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        struct stat info {};
        if (frame.fd < 0 || ::fstat(frame.fd, &info) != 0 || !(FileKey::of(info) == frame.identity)) {
            if (frame.fd >= 0) ::close(frame.fd);
            frame.fd = -1;
            gaveUp = frame.nextEntry < frame.listingEnd;
            frame.nextEntry = frame.listingEnd;
        }
    }
    if (done.fd >= 0) ::close(done.fd);
    return gaveUp;
}

void OpenFolderStack::clear() {
    for (const Frame& frame : frames_) {
        if (frame.fd >= 0) ::close(frame.fd);
    }
    frames_.clear();
    listing_.truncate(0);
}
