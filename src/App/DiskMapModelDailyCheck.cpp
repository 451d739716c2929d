// The daily check of the startup disk.
//
// Not built yet: `runDailyTrackingNow` starts nothing, so `dailyCheckJob_` never runs and the
// activity tracker is never marked as checking from here. When it is built, it starts the job
// under `DiskMapJobRules::Work::dailyCheck`; scans, cleanups and moves of copies already stop it
// (`cancelDailyTracking`).

#include "App/DiskMapModel.h"

void DiskMapModel::runDailyTrackingNow(bool) {}
