#include "Platform/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>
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

bool mayNotAnswer(const Mount& mount) {
    // Kept in the kernel's memory or on a disk of this machine: a look-up there comes back.
    static constexpr std::string_view kAnswering[] = {
        "ext2",    "ext3",     "ext4",    "xfs",      "btrfs",    "f2fs",   "jfs",     "reiserfs", "nilfs2",
        "bcachefs", "zfs",     "vfat",    "msdos",    "exfat",    "ntfs",   "ntfs3",   "hfs",      "hfsplus",
        "iso9660", "udf",      "squashfs", "erofs",   "overlay",  "tmpfs",  "ramfs",   "rootfs",   "ecryptfs",
        "proc",    "sysfs",    "devtmpfs", "devpts",  "cgroup",   "cgroup2", "mqueue", "hugetlbfs", "debugfs",
        "tracefs", "securityfs", "pstore", "bpf",     "configfs", "efivarfs", "binfmt_misc", "fusectl", "nsfs"};
    return std::find(std::begin(kAnswering), std::end(kAnswering), mount.type) == std::end(kAnswering);
}

namespace {

// The mount `path` lies on by its spelling: the deepest mount point holding it, the one mounted
// last where two share a point. Null when none does.
const Mount* mountHolding(const std::string& path, const std::vector<Mount>& mounts) {
    const Mount* holding = nullptr;
    for (const Mount& mount : mounts) {
        if (!Paths::isSameOrInside(path, mount.mountPoint)) continue;
        if (!holding || mount.mountPoint.size() >= holding->mountPoint.size()) holding = &mount;
    }
    return holding;
}

bool isListedMountPoint(const std::string& path, const std::vector<Mount>& mounts) {
    return std::any_of(mounts.begin(), mounts.end(), [&](const Mount& mount) { return mount.mountPoint == path; });
}

constexpr int kMostLinksFollowed = 40;

}  // namespace

Destination destination(const std::string& path, const std::vector<Mount>& mounts, const LinkReader& readLink) {
    std::vector<std::string> pending = Paths::components(Paths::standardized(path));
    if (!pending.empty() && pending.front() == "/") pending.erase(pending.begin());
    std::reverse(pending.begin(), pending.end());         // the next component last
    std::string reached = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            reached = Paths::deletingLastComponent(reached);
            continue;
        }
        const std::string next = Paths::appending(reached, name);
        const Mount* holding = mountHolding(reached, mounts);
        // Inside a file system that may not answer, or too many links: the rest as written.
        if ((holding && mayNotAnswer(*holding)) || links > kMostLinksFollowed) {
            reached = next;
            while (!pending.empty()) {
                reached = Paths::appending(reached, pending.back());
                pending.pop_back();
            }
            break;
        }
        // Something mounted is no link, and a look at it would enter what is mounted there.
        std::optional<std::string> target;
        if (!isListedMountPoint(next, mounts)) target = readLink(next);
        if (!target || target->empty()) {
            reached = next;
            continue;
        }
        ++links;
        std::vector<std::string> parts = Paths::components(*target);
        if (target->front() == '/') {
            reached = "/";
            parts.erase(parts.begin());
        }
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            pending.push_back(std::move(*part));
    }
    Destination destination;
    destination.path = Paths::standardized(reached);
    const Mount* holding = mountHolding(destination.path, mounts);
    destination.mountPoint = holding ? holding->mountPoint : std::string("/");
    destination.mayNotAnswer = holding && mayNotAnswer(*holding);
    return destination;
}

std::optional<std::string> linkAt(const std::string& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

Destination destination(const std::string& path) {
    return destination(path, mounts().value_or(std::vector<Mount>{}), &linkAt);
}

std::string mountPointHolding(const std::string& path) {
    const std::optional<std::vector<std::string>> points = mountPoints();
    return points ? mountPointHolding(path, *points) : std::string("/");
}

}  // namespace MountTable
