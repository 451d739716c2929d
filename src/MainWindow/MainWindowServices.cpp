/*
 * Builds the application's services from real volume reads, detached jobs and Qt timers;
 * `afterMove` stays null unless the caller sets it.
 */
#include "MainWindow/MainWindowServices.h"

#include <QTimer>

#include <utility>

#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"

MainWindowServices MainWindowServices::standard(SettingsStore* settings) {
    MainWindowServices services;
    services.settings = settings;
    services.homeDirectory = Paths::homeDirectory();
    services.readVolume = [](const std::string& path) { return VolumeSpace::read(path); };
    services.runInBackground = [](std::function<void()> job) { DetachedJobs::run(std::move(job)); };
    services.after = [](int milliseconds, QObject* context, std::function<void()> work) {
        // Qt runs the work in the context object's thread, so the context must live on the main
        // thread.
        QTimer::singleShot(milliseconds, context, std::move(work));
    };
    return services;
}
