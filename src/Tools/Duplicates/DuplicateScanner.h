#pragma once
// The duplicate search: walks a folder, buckets the regular files of at least 1,000,000 bytes
// by exact size, compares sampled SHA-256 digests of the files that share a size, proves the
// sample matches equal with a digest of every byte, checks every copy once more and hands back
// the verified groups.
//
// `scan` runs a whole search on the calling thread, with four collection workers, up to four
// sampling workers and up to two verifying workers of its own; it returns when all of them are
// done. It stops at its next checkpoint once the cancellation is set (every folder, entry,
// sample window and read chunk looks at it). The progress callback is called from the calling
// thread and from the workers, concurrently, never while a lock of the search is held.
//
// `hash` and `metadataMatches` are also what the move to Trash uses to re-prove a copy right
// before it moves it. Everything here is a free function over values; nothing of a search
// outlives the call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/JobOutcome.h"
#include "Platform/UptimeClock.h"
#include "Scanning/ClonedFileSpace.h"
#include "Scanning/FileTreeFingerprint.h"
#include "Scanning/ScanCancellation.h"
#include "Tools/Duplicates/DuplicateScanResult.h"

// A SHA-256 digest, raw bytes.
using DuplicateDigest = std::array<uint8_t, 32>;

// Phase, count, total. Collecting: regular files counted so far and 0. Sampling and verifying:
// files hashed so far and the pass's file count.
using DuplicateScanProgress = std::function<void(DuplicateScanPhase, int64_t, int64_t)>;

// What a search reads besides the tree: the home folder (walked on a whole-disk search even when
// it is another volume), the user's trash folder (never walked), the clone accounting, the
// clock that throttles progress, and the Trash. A copy is handed to one search and read from all
// of its threads, so every member must be safe to call concurrently.
class Trash;

struct DuplicateScanServices {
    std::string home;
    std::string userTrash;
    const ClonedFileSpace::Source* clones = &ClonedFileSpace::systemSource();
    const UptimeClock* clock = &UptimeClock::system();
    // Asked, for every copy found, whether it could go to the Trash; none takes every copy to be
    // movable.
    std::shared_ptr<const Trash> trash;

    // The user's home folder and trash folder, the system clone source and clock, the Trash.
    static DuplicateScanServices system();
};

namespace DuplicateScanner {

// Smaller files are counted but never compared.
inline constexpr int64_t kMinimumBytes = 1'000'000;
// The sampled digest reads a head, a tail and, from kMiddleWindowFrom bytes on, a middle window.
inline constexpr int64_t kSampleWindow = 65'536;
inline constexpr int64_t kMiddleWindowFrom = 16'777'216;
// The whole-file digest reads this much at a time, looking at the cancellation before each.
inline constexpr int64_t kReadChunk = 1'048'576;

inline constexpr int kCollectionWorkers = 4;
inline constexpr int kSamplingWorkers = 4;
inline constexpr int kVerifyingWorkers = 2;

// The failure reason of a search whose folder cannot be used.
inline constexpr std::string_view kUnreadableFolder =
    "Tavrik couldn’t read this folder. Check access or choose another location.";

// The folder extensions (lower case) whose folders a search never enters: "app", "bundle",
// "framework", "photoslibrary", "photolibrary", "aplibrary", "musiclibrary", "tvlibrary",
// "ituneslibrary", "sparsebundle".
const std::array<std::string_view, 10>& skippedPackages();
// Whether a folder named `name` below the searched folder is a package by its extension,
// compared in lower case.
bool isSkippedPackage(std::string_view name);

// Searches `root`: the result, "cancelled" when `cancellation` was set before the last
// checkpoint (a search past it completes), or "failed" with kUnreadableFolder when the root,
// its symbolic links resolved, is missing, not a folder or cannot be opened.
JobOutcome<DuplicateScanResult> scan(const std::string& root, const ScanCancellation& cancellation,
                                     const DuplicateScanProgress& progress,
                                     const DuplicateScanServices& services = DuplicateScanServices::system());
// Called by every search when a hashing pass (sampling or verifying) has finished, before its
// results are used, on the search's thread. The program's definition (DuplicateScanner.cpp) does
// nothing and is weak: a test executable that links a definition of its own replaces it, and
// changes files there, between the passes. Nothing in the program defines or calls it otherwise.
void passFinished(DuplicateScanPhase pass);

// `scan` with its services bound, as the models are handed it; any thread.
using Search = std::function<JobOutcome<DuplicateScanResult>(
    const std::string& folder, const ScanCancellation& cancellation, const DuplicateScanProgress& progress)>;

// The copy as collection records it: `path` and the statx record of the file there.
DuplicateFile fileFrom(std::string path, const FileTreeEntryMetadata& metadata);

// True when `metadata` (of the path or of a descriptor opened on it) is a regular file with the
// recorded device, inode, size and modification, change and birth times.
bool metadataMatches(const DuplicateFile& file, const FileTreeEntryMetadata& metadata);

// The SHA-256 digest of the recorded file: of its sample windows when `sampled`, else of every
// byte. None when the file at the path no longer matches its record (before opening, on the
// open descriptor, after reading), cannot be opened, positioned or read to the end, is shorter
// than one window when sampled, or when the search is cancelled. Opens without following a
// link and without blocking, so a path swapped for a link or a FIFO fails instead of hanging.
// Keeps no state; safe on any thread.
std::optional<DuplicateDigest> hash(const DuplicateFile& file, bool sampled, const ScanCancellation& cancellation);

enum class ReadOutcome { complete, cancelled, ended, failed };
// Fills `into` from the current position of `fd`, reading until it is full (short reads go on
// reading): `complete`, `cancelled` when the cancellation is set before a read, `ended` when the
// file ends first, `failed` on a read error.
ReadOutcome readExactly(int fd, std::span<char> into, const ScanCancellation& cancellation);

// True when every file is a clone sharing one storage with the others and owning no private
// bytes: such a group takes no extra space, so it is not offered. False for an empty list and
// whenever the source cannot say.
bool areUnchangedClones(const std::vector<DuplicateFile>& files,
                        const ClonedFileSpace::Source& clones = ClonedFileSpace::systemSource());

}  // namespace DuplicateScanner
