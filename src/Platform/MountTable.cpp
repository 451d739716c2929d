#include "Platform/MountTable.h"

#include <fcntl.h>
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

}  // namespace MountTable
