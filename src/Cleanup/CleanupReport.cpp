/*
 * Derives its figures by walking `results` afresh on each call, so no stored total can fall out of
 * step. A result counts as succeeded or as partial but not both; one that failed without moving a
 * folder is in neither count.
 */
#include "Cleanup/CleanupReport.h"

#include <algorithm>

int CleanupReport::succeededCount() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(),
                                          [](const CleanupItemResult& r) { return r.succeeded; }));
}

int CleanupReport::partialCount() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(), [](const CleanupItemResult& r) {
        return !r.succeeded && r.movedFolders > 0;
    }));
}

int CleanupReport::completedToolCount() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(), [](const CleanupItemResult& r) {
        return r.succeeded && r.totalFolders == 0;
    }));
}

std::vector<std::string> CleanupReport::movedPaths() const {
    std::vector<std::string> out;
    for (const CleanupItemResult& r : results)
        out.insert(out.end(), r.movedPaths.begin(), r.movedPaths.end());
    return out;
}
