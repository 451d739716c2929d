// At the user's task limit (RLIMIT_NPROC, systemd's TasksMax, a container's pids.max) nothing the
// application does aborts, freezes or stays disabled: painting, Choose Folder, a reload of the
// widget host, "Check now", a download's move and a check for updates each do their work without
// a new thread or say why they cannot, and work again once the limit is lifted; the threads the
// application keeps for itself are done without.
//
// Each case runs in a child of its own, this program again running one disabled case, started as
// an unprivileged user when the tests run as root (the kernel holds root to no task limit). The
// child starts as the application does, with Qt's thread pool never used for painting before (as
// once its threads have idled out), then lowers its limit so that no thread or process can be
// started any more, and acts. A launch of the application or of the widget host that is already at
// the limit when it starts ends within moments, saying why on its error stream and, on a display,
// in a window of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFileDialog>
#include <QImage>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <xcb/xcb.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "App/AppServices.h"
#include "App/FileDialogFolderChooser.h"
#include "DiskMap/DiskMapModel.h"
#include "ModelKit/BackgroundJob.h"
#include "Platform/DetachedJobs.h"
#include "Platform/FileEventStream.h"
#include "Platform/SerialQueue.h"
#include "Platform/Settings.h"
#include "Platform/TerminationSignals.h"
#include "Support/ChildRun.h"
#include "Support/FeedUpdaterController.h"
#include "Support/TempDir.h"
#include "Support/TestHttpsServer.h"
#include "Support/UpdatePrompts.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/Activity/DownloadInventory.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/SheetHost.h"
#include "Widget/Host/DesktopWidgetWindow.h"
#include "Widget/Host/HostSettings.h"
#include "Widget/FakeWidgetPlugin.h"
#include "Widget/Host/WidgetHost.h"

using tavrik::test::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr int kWait = 10'000;

// Holds the process to the tasks its user runs now, none more, until lifted.
class TaskLimit {
public:
    TaskLimit() {
        ::getrlimit(RLIMIT_NPROC, &saved_);
        const rlimit none{1, saved_.rlim_max};
        held_ = ::setrlimit(RLIMIT_NPROC, &none) == 0;
    }
    ~TaskLimit() { lift(); }
    TaskLimit(const TaskLimit&) = delete;
    TaskLimit& operator=(const TaskLimit&) = delete;

    void lift() {
        if (held_) ::setrlimit(RLIMIT_NPROC, &saved_);
        held_ = false;
    }
    // Whether a new thread is refused now, as the cases need it to be.
    static bool refusesThreads() {
        try {
            std::thread([] {}).join();
        } catch (const std::system_error&) {
            return true;
        }
        return false;
    }

private:
    rlimit saved_{};
    bool held_ = false;
};

// The application's start-up as far as the cases need it.
void startAsTheApplicationDoes() {
    ASSERT_TRUE(PoolPainting::keepThreadsForGood());
}

// The home, settings and data folders of the child, in a folder of its own.
void useHome(const TempDir& home) {
    for (const auto& [variable, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"},
                                           {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"},
                                           {"XDG_CACHE_HOME", "/cache"}}) {
        qputenv(variable, QByteArray::fromStdString(home.path() + folder));
    }
}

}  // namespace

// A virtual display of the test's own that any user may draw on, and what shows on it.
class VirtualDisplay {
public:
    VirtualDisplay() {
        // Tells its number once it takes connections.
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-ac", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (!server_.waitForStarted(10'000)) return;
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10'000)) number += server_.readAllStandardOutput();
        name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        if (number.trimmed().isEmpty()) return;
        connection_ = xcb_connect(name_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(connection_)) connection_ = nullptr;
    }
    ~VirtualDisplay() {
        if (connection_) xcb_disconnect(connection_);
        server_.kill();
        server_.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return connection_ != nullptr; }
    QString name() const { return name_; }

