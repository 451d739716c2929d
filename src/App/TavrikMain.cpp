// Tavrik's run, as its entry point starts it: the crash handler first, then the threads painting needs
// (a launch the system allows none says so, in a window of its own on a display, and ends), then
// one instance per user (a second launch hands its folder to the
// running one and exits, or takes its place when that one is quitting; one that gets no answer says so and waits for it),
// termination signals turned into an orderly quit, then the application and its event loop. At quit the application leaves the screen and makes way for the next
// launch before it waits for its jobs, so a job that does not end (a folder on a mount that stopped answering) keeps
// neither a dead window on screen nor a new launch out.

#include "App/TavrikMain.h"

#include "DiskMap/CommandLineFolder.h"
#include "App/AppServices.h"
#include "MenuBar/MenuBarExtra.h"
#include "ModelKit/BackgroundJob.h"
#include "App/TavrikApp.h"
#include "Persistence/ScanCache.h"
#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/BundleInfo.h"
#include "Platform/CrashHandler.h"
#include "Platform/DetachedJobs.h"
#include "Platform/LaunchRefusal.h"
#include "Platform/MovesAtQuit.h"
#include "Platform/Settings.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/PoolPainting.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef TAVRIK_HAS_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::seconds kJobsAtQuitTimeout{5};
// How long a launch hands its request over before it says that the running Tavrik does not answer
// (it goes on waiting); a running one that answers at all takes a request within moments.
constexpr std::chrono::milliseconds kQuietHandOver{3000};
// How long a launch that cannot get a thread to wait with asks before it gives up.
constexpr int kHandOverWithoutThreadMs = 10000;

constexpr char kNotAnswering[] = "Tavrik is already running but isn\u2019t answering.";
constexpr char kNotAnsweringWhileWaiting[] =
    "This request goes to it as soon as it answers. Close this message to stop waiting.";
