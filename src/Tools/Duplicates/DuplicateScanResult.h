#pragma once
// The records of one duplicate search that the disk map model holds: its phases, the copies
// it found grouped by content, and the result as a whole. Immutable values built by the
// duplicate scanner on its threads and handed to the main thread whole; never saved.

#include <QUuid>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"

// The phases of a search, in the order they run.
enum class DuplicateScanPhase { collecting, sampling, verifying };

// One copy, with the identity it had when it was measured.
struct DuplicateFile {
    std::string path;
    int64_t bytes = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    int64_t createdSeconds = 0;
    int64_t createdNanoseconds = 0;

    bool operator==(const DuplicateFile&) const = default;
};

// Files with the same full content digest.
struct DuplicateGroup {
    std::string id;
    std::vector<DuplicateFile> files;
    int64_t bytesPerFile = 0;
    std::string digest;  // raw digest bytes
};

struct DuplicateScanResult {
    QUuid revision;                      // new for every result
    std::vector<DuplicateGroup> groups;  // identifiers unique within the result
    int64_t filesVisited = 0;
    int64_t unreadableFiles = 0;
    std::string scope;  // the folder searched
    Timestamp scannedAt{};
    int64_t extraBytes = 0;  // what keeping one copy of every group would free
    std::map<std::string, int64_t> fileBytesByPath;
};
