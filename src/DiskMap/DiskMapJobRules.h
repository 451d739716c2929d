#pragma once
// The rules between the disk map model's kinds of background work, in one place: which running
// work makes a start refuse (and with which message), and what a start stops first. Plain
// functions over the model's slices; DiskMapModel applies them at each start, and tests read them
// as tables. The daily check publishes nothing, so whether it runs is passed in, and so is
// whether a tool window is moving files.

#include <QString>

#include <optional>
#include <vector>

#include "DiskMap/DiskMapState.h"

namespace DiskMapJobRules {

// What is about to start.
enum class Work {
    scan,             // a scan of a folder
    savedMap,         // opening the saved map of a recent folder
    folderChoice,     // choosing another folder (the folder panel, the recent list)
    exploration,      // measuring a grouped item
    cleanup,          // cleaning the selected safe items
    duplicateSearch,  // searching for duplicate copies
    duplicateMove,    // moving selected copies to the Trash
    dailyCheck,       // the daily check of the startup disk
};

// What runs now.
struct Busy {
    bool scanning = false;
    bool restoring = false;  // a saved map loads or a recent folder is checked
    bool exploring = false;
    bool cleaning = false;
    bool findingDuplicates = false;
    bool movingDuplicates = false;
    bool dailyCheck = false;
    bool toolMovingFiles = false;  // a tool window moves files to the Trash (ToolFileMoves)

    // `findingDuplicates` and `movingDuplicates`: the duplicate finder's search and move.
    static Busy of(const DiskMapState::ScanActivity& scan, const DiskMapState::Exploration& exploration,
                   const DiskMapState::Cleanup& cleanup, bool findingDuplicates, bool movingDuplicates,
                   bool dailyCheckRuns, bool toolMovingFiles = false);
};

struct Refusal {
    // Published in `scanError`; none: the start is refused without a word.
    std::optional<QString> message;
    bool operator==(const Refusal&) const = default;
};

// Why `work` must not start now; none when it may.
std::optional<Refusal> refusal(Work work, const Busy& busy);

// What a start stops.
enum class Stop {
    restore,           // the saved-map restore in flight is forgotten and loading ends
    dailyCheck,        // the daily check is cancelled; the tracker no longer checks
    scan,              // the running scan stops; its partial tree stays
    exploration,       // the running measurement stops; measured results stay cached
    explorations,      // the running measurement stops and the cache empties
    duplicateSearch,   // the running duplicate search stops; its result stays
    duplicateResults,  // the search stops and its result, selection and scope are forgotten
};

// What a start of `work` stops first, in this order.
std::vector<Stop> stopsBefore(Work work);
// What quitting stops; a cleanup or a move of copies runs to its end.
std::vector<Stop> stopsAtQuit();

}  // namespace DiskMapJobRules
