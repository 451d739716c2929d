// Map freshness.
//
// The background freshness check is not built yet: `refreshMapFreshness` checks nothing, so a
// map is marked stale by its own scan and by `markMapNeedsRefresh`.

#include <string>

#include "App/DiskMapModel.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/Paths.h"

namespace {

std::string folderPrefix(const std::string& path) {
    return path == "/" ? path : path + "/";
}

// Same path, one inside the other, or containing it, by whole components.
bool related(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folderPrefix(folder)) || folder.starts_with(folderPrefix(path));
}

}  // namespace

void DiskMapModel::refreshMapFreshness() {}

void DiskMapModel::markMapNeedsRefresh(const std::vector<std::string>& affectedPaths) {
    const std::string mapped = Paths::standardized(selectedURL_);
    const std::string resolved = Paths::standardized(Paths::resolvingSymlinks(selectedURL_));
    for (const std::string& path : affectedPaths) {
        const std::string written = Paths::standardized(path);
        const std::string resolvedPath = Paths::standardized(Paths::resolvingSymlinks(written));
        if (related(written, mapped) || related(resolvedPath, resolved)) {
            setMapNeedsRefresh(true);
            services_.widgetDigest->markNeedsRefresh();
            return;
        }
    }
}
