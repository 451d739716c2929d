// Map freshness.
//
// The background freshness check is not built yet: `refreshMapFreshness` checks nothing, so a
// map is only marked stale by its own scan.

#include "App/DiskMapModel.h"

void DiskMapModel::refreshMapFreshness() {}
