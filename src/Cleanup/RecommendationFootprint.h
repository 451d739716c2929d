#pragma once
// Path-set functions of the recommendation builder: keeping only the outermost of nested
// measured folders, totalling a selection so nested locations count once, and the two tests
// that decide whether a discovered folder is a project's generated output.
//
// `footprint` is the one function meant for callers outside the builder (recommendation totals
// of the main window, the widget digest, the menu-bar panel). The other three are the builder's
// own and are declared here so they can be tested. Paths are absolute, without a trailing "/".
// Nothing here keeps state; any thread. Only the two tests touch the disk.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace RecommendationBuilder {

// Absolute folder path → allocated bytes (a snapshot's discovered directories).
using PathSizes = std::map<std::string, int64_t>;

// The entries of `sizes` none of whose ancestors (below "/") is also an entry.
PathSizes nonNested(const PathSizes& sizes);

// Bytes on disk of the locations in `of`, each nested location counted once, minus the
// locations in `excluding`: an excluded location that is or contains a selected one removes
// it; one inside a selected location lowers that location's bytes, never below 0. Paths
// missing from `sizes` count nothing.
int64_t footprint(const std::set<std::string>& of, const std::set<std::string>& excluding,
                  const PathSizes& sizes);

// True when the last component of `path` is exactly `name` and no folder above it is named
// "node_modules", ".next" or ".build" (output inside dependencies or other output is never a
// project's own). Case-sensitive; reads no disk.
bool isGeneratedFolderCandidate(std::string_view path, std::string_view name);

// isGeneratedFolderCandidate and an item named `manifest` exists beside the folder (a file, a
// folder, or a symbolic link whose target exists).
bool isProjectOutput(std::string_view path, std::string_view name, std::string_view manifest);

}  // namespace RecommendationBuilder
