#pragma once
// The scanner: turns a folder, the home folder or the whole disk into a ScanSnapshot.
// Functions are static and thread-safe; a scan runs synchronously on the caller's thread
// plus up to four workers.

#include <string>

#include "Scanning/DiskCategory.h"

namespace DiskScanner {

// The category of a path by its components (lower-cased, exact component matches).
DiskCategory category(const std::string& path);

}  // namespace DiskScanner