    // The shown top-level window titled `title`, none while there is none.
    std::optional<xcb_window_t> shownWindow(const std::string& title) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen->root), nullptr);
        std::optional<xcb_window_t> found;
        for (int n = 0; tree && n < xcb_query_tree_children_length(tree); ++n) {
            const xcb_window_t window = xcb_query_tree_children(tree)[n];
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
            if (viewable && name &&
                std::string(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name)) == title)
                found = window;
            std::free(name);
        }
        std::free(tree);
        return found;
    }

    // How many of the window's pixels differ from its background (its top-left pixel).
    int drawnPixels(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry) return 0;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
            nullptr);
        std::free(geometry);
        if (!image) return 0;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        const int drawn = static_cast<int>(std::count_if(pixels, pixels + count, [&](uint32_t p) { return p != pixels[0]; }));
        std::free(image);
        return drawn;
    }

    // Asks the window to close, as a window manager's close button does.
    void askToClose(xcb_window_t window) {
        const auto atom = [this](const char* name) {
            xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    QProcess server_;
    QString name_;
    xcb_connection_t* connection_ = nullptr;
};

// One row of the table: a case of this program, run in its child, that lowers its limit and acts;
// or a program launched already at the limit (`launch`), which ends within moments saying
// `refusal`, with a status that says it did not run; on a display (`title`), it says it in a
// window of that title as well, and ends once the user closes it.
struct Row {
    const char* name;
    QString launch = {};
    const char* refusal = nullptr;
    const char* title = nullptr;
};

// How long a launch at the limit may take to end: moments, were the machine not busy.
constexpr int kLaunchDeadline = 20'000;

TEST(TaskLimit, NothingAbortsFreezesOrStaysDisabled) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString application = QStringLiteral(TAVRIK_EXECUTABLE), host = QStringLiteral(TAVRIK_WIDGET_HOST_EXECUTABLE);
    const std::vector<Row> rows{
        {"Painting"},
        {"ChooseFolder"},
        {"WidgetHostReload"},
        {"CheckNowAndDownloadMove"},
        {"QueuesWatchersAndSignals"},
        {"UpdateCheck"},
        {"LaunchOfTheApplication", application, kNoThreadLaunchRefusal},
        {"LaunchOfTheWidgetHost", host, kNoThreadWidgetsRefusal},
        {"LaunchOfTheApplicationOnADisplay", application, kNoThreadLaunchRefusal, "Tavrik"},
        {"LaunchOfTheWidgetHostOnADisplay", host, kNoThreadWidgetsRefusal, "Tavrik Widgets"},
    };
    // The launches' own home, which the unprivileged user may write.
    TempDir home;
    ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString program = self;
        QStringList arguments{QStringLiteral("--gtest_filter=TaskLimitChild.DISABLED_") + QLatin1String(row.name),
                              QStringLiteral("--gtest_also_run_disabled_tests")};
        if (!row.launch.isEmpty()) {
            // Held to no new task from its first instruction on.
            program = QStringLiteral("prlimit");
            arguments = {QStringLiteral("--nproc=1"), row.launch};
        }
        if (::geteuid() == 0) {
            arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
            program = QStringLiteral("setpriv");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's own runtime folder and screens would be another user's.
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<VirtualDisplay> display;
        if (row.title) {
            display = std::make_unique<VirtualDisplay>();
            ASSERT_TRUE(display->ready()) << "no virtual display (scripts/install-deps.sh installs xvfb)";
            environment.insert("DISPLAY", display->name());
            environment.insert("QT_QPA_PLATFORM", "xcb");
        }
        if (!row.launch.isEmpty()) {
            for (const auto& [variable, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"},
                                                   {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"},
                                                   {"XDG_CACHE_HOME", "/cache"}})
                environment.insert(variable, QString::fromStdString(home.path() + folder));
        }
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(QStringLiteral("/"));
        if (row.launch.isEmpty()) {
            tavrik::test::expectChildPasses(child, program, arguments, 60'000);
        } else {
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(program, arguments);
            ASSERT_TRUE(child.waitForStarted(10'000));
            if (display) {
                std::optional<xcb_window_t> message;
                EXPECT_TRUE(QTest::qWaitFor([&] { return (message = display->shownWindow(row.title)).has_value(); },
                                            kLaunchDeadline))
                    << "no window says why; the launch said:\n" << child.readAll().toStdString();
                if (message) {
                    // Its sentence drawn, for as long as the user has not closed it.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return display->drawnPixels(*message) > 400; }, kWait));
                    EXPECT_FALSE(child.waitForFinished(100)) << "the window goes before it is closed";
                    display->askToClose(*message);
                }
            }
            const bool ended = child.waitForFinished(kLaunchDeadline);
            const std::string output = QString::fromUtf8(child.readAll()).toStdString();
            EXPECT_TRUE(ended) << "the launch at the task limit did not end within " << kLaunchDeadline / 1000
                               << " s; it said:\n" << output;
            if (ended) {
                EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
                EXPECT_NE(child.exitCode(), 0) << output;
                EXPECT_NE(output.find(row.refusal), std::string::npos) << output;
            }
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }
}

// Large fills and scaled pictures, which the raster painter hands to Qt's thread pool in parts
// and waits for.
TEST(TaskLimitChild, DISABLED_Painting) {
    startAsTheApplicationDoes();
    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());

    QImage source(700, 500, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(20, 40, 200, 160));
    QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor(255, 0, 0, 128));
    gradient.setColorAt(1, QColor(0, 255, 0, 128));
    painter.fillRect(target.rect(), gradient);
    painter.drawImage(QRectF(0, 0, 1600, 1200), source);
    painter.setOpacity(0.5);
    painter.drawImage(QPointF(100, 100), source);
    painter.fillRect(QRect(0, 0, 1600, 1200), QColor(0, 0, 0, 40));
    painter.end();
    EXPECT_NE(target.pixel(800, 600), qRgb(255, 255, 255));
}

// No panel opens, which could list no folder (the toolkit lists them on a thread of its own): a
// message says why and the answer is none. With the limit lifted, the panel opens where asked.
TEST(TaskLimitChild, DISABLED_ChooseFolder) {
    startAsTheApplicationDoes();
    TempDir home;
    const std::string asked = home.mkdirs("asked");
    // The toolkit's panel, whatever the session offers: it is the one that needs a thread.
    FileDialogFolderChooser::Options options;
    options.home = home.path();
    options.portalBus = QDBusConnection(QStringLiteral("no such connection"));
    FileDialogFolderChooser chooser(nullptr, std::move(options));
    QObject context;
    std::optional<std::optional<std::string>> answer;
    const auto choose = [&] {
        answer.reset();
        chooser.chooseFolderLater(asked, QStringLiteral("Scan Folder"), &context,
                                  [&answer](std::optional<std::string> chosen) { answer = std::move(chosen); });
    };
    const auto shown = [](auto*& found) {
        return QTest::qWaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    using Window = std::remove_pointer_t<std::remove_reference_t<decltype(found)>>;
                    if (auto* candidate = qobject_cast<Window*>(window); candidate && candidate->isVisible())
                        found = candidate;
                }
                return found != nullptr;
            },
            kWait);
    };

    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());
    choose();
    QMessageBox* message = nullptr;
    ASSERT_TRUE(shown(message));
    EXPECT_EQ(message->text(), QString::fromUtf8(kNoThreadRefusal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kWait));
    EXPECT_EQ(*answer, std::nullopt);
    message->close();

    // Asked for a window's folder, the message is a sheet of that window, as every message is, and
    // the answer is none at once.
    QWidget window;
    auto* content = new QPushButton(QStringLiteral("Choose Folder"), &window);
    window.resize(400, 300);
    window.show();
    FileDialogFolderChooser windowsChooser(&window, [&] {
        FileDialogFolderChooser::Options own;
        own.home = home.path();
        own.portalBus = QDBusConnection(QStringLiteral("no such connection"));
        return own;
    }());
    EXPECT_EQ(windowsChooser.chooseFolder(asked, QStringLiteral("Scan Folder")), std::nullopt);
    SheetHost& sheets = SheetHost::over(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isShown(QStringLiteral("noThreadForPanel")); }, kWait));
    auto* sheet = qobject_cast<QMessageBox*>(sheets.sheet(QStringLiteral("noThreadForPanel")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QString::fromUtf8(kNoThreadRefusal));
    EXPECT_FALSE(content->isEnabled()) << "the window is held while the message is up";
    sheet->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return content->isEnabled(); }, kWait));

    limit.lift();
    choose();
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(shown(panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->directory().absolutePath().toStdString() == asked; }, kWait));
    panel->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kWait));
}

