#pragma once
// The one destructive step of the duplicate finder: moves the copies the user selected to the
// Trash through the checked move (CheckedMove), each only once it is proven, right before the
// move, to be a copy the tool may move, still byte for byte the file the search found, and backed
// by a kept copy of its group that is still intact too. Every selected copy of the result ends in
// an outcome with a sentence for the user; nothing is thrown.
//
// Stateless and uncancellable: `run` blocks its caller (a background thread) for one full read of
// every selected copy and of kept copies until one verifies per group; progress is called
// synchronously on that thread after each outcome.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/Duplicates/DuplicateScanner.h"
#include "Tools/Duplicates/DuplicateTrashReport.h"
#include "Platform/PathsChanged.h"

class Trash;

// What a run reaches outside itself. The application's come from its services
// (AppServices::duplicateMoves); tests replace members.
struct DuplicateTrashServices {
    std::string home;       // the home folder of the rules on what must stay
    std::string userTrash;  // the user's own trash folder: a copy inside a trash folder never backs a move
    std::shared_ptr<Trash> trash;
    // Told every selected path once per run that had any.
    PathsChanged pathsChanged;
    // The digest of every byte of the recorded file, read now; none when it changed or cannot be
    // read. Every read is uncancellable: the flag is made for the call and never set.
    std::function<std::optional<DuplicateDigest>(const DuplicateFile&)> fullDigest = [](const DuplicateFile& file) {
        const ScanCancellation never;
        return DuplicateScanner::hash(file, false, never);
    };
};

namespace DuplicateTrashExecutor {

// The sentences, in the order the checks run.
inline constexpr std::string_view kKeepOne = "Keep at least one copy in this group.";
inline constexpr std::string_view kOutsideSafeScope = "This location is outside Tavrik’s safe Trash scope.";
inline constexpr std::string_view kPointsElsewhere = "A folder in this path now points somewhere else.";
inline constexpr std::string_view kChangedOrUnreadable = "This file changed or can no longer be read. Scan again.";
inline constexpr std::string_view kNoVerifiedCopy = "No unchanged verified copy remains. Scan again.";
inline constexpr std::string_view kChangedWhileChecked =
    "This file changed while its matching copy was checked. Scan again.";
inline constexpr std::string_view kMoved = "Moved to Trash";

// (outcomes so far, selected copies of the result)
using Progress = std::function<void(int64_t done, int64_t total)>;

// Checks and moves every copy of `result` whose path is selected, groups in result order and
// copies in group order. Selected paths that are no copy of the result get no outcome, but every
// selected path is told to the scan session, once, when the selection is not empty.
DuplicateTrashReport run(const DuplicateScanResult& result, const std::set<std::string>& selectedPaths,
                         const Progress& progress, const DuplicateTrashServices& services);

// `run` with its services bound, as the models are handed it; any thread.
using Run = std::function<DuplicateTrashReport(const DuplicateScanResult& result,
                                               const std::set<std::string>& selectedPaths, const Progress& progress)>;

}  // namespace DuplicateTrashExecutor
