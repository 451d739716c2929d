// Map freshness and summary export: the periodic check against the scan session watcher, the
// same check before a report is made, marking the map stale for changed paths, and the report
// copied to the clipboard or saved through the save panel.

#include <QString>

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "ModelKit/BackgroundJob.h"
#include "Persistence/ScanReportBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Scanning/DiskScanner.h"

namespace {

// The folder as the scanner prepared the session with it; the watcher knows no other spelling.
std::optional<uint64_t> generationOf(
    const std::function<std::optional<uint64_t>(const std::string&)>& reading, const std::string& folder) {
    return reading(DiskScanner::sessionPath(folder));
}

// `path` is `folder`, lies inside it or contains it, by whole components.
bool overlaps(const std::string& path, const std::string& folder) {
    return Paths::isSameOrInside(path, folder) || Paths::isInside(folder, path);
}

}  // namespace

bool DiskMapModel::isEligibleForFreshnessCheck() const {
    return map_->mappedSessionGeneration && map_->snapshot && !scanActivity_->isScanning &&
           !map_->isShowingCachedScan && !map_->mapNeedsRefresh;
}

void DiskMapModel::refreshMapFreshness() {
    if (!isEligibleForFreshnessCheck()) return;
    const uint64_t mapped = *map_->mappedSessionGeneration;
    // On the place the mapped folder leads to: a check that does not answer (a mount that stopped
    // answering) holds that place's one thread, and the next check of a map there waits behind
    // it; a map elsewhere is checked at once. The answer is applied only while it still belongs
    // to the map on screen.
    const bool started = startAtPlace(
        freshnessJob_, PlaceRead::freshness, map_->selectedURL,
        [generation = services_.flushedGeneration, mapped, folder = map_->selectedURL](const Job::Run& job) {
            const std::optional<uint64_t> flushed = generationOf(generation, folder);
            job.post([mapped, folder, flushed](DiskMapModel& model) {
                model.freshnessJob_.finish();
                model.freshnessDeadline_->stop();
                model.freshnessCheckedMap_ = nullptr;
                model.applyFreshness(mapped, folder, flushed);
            });
        });
    // No thread to check with: the next tick asks again.
    if (!started) return;
    // The deadline runs from the first check of this map still unanswered, however often it is
    // asked again meanwhile.
    if (freshnessCheckedMap_ != map_->snapshot || !freshnessDeadline_->isActive()) {
        freshnessCheckedMap_ = map_->snapshot;
        freshnessDeadline_->start();
    }
}

void DiskMapModel::freshnessCheckOverdue() {
    const Step step = transaction_.open();
    if (!freshnessJob_.isRunning() || freshnessCheckedMap_ != map_->snapshot) return;
    // Unanswered, the check cannot call the map current: what changed there is not known.
    if (isEligibleForFreshnessCheck()) markMapStale();
}

void DiskMapModel::applyFreshness(uint64_t mappedGeneration, const std::string& folder,
                                  std::optional<uint64_t> flushed) {
    const DiskMapState::Map& map = *map_;
    if (!map.mappedSessionGeneration || *map.mappedSessionGeneration != mappedGeneration) return;
    if (map.selectedURL != folder || !map.snapshot || scanActivity_->isScanning || map.mapNeedsRefresh)
        return;
    if (!flushed || *flushed != mappedGeneration) markMapStale();
}

void DiskMapModel::checkMapFreshnessBeforeExport() {
    if (!isEligibleForFreshnessCheck()) return;
    // The report must say what is on disk now: the events queued before this moment are
    // counted first.
    const std::optional<uint64_t> flushed = generationOf(services_.promptlyFlushedGeneration, map_->selectedURL);
    if (flushed && *flushed == *map_->mappedSessionGeneration) return;
    markMapStale();
}

