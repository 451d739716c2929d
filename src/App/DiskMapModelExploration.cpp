// Exploration of grouped items. Only stopping is built so far: nothing starts a measurement
// yet, and a scan start stops whatever would be running.

#include "App/DiskMapModel.h"

void DiskMapModel::cancelExploration() {
    if (explorationCancellation_) explorationCancellation_->cancel();
    explorationCancellation_.reset();
    setExploringPath(std::nullopt);
    setExploringName(std::nullopt);
    setExploringFolder(std::nullopt);
    setExploredFolderCount(0);
    setExploredFileCount(0);
}
