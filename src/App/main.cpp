// Tavrik's entry point: the crash handler first, then one instance per user (a second launch hands its folder to the
// running one and exits), termination signals turned into an orderly quit, then the
// application and its event loop.

#include "DiskMap/CommandLineFolder.h"
#include "App/AppServices.h"
#include "MenuBar/MenuBarExtra.h"
#include "App/TavrikApp.h"
#include "Persistence/ScanCache.h"
#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/BundleInfo.h"
#include "Platform/CrashHandler.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ViewKit/ApplicationLook.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::chrono::seconds kJobsAtQuitTimeout{5};

std::string workingDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The stores that write on serial queues, flushed in the hook's fixed order.
void registerStoreFlushes(TerminationHook& hook) {
    hook.add(TerminationStage::scanCacheFlush, [] { ScanCache::finishPendingWrites(); });
    hook.add(TerminationStage::markInterruptedScanStopped,
             [] { WidgetDigestStore::shared().markInterruptedScanStopped(); });
    hook.add(TerminationStage::widgetDigestFlush, [] { WidgetDigestStore::shared().finishPendingWrites(); });
    hook.add(TerminationStage::activityFlush, [] { ActivityTrackerStore::finishPendingWrites(); });
}

// What a second launch hands over to the running one: its command line's folder, or why its
// argument was refused (said there, where the window is), or else only to come forward.
SingleInstance::Request handOver(const CommandLineFolder& asked) {
    SingleInstance::Request request;
    switch (asked.kind) {
        case CommandLineFolder::Kind::none:
            break;
        case CommandLineFolder::Kind::folder:
            request.kind = SingleInstance::Request::Kind::scan;
            request.path = asked.path;
            break;
        case CommandLineFolder::Kind::refused:
            request.kind = SingleInstance::Request::Kind::refuse;
            request.reason = static_cast<char>(asked.refusal);
            // What the running one names in its sentence; the rest of a huge argument is no use.
            request.path = asked.path.substr(0, SingleInstance::kMaxPathBytes);
            break;
    }
    return request;
}

// For process tests: every termination stage appends its name to the named file.
void recordTerminationStagesForTesting(TerminationHook& hook) {
    const QByteArray log = qgetenv("TAVRIK_TEST_TERMINATION_LOG");
    if (log.isEmpty()) return;
    for (TerminationStage stage : kAllTerminationStages) {
        hook.add(stage, [log, stage] {
            QFile file(QFile::decodeName(log));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
            file.write(QByteArray::fromStdString(std::string(stageName(stage))) + "\n");
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, so that a crash anywhere later leaves a report for the next launch.
    const BundleInfo& info = BundleInfo::application();
    CrashHandler::install(CrashHandler::reportsFolder(),
                          info.shortVersion.value_or("Unknown") + " (build " + info.buildVersion.value_or("Unknown") + ")");

    QApplication app(argc, argv);
    // argv's own bytes, once the toolkit has taken its options (-platform, -style …) out of it, so
    // that a folder given as the one plain argument is not mistaken for an option's value.
    const std::vector<std::string> arguments(argv, argv + argc);
    // Read once: the folder it asks for, or why that is refused.
    const CommandLineFolder commandLine = CommandLineFolder::read(arguments, workingDirectory());
    QApplication::setOrganizationName("Tavrik");
    QApplication::setApplicationName("Tavrik");
    // Matches the installed tavrik.desktop, so the desktop groups the window under its launcher.
    QApplication::setDesktopFileName("tavrik");
    QApplication::setWindowIcon(QIcon(":/mascot/LavenderOrbitPimmo.svg"));
    // Fonts, style and appearance, as the widget host and the gallery start them too.
    ApplicationLook::start();

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, &QCoreApplication::quit);

    SingleInstance instance(SingleInstance::defaultFolder());
    const SingleInstance::Role role = instance.claim();
    if (role == SingleInstance::Role::secondary) {
        if (instance.forward(handOver(commandLine))) return 0;
        std::fputs("Tavrik is already running but did not take the request.\n", stderr);
        return 1;
    }

    if (role == SingleInstance::Role::primary) {
        // No other Tavrik of this user runs, so no save is in progress in the stores' folders.
        ScanCache::sweepTemporaries();
        WidgetDigestFile::sweepTemporaries(WidgetDigestFile::fileURLs());
    }

    QSettingsStore settings;
    if (const std::string refused = QSettingsStore::refusedFile(); !refused.empty()) {
        std::fprintf(stderr, "Tavrik: %s %s, so settings are kept for this session only.\n", refused.c_str(),
                     QSettingsStore::refusalReason().c_str());
    }
    // Every service the application's objects are made with, made once here.
    AppServices services(settings, commandLine);
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.services = &services;
    environment.tray = MenuBarExtra::systemEnvironment();
    TavrikApp tavrik(std::move(environment));
    registerStoreFlushes(tavrik.terminationHook());
    recordTerminationStagesForTesting(tavrik.terminationHook());

    QObject::connect(&instance, &SingleInstance::activationRequested, &tavrik, &TavrikApp::showMainWindow);
    QObject::connect(&instance, &SingleInstance::scanRequested, &tavrik, [&tavrik](const QByteArray& path) {
        tavrik.openHandedOver({CommandLineFolder::Kind::folder, path.toStdString()});
    });
    QObject::connect(&instance, &SingleInstance::refusalRequested, &tavrik,
                     [&tavrik](char reason, const QByteArray& argument) {
                         if (const auto refusal = CommandLineFolder::refusalNamed(reason))
                             tavrik.openHandedOver(CommandLineFolder::refused(*refusal, argument.toStdString()));
                     });

    tavrik.show();

    // For smoke tests: quit after the given number of milliseconds.
    if (qEnvironmentVariableIsSet("TAVRIK_QUIT_AFTER_MS")) {
        QTimer::singleShot(qEnvironmentVariableIntValue("TAVRIK_QUIT_AFTER_MS"), &app, &QApplication::quit);
    }
    const int status = app.exec();
    tavrik.applicationWillTerminate();

    // The jobs told to stop at quit end within moments. One that does not (a cleanup still
    // moving items, a folder on a network mount that stopped answering) must not run on into
    // the teardown of the process's statics: the process ends at once instead, with its stores
    // already flushed by the termination hook.
    if (!DetachedJobs::waitForAll(kJobsAtQuitTimeout)) {
        QSettingsStore::sync();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
