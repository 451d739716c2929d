#pragma once
// What the file system says of a folder a scan is asked for: whether a folder is there, its path
// with links resolved, and that folder's identity. Read off the main thread: on a mount that
// does not answer the reading waits, and the window must not. Thread-safe.

#include <optional>
#include <string>

#include "DiskMap/CommandLineFolder.h"
#include "Scanning/ScanFolderIdentity.h"

struct ScanFolderFacts {
    bool isDirectory = false;  // a folder is there, a link at the end of the path followed
    std::string resolved;      // the folder with its links resolved, standardized
    std::optional<ScanFolderIdentity> identity;  // the resolved folder's; none unless a folder
    // Why no folder is there, when none is: what the disk said of the path.
    CommandLineFolder::Refusal notAFolder = CommandLineFolder::Refusal::missing;

    // Reads the facts of `folder` (an absolute, standardized path); only whether it is a folder,
    // and why not, when it is not.
    static ScanFolderFacts read(const std::string& folder);
};