// A widget on the desktop is drawn, and the host's reloads, which find no thread to read with,
// are applied once one can be had again.
TEST(TaskLimitChild, DISABLED_WidgetHostReload) {
    startAsTheApplicationDoes();
    TempDir temp;
    QSettings store(QString::fromStdString(temp / "host.conf"), QSettings::IniFormat);
    HostSettings settings(store);
    settings.setWidgets({{WidgetFamily::systemMedium, QPoint(10, 10)}});
    tavrik::test::FakePlugin plugin;

    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());
    WidgetHost host(plugin, settings, {false, true, false});
    QSignalSpy applied(&host, &WidgetHost::timelineApplied);
    host.start();
    for (int reload = 0; reload < 8; ++reload) host.reloadKind(QStringLiteral("TavrikGist"));
    ASSERT_EQ(host.windows().size(), 1u);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.windows()[0].get()));
    EXPECT_FALSE(host.windows()[0]->grab().isNull());
    EXPECT_EQ(plugin.reads, 0);

    limit.lift();
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() >= 1; }, kWait)) << "the host never read again";
    host.reloadKind(QStringLiteral("TavrikGist"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() >= 2; }, kWait)) << "the host reads no more";
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
}

// "Check now" and a download's move, on the application's own services: each says why it did not
// start and stays usable, and works once the limit is lifted.
TEST(TaskLimitChild, DISABLED_CheckNowAndDownloadMove) {
    startAsTheApplicationDoes();
    TempDir home;
    useHome(home);
    home.writeFile("Downloads/setup.iso", 4096);
    MemorySettingsStore settingsStore;
    AppServices services(settingsStore);
    DiskMapModelServices diskMap = services.diskMap();
    // The check's scan of the startup disk, as one of a small folder.
    const std::string small = home.mkdirs("small");
    diskMap.dailyScan = [small, scan = diskMap.scan](const std::string&, const ScanCancellation& cancellation,
                                                    const DiskScanner::ProgressCallback& progress,
                                                    const DiskScanner::PartialCallback& partial) {
        return scan(small, cancellation, progress, partial);
    };
    DiskMapModel model(std::move(diskMap));
    ActivityTrackerStore& tracker = services.activity();
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
    QCoreApplication::processEvents();
    const std::vector<TrackedDownload> downloads = DownloadInventory::collect(nowTimestamp(), home.path());
    ASSERT_EQ(downloads.size(), 1u);

    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());
    model.runDailyTrackingNow(true);
    EXPECT_FALSE(tracker.state().isChecking) << "Check now stays usable";
    EXPECT_EQ(tracker.state().checkRefusal, std::optional<std::string>(kNoThreadRefusal));
    tracker.moveDownloadToTrash(downloads[0]);
    EXPECT_FALSE(tracker.state().isMovingDownload) << "the Trash buttons stay usable";
    EXPECT_EQ(tracker.state().moveError, std::optional<std::string>(kNoThreadRefusal));
    EXPECT_TRUE(tavrik::test::pathExists(downloads[0].path));

    limit.lift();
    tracker.clearMoveError();
    model.runDailyTrackingNow(true);
    EXPECT_EQ(tracker.state().checkRefusal, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracker.state().lastDailyCheckAt.has_value(); }, kWait));
    tracker.moveDownloadToTrash(downloads[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tracker.state().isMovingDownload; }, kWait));
    EXPECT_EQ(tracker.state().moveError, std::nullopt);
    EXPECT_FALSE(tavrik::test::pathExists(downloads[0].path));
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
}

