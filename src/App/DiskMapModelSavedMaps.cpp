// Saved maps and recent folders.
//
// Restoring a saved map is not built yet: the request is kept (`requestedRestore_`) and
// nothing is shown, so a launch after the first-run guide starts with an empty map.

#include "App/DiskMapModel.h"

void DiskMapModel::openSavedScan(const std::string& folder, bool) {
    requestedRestore_ = folder;
}
