#pragma once
// A folder the user chose (a mapped folder, the home folder) as it was chosen, and where its
// links led when it was read. A symbolic link at or above it (a home moved to another disk and
// linked back, "/home" itself a link) is part of the choice; a link below it is not. A plain
// value, read once for a piece of work (a cleanup run, a move) and then only compared; any
// thread.

#include <string>
#include <vector>

struct ChosenFolder {
    std::string path;      // standardized, links kept
    std::string resolved;  // links resolved when read

    // Reads where `path` (absolute) leads now (reads the disk).
    static ChosenFolder read(const std::string& path);
};

// Where the standardized `path` leads when no link lies below the innermost of `chosen` that
// holds it: that folder's resolved form and the rest of the path; `path` itself when none holds
// it. Lexical: reads nothing.
std::string leadsBelowChosen(const std::string& path, const std::vector<ChosenFolder>& chosen);

// The standardized path names no symbolic link below the innermost of `chosen` that holds it,
// and that folder still leads where it led when it was read; held by none of them, it names no
// link anywhere along it (reads the disk).
bool isDirectBelowChosen(const std::string& path, const std::vector<ChosenFolder>& chosen);
