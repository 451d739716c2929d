#include "Scanning/ScanIssues.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "Platform/Paths.h"

namespace ScanIssueSamples {

bool isActionable(std::string_view reason) {
    return reason == ScanIssueReason::accessDenied || reason == ScanIssueReason::photosAccessRequired ||
           reason == ScanIssueReason::mediaLibraryAccessRequired;
}

void add(const std::string& path, std::string_view reason, std::vector<std::string>& paths,
         std::map<std::string, std::string>& reasons) {
    if (std::find(paths.begin(), paths.end(), path) != paths.end()) return;
    if (paths.size() < kMaximumSamples) {
        paths.push_back(path);
        reasons[path] = std::string(reason);
        return;
    }
    if (!isActionable(reason)) return;
    for (const auto& [_, kept] : reasons) {
        if (kept == reason) return;
    }
    auto reasonOf = [&](size_t index) -> std::string_view {
        auto found = reasons.find(paths[index]);
        return found == reasons.end() ? std::string_view() : std::string_view(found->second);
    };
    std::optional<size_t> slot;
    for (size_t index = paths.size(); index-- > 0;) {
        if (!isActionable(reasonOf(index))) {
            slot = index;
            break;
        }
    }
    if (!slot) {
        for (size_t index = paths.size(); index-- > 0 && !slot;) {
            for (size_t earlier = 0; earlier < index; ++earlier) {
                if (reasonOf(earlier) == reasonOf(index)) {
                    slot = index;
                    break;
                }
            }
        }
    }
    if (!slot) return;
    reasons.erase(paths[*slot]);
    paths[*slot] = path;
    reasons[path] = std::string(reason);
}

}  // namespace ScanIssueSamples

void ScanIssueCollector::record(const std::string& path, std::string_view reason) {
    ++count;
    ScanIssueSamples::add(path, reason, paths, reasons);
}

void ScanIssueCollector::recordSkippedPhotosLibrary(const std::string& path) {
    ++skippedPhotosLibraries;
    record(path, ScanIssueReason::photosAccessRequired);
}

void ScanIssueCollector::recordSkippedMusicLibrary(const std::string& path) {
    ++skippedMusicLibraries;
    record(path, ScanIssueReason::mediaLibraryAccessRequired);
}

namespace DiskScanner {

std::string_view issueReason(int posixError) {
    switch (posixError) {
        case EPERM:
        case EACCES:
            return ScanIssueReason::accessDenied;
        case ENOENT:
        case ENOTDIR:
            return ScanIssueReason::movedOrRemoved;
        default:
            return ScanIssueReason::couldNotRead;
    }
}

std::string_view issueReason(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return issueReason(error.value());
    }
    return ScanIssueReason::couldNotRead;
}

MediaPackageKind mediaPackageKind(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return MediaPackageKind::none;
    std::string_view extension = name.substr(dot + 1);
    if (extension.size() > 13 || extension.size() < 9) return MediaPackageKind::none;
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "photoslibrary" || lower == "photolibrary" || lower == "aplibrary")
        return MediaPackageKind::photos;
    if (lower == "musiclibrary" || lower == "tvlibrary" || lower == "ituneslibrary")
        return MediaPackageKind::music;
    return MediaPackageKind::none;
}

namespace {

// The kind of library that may not be opened, or none.
MediaPackageKind forbiddenKind(std::string_view path, bool scanPhotosLibraries, bool scanMusicLibraries) {
    if (scanPhotosLibraries && scanMusicLibraries) return MediaPackageKind::none;
    MediaPackageKind kind = mediaPackageKind(Paths::lastComponent(path));
    if (kind == MediaPackageKind::photos && !scanPhotosLibraries) return kind;
    if (kind == MediaPackageKind::music && !scanMusicLibraries) return kind;
    return MediaPackageKind::none;
}

void recordSkip(MediaPackageKind kind, const std::string& path, ScanIssueCollector& issues) {
    if (kind == MediaPackageKind::photos) {
        issues.recordSkippedPhotosLibrary(path);
    } else {
        issues.recordSkippedMusicLibrary(path);
    }
}

}  // namespace

bool skipMediaPackageBeforeReading(const std::string& path, bool scanPhotosLibraries, bool scanMusicLibraries,
                                   ScanIssueCollector& issues) {
    MediaPackageKind kind = forbiddenKind(path, scanPhotosLibraries, scanMusicLibraries);
    if (kind == MediaPackageKind::none) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    recordSkip(kind, path, issues);
    return true;
}

bool skipMediaFolder(const std::string& path, bool scanPhotosLibraries, bool scanMusicLibraries,
                     ScanIssueCollector& issues) {
    MediaPackageKind kind = forbiddenKind(path, scanPhotosLibraries, scanMusicLibraries);
    if (kind == MediaPackageKind::none) return false;
    recordSkip(kind, path, issues);
    return true;
}

}  // namespace DiskScanner
