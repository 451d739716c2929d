#include "Scanning/OpenFolderStack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kOpenFrameWindow = 32;  // frames further below the top keep no descriptor
}

bool OpenFolderStack::push(int parentFd, const char* name, const FileKey& identity, size_t pathLength) {
    OwnedDescriptor fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) return false;
    const size_t listingStart = listing_.end();
    if (listing_.append(fd.get()) != 0) return false;
    frames_.push_back(Frame{std::move(fd), identity, listingStart, listing_.end(), listingStart, pathLength});
    if (frames_.size() > kOpenFrameWindow) frames_[frames_.size() - kOpenFrameWindow - 1].fd.reset();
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
    const Frame done = std::move(frames_.back());
    frames_.pop_back();
    listing_.truncate(done.listingStart);
    bool gaveUp = false;
    if (!frames_.empty() && !frames_.back().fd.isOpen()) {
        Frame& frame = frames_.back();
        frame.fd.reset(done.fd.isOpen() ? ::openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
        struct stat info {};
        if (!frame.fd.isOpen() || ::fstat(frame.fd.get(), &info) != 0 || !(FileKey::of(info) == frame.identity)) {
            frame.fd.reset();
            gaveUp = frame.nextEntry < frame.listingEnd;
            frame.nextEntry = frame.listingEnd;
        }
    }
    return gaveUp;
}

void OpenFolderStack::clear() {
    frames_.clear();
    listing_.truncate(0);
}
