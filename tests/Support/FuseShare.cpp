/*
 * Mounts a tiny file system of empty folders and answers the kernel's requests for it from one
 * server thread. The constructor opens the device, mounts it, makes a wake-up pipe and starts the
 * thread last; serve() then reads one request at a time and hands it to answer(), which writes the
 * reply where one is due. The folder list is fixed before the thread starts, so it is read without
 * a lock, and the test steers the running thread through atomics. The destructor wakes and joins
 * the thread before it closes the device.
 */
#include "Support/FuseShare.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace tavrik::test {

namespace {

constexpr uint64_t kRoot = FUSE_ROOT_ID;
// The kernel refuses a read into a buffer too small for its largest request, so this has to stay
// well above the max_write announced in the FUSE_INIT answer.
constexpr size_t kBufferSize = 128 * 1024;

size_t align8(size_t size) {
    // Rounds up to a multiple of 8: 26 becomes 32, and 32 stays 32.
    return (size + 7) & ~static_cast<size_t>(7);
}

}  // namespace

FuseShare::FuseShare(const std::string& folder, std::vector<std::string> folders)
    : folder_(folder), folders_(std::move(folders)) {
    device_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device_ < 0) {
        whyNot_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The descriptor ties the mount to this open device. The root mode is read as octal, and 40000
    // is the directory type.
    const std::string options = "fd=" + std::to_string(device_) + ",rootmode=40000,user_id=" +
                                std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    if (::mount("tavrik-test-share", folder_.c_str(), "fuse.tavrikshare", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        // Read before the close below, which may change errno.
        whyNot_ = std::string("mount: ") + std::strerror(errno);
        ::close(device_);
        // Keeps the destructor from closing the same number a second time.
        device_ = -1;
        return;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        whyNot_ = "pipe";
        return;
    }
    ready_ = true;
    // Started once the device, the pipe and the folders are set, as the thread uses them at once.
    server_ = std::thread([this] { serve(); });
}

FuseShare::~FuseShare() {
    if (server_.joinable()) {
        stop_ = true;
        // The byte is never read back, so a poll that begins after this write returns at once too.
        // It also ends a held share, which polls nothing but this pipe.
        const char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        // Joined before the device is closed, so the thread can't read from a descriptor that is
        // gone or has been reused.
        server_.join();
    }
    // Ending the connection fails every request still waiting; then the mount goes.
    if (device_ >= 0) ::close(device_);
    // Detaching takes the mount out of the tree even while something still uses it.
    if (ready_) ::umount2(folder_.c_str(), MNT_DETACH);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void FuseShare::serve() {
    std::vector<char> buffer(kBufferSize);
    bool initialised = false;
    while (!stop_) {
        // Held, requests are left in the kernel's queue unread: a look-up waiting there can still
        // be killed, where one read and never answered could not (the kernel waits out a request
        // its file system has taken, and this process could never end).
        pollfd waits[2] = {{wake_[0], POLLIN, 0}, {device_, POLLIN, 0}};
        // Counting one entry leaves the device out of the wait while the share is held; otherwise
        // a queued request would make the loop spin.
        if (::poll(waits, held_ ? 1 : 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // hold() may have come while the poll was waiting on the device too, so the flag is looked
        // at again before anything is read.
        if (stop_ || held_ || (waits[1].revents & POLLIN) == 0) continue;
        // A slow share's delay passes before the request is taken up, while it can still be
        // killed; once read, it is answered at once.
        if (const int delay = delayMs_.load(); delay > 0 && initialised) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            if (stop_ || held_) continue;
        }
        const ssize_t length = ::read(device_, buffer.data(), buffer.size());
        if (length < static_cast<ssize_t>(sizeof(fuse_in_header))) {
            // ENOENT means that the request was withdrawn before it was read, so the next one is
            // waited for.
            if (length < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
            return;  // the connection ended
        }
        const auto* header = reinterpret_cast<const fuse_in_header*>(buffer.data());
        // Tested before the flag is set, so FUSE_INIT is not counted. Counting comes before the
        // answer: once a caller's look-up returns, its request is in the total.
        if (initialised) ++requests_;
        initialised = initialised || header->opcode == FUSE_INIT;
        answer(buffer.data(), static_cast<size_t>(length));
    }
}

void FuseShare::answer(const char* request, size_t length) {
    const auto* in = reinterpret_cast<const fuse_in_header*>(request);
    const char* body = request + sizeof(fuse_in_header);
    const size_t bodyLength = length - sizeof(fuse_in_header);
    // Takes a positive errno, which the protocol wants negated, and repeats the request's unique
    // number so that the kernel can match the answer. An error goes out as the header alone.
    // Header and payload go in a single writev because the kernel takes each write as one whole
    // reply of exactly `len` bytes.
    const auto reply = [&](int error, const void* payload, size_t size) {
        fuse_out_header out{};
        out.len = static_cast<uint32_t>(sizeof out + (error == 0 ? size : 0));
        out.error = -error;
        out.unique = in->unique;
        iovec parts[2] = {{&out, sizeof out}, {const_cast<void*>(payload), error == 0 ? size : 0}};
        (void)!::writev(device_, parts, error == 0 && size > 0 ? 2 : 1);
    };
    // Node 1 is the root, node 2 + i the folder i.
    const auto attributes = [&](uint64_t node) {
        fuse_attr attr{};
        attr.ino = node;
        attr.mode = S_IFDIR | 0755;
        // A directory has two links and one more for each folder in it, so a root with three
        // folders shows 5.
        attr.nlink = node == kRoot ? 2 + static_cast<uint32_t>(folders_.size()) : 2;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        attr.blksize = 4096;
        return attr;
    };
    // With three folders the nodes 2, 3 and 4 are known, and 5 is not.
    const auto known = [&](uint64_t node) { return node == kRoot || (node >= 2 && node < 2 + folders_.size()); };

    switch (in->opcode) {
        case FUSE_INIT: {
            const auto* init = reinterpret_cast<const fuse_init_in*>(body);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Both sides have to speak the older of the two minor versions.
            out.minor = std::min<uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init->max_readahead;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 4096;
            out.time_gran = 1;
            reply(0, &out, sizeof out);
            return;
        }
        case FUSE_LOOKUP: {
            // The name ends in a null; the bound keeps the search for it inside the request.
            const std::string_view name(body, strnlen(body, bodyLength));
            const auto found = std::find(folders_.begin(), folders_.end(), name);
            if (in->nodeid != kRoot || found == folders_.end()) {
                reply(ENOENT, nullptr, 0);
                return;
            }
            // Nothing is kept: every look-up asks the share again, as a share that may change does.
            fuse_entry_out entry{};
            // The validity times left at zero in the entry are what keeps the kernel from caching
            // it. The first folder, at position 0, becomes node 2.
            entry.nodeid = 2 + static_cast<uint64_t>(found - folders_.begin());
            entry.attr = attributes(entry.nodeid);
            reply(0, &entry, sizeof entry);
            return;
        }
        case FUSE_GETATTR: {
            if (!known(in->nodeid)) {
                reply(ENOENT, nullptr, 0);
                return;
            }
            fuse_attr_out out{};
            out.attr = attributes(in->nodeid);
            reply(0, &out, sizeof out);
            return;
        }
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            out.fh = in->nodeid;
            reply(0, &out, sizeof out);
            return;
        }
        case FUSE_READDIR: {
            const auto* read = reinterpret_cast<const fuse_read_in*>(body);
            std::vector<std::pair<std::string, uint64_t>> entries = {{".", in->nodeid}, {"..", kRoot}};
            if (in->nodeid == kRoot) {
                for (size_t i = 0; i < folders_.size(); ++i)
                    entries.emplace_back(folders_[i], 2 + i);
            }
            std::vector<char> listing;
            // The offset is the index of the next entry to list. Past the last entry the listing
            // stays empty, and an empty reply tells the kernel that the folder has ended.
            for (size_t i = read->offset; i < entries.size(); ++i) {
                const size_t size = align8(FUSE_NAME_OFFSET + entries[i].first.size());
                // Only whole records fit in a reply; the kernel asks for the rest with the offset
                // of the last one it got.
                if (listing.size() + size > read->size) break;
                const size_t at = listing.size();
                // The zeros also fill the padding after the name. Growing the vector may move it,
                // so the record's pointer is taken anew after this.
                listing.resize(at + size, 0);
                auto* dirent = reinterpret_cast<fuse_dirent*>(listing.data() + at);
                dirent->ino = entries[i].second;
                // The place to go on from after this entry: for entry 0 it is 1.
                dirent->off = i + 1;
                dirent->namelen = static_cast<uint32_t>(entries[i].first.size());
                dirent->type = DT_DIR;
                std::memcpy(listing.data() + at + FUSE_NAME_OFFSET, entries[i].first.data(), entries[i].first.size());
            }
            reply(0, listing.data(), listing.size());
            return;
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            // 1000 blocks of 4096 bytes make 4,096,000 bytes, half of them free.
            out.st.blocks = 1000;
            out.st.bfree = 500;
            out.st.bavail = 500;
            out.st.bsize = 4096;
            out.st.frsize = 4096;
            out.st.namelen = 255;
            reply(0, &out, sizeof out);
            return;
        }
        case FUSE_RELEASEDIR:
        case FUSE_RELEASE:
        case FUSE_ACCESS:
            reply(0, nullptr, 0);
            return;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
        case FUSE_DESTROY:
            return;  // no answer is awaited
        default:
            // Other requests still get an answer, since a caller would otherwise wait for one
            // until the share ends.
            reply(ENOSYS, nullptr, 0);
            return;
    }
}

}  // namespace tavrik::test
