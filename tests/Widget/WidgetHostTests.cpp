/*
 * Exercises the widget host from its smallest parts up to the running programs: command line and
 * request parsing, the reload socket, stored settings, the host with its windows, the picture
 * frame, and at last the built host and application as processes. Socket tests put the blocking
 * sender on a second thread while the test thread's event loop serves the listener. Host tests
 * drive a fake plug-in whose entries are numbered, and judge reloads by the number shown and the
 * reason that timelineApplied reports. Sockets, settings and scanned files live in temporary
 * folders, so a test starts without another's state.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <future>

#include "Platform/DetachedJobs.h"
#include "Platform/LocalSocketWidgetCenter.h"
#include "Support/IsolatedProcessEnvironment.h"
#include "Support/TempDir.h"
#include "Widget/Host/DesktopWidgetWindow.h"
#include "Widget/Host/HostCommandLine.h"
#include "Widget/Host/HostSettings.h"
#include "Widget/Host/ReloadListener.h"
#include "Support/SocketFlood.h"
#include "Widget/Host/WidgetContainer.h"
#include "Widget/Host/WidgetHost.h"
#include "Widget/FakeWidgetPlugin.h"

using tavrik::test::FakeEntry;
using tavrik::test::FakePlugin;
using tavrik::test::TempDir;
using namespace std::chrono_literals;

namespace {

// Gives -1 while the host has no entry yet. The cast is unchecked, so this is valid only for a
// host whose plug-in makes FakeEntry objects.
int entryNumber(const WidgetHost& host) {
    return host.currentEntry() ? static_cast<const FakeEntry&>(*host.currentEntry()).number() : -1;
}

std::string runtimeFolder(const TempDir& temp) {
    // The mode is set explicitly because the listener looks at it: with 0700 it listens, while the
    // 0777 folder further down makes start() answer unavailable.
    const std::string folder = temp.mkdirs("runtime");
    ::chmod(folder.c_str(), 0700);
    return folder;
}

}  // namespace

// Validity is judged by an empty error text alone. The mode is compared for valid rows only, so
// the mode written in an invalid row has no effect on the result.
TEST(HostCommandLine, Table) {
    struct Case {
        QStringList arguments;
        HostCommand::Mode mode;
        bool valid;
    };
    // Options are checked in combination as well as one by one: --dark passes without --render,
    // --preview does not, and --dump-timeline is refused together with --dark, --log-timelines or
    // --render. A scale of 2 is accepted and 9 is refused.
    const Case cases[] = {
        {{}, HostCommand::Mode::run, true},
        {{"--log-timelines"}, HostCommand::Mode::run, true},
        {{"--dump-timeline"}, HostCommand::Mode::dumpTimeline, true},
        {{"--render", "medium", "out.png", "--dark", "--scale", "2"}, HostCommand::Mode::render, true},
        {{"--render", "small", "out.png", "--preview"}, HostCommand::Mode::render, true},
        {{"--help"}, HostCommand::Mode::help, true},
        {{"--render", "large", "out.png"}, HostCommand::Mode::run, false},
        {{"--render", "small"}, HostCommand::Mode::run, false},
        {{"--render", "small", "out.png", "--scale", "9"}, HostCommand::Mode::run, false},
        {{"--dark", "--log-timelines"}, HostCommand::Mode::run, true},
        {{"--preview"}, HostCommand::Mode::run, false},
        {{"--dump-timeline", "--dark"}, HostCommand::Mode::run, false},
        {{"--dump-timeline", "--log-timelines"}, HostCommand::Mode::run, false},
        {{"--dump-timeline", "--render", "small", "x.png"}, HostCommand::Mode::run, false},
        {{"--scan", "/"}, HostCommand::Mode::run, false},
    };
    for (const Case& c : cases) {
        const HostCommand command = parseHostCommand(c.arguments);
        EXPECT_EQ(command.error.isEmpty(), c.valid) << c.arguments.join(' ').toStdString();
        if (c.valid) {
            EXPECT_EQ(command.mode, c.mode) << c.arguments.join(' ').toStdString();
        }
    }
    // The table compares just the mode, so the values that --render carries are checked here.
    const HostCommand render = parseHostCommand({"--render", "medium", "out.png", "--dark", "--scale", "2"});
    EXPECT_EQ(render.family, WidgetFamily::systemMedium);
    EXPECT_EQ(render.output, "out.png");
    EXPECT_TRUE(render.dark);
    EXPECT_EQ(render.scale, 2);
}

TEST(ReloadListener, RequestLines) {
    // A request is lower-case "reload", one space, a kind without spaces or NUL, and a single
    // closing newline. The row with the NUL passes its length, because a QByteArray built from a
    // plain C string would end at that byte: 7 for "reload ", 6, 1 for the NUL, 4 and 1 for the
    // newline make 19.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"reload TavrikGist\n", QString("TavrikGist")},
        {"reload Other\n", QString("Other")},
        {"reload TavrikGist", std::nullopt},
        {"reload \n", std::nullopt},
        {"reload  TavrikGist\n", std::nullopt},
        {"reload Tavrik Gist\n", std::nullopt},
        {"reload TavrikGist\n\n", std::nullopt},
        {"RELOAD TavrikGist\n", std::nullopt},
        {QByteArray("reload Tavrik\0Gist\n", 19), std::nullopt},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(ReloadListener::requestedKind(line), kind) << line.toStdString();
}

// Sends a reload request from a thread of its own while this thread's event loop serves the
// host; whether the host acknowledged it.
bool sendWhileServing(const LocalSocketWidgetCenter& center, std::string_view kind) {
    // send() blocks until it has an answer, and that answer comes from the listener on the calling
    // thread, so it must run elsewhere. The center is captured by reference and the kind is a
    // view; both have to outlive the thread, which get() below ensures by waiting for it.
    auto sent = std::async(std::launch::async, [&center, kind] { return center.send(kind); });
    // Polling with a zero wait keeps qWaitFor turning the event loop. Calling get() straight away
    // would block this thread, and the listener could never answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.wait_for(0s) == std::future_status::ready; }, 20000));
    return sent.get();
}

// The application's own sender reaches the host; a second host and an unsafe folder do not listen.
TEST(ReloadListener, ServesTheApplicationsRequestsAlone) {
    TempDir temp;
    const std::string socket = runtimeFolder(temp) + "/tavrik-widget.sock";
    ReloadListener listener(QString::fromStdString(socket));
    ASSERT_EQ(listener.start(), ReloadListener::Start::listening);
    // The spy has to exist before the first request, since it records only signals emitted after
    // its creation.
    QSignalSpy requests(&listener, &ReloadListener::reloadRequested);

    LocalSocketWidgetCenter center(socket);
    EXPECT_TRUE(sendWhileServing(center, "TavrikGist"));
    // The acknowledgement seen by the sender and the signal seen by the spy are separate events,
    // so the signal gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, 5000));
    // takeFirst() empties the spy again, so the counts below start from zero: the next
    // acknowledged request makes 1, the unacknowledged one after it makes 2.
    EXPECT_EQ(requests.takeFirst().at(0).toString(), "TavrikGist");

    // The second listener must leave the first one's socket alone. The request that follows proves
    // it, because the spy watches only the first listener.
    ReloadListener second(QString::fromStdString(socket));
    EXPECT_EQ(second.start(), ReloadListener::Start::alreadyRunning);
    EXPECT_TRUE(sendWhileServing(center, "TavrikGist"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, 5000));
    // The application's own reloads go without waiting for an answer, and arrive all the same.
    center.reloadTimelines("TavrikGist");
    // Nothing reports the result of reloadTimelines() here, so its arrival shows only in the count
    // rising from 1 to 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, 5000));

    // Same set-up as the runtime folder except for the mode, so the refusal comes from the folder
    // being open to everyone.
    const std::string shared = temp.mkdirs("shared");
    ::chmod(shared.c_str(), 0777);
    EXPECT_EQ(ReloadListener(QString::fromStdString(shared + "/widget.sock")).start(),
              ReloadListener::Start::unavailable);
}

// Over a thousand connections that never say a word, more than the host has descriptors for:
// it keeps its socket and reloads on the application's next request.
TEST(ReloadListener, AFloodOfIdleConnectionsLeavesItListeningForTheNextRequest) {
    TempDir temp;
    const std::string socket = runtimeFolder(temp) + "/tavrik-widget.sock";
    ReloadListener listener(QString::fromStdString(socket));
    ASSERT_EQ(listener.start(), ReloadListener::Start::listening);
    QSignalSpy requests(&listener, &ReloadListener::reloadRequested);
    {
        // The inner block ends the flood object's life before the real request is made, so the
        // request tests whether the listener has recovered.
        tavrik::test::SocketFlood flood(socket, 1100, 64);
        // Guards the test itself: had no connection been refused, the descriptor limit was not
        // reached and the checks below would pass without proving anything.
        EXPECT_GT(flood.refused(), 0) << "the flood should have run the process out of descriptors";
    }
    LocalSocketWidgetCenter center(socket);
    // Needs both the socket path and the listening descriptor to have survived, since the sender
    // connects afresh and waits for an acknowledgement.
    EXPECT_TRUE(sendWhileServing(center, "TavrikGist"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 1; }, 5000));
    EXPECT_EQ(requests.takeFirst().at(0).toString(), "TavrikGist");
}

// A request counts as sent only once the host said it took it: a line written into a socket that
// no one reads (a host that lets the connection go unread, or never gets to it) is not.
TEST(LocalSocketWidgetCenter, ARequestIsSentOnlyOnceTheHostAcknowledgedIt) {
    TempDir temp;
    const std::string socket = runtimeFolder(temp) + "/tavrik-widget.sock";
    // A bare socket plays the host here, so the test decides exactly how far a request gets: first
    // left in the backlog, then read but not answered.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zero-initialised and the copy stops one byte short of the array, so the
    // path always ends in a NUL. A path too long for sun_path would be cut.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    const LocalSocketWidgetCenter center(socket);
    // The kernel completes a connection to a listening socket before anyone accepts it, so the
    // sender can connect and write although nobody reads. Only the missing answer makes this
    // false, after the short 50 ms limit.
    EXPECT_FALSE(center.send("TavrikGist", 50ms)) << "never taken from the backlog";
    ::close(::accept(listener, nullptr, nullptr));

    // Taken and read, then let go without an answer.
    auto deaf = std::async(std::launch::async, [listener] {
        // The abandoned first connection has already been accepted and closed above. Otherwise
        // this accept would take that one from the backlog and read the wrong request.
        const int peer = ::accept(listener, nullptr, nullptr);
        char buffer[64];
        // One read into 64 bytes is ample for the request, which is 18 bytes long: 7 for "reload
        // ", 10 for the kind and 1 for the newline.
        const ssize_t count = ::recv(peer, buffer, sizeof buffer, 0);
        ::close(peer);
        // A failed recv returns -1, which as a size_t would be an enormous length. Clamping it to
        // 0 gives an empty string and a readable mismatch instead.
        return std::string(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0)));
    });
    EXPECT_FALSE(center.send("TavrikGist", 5s));
    // The line did arrive whole, so the false above is due to the missing answer and not to a lost
    // request. get() also ends the thread's use of the listening socket before it is closed.
    EXPECT_EQ(deaf.get(), "reload TavrikGist\n");
    ::close(listener);
}

TEST(HostSettings, RoundTripAndDefaults) {
    TempDir temp;
    QSettings store(QString::fromStdString(temp / "host.conf"), QSettings::IniFormat);
    HostSettings settings(store);
    // A store with nothing in it reads as one small widget without a position.
    EXPECT_EQ(settings.widgets(), (std::vector<ConfiguredWidget>{{WidgetFamily::systemSmall, std::nullopt}}));

    // The negative coordinate and the absent position both have to come back unchanged; an absent
    // position must not turn into a point such as (0, 0).
    const std::vector<ConfiguredWidget> placed{{WidgetFamily::systemMedium, QPoint(-40, 300)},
                                               {WidgetFamily::systemSmall, std::nullopt}};
    settings.setWidgets(placed);
    EXPECT_EQ(settings.widgets(), placed);
    settings.setWidgets({});
    // Storing an empty list does not read back as empty: like the fresh store, it gives one
    // widget.
    EXPECT_EQ(settings.widgets().size(), 1u);

    // Written straight into the store, past setWidgets(), to stand for a file edited by hand: more
    // widgets than the limit, the first with a family that does not exist.
    store.beginWriteArray("widgets", 40);
    for (int i = 0; i < 40; ++i) {
        store.setArrayIndex(i);
        store.setValue("family", i == 0 ? "huge" : "medium");
    }
    store.endArray();
    const auto read = settings.widgets();
    // The 40 entries are cut to the maximum. The unknown family becomes small in its own place;
    // were it skipped, read[0] would be medium.
    EXPECT_EQ(read.size(), static_cast<size_t>(HostSettings::kMaximumWidgets));
    EXPECT_EQ(read[0].family, WidgetFamily::systemSmall);
    EXPECT_EQ(read[1].family, WidgetFamily::systemMedium);
}

TEST(WidgetHost, ReloadsOnRequestOfItsKindAndWhenDue) {
    FakePlugin plugin;
    // Holding the reads keeps the first one unfinished while the requests below come in. Without
    // it that read might end between them, and the number of reads would depend on timing.
    plugin.holdReads = true;
    TempDir temp;
    QSettings store(QString::fromStdString(temp / "host.conf"), QSettings::IniFormat);
    HostSettings settings(store);
    WidgetHost host(plugin, settings, {false, false});
    QSignalSpy applied(&host, &WidgetHost::timelineApplied);

    host.start();
    // Requests while a read is under way are served by one more read after it.
    host.reloadKind("TavrikGist");
    host.reloadKind("TavrikGist");
    host.reloadKind("Other");
    // Releases far more than this test reads, so the later reads do not stop at the gate either.
    plugin.gate.release(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 2; }, 5000));
    // Letting the jobs finish and then delivering their events gives a surplus third read the
    // chance to show up before the count is checked.
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
    QCoreApplication::processEvents();
    // One read for start() and one for all the requests made meanwhile, which is why the second
    // timeline carries the reason "request" and entry 2 is showing.
    EXPECT_EQ(plugin.reads, 2);
    EXPECT_EQ(applied.at(0).at(0).toString(), "start");
    EXPECT_EQ(applied.at(1).at(0).toString(), "request");
    EXPECT_EQ(entryNumber(host), 2);

    // A kind that is not the plug-in's own starts no read. To prove that something does not
    // happen, the jobs are drained first and the count compared after.
    host.reloadKind("SomeoneElse");
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
    QCoreApplication::processEvents();
    EXPECT_EQ(plugin.reads, 2);

    // A timeline whose reload date has come is replaced without a request.
    plugin.reloadAfterMs = 0;
    host.reloadKind("TavrikGist");
    // Read 3 answers the request, but its reload date has already come, so read 4 follows by
    // itself. That makes the fourth timeline, at index 3, the one marked "due".
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 4; }, 5000));
    EXPECT_EQ(applied.at(3).at(0).toString(), "due");
    EXPECT_EQ(entryNumber(host), 4);
    // The plug-in is a local of this test, so no detached read may still be running when it goes
    // out of scope.
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
}

TEST(WidgetHost, WindowsFollowTheSettingsAndTheUsersChoices) {
    FakePlugin plugin;
    TempDir temp;
    QSettings store(QString::fromStdString(temp / "host.conf"), QSettings::IniFormat);
    HostSettings settings(store);
    // Stored before the host starts, since start() opens one window per stored widget in the
    // stored order; the indices below rely on that.
    settings.setWidgets({{WidgetFamily::systemSmall, QPoint(10, 20)}, {WidgetFamily::systemMedium, std::nullopt}});
    WidgetHost host(plugin, settings, {false, true});
    QSignalSpy applied(&host, &WidgetHost::timelineApplied);
    QSignalSpy lastRemoved(&host, &WidgetHost::lastWidgetRemoved);
    host.start();
    // The windows have a picture to inspect only once a timeline has been applied.
    ASSERT_TRUE(applied.wait(5000));

    ASSERT_EQ(host.windows().size(), 2u);
    DesktopWidgetWindow& small = *host.windows()[0];
    DesktopWidgetWindow& medium = *host.windows()[1];
    EXPECT_EQ(small.pos(), QPoint(10, 20));
    EXPECT_EQ(small.size(), QSize(100, 100));
    EXPECT_EQ(medium.size(), QSize(200, 100));
    // The picture is measured in device pixels: at a ratio of 2 the 100 by 100 window needs one of
    // 200 by 200.
    EXPECT_EQ(small.picture().size(), (QSizeF(100, 100) * small.picture().devicePixelRatio()).toSize());
    EXPECT_EQ(small.accessibleDescription(), "1");
    // The frame leaves the corners clear.
    EXPECT_EQ(qAlpha(small.picture().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(small.picture().pixel(small.picture().width() / 2, small.picture().height() / 2)), 255);

    // Emitting the window's own signal stands in for the user's choice. The new size and the
    // stored family must follow at once, with the position kept.
    emit small.familyRequested(WidgetFamily::systemMedium);
    EXPECT_EQ(small.size(), QSize(200, 100));
    EXPECT_EQ(settings.widgets()[0], (ConfiguredWidget{WidgetFamily::systemMedium, QPoint(10, 20)}));

    emit medium.removeRequested();
    // Turning the event loop first lets a removal that is queued or deferred take effect before
    // the windows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(lastRemoved.size(), 0);
    // The remaining window is looked up again through the host; `medium` must not be used any
    // more, as its window has been removed. Only this second removal may emit lastWidgetRemoved.
    emit host.windows()[0]->removeRequested();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.windows().empty());
    EXPECT_EQ(lastRemoved.size(), 1);
}

// A widget that grows by the screen's edge stays on the screen; an added widget opens where no
// other stands, never on top of the one it was added from.
TEST(WidgetHost, WidgetsStayOnScreenAndNewOnesOpenClearOfTheOthers) {
    FakePlugin plugin;
    TempDir temp;
    QSettings store(QString::fromStdString(temp / "host.conf"), QSettings::IniFormat);
    HostSettings settings(store);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Chosen so that small fits and medium does not: from right - 120 a width of 100 ends at right
    // - 21, a width of 200 at right + 79.
    settings.setWidgets({{WidgetFamily::systemSmall, QPoint(area.right() - 120, area.bottom() - 120)}});
    WidgetHost host(plugin, settings, {false, true});
    QSignalSpy applied(&host, &WidgetHost::timelineApplied);
    host.start();
    ASSERT_TRUE(applied.wait(5000));

    DesktopWidgetWindow& first = *host.windows()[0];
    emit first.familyRequested(WidgetFamily::systemMedium);
    EXPECT_EQ(first.size(), QSize(200, 100));
    EXPECT_TRUE(area.contains(first.frameGeometry())) << "moved back onto the screen";
    // The corrected position has to be stored too, or the next start would open the widget off the
    // screen again.
    EXPECT_EQ(settings.widgets()[0].position, first.pos());

    emit first.addRequested();
    // Adds from the window that the line before has just opened, so a new widget has to avoid more
    // than the one it was added from. The index relies on that window being appended at once.
    emit host.windows()[1]->addRequested();
    ASSERT_EQ(host.windows().size(), 3u);
    for (size_t i = 0; i < host.windows().size(); ++i) {
        EXPECT_TRUE(area.contains(host.windows()[i]->frameGeometry())) << i;
        // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
        for (size_t j = i + 1; j < host.windows().size(); ++j) {
            EXPECT_FALSE(host.windows()[i]->frameGeometry().intersects(host.windows()[j]->frameGeometry()))
                << i << " and " << j;
        }
    }
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
}

TEST(WidgetContainer, FramesAtTheDevicePixelRatio) {
    // 340 pixels at a ratio of 2 are 170 logical units a side. The frame must keep both the pixel
    // size and the ratio.
    QImage picture(QSize(340, 340), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::black);
    for (auto appearance : {WidgetContainer::Appearance::light, WidgetContainer::Appearance::dark}) {
        const QImage framed = WidgetContainer::framed(picture, appearance);
        EXPECT_EQ(framed.size(), picture.size());
        EXPECT_EQ(framed.devicePixelRatio(), 2);
        // Pixel (1, 1) lies in the corner that the frame clears, while the centre keeps the
        // picture's opaque black.
        EXPECT_EQ(qAlpha(framed.pixel(1, 1)), 0);
        EXPECT_EQ(framed.pixel(170, 170), QColor(Qt::black).rgba());
    }
    // The dark desktop's edge is light, the light desktop's dark.
    const QImage dark = WidgetContainer::framed(picture, WidgetContainer::Appearance::dark);
    const QImage light = WidgetContainer::framed(picture, WidgetContainer::Appearance::light);
    // The pixel at the middle of the top row is on the edge and far from the corners. The picture
    // is the same black both times, so a difference in grey comes from the frame.
    EXPECT_GT(qGray(dark.pixel(170, 0)), qGray(light.pixel(170, 0)));
}

namespace {

// Waits for the host's next logged timeline whose reason and entry satisfy `accept`.
std::optional<QJsonObject> nextTimeline(QProcess& host, const std::function<bool(const QJsonObject&)>& accept) {
    // Stays empty if the host exits or 30 seconds pass without a match. Lines that `accept` turns
    // down are consumed, and reading stops at the first match, so lines after it are left for the
    // next call.
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor(
        [&] {
            while (!found && host.canReadLine()) {
                // canReadLine() holds back until a whole line is there, so half a document is
                // never parsed. A line that is not a JSON object becomes an empty one, which the
                // predicates below turn down.
                const QJsonObject line = QJsonDocument::fromJson(host.readLine()).object();
                if (accept(line)) found = line;
            }
            // A host that has ended will log nothing more, so the wait need not last its full
            // time.
            return found.has_value() || host.state() != QProcess::Running;
        },
        30000);
    return found;
}

QJsonObject entryOf(const QJsonObject& line) {
    // Missing keys, or an empty list of entries, yield an empty object at the end of the chain, so
    // callers can look up values without checking each level.
    return line.value("timeline").toObject().value("entries").toArray().at(0).toObject();
}

bool terminate(QProcess& process) {
    // A process that is already gone counts as a failure, so a program that crashed during the
    // test is noticed here.
    if (process.state() != QProcess::Running) return false;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    return process.waitForFinished(20000);
}

}  // namespace

// Both programs as a user runs them: the host shows the widget, the application maps a folder,
// and the host redraws at once from the digest the application wrote, without waiting for the
// timeline's reload date.
TEST(WidgetHostProcess, ReloadsWhenTheApplicationWritesTheDigest) {
    TempDir home;
    const std::string folder = home.mkdirs("Projects");
    home.writeFile("Projects/notes.txt", 40'000);
    // Both programs get the same environment, because they meet only through files: the digest in
    // the data folder and the socket in the runtime folder.
    const QProcessEnvironment environment = tavrik::test::isolatedProcessEnvironment(home);

    QProcess host;
    host.setProcessEnvironment(environment);
    // Error output passes through to the test's own, leaving standard output to the timelines that
    // nextTimeline() parses.
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(TAVRIK_WIDGET_HOST, {"--log-timelines"});
    ASSERT_TRUE(host.waitForStarted(10000));
    const auto first = nextTimeline(host, [](const QJsonObject& line) { return line.value("reason") == "start"; });
    ASSERT_TRUE(first) << "the host logged no first timeline";
    // Nothing has been scanned in this fresh home, so the first entry has no digest. One seen
    // later must come from the application below.
    EXPECT_TRUE(entryOf(*first).value("digest").isNull());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(home / "runtime/tavrik-widget.sock")));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(folder)});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Both conditions are needed: the reason rules out a reload by date, and the scope name rules
    // out a request served before the digest of this folder could be read.
    const auto reloaded = nextTimeline(host, [](const QJsonObject& line) {
        return line.value("reason") == "request" &&
               entryOf(line).value("digest").toObject().value("scopeName") == "Projects";
    });
    // Not fatal, so that both programs are still ended in an orderly way when the reload did not
    // come.
    EXPECT_TRUE(reloaded) << "the host never reloaded from the application's digest";

    EXPECT_TRUE(terminate(app));
    EXPECT_TRUE(terminate(host));
    // SIGTERM has to be handled by the host: a process killed by the signal would report a crash
    // exit and leave its socket file behind.
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(home / "runtime/tavrik-widget.sock")));
}
