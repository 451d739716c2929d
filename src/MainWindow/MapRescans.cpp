#include "MainWindow/MapRescans.h"

#include <optional>

#include "DiskMap/DiskMapModel.h"

namespace MapRescans {

void scanAgain(DiskMapModel& model) {
    model.scan(model.map().selectedURL, std::nullopt);
}

void keepingSelection(DiskMapModel& model) {
    model.scan(model.map().selectedURL, model.selectedRecommendations());
}

}  // namespace MapRescans
