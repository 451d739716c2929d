// Duplicate-finder orchestration. Only stopping a search is built so far; the search and the
// move of copies come with the duplicate finder.

#include "App/DiskMapModel.h"

void DiskMapModel::cancelDuplicateScan() {
    if (duplicateCancellation_) duplicateCancellation_->cancel();
    duplicateCancellation_.reset();
    setIsFindingDuplicates(false);
    setDuplicatePhase(std::nullopt);
    setDuplicateScanError(std::nullopt);
}

void DiskMapModel::clearDuplicateSearch() {
    cancelDuplicateScan();
    setDuplicateResult(std::nullopt);
    setDuplicateNeedsRefresh(false);
    setSelectedDuplicatePaths({});
    setDuplicateScopeOverride(std::nullopt);
}
