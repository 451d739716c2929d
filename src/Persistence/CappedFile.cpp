#include "Persistence/CappedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/OwnedDescriptor.h"

namespace CappedFile {
namespace {

bool fits(const struct stat& info, uint64_t maximumBytes) {
    return info.st_size >= 0 && static_cast<uint64_t>(info.st_size) <= maximumBytes;
}

// One attempt; `replaced` is set when the item opened is not the one examined first.
ReadState readOnce(const std::string& path, uint64_t maximumBytes, std::string& bytes, bool& replaced) {
    struct stat seen;
    if (::lstat(path.c_str(), &seen) != 0) return errno == ENOENT ? ReadState::missing : ReadState::refused;
    if (!S_ISREG(seen.st_mode) || !fits(seen, maximumBytes)) return ReadState::refused;

    OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return ReadState::refused;
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return ReadState::refused;
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
        replaced = true;
        return ReadState::refused;
    }
    if (!fits(opened, maximumBytes)) return ReadState::refused;

    // The file may still grow while it is read; one byte past the limit is enough to refuse it.
    bytes.assign(static_cast<size_t>(opened.st_size) + 1, '\0');
    size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            if (bytes.size() > maximumBytes) return ReadState::refused;
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(bytes.size() * 2, maximumBytes + 1)));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadState::refused;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > maximumBytes) return ReadState::refused;
    bytes.resize(done);
    return ReadState::read;
}

}  // namespace

ReadState read(const std::string& path, uint64_t maximumBytes, std::string& bytes) {
    // A writer that replaces the file by renaming a new one over it can do so between the lstat
    // and the open; the new file is then examined from the start like the first one was. A reader
    // that the scheduler holds up between the two calls can miss several replacements in a row on
    // a busy machine, so it tries well beyond the odd miss; each try after the first means the
    // writer has finished another file, so the loop ends as soon as the writer pauses.
    constexpr int kAttempts = 32;
    ReadState state = ReadState::refused;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool replaced = false;
        state = readOnce(path, maximumBytes, bytes, replaced);
        if (!replaced) break;
    }
    return state;
}

}  // namespace CappedFile
