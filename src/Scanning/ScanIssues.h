#pragma once
// What a scan could not measure: the fixed reason texts, the mapping from an error number to
// a reason, the sample policy (at most 20 paths, preferring reasons the user can act on by
// granting access), the per-walk collector, and the rule that keeps walks out of Photos and
// Music library packages they may not read.
//
// A collector has no lock: one walk (one thread) owns it at a time; the parallel root scan
// gives every root child its own and merges them under its own lock. The free functions are
// stateless and thread-safe.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ScanIssueReason {
inline constexpr std::string_view accessDenied = "Access denied";
inline constexpr std::string_view movedOrRemoved = "Moved or removed during the scan";
inline constexpr std::string_view couldNotRead = "Could not read this item";
inline constexpr std::string_view fileTypeUnavailable = "File type unavailable";
inline constexpr std::string_view allocatedSizeUnavailable = "Allocated size unavailable";
inline constexpr std::string_view couldNotMeasure = "Could not measure this item";
inline constexpr std::string_view photosAccessRequired = "Photos access is required";
inline constexpr std::string_view mediaLibraryAccessRequired = "Media Library access is required";
}  // namespace ScanIssueReason

namespace ScanIssueSamples {

inline constexpr size_t kMaximumSamples = 20;

// "Access denied", "Photos access is required", "Media Library access is required".
bool isActionable(std::string_view reason);

// Offers one sample. The first 20 distinct paths are kept as they come; after that only an
// actionable reason not yet among the samples gets in, replacing the latest non-actionable
// sample or, failing that, the latest repeat of an actionable reason. A path already kept
// keeps its first reason.
void add(const std::string& path, std::string_view reason, std::vector<std::string>& paths,
         std::map<std::string, std::string>& reasons);

}  // namespace ScanIssueSamples

struct ScanIssueCollector {
    int64_t count = 0;  // every item not measured, skipped media libraries included
    std::vector<std::string> paths;
    std::map<std::string, std::string> reasons;
    int64_t skippedPhotosLibraries = 0;
    int64_t skippedMusicLibraries = 0;

    // Counts one unmeasured item and offers it to the samples.
    void record(const std::string& path, std::string_view reason);
    void recordSkippedPhotosLibrary(const std::string& path);
    void recordSkippedMusicLibrary(const std::string& path);
};

enum class MediaPackageKind { none, photos, music };

namespace DiskScanner {

// The reason for a failed system call: EPERM and EACCES "Access denied"; ENOENT and ENOTDIR
// "Moved or removed during the scan"; anything else "Could not read this item".
std::string_view issueReason(int posixError);
// The same for an error value: POSIX (generic or system category) codes by the table above,
// any other category "Could not read this item".
std::string_view issueReason(const std::error_code& error);

// The library kind of a name by its extension, compared lower-cased: "photoslibrary",
// "photolibrary", "aplibrary" are Photos; "musiclibrary", "tvlibrary", "ituneslibrary" Music.
MediaPackageKind mediaPackageKind(std::string_view name);

// True when an entry not read yet is a library package that may not be opened; the skip has
// then been recorded. Lstat's the path only when the extension matches and the access is
// missing. Only real folders are packages: a plain file or a link with such an extension, or a
// failed lstat, returns false and the entry is measured by the ordinary rules.
bool skipMediaPackageBeforeReading(const std::string& path, bool scanPhotosLibraries, bool scanMusicLibraries,
                                   ScanIssueCollector& issues);

// The same for a folder the caller knows to be one (a listed entry it has read as a real
// folder, or a folder a walk is about to enter); no lstat.
bool skipMediaFolder(const std::string& path, bool scanPhotosLibraries, bool scanMusicLibraries,
                     ScanIssueCollector& issues);

}  // namespace DiskScanner
