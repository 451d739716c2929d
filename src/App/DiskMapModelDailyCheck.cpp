// The daily check of the startup disk.
//
// Not built yet: `runDailyTrackingNow` starts nothing, so `dailyCancellation_` stays empty
// and the activity tracker is never marked as checking from here.

#include "App/DiskMapModel.h"

void DiskMapModel::runDailyTrackingNow(bool) {}
