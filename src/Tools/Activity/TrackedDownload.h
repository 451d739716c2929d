#pragma once
// One recent file of the user's Downloads folder, as the Downloads inventory lists it and the
// activity tracker keeps it. A plain value; any thread.

#include <cstdint>
#include <string>

#include "Platform/Timestamp.h"

struct TrackedDownload {
    std::string path;
    int64_t bytes = 0;  // allocated bytes
    Timestamp addedAt{};
    Timestamp modifiedAt{};
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const TrackedDownload&) const = default;
};
