#pragma once
// The records of one duplicate search that the disk map model holds: its phases, the copies
// it found grouped by content, and the result as a whole. Immutable values built by the
// duplicate scanner on its threads and handed to the main thread whole; never saved.

#include <QUuid>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Timestamp.h"
#include "Platform/Trash.h"

// The phases of a search, in the order they run; consumers compare phases by this order (a
// report of an earlier phase than the one shown is stale).
enum class DuplicateScanPhase { collecting, sampling, verifying };

inline constexpr std::array<DuplicateScanPhase, 3> kAllDuplicateScanPhases = {
    DuplicateScanPhase::collecting, DuplicateScanPhase::sampling, DuplicateScanPhase::verifying};

// The text shown while the phase runs: "Looking for matching sizes", "Comparing file samples",
// "Verifying entire files".
std::string_view text(DuplicateScanPhase phase);
// Exact, case-sensitive match of a phase's text; none otherwise.
std::optional<DuplicateScanPhase> duplicateScanPhaseFromText(std::string_view text);

// One copy, with the identity it had when it was measured: the exact file the digests were
// computed from. Every later step that reads or moves the copy first checks that the file at
// `path` still has these values. Identified by `path`.
struct DuplicateFile {
    std::string path;  // absolute
    int64_t bytes = 0;  // logical size
    uint64_t device = 0;  // full 64-bit st_dev
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    int64_t createdSeconds = 0;  // 0 where the file system keeps no birth time
    int64_t createdNanoseconds = 0;
    // Why the Trash cannot take the copy (its file system has no Trash this user can move it
    // into, or the copy is a mount point): it can only stay.
    TrashRefusal noTrash{};

    bool operator==(const DuplicateFile&) const = default;
};

// Two or more files with the same size and the same full SHA-256 digest. Identified by `id`.
struct DuplicateGroup {
    std::string id;  // idFor(bytesPerFile, digest)
    std::vector<DuplicateFile> files;  // in copy order: paths by the name collation, stable
    int64_t bytesPerFile = 0;
    std::string digest;  // the 32 raw digest bytes

    // (files − 1) × bytesPerFile, 0 without files, at most INT64_MAX: what keeping a single copy
    // frees.
    int64_t extraBytes() const;

    // The decimal size, "-" and the standard Base64 of the digest ("2000000-…=").
    static std::string idFor(int64_t bytesPerFile, std::string_view digest);
};

// Group order: more extra bytes first, equal extra bytes by `id` in plain byte order.
bool groupOrdersBefore(const DuplicateGroup& a, const DuplicateGroup& b);
// Sorts by groupOrdersBefore, stable.
void sortDuplicateGroups(std::vector<DuplicateGroup>& groups);

struct DuplicateScanResult {
    QUuid revision;                      // new for every result
    std::vector<DuplicateGroup> groups;  // in group order; identifiers unique within the result
    int64_t filesVisited = 0;    // regular-file entries met, whatever their size
    int64_t unreadableFiles = 0;  // entries, folders and copies that could not be examined
    std::string scope;  // the folder searched, links resolved, standardized
    Timestamp scannedAt{};
    int64_t extraBytes = 0;  // what keeping one copy of every group would free (at most INT64_MAX)
    std::map<std::string, int64_t> fileBytesByPath;  // every copy of every group

    // Sets `extraBytes` and `fileBytesByPath` from `groups`. Both the scanner's result and a
    // result rebuilt without some copies derive them here, so they can never disagree.
    void deriveTotals();
};
