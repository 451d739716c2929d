// The open and save panels where the session offers the desktop's portal: the request and its
// answer over a session bus of the test's own, with a portal of the test's own on it (the
// request's object path, its Response, cancelling, a file URI turned back into the path's bytes),
// the application's windows held while the portal's panel is up, and the toolkit's panels where
// no portal serves. And the toolkit's panel beside a share that does not answer: it never goes
// into one, and the window never stalls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/FileDialogFolderChooser.h"
#include "App/FileDialogReportSavePanel.h"
#include "Platform/Paths.h"
#include "Platform/PortalFileChooser.h"
#include "Support/BusDaemon.h"
#include "Support/ChildRun.h"
#include "Support/DesktopChild.h"
#include "Support/FuseShare.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

// A request the portal of the test holds: its object, which the application may close.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakePortalRequest(std::function<void()> closed) : closed_(std::move(closed)) {}
public slots:
    void Close() { closed_(); }

private:
    std::function<void()> closed_;
};

// The desktop portal's file chooser as the test's own, on a connection of its own to the test's
// bus, in this process: it records each request, names its object as the portal does, and answers
// when the test says.
class FakeChooserPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)
public:
    struct Call {
        QString method;
        QString parentWindow;
        QString title;
        QVariantMap options;
        QString handle;
    };

    FakeChooserPortal(const QDBusConnection& bus, uint version) : bus_(bus), version_(version) {
        bus_.registerObject(QString::fromLatin1(PortalFileChooser::kPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        registered_ = bus_.registerService(QString::fromLatin1(PortalFileChooser::kService));
    }
    ~FakeChooserPortal() override { leave(); }

    bool registered() const { return registered_; }
    uint version() const { return version_; }
    // Gives up the portal's name, as a portal that ends does.
    void leave() {
        if (!registered_) return;
        bus_.unregisterService(QString::fromLatin1(PortalFileChooser::kService));
        registered_ = false;
    }
    // Answers the latest request with `code` and, when given, the URI of what was chosen.
    void respond(uint code, const QString& uri = {}) {
        ASSERT_FALSE(calls.empty());
        QVariantMap results;
        if (!uri.isEmpty()) results.insert(QStringLiteral("uris"), QStringList{uri});
        QDBusMessage response = QDBusMessage::createSignal(calls.back().handle, QString::fromLatin1(PortalFileChooser::kRequestInterface),
                                                           QStringLiteral("Response"));
        response << code << results;
        ASSERT_TRUE(bus_.send(response));
    }

    std::vector<Call> calls;
    std::vector<QString> closed;

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title, const QVariantMap& options,
                             const QDBusMessage& message) {
        return take(QStringLiteral("OpenFile"), parentWindow, title, options, message);
    }
    QDBusObjectPath SaveFile(const QString& parentWindow, const QString& title, const QVariantMap& options,
                             const QDBusMessage& message) {
        return take(QStringLiteral("SaveFile"), parentWindow, title, options, message);
    }

private:
    QDBusObjectPath take(const QString& method, const QString& parentWindow, const QString& title,
                         const QVariantMap& options, const QDBusMessage& message) {
        const QString handle =
            PortalFileChooser::requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
        calls.push_back({method, parentWindow, title, options, handle});
        auto* request = new FakePortalRequest([this, handle] {
            closed.push_back(handle);
            bus_.unregisterObject(handle);
        });
        request->setParent(this);
        bus_.registerObject(handle, request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(handle);
    }

    QDBusConnection bus_;
    uint version_;
    bool registered_ = false;
};

namespace {

// The longest the main thread went without turning its event loop while it lived: a timer
// that fires every few milliseconds notes the gaps between its shots.
class MainLoopWatch {
public:
    MainLoopWatch() {
        since_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        timer_.start();
    }
    qint64 longestStallMs() const { return std::max(longest_, since_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

constexpr qint64 kLongestStallMs = 500;

// Runs `whileOpen` from the event loop, once `ready` holds, while the code that follows waits
// in a panel.
void onceReady(std::function<bool()> ready, std::function<void()> whileOpen) {
    auto* look = new QTimer;
    look->setInterval(2);
    QObject::connect(look, &QTimer::timeout, [look, ready = std::move(ready), whileOpen = std::move(whileOpen)] {
        if (!ready()) return;
        look->stop();
        look->deleteLater();
        whileOpen();
    });
    look->start();
}

// A session bus of the test's own with two connections to it: the application's and the
// portal's.
class PortalBus {
public:
    PortalBus() = default;
    ~PortalBus() {
        QDBusConnection::disconnectFromBus(clientName());
        QDBusConnection::disconnectFromBus(portalName());
    }
    bool isRunning() const { return !daemon_.address().isEmpty() && client().isConnected(); }
    QDBusConnection client() const { return QDBusConnection::connectToBus(daemon_.address(), clientName()); }
    QDBusConnection portal() const { return QDBusConnection::connectToBus(daemon_.address(), portalName()); }

private:
    QString clientName() const { return QStringLiteral("client ") + daemon_.address(); }
    QString portalName() const { return QStringLiteral("portal ") + daemon_.address(); }
    tavrik::test::BusDaemon daemon_;
};

// That bus with the portal of the test on it, of version 4 (folders, a start folder).
struct ServedPortal {
    PortalBus bus;
    FakeChooserPortal portal{bus.portal(), 4};
    bool isServing() const { return bus.isRunning() && portal.registered(); }
};

QString uriOf(const QByteArray& escapedPath) {
    return QStringLiteral("file://") + QString::fromLatin1(escapedPath);
}

std::string bytes(const char* text) {
    return std::string(text);
}

TEST(PortalFileChooser, TurnsAFileUriBackIntoThePathsBytes) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///home/u/Projects", bytes("/home/u/Projects")},
        {"file:///home/u/caf%C3%A9%20bar", bytes("/home/u/caf\xc3\xa9 bar")},
        {"file:///srv/%FF%FEraw/Latin1-%E9", bytes("/srv/\xff\xferaw/Latin1-\xe9")},
        {"file://localhost/tmp/a%25b", bytes("/tmp/a%b")},
        {"file:///tmp/%e9%E9", bytes("/tmp/\xe9\xe9")},
        {"file://nas/share/x", std::nullopt},
        {"https://example.org/x", std::nullopt},
        {"file:relative/x", std::nullopt},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file:///tmp/nul%00x", std::nullopt},
        {"file:///tmp/what?query", std::nullopt},
        {"file:///tmp/where#part", std::nullopt},
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(PortalFileChooser::pathOfFileUri(QString::fromLatin1(uri)), path) << uri;
    EXPECT_EQ(PortalFileChooser::requestPath(QStringLiteral(":1.42"), QStringLiteral("tavrik7")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/tavrik7"));
}

// A window of the application with a button, to see whether input reaches it.
struct AppWindow {
    AppWindow() {
        button.setText(QStringLiteral("Act"));
        button.resize(200, 80);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
        button.show();
        button.activateWindow();
    }
    // A click on the button and a press of Space on it, as the window system hands them over:
    // whether either acted.
    bool acts() {
        const int before = clicks;
        button.setFocus();
        QWindow* shown = button.windowHandle();
        QTest::mouseClick(shown, Qt::LeftButton, {}, button.rect().center());
        QTest::keyClick(shown, Qt::Key_Space);
        return clicks != before;
    }
    QPushButton button;
    int clicks = 0;
};

// Choose Folder asks the portal for a folder: OpenFile with the panel's title, accept label,
// start folder and "directory", its request's object path named by the handle token, and the
// window's input held until the Response comes. What the Response says: a folder chosen (its
// path's bytes, not UTF-8), cancelled (1), ended otherwise (2), or a URI that names no local path.
TEST(DesktopPortalPanels, ChooseFolderTakesThePortalsAnswerWhileTheWindowIsHeld) {
    ServedPortal served;
    ASSERT_TRUE(served.isServing());
    FakeChooserPortal& portal = served.portal;
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    const std::string odd = temp.mkdirs("caf\xe9-\xff");
    FileDialogFolderChooser::Options options;
    options.home = temp.mkdirs("home");
    options.portalBus = served.bus.client();
    FileDialogFolderChooser chooser(nullptr, options);
    AppWindow window;
    ASSERT_TRUE(window.acts()) << "the window acts while no panel is up";

    struct Case {
        const char* name;
        uint code;
        QString uri;
        std::optional<std::string> chosen;
    };
    const QByteArray escaped = QByteArray::fromStdString(odd).toPercentEncoding("/");
    const Case cases[] = {
        {"a folder chosen", 0, uriOf(escaped), odd},
        {"cancelled", 1, {}, std::nullopt},
        {"ended otherwise", 2, {}, std::nullopt},
        {"a folder elsewhere", 0, QStringLiteral("sftp://host/x"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal.calls.clear();
        MainLoopWatch watch;
        bool actedWhileOpen = true;
        onceReady([&] { return !portal.calls.empty(); },
                  [&] {
                      actedWhileOpen = window.acts();
                      portal.respond(c.code, c.uri);
                  });
        EXPECT_EQ(chooser.chooseFolderWithMessage(start, QStringLiteral("Scan Folder"),
                                                  QStringLiteral("Tavrik will map this folder.")),
                  c.chosen);
        EXPECT_FALSE(actedWhileOpen) << "input reached the window under the portal's panel";
        EXPECT_LT(watch.longestStallMs(), kLongestStallMs);
        EXPECT_TRUE(window.acts()) << "the window acts again";

        ASSERT_EQ(portal.calls.size(), 1u);
        const FakeChooserPortal::Call& call = portal.calls.front();
        EXPECT_EQ(call.method, QStringLiteral("OpenFile"));
        EXPECT_EQ(call.title, QStringLiteral("Tavrik will map this folder."));
        EXPECT_EQ(call.options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Scan Folder"));
        EXPECT_EQ(call.options.value(QStringLiteral("directory")), QVariant(true));
        EXPECT_EQ(call.options.value(QStringLiteral("multiple")), QVariant(false));
        EXPECT_EQ(call.options.value(QStringLiteral("modal")), QVariant(true));
        EXPECT_EQ(call.options.value(QStringLiteral("current_folder")).toByteArray(),
                  QByteArray::fromStdString(start) + QByteArray(1, '\0'));
        EXPECT_EQ(call.parentWindow, QString()) << "the offscreen platform has no window names";
    }
}

// The report's save panel asks the portal's SaveFile with the proposed name, the one filter, the
// accept label and the message as the title; the chosen file's bytes come back.
TEST(DesktopPortalPanels, TheReportIsSavedWhereThePortalSays) {
    ServedPortal served;
    ASSERT_TRUE(served.isServing());
    FakeChooserPortal& portal = served.portal;
    TempDir temp;
    const std::string chosen = temp / "r\xe9sum\xe9.txt";
    FileDialogReportSavePanel panel(nullptr, served.bus.client());
    onceReady([&] { return !portal.calls.empty(); },
              [&] { portal.respond(0, uriOf(QByteArray::fromStdString(chosen).toPercentEncoding("/"))); });
    EXPECT_EQ(panel.chooseReportFile({"Tavrik - Scan Summary.txt", "Save Report", "This report includes local file paths."}),
              chosen);
    ASSERT_EQ(portal.calls.size(), 1u);
    const FakeChooserPortal::Call& call = portal.calls.front();
    EXPECT_EQ(call.method, QStringLiteral("SaveFile"));
    EXPECT_EQ(call.title, QStringLiteral("This report includes local file paths."));
    EXPECT_EQ(call.options.value(QStringLiteral("current_name")).toString(), QStringLiteral("Tavrik - Scan Summary.txt"));
    EXPECT_EQ(call.options.value(QStringLiteral("accept_label")).toString(), QStringLiteral("Save Report"));
    // a(sa(us)): one filter, "Plain text", one glob.
    QStringList filters;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(call.options.value(QStringLiteral("filters")));
    argument.beginArray();
    while (!argument.atEnd()) {
        QString name;
        argument.beginStructure();
        argument >> name;
        argument.beginArray();
        while (!argument.atEnd()) {
            uint kind = 9;
            QString pattern;
            argument.beginStructure();
            argument >> kind >> pattern;
            argument.endStructure();
            filters << QStringLiteral("%1 %2 %3").arg(name).arg(kind).arg(pattern);
        }
        argument.endArray();
        argument.endStructure();
    }
    argument.endArray();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Plain text 0 *.txt")});

    onceReady([&] { return portal.calls.size() == 2; }, [&] { portal.respond(1); });
    EXPECT_EQ(panel.chooseReportFile({"Tavrik - Scan Summary.txt", "Save Report", "Report"}), std::nullopt);
}

// Answers the toolkit's panel once it is the modal window: with `path`, or cancelled.
void answerToolkitPanel(const QString& path) {
    onceReady([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [path] {
                  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  if (path.isEmpty()) {
                      dialog->reject();
                      return;
                  }
                  // The toolkit leaves the name a user is typing alone: a kept panel's may have the focus.
                  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clearFocus();
                  dialog->selectFile(path);
                  static_cast<QDialog*>(dialog)->accept();
              });
}

// Where the session's portal cannot serve, the toolkit's panels show: no portal on the bus, a
// portal before folders could be chosen (for Choose Folder only), no bus at all. A portal that
// leaves the bus while its panel is up ends the request without a choice, and the window acts
// again.
TEST(DesktopPortalPanels, WithoutAPortalThatServesTheToolkitsPanelsShow) {
    PortalBus bus;
    ASSERT_TRUE(bus.isRunning());
    TempDir temp;
    const std::string start = temp.mkdirs("Start");
    const std::string chosen = temp.mkdirs("Start/Chosen");
    const QString chosenText = QFile::decodeName(QByteArray::fromStdString(chosen));
    FileDialogFolderChooser::Options options;
    options.home = temp.mkdirs("home");

    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "no portal on the bus" : "no bus");
        options.portalBus = connected ? bus.client() : QDBusConnection(QStringLiteral("no such connection"));
        FileDialogFolderChooser chooser(nullptr, options);
        answerToolkitPanel(chosenText);
        EXPECT_EQ(chooser.chooseFolder(start, QStringLiteral("Scan Folder")), chosen);
        FileDialogReportSavePanel savePanel(nullptr, options.portalBus);
        answerToolkitPanel(QFile::decodeName(QByteArray::fromStdString(temp / "report.txt")));
        EXPECT_EQ(savePanel.chooseReportFile({"Summary.txt", "Save", "Save the summary"}), temp / "report.txt");
    }

    options.portalBus = bus.client();
    {
        FakeChooserPortal old(bus.portal(), 2);
        ASSERT_TRUE(old.registered());
        FileDialogFolderChooser chooser(nullptr, options);
        answerToolkitPanel(chosenText);
        EXPECT_EQ(chooser.chooseFolder(start, QStringLiteral("Scan Folder")), chosen);
        EXPECT_TRUE(old.calls.empty()) << "a portal that cannot choose folders is not asked for one";
    }

    FakeChooserPortal leaving(bus.portal(), 4);
    ASSERT_TRUE(leaving.registered());
    FileDialogFolderChooser chooser(nullptr, options);
    AppWindow window;
    onceReady([&] { return !leaving.calls.empty(); }, [&] { leaving.leave(); });
    EXPECT_EQ(chooser.chooseFolder(start, QStringLiteral("Scan Folder")), std::nullopt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.acts());
}

constexpr const char* kX11Child = "TAVRIK_PORTAL_X11_CHILD";

// On X11, with the session's own bus (the one a desktop session gives): the portal is asked with
// the window the panel belongs to named as the portal names X11 windows, so that the desktop
// keeps its panel in front of that window and modal to it; the window takes no input meanwhile.
TEST(DesktopPortalPanels, OnX11ThePortalIsToldWhoseWindowThePanelIs) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPasses("DesktopPortalPanelsChild.DISABLED_OnX11", kX11Child, 60'000);
}

// Run by the test above only, in its child process: xcb under Xvfb, the session bus its own.
TEST(DesktopPortalPanelsChild, DISABLED_OnX11) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kX11Child)) << "runs in the child process of the test above only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QDBusConnection portalConnection =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("portal"));
    FakeChooserPortal portal(portalConnection, 4);
    ASSERT_TRUE(portal.registered());
    TempDir temp;
    AppWindow window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.button));
    FileDialogFolderChooser chooser(&window.button);
    bool actedWhileOpen = true;
    onceReady([&] { return !portal.calls.empty(); },
              [&] {
                  actedWhileOpen = window.acts();
                  portal.respond(1);
              });
    EXPECT_EQ(chooser.chooseFolder(temp.path(), QStringLiteral("Scan Folder")), std::nullopt);
    ASSERT_EQ(portal.calls.size(), 1u);
    EXPECT_EQ(portal.calls.front().parentWindow.toStdString(),
              "x11:" + QString::number(window.button.winId(), 16).toStdString());
    EXPECT_FALSE(actedWhileOpen);
    EXPECT_TRUE(window.acts());
}

constexpr const char* kShareChild = "TAVRIK_SHARE_PANEL_CHILD";

// The toolkit's panel asked to start in a folder on a share (a FUSE file system of the test's
// own, in a mount namespace of a child process): a share that answers each request late, and one
// that stops answering just after the panel's own read of its folder answered. The panel never
// goes into the share: it shows the folder holding it, and the window never stalls past half a
// second while the panel is up, nor when it closes.
TEST(ToolkitPanelBesideAShare, NeverStallsTheWindow) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here to mount a share with";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    ASSERT_FALSE(unshare.isEmpty()) << "unshare is missing (util-linux)";
    QProcess probe;
    probe.start(unshare, {"--mount", "--propagation", "private", "true"});
    if (!probe.waitForFinished(10'000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace of a child's own here";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kShareChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    tavrik::test::expectChildPasses(child, unshare,
                                    {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
                                     "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=ToolkitPanelBesideAShareChild.DISABLED_NeverStallsTheWindow"},
                                    60'000);
}

// Run by the test above only, in its child process.
TEST(ToolkitPanelBesideAShareChild, DISABLED_NeverStallsTheWindow) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kShareChild)) << "runs in the child process of the test above only";
    TempDir temp;
    const std::string home = temp.mkdirs("home");
    const std::string holding = temp.mkdirs("mnt");
    const std::string mountPoint = temp.mkdirs("mnt/share");
    const std::string link = temp.symlink(mountPoint + "/Folder", "home/share-link");
    tavrik::test::FuseShare share(mountPoint, {"Folder", "Other"});
    ASSERT_TRUE(share.ready()) << share.whyNot();
    struct stat status {};
    ASSERT_EQ(::stat((mountPoint + "/Folder").c_str(), &status), 0);
    ASSERT_TRUE(S_ISDIR(status.st_mode));

    const QString holdingShown = QDir(QFile::decodeName(QByteArray::fromStdString(holding))).absolutePath();
    const QString homeShown = QDir(QFile::decodeName(QByteArray::fromStdString(home))).absolutePath();
    struct Case {
        const char* name;
        std::string start;
        bool dies;  // stops answering once the panel's read of its folder answered
    };
    // The toolkit's panel shown once before, in a local folder: what its first showing costs is
    // no stall of a share's making.
    {
        FileDialogFolderChooser::Options options;
        options.home = home;
        options.portalBus = QDBusConnection(QStringLiteral("no bus"));
        FileDialogFolderChooser chooser(nullptr, options);
        onceReady([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                  [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
        EXPECT_EQ(chooser.chooseFolder(holding, QStringLiteral("Scan Folder")), std::nullopt);
    }
    const Case cases[] = {
        {"a share answering each request after 50 ms", mountPoint + "/Folder", false},
        {"through a link, a share that stops answering", link, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        share.answerAfter(std::chrono::milliseconds(50));
        FileDialogFolderChooser::Options options;
        options.home = home;
        options.portalBus = QDBusConnection(QStringLiteral("no bus"));
        options.readFolder = [dies = c.dies, &share](const std::string& folder) {
            const bool answered = FileDialogFolderChooser::isReadableFolder(folder);
            if (dies) share.hold();
            return answered;
        };
        FileDialogFolderChooser chooser(nullptr, options);
        MainLoopWatch watch;
        QString shown;
        int turnsThere = 0;
        onceReady(
            [&] {
                auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!panel) return false;
                shown = panel->directory().absolutePath();
                // Gone where it goes from home, and the window went on answering while it listed
                // what is there.
                return shown != homeShown && ++turnsThere == 100;
            },
            [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
        EXPECT_EQ(chooser.chooseFolder(c.start, QStringLiteral("Scan Folder")), std::nullopt);
        EXPECT_EQ(shown.toStdString(), holdingShown.toStdString()) << "the panel shows the folder that holds the share";
        EXPECT_LT(watch.longestStallMs(), kLongestStallMs);
    }
}

}  // namespace

#include "DesktopPanelsTests.moc"
