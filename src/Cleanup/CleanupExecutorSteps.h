#pragma once
// The steps of CleanupExecutor shared by its source files and reached by its tests: the Trash
// pass, the package-manager cleanup and the path checks. Each throws CleanupError with the
// user-facing message; none of them is called from outside the executor.

#include <string>
#include <vector>

#include "Cleanup/CleanupError.h"
#include "Cleanup/CleanupReport.h"
#include "Cleanup/CleanupServices.h"
#include "Platform/Paths.h"
#include "Scanning/Recommendation.h"

namespace CleanupExecutor {

// Result of one Trash pass.
struct TrashOutcome {
    int movedFolders = 0;
    int totalFolders = 0;
    std::vector<CleanupFolderFailure> failedFolders;
    std::vector<std::string> movedPaths;

    // "No folders moved to Trash." or "Moved n of m folder(s) to Trash.", with the reminder to
    // empty the Trash when no folder failed.
    std::string detail() const;
};

CleanupItemResult runOne(const Recommendation& recommendation, const CleanupServices& services);

// Moves each folder of the recommendation that passes every check. Throws only when the
// recommendation has no paths.
TrashOutcome trash(const Recommendation& recommendation, const std::string& expectedName,
                   const std::string* requiredManifest, const CleanupServices& services);

// Every measured path is still reached directly (no link below the chosen folder that holds it)
// and still the folder measured at scan time.
void validateScannedCachePaths(const Recommendation& recommendation,
                               const std::vector<ChosenFolder>& chosen = {});
// The standardized path names no symbolic link anywhere along it.
using Paths::isDirectPath;

// The npm, uv and go caches: returns the success sentence.
std::string cleanCache(const Recommendation& recommendation, const std::string& tool,
                       const std::vector<std::string>& locate, const std::string& expected,
                       const std::vector<std::string>& cleanup, const CleanupServices& services);
// The pnpm store: returns the success sentence.
std::string cleanPnpmStore(const Recommendation& recommendation, const CleanupServices& services);

// The first executable file of that name in the search list.
std::string executable(const std::string& name, const CleanupServices& services);
// Runs a locate command and returns its one trimmed, non-empty line.
std::string output(const std::string& executable, const std::vector<std::string>& arguments,
                   const CleanupServices& services);
// Runs one command under the time limit; the trimmed standard output when capturing, else "".
std::string process(const std::string& executable, const std::vector<std::string>& arguments,
                    bool capturingOutput, const CleanupServices& services);

// The search list as the services give it.
std::vector<std::string> searchPaths(const CleanupServices& services);

// The path as a file URL would hold it: made absolute against the current folder and
// standardized (symbolic links are not resolved).
using Paths::standardizedFilePath;
// Leading and trailing whitespace and newlines removed (Unicode white space included).
std::string trimmed(const std::string& text);

}  // namespace CleanupExecutor
