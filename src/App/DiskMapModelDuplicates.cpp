// Duplicate-finder orchestration. Only stopping a search is built so far; the search and the
// move of copies come with the duplicate finder, as jobs of their own (`duplicateSearchJob_`,
// and the rules of DiskMapJobRules).

#include "App/DiskMapModel.h"

void DiskMapModel::cancelDuplicateScan() {
    const Step step = transaction_.open();
    duplicateSearchJob_.cancel();
    setFindingDuplicates(false);
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicatePhase = std::nullopt;
    duplicates.duplicateScanError = std::nullopt;
}

void DiskMapModel::invalidateDuplicateResultsAfterExternalChanges() {
    const Step step = transaction_.open();
    cancelDuplicateScan();
    duplicates_.edit().duplicateResult = nullptr;
    duplicates_.edit().duplicateNeedsRefresh = false;
    selection_.edit().selectedDuplicatePaths.clear();
}

void DiskMapModel::clearDuplicateSearch() {
    invalidateDuplicateResultsAfterExternalChanges();
    duplicates_.edit().duplicateScopeOverride = std::nullopt;
}
