#pragma once
// Plain-text summaries of a disk map that the user copies or saves: the full report of a
// finished map and the partial report of a scan that is still running or was stopped. Pure
// functions of their arguments: no file, no shared state, callable from any thread.
//
// Lines are joined with "\n" and the text ends with one more "\n". Every name and path is written
// as DisplayText::visible shows it: control and direction characters (C0, DEL, C1, the bidi
// embeddings, overrides, isolates and marks, the line and paragraph separators) as visible marks,
// bytes that are not UTF-8 as U+FFFD, so that each item keeps its one line, and printing a saved
// report to a terminal runs no escape sequence. Sizes use SizeText;
// byte counts and most counts are grouped in the report locale, the scan time uses its
// abbreviated date and short time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/DiskNode.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/VolumeSpace.h"

// The conventions numbers and dates are written in. Empty fields mean the user's: the
// process's default locale and time zone.
struct ScanReportLocale {
    std::string localeIdentifier;    // "en_US", "de_DE", …
    std::string timeZoneIdentifier;  // "UTC", "Europe/Berlin", …
};

namespace ScanReportBuilder {

// `status` is the sentence the caller chose, printed unchanged.
std::string build(const std::string& scope, const ScanSnapshot& snapshot,
                  const std::vector<Recommendation>& recommendations, const std::string& status,
                  const ScanReportLocale& locale = {});

// `isScanning` true while the scan still runs, false once it was stopped.
std::string buildPartial(const std::string& scope, const DiskNode& root,
                         const std::optional<VolumeSpace>& volume, const std::vector<LargeFile>& largestFiles,
                         int64_t visitedFolderCount, int64_t visitedFileCount, bool isScanning,
                         const ScanReportLocale& locale = {});

}  // namespace ScanReportBuilder
