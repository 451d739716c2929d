#include "DiskMap/DiskMapState.h"

#include <algorithm>

namespace DiskMapState {
namespace {

bool sameVolume(const std::optional<VolumeSpace>& a, const std::optional<VolumeSpace>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->free == b->free && a->total == b->total);
}

bool sameFiles(const std::vector<LargeFile>& a, const std::vector<LargeFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LargeFile& x, const LargeFile& y) {
        return x.path == y.path && x.bytes == y.bytes;
    });
}

bool sameIdentities(const std::map<std::string, ScanFolderIdentity>& a,
                    const std::map<std::string, ScanFolderIdentity>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.sameAs(y.second);
    });
}

// Every report carries an identifier that is new for each one.
template <typename Report>
bool sameReport(const std::optional<Report>& a, const std::optional<Report>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->id == b->id;
}

}  // namespace

bool sameRecommendations(const std::vector<Recommendation>& a, const std::vector<Recommendation>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const Recommendation& x, const Recommendation& y) {
            return x.id == y.id && x.title == y.title && x.subtitle == y.subtitle && x.bytes == y.bytes &&
                   x.kind == y.kind && x.paths == y.paths && x.command == y.command &&
                   sameIdentities(x.folderIdentities, y.folderIdentities);
        });
}

bool sameRecommendation(const std::optional<Recommendation>& a, const std::optional<Recommendation>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || sameRecommendations({*a}, {*b});
}

bool ScanPreviewState::operator==(const ScanPreviewState& other) const {
    return root == other.root && sameVolume(volume, other.volume) &&
           sameFiles(largestFiles, other.largestFiles) && categoryBytes == other.categoryBytes;
}

bool Map::operator==(const Map& other) const {
    return selectedURL == other.selectedURL && scanGeneration == other.scanGeneration &&
           snapshot == other.snapshot && snapshotCategoryBytes == other.snapshotCategoryBytes &&
           sameRecommendations(recommendations, other.recommendations) &&
           isShowingCachedScan == other.isShowingCachedScan && mapNeedsRefresh == other.mapNeedsRefresh &&
           mapRevision == other.mapRevision && mappedSessionGeneration == other.mappedSessionGeneration &&
           watchCoverage == other.watchCoverage;
}

bool Cleanup::operator==(const Cleanup& other) const {
    return isCleaning == other.isCleaning && cleanupProgress == other.cleanupProgress &&
           cleanupTotal == other.cleanupTotal && cleanupCurrentTitle == other.cleanupCurrentTitle &&
           sameReport(cleanupReport, other.cleanupReport);
}

}  // namespace DiskMapState
