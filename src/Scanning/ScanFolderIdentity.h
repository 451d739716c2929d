#pragma once
// The identity of a folder that a scan measured (a FileIdentity taken only for a folder itself):
// the guard a recommendation records for each folder it names, re-read before every
// destructive step. Never saved. Thread-safe.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "Platform/FileIdentity.h"

struct ScanFolderIdentity : FileIdentity {
    // None unless `path` itself is a folder (a symbolic link to a folder has no identity).
    static std::optional<ScanFolderIdentity> read(const std::string& path);
    // The identity in a status already read (an fstat of an open folder); none unless it is a
    // folder's.
    static std::optional<ScanFolderIdentity> of(const struct stat& status);
};
