#include "DiskMap/DiskMapJobRules.h"

namespace DiskMapJobRules {

Busy Busy::of(const DiskMapState::ScanActivity& scan, const DiskMapState::Exploration& exploration,
              const DiskMapState::Cleanup& cleanup, bool findingDuplicates, bool movingDuplicates,
              bool dailyCheckRuns, bool toolMovingFiles) {
    return Busy{scan.isScanning,    scan.isRestoringScan, exploration.exploringPath.has_value(),
                cleanup.isCleaning, findingDuplicates,    movingDuplicates,
                dailyCheckRuns,     toolMovingFiles};
}

std::optional<Refusal> refusal(Work work, const Busy& busy) {
    const Refusal silently;
    switch (work) {
        case Work::scan:
            // Files are moving: a map made now would be out of date before it is shown.
            if (busy.movingDuplicates) {
                return Refusal{
                    QStringLiteral("Finish moving duplicate files to Trash before starting another scan.")};
            }
            if (busy.cleaning) {
                return Refusal{QStringLiteral("Finish the selected cleanup before starting another scan.")};
            }
            if (busy.toolMovingFiles) {
                return Refusal{QStringLiteral("Finish moving files to Trash before starting another scan.")};
            }
            return std::nullopt;
        case Work::folderChoice:
            if (busy.movingDuplicates || busy.cleaning) return silently;
            return std::nullopt;
        case Work::savedMap:
            // Only reached through a folder choice, which was checked when it started.
            return std::nullopt;
        case Work::exploration:
            if (busy.scanning) return silently;
            return std::nullopt;
        case Work::cleanup:
            // The user confirmed this cleanup: a refusal says why nothing happens.
            if (busy.cleaning) {
                return Refusal{QStringLiteral("Finish the selected cleanup before starting another one.")};
            }
            if (busy.movingDuplicates) {
                return Refusal{
                    QStringLiteral("Finish moving duplicate files to Trash before cleaning selected items.")};
            }
            if (busy.scanning) {
                return Refusal{QStringLiteral("Wait for the scan to finish before cleaning selected items.")};
            }
            return std::nullopt;
        case Work::duplicateSearch:
            if (busy.findingDuplicates || busy.movingDuplicates || busy.cleaning || busy.scanning)
                return silently;
            return std::nullopt;
        case Work::duplicateMove:
            if (busy.movingDuplicates || busy.scanning || busy.cleaning || busy.findingDuplicates)
                return silently;
            return std::nullopt;
        case Work::dailyCheck:
            // A running exploration or duplicate search does not hold it back.
            if (busy.scanning || busy.restoring || busy.cleaning || busy.movingDuplicates ||
                busy.dailyCheck || busy.toolMovingFiles) {
                return silently;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<Stop> stopsBefore(Work work) {
    switch (work) {
        case Work::scan:
            // A new map is coming: what belongs to the old one goes with it.
            return {Stop::restore, Stop::dailyCheck, Stop::scan, Stop::duplicateResults, Stop::explorations};
        case Work::savedMap:
            return {Stop::scan, Stop::duplicateResults, Stop::explorations};
        case Work::exploration:
            return {Stop::exploration};
        case Work::cleanup:
            return {Stop::dailyCheck, Stop::duplicateSearch};
        case Work::duplicateMove:
            return {Stop::dailyCheck};
        case Work::folderChoice:
        case Work::duplicateSearch:
        case Work::dailyCheck:
            return {};
    }
    return {};
}

std::vector<Stop> stopsAtQuit() {
    return {Stop::scan, Stop::exploration, Stop::duplicateSearch, Stop::dailyCheck};
}

}  // namespace DiskMapJobRules
