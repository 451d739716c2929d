#pragma once
// The software updater the application starts at launch: the two automatic-update settings
// live behind it, and "Check for Updates…" asks it for a check the user started. Main thread.

class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    virtual void startUpdater() = 0;
    // A check the user asked for; what follows (progress, result) belongs to the updater.
    virtual void checkForUpdates() = 0;
};