// The threads the application keeps for itself: a write queue made at the limit runs its work on
// the thread that hands it over, a folder watcher is refused (nothing is watched), and the
// termination signals are taken without their watchdog.
TEST(TaskLimitChild, DISABLED_QueuesWatchersAndSignals) {
    startAsTheApplicationDoes();
    TempDir temp;
    const std::string watched = temp.mkdirs("watched");
    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());
    {
        SerialQueue queue("com.tavrik.test");
        std::vector<int> ran;
        for (int work = 0; work < 3; ++work) queue.async([&ran, work] { ran.push_back(work); });
        queue.sync();
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    }
    FileEventStream::Options options;
    options.roots = {watched};
    EXPECT_EQ(FileEventStream::start(options, [] {}), nullptr);
    TerminationSignals termination;
    QSignalSpy received(&termination, &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, kWait));
}

// A check for updates, which goes out on the toolkit's network threads: at the limit it says at
// once why it cannot check and leaves the updater as it was; once the limit is lifted the check
// reaches the server.
TEST(TaskLimitChild, DISABLED_UpdateCheck) {
    startAsTheApplicationDoes();
    class Told final : public UpdatePrompts {
    public:
        void showPackageManagerNotice() override { said.push_back(QStringLiteral("package manager")); }
        void showChecking(std::function<void()>) override {}
        void hideChecking() override {}
        void showUpToDate(const QString&) override { said.push_back(QStringLiteral("up to date")); }
        void showUpdateAvailable(const QString&, const QString&, const QUrl&) override {
            said.push_back(QStringLiteral("available"));
        }
        void showCheckFailed(const QString& reason) override { said.push_back(reason); }
        std::vector<QString> said;
    };
    tavrik::test::TestHttpsServer server;
    server.answer = [](const tavrik::test::TestHttpsServer::Request&) {
        return tavrik::test::TestHttpsServer::Reply::with(200, R"({"version":"1.2.3","page":"https://tavrik.example/"})");
    };
    MemorySettingsStore settings;
    FeedUpdaterController::Services services;
    services.settings = &settings;
    services.feedURL = server.address(QStringLiteral("/feed.json"));
    services.installedVersion = QStringLiteral("1.2.3");
    services.tls = tavrik::test::TestHttpsServer::clientTls();
    auto told = std::make_unique<Told>();
    const std::vector<QString>& said = told->said;
    FeedUpdaterController updater(std::move(services), std::move(told));

    TaskLimit limit;
    ASSERT_TRUE(TaskLimit::refusesThreads());
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, kWait)) << "the check says nothing";
    EXPECT_EQ(said, std::vector<QString>{QString::fromUtf8(kNoThreadRefusal)});
    EXPECT_FALSE(updater.isChecking());
    EXPECT_EQ(server.connections, 0);

    limit.lift();
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, kWait)) << "the check never ends";
    EXPECT_EQ(said.back(), QStringLiteral("up to date"));
    EXPECT_EQ(server.requests.size(), 1u);
}
