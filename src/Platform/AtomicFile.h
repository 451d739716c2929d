#pragma once
// Atomic replacement of a file: a temporary file created with the final mode in the target
// folder (never more permissive for a moment), written, fsync'ed and renamed over the target.
// Thread-safe; callers serialise writes to the same target themselves.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace AtomicFile {

// Returns true when `path` now holds exactly `bytes`. On failure the old file is untouched,
// no temporary file is left behind, and `error` (when given) receives strerror text.
bool write(const std::string& path, std::string_view bytes, mode_t mode, std::string* error = nullptr);

// Removes the temporary files that a write into `folder` leaves behind when the process is
// killed before its rename: regular files named ".<name>.<10 letters or digits>.tmp". Only for a
// folder the process alone writes, at a moment when none of its own writes is running there.
// Returns how many were removed; a folder that cannot be read removes nothing.
int sweepTemporaries(const std::string& folder);

// The mode for a file the user asked to save at `path`: the permission bits of the regular file
// it replaces, else 0666 less the process's umask (read from /proc/self/status, never changed;
// 0600 when it cannot be read).
mode_t modeForReplacing(const std::string& path);

}  // namespace AtomicFile
