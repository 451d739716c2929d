// Map freshness and summary export: the periodic check against the scan session watcher, the
// same check before a report is made, marking the map stale for changed paths, and the report
// copied to the clipboard or saved through the save panel.

#include <QString>

#include <functional>
#include <utility>

#include "App/DiskMapModel.h"
#include "Persistence/ScanReportBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Scanning/DiskScanner.h"

namespace {

// The folder as the scanner prepared the session with it; the watcher knows no other spelling.
std::optional<uint64_t> generationOf(
    const std::function<std::optional<uint64_t>(const std::string&)>& flushedGeneration,
    const std::string& folder) {
    return flushedGeneration(DiskScanner::sessionPath(folder));
}

// `path` is `folder`, lies inside it or contains it, by whole components.
bool overlaps(const std::string& path, const std::string& folder) {
    return Paths::isSameOrInside(path, folder) || Paths::isInside(folder, path);
}

}  // namespace

bool DiskMapModel::isEligibleForFreshnessCheck() const {
    return mappedSessionGeneration_ && snapshot_ && !isScanning_ && !isShowingCachedScan_ &&
           !mapNeedsRefresh_;
}

void DiskMapModel::refreshMapFreshness() {
    if (!isEligibleForFreshnessCheck()) return;
    const uint64_t mapped = *mappedSessionGeneration_;
    // No in-flight flag: overlapping checks are allowed, and each result is applied only while
    // it still belongs to the map on screen.
    services_.runInBackground(
        [hop = hop_, generation = services_.flushedGeneration, mapped, folder = selectedURL_] {
            const std::optional<uint64_t> flushed = generationOf(generation, folder);
            hop->post([mapped, folder, flushed](DiskMapModel& model) {
                model.applyFreshness(mapped, folder, flushed);
            });
        });
}

void DiskMapModel::applyFreshness(uint64_t mappedGeneration, const std::string& folder,
                                  std::optional<uint64_t> flushed) {
    if (!mappedSessionGeneration_ || *mappedSessionGeneration_ != mappedGeneration) return;
    if (selectedURL_ != folder || !snapshot_ || isScanning_ || mapNeedsRefresh_) return;
    if (!flushed || *flushed != mappedGeneration) markMapStale();
}

void DiskMapModel::checkMapFreshnessBeforeExport() {
    if (!isEligibleForFreshnessCheck()) return;
    const std::optional<uint64_t> flushed = generationOf(services_.flushedGeneration, selectedURL_);
    if (flushed && *flushed == *mappedSessionGeneration_) return;
    markMapStale();
}

void DiskMapModel::markMapNeedsRefresh(const std::vector<std::string>& affectedPaths) {
    const std::string mapped = Paths::standardized(selectedURL_);
    const std::string resolved = Paths::resolvingSymlinks(selectedURL_);
    for (const std::string& path : affectedPaths) {
        // Names no file; left alone it would read as a prefix of every path.
        if (path.empty()) continue;
        const std::string written = Paths::standardized(path);
        const std::string linked = Paths::resolvingSymlinks(written);
        if (overlaps(written, mapped) || overlaps(linked, resolved)) {
            markMapStale();
            return;
        }
    }
}

void DiskMapModel::markMapStale() {
    setMapNeedsRefresh(true);
    services_.widgetDigest->markNeedsRefresh();
}

bool DiskMapModel::canExportSummary() const {
    return snapshot_ || scanPreview_.root;
}

std::optional<std::string> DiskMapModel::summaryText() {
    checkMapFreshnessBeforeExport();
    if (snapshot_) {
        const char* status = mapNeedsRefresh_       ? kStaleReportStatus
                             : isShowingCachedScan_ ? kSavedMapReportStatus
                                                    : kCompleteReportStatus;
        return ScanReportBuilder::build(selectedURL_, *snapshot_, recommendations_, status);
    }
    if (scanPreview_.root) {
        return ScanReportBuilder::buildPartial(selectedURL_, *scanPreview_.root, scanPreview_.volume,
                                               scanPreview_.largestFiles, scanProgress_.folders,
                                               scanProgress_.files, isScanning_);
    }
    return std::nullopt;
}

void DiskMapModel::saveSummary() {
    if (!canExportSummary() || !services_.reportSavePanel) return;
    checkMapFreshnessBeforeExport();

    ReportSaveRequest request;
    request.defaultFileName = QString::fromUtf8(isScanning_       ? "Tavrik - Scan Progress.txt"
                                                : wasScanStopped_ ? "Tavrik - Partial Scan.txt"
                                                                  : "Tavrik - Scan Summary.txt");
    request.prompt = QString::fromUtf8("Save Report");
    request.message =
        QString::fromUtf8(!snapshot_ ? "This report includes local file paths and incomplete measurements."
                          : mapNeedsRefresh_ || isShowingCachedScan_
                              ? "This report includes local file paths and measurements from an earlier map."
                              : "This report includes local file paths.");

    // Keeps the panel alive through its own event loop, whatever that loop runs.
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
    if (services_.invalidateSession) services_.invalidateSession({*destination});
}

bool DiskMapModel::copySummary() {
    if (!services_.clipboard) return false;
    const std::optional<std::string> text = summaryText();
    return text && services_.clipboard->setPlainText(*text);
}