void DiskMapModel::markMapNeedsRefresh(const std::vector<std::string>& affectedPaths) {
    const Step step = transaction_.open();
    const std::string mapped = Paths::standardized(map_->selectedURL);
    std::vector<std::string> written;
    for (const std::string& path : affectedPaths) {
        // Names no file; left alone it would read as a prefix of every path.
        if (path.empty()) continue;
        written.push_back(Paths::standardized(path));
        if (overlaps(written.back(), mapped)) {
            markMapStale();
            return;
        }
    }
    if (written.empty() || map_->mapNeedsRefresh) return;
    // With links resolved the paths are compared off the main thread, since resolving may wait on
    // a mount that does not answer; the answer marks the map only while it is the one on screen.
    runIfThreadFree(services_.runInBackground, [hop = hop_, resolve = services_.resolvingSymlinks, folder = map_->selectedURL,
                               generation = map_->scanGeneration, snapshot = map_->snapshot,
                               written = std::move(written)] {
        const std::string linkedFolder = resolve(folder);
        const bool affected = std::any_of(written.begin(), written.end(), [&](const std::string& path) {
            return overlaps(resolve(path), linkedFolder);
        });
        if (!affected) return;
        hop->post([folder, generation, snapshot](DiskMapModel& model) {
            const DiskMapState::Map& map = *model.map_;
            if (map.selectedURL == folder && map.scanGeneration == generation && map.snapshot == snapshot)
                model.markMapStale();
        });
    });
}

void DiskMapModel::markMapStale() {
    map_.edit().mapNeedsRefresh = true;
    services_.widgetDigest->markNeedsRefresh();
}

bool DiskMapModel::canExportSummary() const {
    return map_->snapshot || scanActivity_->scanPreview.root;
}

std::optional<std::string> DiskMapModel::summaryText() {
    {
        const Step step = transaction_.open();
        checkMapFreshnessBeforeExport();
    }
    const DiskMapState::Map& map = *map_;
    if (map.snapshot) {
        const char* status = map.mapNeedsRefresh       ? kStaleReportStatus
                             : map.isShowingCachedScan ? kSavedMapReportStatus
                                                       : kCompleteReportStatus;
        return ScanReportBuilder::build(map.selectedURL, *map.snapshot, map.recommendations, status);
    }
    const DiskMapState::ScanActivity& activity = *scanActivity_;
    if (activity.scanPreview.root) {
        return ScanReportBuilder::buildPartial(map.selectedURL, *activity.scanPreview.root,
                                               activity.scanPreview.volume, activity.scanPreview.largestFiles,
                                               activity.scanProgress.folders, activity.scanProgress.files,
                                               activity.isScanning);
    }
    return std::nullopt;
}

void DiskMapModel::saveSummary() {
    if (!canExportSummary() || !services_.reportSavePanel) return;
    {
        const Step step = transaction_.open();
        checkMapFreshnessBeforeExport();
    }

    const DiskMapState::Map& map = *map_;
    ReportSaveRequest request;
    request.defaultFileName =
        QString::fromUtf8(scanActivity_->isScanning       ? "Tavrik - Scan Progress.txt"
                          : scanActivity_->wasScanStopped ? "Tavrik - Partial Scan.txt"
                                                          : "Tavrik - Scan Summary.txt");
    request.prompt = QString::fromUtf8("Save Report");
    request.message =
        QString::fromUtf8(!map.snapshot ? "This report includes local file paths and incomplete measurements."
                          : map.mapNeedsRefresh || map.isShowingCachedScan
                              ? "This report includes local file paths and measurements from an earlier map."
                              : "This report includes local file paths.");

    // The panel runs an event loop of its own: steps queued meanwhile apply and are announced as
    // they come. Keeps the panel alive through that loop, whatever it runs.
    const std::shared_ptr<ReportSavePanel> panel = services_.reportSavePanel;
    const std::optional<std::string> destination = panel->chooseReportFile(request);
    if (!destination || destination->empty()) return;

    const std::optional<std::string> text = summaryText();
    if (!text) {
        setScanError(
            QString::fromUtf8("The map changed while choosing a report destination. Save it again."));
        return;
    }
    std::string error;
    if (!AtomicFile::write(*destination, *text, AtomicFile::modeForReplacing(*destination), &error)) {
        setScanError(QString::fromUtf8("Could not save the report: ") + QString::fromLocal8Bit(error));
        return;
    }
    // The watcher ignores this process's own writes; a report saved inside the mapped folder
    // would otherwise never make the map stale.
    if (services_.pathsChanged) services_.pathsChanged({*destination});
}

bool DiskMapModel::copySummary() {
    if (!services_.clipboard) return false;
    const std::optional<std::string> text = summaryText();
    return text && services_.clipboard->setPlainText(*text);
}
