#pragma once
// The recent files of the user's Downloads folder. Callable from any thread; blocks while it
// lists the folder.
//
// A stand-in until the inventory is built: `collect` lists nothing and returns an empty list,
// the same answer as for a Downloads folder that cannot be listed.

#include <vector>

#include "Platform/Timestamp.h"
#include "Tools/Activity/TrackedDownload.h"

namespace DownloadInventory {

// Regular files directly inside the Downloads folder added or modified within 30 days before
// `now` (and at most a day after it), at most 80, in the tracker's display order.
std::vector<TrackedDownload> collect(Timestamp now);

}  // namespace DownloadInventory
