#include "Tools/Activity/DownloadInventory.h"

namespace DownloadInventory {

std::vector<TrackedDownload> collect(Timestamp) {
    return {};
}

}  // namespace DownloadInventory