constexpr char kNotAnsweringGivenUp[] = "Wait a moment and open Tavrik again, or quit the Tavrik that is running.";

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
SingleInstance::Request requestFor(const CommandLineFolder& asked) {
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

// Says, on screen and on the error stream, that the running Tavrik does not answer; `waiting`: this
// launch goes on waiting for it, else it gives up. The message is not shown yet.
QMessageBox* sayNotAnswering(bool waiting) {
    const char* detail = waiting ? kNotAnsweringWhileWaiting : kNotAnsweringGivenUp;
    std::fprintf(stderr, "%s %s\n", kNotAnswering, detail);
    QMessageBox* box = AlertBoxes::make(nullptr, AlertSymbol::Kind::warning, QStringLiteral("Tavrik"),
                                        QString::fromUtf8(kNotAnswering), QString::fromUtf8(detail));
    box->setStandardButtons(QMessageBox::Close);
    return box;
}

// A second launch's request, handed to the running Tavrik. Whoever holds the instance lock is the
// running one, however long it is silent: after a quiet moment the launch says that it does not
// answer and waits on, until it takes the request (`taken`), lets go of the lock (this launch then
// runs in its place: `claimed`, listening), or the user closes the message or a termination
// signal comes (`notTaken`). The asking runs on a thread of its own while this one shows the
// message; without a thread to be had, it asks here for a while and gives up.
SingleInstance::HandOver handOverToTheRunningOne(SingleInstance& instance, const SingleInstance::Request& request,
                                                 TerminationSignals& terminationSignals) {
    using HandOver = SingleInstance::HandOver;
    struct Asking {
        std::atomic<bool> stop{false};
        std::atomic<HandOver> outcome{HandOver::notTaken};
    };
    const auto asking = std::make_shared<Asking>();
    QEventLoop loop;
    std::thread asker;
    try {
        asker = std::thread([&instance, &loop, request, asking] {
            CrashHandler::prepareThread();
            asking->outcome = instance.waitToHandOver(request, asking->stop);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        const HandOver outcome = instance.handOver(request, kHandOverWithoutThreadMs);
        if (outcome == HandOver::notTaken) {
            const std::unique_ptr<QMessageBox> box(sayNotAnswering(false));
            box->exec();
        }
        return outcome;
    }
    QPointer<QMessageBox> box;
    QTimer::singleShot(kQuietHandOver, &loop, [&box, &loop] {
        box = sayNotAnswering(true);
        QObject::connect(box, &QMessageBox::finished, &loop, &QEventLoop::quit);
        box->show();
    });
    QObject::connect(&terminationSignals, &TerminationSignals::received, &loop, &QEventLoop::quit);
    loop.exec();
    asking->stop = true;
    asker.join();
    delete box;
    const HandOver outcome = asking->outcome;
    // The lock is this launch's now: it runs in the running one's place.
    if (outcome == HandOver::claimed) instance.listen();
    return outcome;
}

#ifdef TAVRIK_HAS_XCB
// The X connection, where the windows are on an X server (none offscreen or on Wayland).
xcb_connection_t* displayConnection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

// Takes the windows (sheets and panels with them) and the tray icon off the screen, and sends the
// display server what that asks at once, whatever the process does next.
void leaveTheScreen(TavrikApp& tavrik) {
    tavrik.menuBarExtra().setInserted(false);
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
#ifdef TAVRIK_HAS_XCB
    if (xcb_connection_t* display = displayConnection()) xcb_flush(display);
#endif
}

// Ends the connection to the display server, so that whatever of the process outlives `_exit`
// (a thread the kernel cannot stop while the mount it reads does not answer) holds nothing
// on screen.
void hangUpOnTheDisplay() {
#ifdef TAVRIK_HAS_XCB
    if (xcb_connection_t* display = displayConnection()) ::shutdown(xcb_get_file_descriptor(display), SHUT_RDWR);
#endif
}

}  // namespace

int runTavrik(int argc, char** argv, const LaunchHooks& hooks) {
    // Before anything else, so that a crash anywhere later leaves a report for the next launch.
    const BundleInfo& info = BundleInfo::application();
    CrashHandler::install(CrashHandler::reportsFolder(),
                          info.shortVersion.value_or("Unknown") + " (build " + info.buildVersion.value_or("Unknown") + ")");

    // The threads painting waits for, before any task limit can refuse them. A launch already at
    // the limit says so and ends before the application is made: that starts threads of its own
    // (the display's event reader, the session bus's), without which a window would take no input
    // and the first call on the bus would wait for good, and a window's large fills would wait
    // for the pool. So the sentence is said without the toolkit.
    if (!PoolPainting::keepThreadsForGood()) {
        LaunchRefusal::say(kNoThreadLaunchRefusal, "Tavrik");
        // Without the pool's teardown, which would wait for a thread that never ran.
        ::_exit(1);
    }
    QApplication app(argc, argv);
    // argv's own bytes, once the toolkit has taken its options (-platform, -style …) out of it, so
    // that a folder given as the one plain argument is not mistaken for an option's value.
    const std::vector<std::string> arguments(argv, argv + argc);
    // What it asks, from the arguments alone: the folder is read by the model off the main thread
    // (it may lie on a mount that does not answer), in this process or in the running one.
    const CommandLineFolder commandLine = CommandLineFolder::asked(arguments, workingDirectory());
    QApplication::setOrganizationName("Tavrik");
    QApplication::setApplicationName("Tavrik");
    // Matches the installed tavrik.desktop, so the desktop groups the window under its launcher.
    QApplication::setDesktopFileName("tavrik");
    QApplication::setWindowIcon(QIcon(":/mascot/LavenderOrbitPimmo.svg"));
    // Fonts, style and appearance, as the widget host and the gallery start them too.
    ApplicationLook::start();

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, &QCoreApplication::quit);

#ifdef TAVRIK_HAS_XCB
    // A crash takes the windows off the screen, whatever of the process outlives it.
    if (xcb_connection_t* display = displayConnection())
        CrashHandler::letGoAtCrash(CrashHandler::Held::display, xcb_get_file_descriptor(display));
#endif
    // The display's connection goes with the application; a crash after that has nothing to hang up.
    const struct DisplayForgotten {
        ~DisplayForgotten() { CrashHandler::letGoAtCrash(CrashHandler::Held::display, -1); }
    } displayForgotten;

    SingleInstance instance(SingleInstance::defaultFolder());
    SingleInstance::Role role = instance.claim();
    if (role == SingleInstance::Role::secondary) {
        switch (handOverToTheRunningOne(instance, requestFor(commandLine), terminationSignals)) {
            case SingleInstance::HandOver::taken:
                return 0;
            case SingleInstance::HandOver::claimed:
                // The running one quit meanwhile: this launch runs in its place.
                role = SingleInstance::Role::primary;
                break;
            case SingleInstance::HandOver::notTaken:
                return 1;
        }
    }

    if (role == SingleInstance::Role::primary) {
        // This process holds the instance lock: no other Tavrik of this user runs, so no save is in
        // progress in the stores' folders. (A process on its own, for want of a private folder,
        // sweeps nothing.)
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
    if (hooks.servicesMade) hooks.servicesMade(services);
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.services = &services;
    environment.tray = MenuBarExtra::systemEnvironment();
    TavrikApp tavrik(std::move(environment));
    registerStoreFlushes(tavrik.terminationHook());
    if (hooks.terminationHookMade) hooks.terminationHookMade(tavrik.terminationHook());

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
    if (hooks.shown) hooks.shown(app);
    const int status = app.exec();
    // A move still running goes on with the item it is moving, and starts no other.
    MovesAtQuit::stop();
    tavrik.applicationWillTerminate();

    // The stores are flushed (the termination hook ran as the event loop ended), the settings too:
    // nothing of this process stays on screen or writes a store, and the next launch may start now,
    // whatever the jobs below do.
    QSettingsStore::sync();
    leaveTheScreen(tavrik);
    instance.release();

    // The jobs told to stop at quit end within moments. One that does not (a cleanup still
    // moving items, a folder on a network mount that stopped answering) must not run on into
    // the teardown of the process's statics: the process ends at once instead.
    if (!DetachedJobs::waitForAll(kJobsAtQuitTimeout)) {
        // Never in the middle of an item's move: its record in the Trash and the item go together.
        MovesAtQuit::waitForMovesUnderWay();
        QSettingsStore::sync();
        std::fflush(nullptr);
        hangUpOnTheDisplay();
        ::_exit(status);
    }
    return status;
}
