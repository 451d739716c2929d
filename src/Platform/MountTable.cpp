#include "Platform/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Platform/Paths.h"

namespace MountTable {

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The fields of one line, separated by single spaces (escaped fields hold none).
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::string encoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
            out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string decoded(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> parseMounts(std::string_view mountinfo) {
    std::vector<Mount> mounts;
    size_t start = 0;
    while (start < mountinfo.size()) {
        size_t end = mountinfo.find('\n', start);
        if (end == std::string_view::npos) end = mountinfo.size();
        const std::vector<std::string_view> fields = fieldsOf(mountinfo.substr(start, end - start));
        // id, parent id, major:minor, root, mount point, options, optional fields, "-", type, ...
        if (fields.size() >= 5 && !fields[4].empty()) {
            Mount mount{std::string(fields[2]), decoded(fields[3]), decoded(fields[4]), {}};
            const auto separator = std::find(fields.begin() + 5, fields.end(), "-");
            if (separator != fields.end() && separator + 1 != fields.end()) mount.type = *(separator + 1);
            mounts.push_back(std::move(mount));
        }
        start = end + 1;
    }
    return mounts;
}

std::vector<std::string> parseMountPoints(std::string_view mountinfo) {
    std::vector<std::string> points;
    for (Mount& mount : parseMounts(mountinfo))
        points.push_back(std::move(mount.mountPoint));
    return points;
}

std::optional<std::vector<Mount>> mounts() {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // A proc file reports no size: read until the end.
    std::string text;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (text.empty()) return std::nullopt;
    return parseMounts(text);
}

std::optional<std::vector<std::string>> mountPoints() {
    std::optional<std::vector<Mount>> all = mounts();
    if (!all) return std::nullopt;
    std::vector<std::string> points;
    for (Mount& mount : *all)
        points.push_back(std::move(mount.mountPoint));
    return points;
}

bool showsFoldersSeenElsewhere(const Mount& mount, const std::vector<Mount>& all) {
    return std::any_of(all.begin(), all.end(), [&](const Mount& other) {
        return &other != &mount && other.fileSystem == mount.fileSystem &&
               Paths::isSameOrInside(mount.root, other.root);
    });
}

bool isMountPoint(int folderFd, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    constexpr unsigned kWanted = STATX_TYPE | STATX_MNT_ID;
    struct statx item {};
    struct statx folder {};
    if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &item) != 0 ||
        ::statx(folderFd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kWanted, &folder) != 0) {
        return false;
    }
    if (item.stx_dev_major != folder.stx_dev_major || item.stx_dev_minor != folder.stx_dev_minor) return true;
    // A bind mount of the same disk keeps its device: the kernel marks the root of every mount.
    if (item.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (item.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if ((item.stx_mask & STATX_MNT_ID) && (folder.stx_mask & STATX_MNT_ID))
        return item.stx_mnt_id != folder.stx_mnt_id;
    // A kernel that tells neither: a folder is looked up in the table by its path (a file bound
    // from the same disk cannot be told apart there).
    if (!S_ISDIR(item.stx_mode)) return false;
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    char buffer[4096];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return true;
    const std::string path = Paths::appending(std::string(buffer, static_cast<size_t>(length)), name);
    const std::optional<std::vector<std::string>> points = mountPoints();
    return !points || std::find(points->begin(), points->end(), path) != points->end();
}

bool isMountPoint(const std::string& path) {
    const std::string standard = Paths::standardized(path);
    const std::string name = Paths::lastComponent(standard);
    if (standard.empty() || standard.front() != '/' || name.empty()) return false;
    const int folderFd =
        ::open(Paths::deletingLastComponent(standard).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const bool mounted = isMountPoint(folderFd, name);
    ::close(folderFd);
    return mounted;
}

bool hasMountBelow(const std::string& folder, const std::vector<std::string>& mountPoints) {
    const std::string standard = Paths::standardized(folder);
    return std::any_of(mountPoints.begin(), mountPoints.end(), [&](const std::string& point) {
        return Paths::isSameOrInside(Paths::standardized(point), standard);
    });
}

bool hasMountBelow(const std::string& folder) {
    const std::optional<std::vector<std::string>> points = mountPoints();
    return !points || hasMountBelow(folder, *points);
}

std::string mountPointHolding(const std::string& path, const std::vector<std::string>& mountPoints) {
    std::string holding = "/";
    for (const std::string& point : mountPoints) {
        if (point.size() > holding.size() && Paths::isSameOrInside(path, point)) holding = point;
    }
    return holding;
}

std::string mountPointHolding(const std::string& path) {
    const std::optional<std::vector<std::string>> points = mountPoints();
    return points ? mountPointHolding(path, *points) : std::string("/");
}

}  // namespace MountTable
