#pragma once
// The developer cleanup's one destructive step: moves the generated folders the user chose to
// the Trash through the checked move (CheckedMove). Its own checks: the folder still lies strictly
// inside the search folder, was measured completely, has the identity and kind the search
// recorded, and still has the contents it measured. Each folder gets one outcome with a sentence
// for the user; nothing is thrown.
//
// Stateless. `run` blocks its caller (a background thread) until every folder is handled, one
// at a time; progress is called synchronously on that thread, also from inside the contents
// check.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "Tools/DevCleanup/DevCleanupServices.h"

namespace DevCleanupTrashExecutor {

inline constexpr const char* kMoved = "Moved to Trash";
inline constexpr const char* kOutsideScope = "Outside the selected search folder.";
inline constexpr const char* kNotMeasuredCompletely = "This folder was not measured completely. Scan again.";
inline constexpr const char* kPointsElsewhere = "A folder in this path now points elsewhere. Scan again.";
inline constexpr const char* kChanged = "This folder changed or no longer matches. Scan again.";
inline constexpr const char* kContentsChanged =
    "Files inside this folder changed or could not be read. Scan again.";
inline constexpr const char* kChangedDuringVerification = "This folder changed during verification. Scan again.";

// (folders finished, folders requested, phase)
using Progress = std::function<void(int64_t, int64_t, const DevCleanupMovePhase&)>;

// Handles `items` in order, each found in the search folder `scope`, and reports one move per
// item. When any item was requested, tells the scan session every requested path as given.
DevCleanupReport run(const std::vector<DevCleanupItem>& items, const std::string& scope, const Progress& progress,
                     const DevCleanupServices& services);

}  // namespace DevCleanupTrashExecutor
