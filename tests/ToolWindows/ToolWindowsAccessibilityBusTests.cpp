// What a screen reader reads of the four tool windows, through the desktop's own bridge: Qt's
// AT-SPI bridge serving the windows on the accessibility bus, and the tree walked over D-Bus as an
// assistive technology walks it. Qt offers the bridge only on a desktop platform, so the test runs
// itself again in a child process on the xcb platform under Xvfb, with a session bus it starts for
// that child alone and the desktop's accessibility bus launcher on it (at-spi2-core).
//
// Each window's tree holds its selection line (or the space tracker's totals) as text that follows
// the selection, and its toggles report themselves checkable and, when on, checked (never merely
// "selected"). A change of the selection line is announced as a change of its name and its text,
// and spoken as a notification; so is a new duplicate search's result. A painted list is a list of
// its entries (a duplicate group a panel named by its title and sizes, holding its copies), and
// each window passes the audit of what a screen reader gets (AccessibilityAudit).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <deque>
#include <set>

#include "DiskMap/DiskMapModelTestSupport.h"
#include "Support/AccessibilityAudit.h"
#include "Support/AccessibilityBusListener.h"
#include "Support/DesktopChild.h"
#include "Support/HeldJobs.h"
#include "ToolWindows/AIStorage/AIStorageView.h"
#include "ToolWindows/AIStorage/AIStorageViewParts.h"
#include "ToolWindows/DevCleanup/DevCleanupView.h"
#include "ToolWindows/Duplicates/DuplicateResultsView.h"
#include "ToolWindows/SpaceTracker/ActivityTrackerView.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerCards.h"
#include "ToolWindows/ToolWindowContext.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/DevCleanup/DevCleanupModelHarness.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ViewTestEnvironment.h"

using namespace tavrik::test;

namespace {

constexpr const char* kChildVariable = "TAVRIK_ATSPI_BUS_CHILD";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// AT-SPI's numbers for what the test looks at.
constexpr uint kRoleCheckBox = 7;
constexpr uint kRoleList = 31;
constexpr uint kRolePageTab = 37;
constexpr uint kRolePanel = 39;
constexpr uint kStateChecked = 4;
constexpr uint kStateSelected = 23;

// One object of the tree as the bus reports it.
struct Node {
    QString name;
    uint role = 0;
    std::array<uint, 2> states{};
    int parent = -1;  // its parent's place in the walk; -1 for the root
    bool has(uint state) const { return (states[state / 32] >> (state % 32)) & 1u; }
};

// An assistive technology's view of the application: it finds the application's root on the
// accessibility bus and walks its tree, each call answered while the test's event loop runs (the
// bridge serves on the main thread).
class TreeWalker {
public:
    explicit TreeWalker(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("atspi-walker"))) {}

    bool isConnected() const { return bus_.isConnected(); }

    // The bus name whose root object answers: the application's bridge.
    bool findApplication() {
        return QTest::qWaitFor(
            [&] {
                const QDBusMessage names = call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
                for (const QString& name : names.arguments().value(0).toStringList()) {
                    if (!name.startsWith(QLatin1Char(':')) || name == bus_.baseService()) continue;
                    const QDBusMessage role = call(name, QString::fromLatin1(kRootPath), QString::fromLatin1(kAccessible),
                                                   QStringLiteral("GetRole"));
                    if (role.type() == QDBusMessage::ReplyMessage) {
                        application_ = name;
                        return true;
                    }
                }
                return false;
            },
            20'000);
    }

    // Every object under the root, breadth first.
    std::vector<Node> walk() {
        std::vector<Node> nodes;
        std::deque<std::pair<QString, int>> paths{{QString::fromLatin1(kRootPath), -1}};
        std::set<QString> seen;
        while (!paths.empty() && nodes.size() < 5000) {
            const auto [path, parent] = paths.front();
            paths.pop_front();
            if (!seen.insert(path).second) continue;
            nodes.push_back(node(path));
            nodes.back().parent = parent;
            const int self = static_cast<int>(nodes.size()) - 1;
            const QDBusMessage children =
                call(application_, path, QString::fromLatin1(kAccessible), QStringLiteral("GetChildren"));
            if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty()) continue;
            const QDBusArgument list = children.arguments().at(0).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString service;
                QDBusObjectPath child;
                list.beginStructure();
                list >> service >> child;
                list.endStructure();
                if (service == application_) paths.emplace_back(child.path(), self);
            }
            list.endArray();
        }
        return nodes;
    }

private:
    Node node(const QString& path) {
        Node read;
        QDBusMessage name = call(application_, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("Get"), {QString::fromLatin1(kAccessible), QStringLiteral("Name")});
        read.name = name.arguments().value(0).value<QDBusVariant>().variant().toString();
        read.role = call(application_, path, QString::fromLatin1(kAccessible), QStringLiteral("GetRole"))
                        .arguments()
                        .value(0)
                        .toUInt();
        const QDBusMessage states = call(application_, path, QString::fromLatin1(kAccessible), QStringLiteral("GetState"));
        if (!states.arguments().isEmpty()) {
            const QList<uint> words = qdbus_cast<QList<uint>>(states.arguments().at(0));
            for (int i = 0; i < 2 && i < words.size(); ++i) read.states[static_cast<size_t>(i)] = words[i];
        }
        return read;
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return tavrik::test::AccessibilityBusListener::answer(bus_, message);
    }

    QDBusConnection bus_;
    QString application_;
};

bool holdsText(const std::vector<Node>& nodes, const QString& text) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) { return node.name == text; });
}

std::vector<Node> checkBoxes(const std::vector<Node>& nodes) {
    std::vector<Node> boxes;
    for (const Node& node : nodes)
        if (node.role == kRoleCheckBox) boxes.push_back(node);
    return boxes;
}

// The children of node `index` of a walk.
std::vector<Node> childrenOf(const std::vector<Node>& nodes, int index) {
    std::vector<Node> children;
    for (const Node& node : nodes)
        if (node.parent == index) children.push_back(node);
    return children;
}

int indexNamed(const std::vector<Node>& nodes, const QString& name, uint role) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name && nodes[i].role == role) return static_cast<int>(i);
    return -1;
}

// Every toggle is a check box; those on say checked and none says selected. (This Qt's bridge
// does not pass "checkable" on: a check box's role says it.)
void expectTogglesReportChecked(const std::vector<Node>& nodes, size_t expectedOn, const char* window) {
    const std::vector<Node> boxes = checkBoxes(nodes);
    EXPECT_FALSE(boxes.empty()) << window << ": no toggle in the tree";
    size_t on = 0;
    for (const Node& box : boxes) {
        EXPECT_FALSE(box.name.isEmpty()) << window << ": a toggle without a name";
        EXPECT_FALSE(box.has(kStateSelected)) << window << ": " << box.name.toStdString() << " reports selected";
        on += box.has(kStateChecked) ? 1 : 0;
    }
    EXPECT_EQ(on, expectedOn) << window;
}

}  // namespace

TEST(ToolWindowsOnTheAccessibilityBus, TreesHoldTheSelectionLinesAndTogglesReportChecked) {
    DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus("DISABLED_ToolWindowsOnTheAccessibilityBusChild.*", kChildVariable, 180'000);
}

// Run by the test above only, in its child process.
class DISABLED_ToolWindowsOnTheAccessibilityBusChild : public DiskMapModelTest {
protected:
    // Shows `window` alone, walks the tree and hides it again.
    std::vector<Node> treeOf(QWidget& window) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        std::vector<Node> nodes = walker->walk();
        return nodes;
    }

    std::unique_ptr<TreeWalker> walker;
    ViewTestEnvironment environment;
};

TEST_F(DISABLED_ToolWindowsOnTheAccessibilityBusChild, TreesHoldTheSelectionLinesAndTogglesReportChecked) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // The accessibility bus's address, as an assistive technology asks for it.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusPendingCall asked = QDBusConnection::sessionBus().asyncCall(ask, 10'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.isFinished(); }, 12'000));
    ASSERT_FALSE(asked.isError()) << asked.error().message().toStdString();
    walker = std::make_unique<TreeWalker>(asked.reply().arguments().value(0).toString());
    ASSERT_TRUE(walker->isConnected());

    // --- The duplicate finder: three photos, two of them selected.
    const std::string photos = home + "/Photos/";
    DuplicateScanResult found;
    found.revision = QUuid::createUuid();
    found.scope = home;
    found.groups.push_back(duplicates::test::groupOf(3'000'000, {photos + "a.jpg", photos + "b.jpg", photos + "c.jpg"}, 'p'));
    found.deriveTotals();
    // Each search a result of its own.
    findDuplicatesStandIn = [found](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
        DuplicateScanResult fresh = found;
        fresh.revision = QUuid::createUuid();
        return JobOutcome<DuplicateScanResult>(fresh);
    };
    makeModel();
    AIStorageModelServices aiServices;
    aiServices.settings = &settings;
    HeldJobs aiJobs;
    aiServices.runInBackground = aiJobs.runner();
    AIStorageModel aiStorage(aiServices);
    devcleanup::test::ModelHarness devHarness;
    std::unique_ptr<DevCleanupModel> devCleanup = devHarness.scannedModel();
    ActivityTrackerStore::Environment storeEnvironment;
    storeEnvironment.settings = &settings;
    storeEnvironment.now = [] { return nowTimestamp(); };
    storeEnvironment.homeDirectory = home;
    storeEnvironment.trash = trash;
    storeEnvironment.runInBackground = jobs.runner();
    storeEnvironment.updateMovedToTrashBytes = [](int64_t) {};
    storeEnvironment.pathsChanged = [](const std::vector<std::string>&) {};
    ActivityTrackerStore tracker(storeEnvironment);
    const ToolWindowContext context{*model, model->duplicateFinder(), aiStorage, *devCleanup, tracker, *chooser, settings, environment.view()};

    model->duplicateFinder().findDuplicates();
    ASSERT_TRUE(eventually([&] { return model->duplicateFinder().state().duplicateResult != nullptr; }));
    const DuplicateGroup group = model->duplicateFinder().state().duplicateResult->groups.front();
    model->duplicateFinder().toggleDuplicate(group.files[0], group);
    model->duplicateFinder().toggleDuplicate(group.files[1], group);
    QCoreApplication::processEvents();
    // Asking makes the platform start its bridge, which connects on a later turn.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20'000)) << "the bridge is not serving";
    ASSERT_TRUE(walker->findApplication()) << "no application on the accessibility bus";

    {
        DuplicateResultsView window(context);
        window.refreshNow();
        std::vector<Node> nodes = treeOf(window);
        const QString before = PlainText::spoken(window.selectionLine());
        EXPECT_TRUE(before.startsWith(QStringLiteral("2 selected"))) << before.toStdString();
        EXPECT_TRUE(holdsText(nodes, before)) << before.toStdString();
        expectTogglesReportChecked(nodes, 2, "Duplicate Finder");
        EXPECT_THAT(accessibilityProblems(&window), ::testing::IsEmpty());

        // The groups are a list; a group a panel named by its title and sizes, holding its copies,
        // each named with its size.
        const int list = indexNamed(nodes, QStringLiteral("Matching groups"), kRoleList);
        ASSERT_GE(list, 0);
        const std::vector<Node> groups = childrenOf(nodes, list);
        const auto card = std::find_if(groups.begin(), groups.end(), [](const Node& node) { return node.role == kRolePanel; });
        ASSERT_NE(card, groups.end());
        EXPECT_EQ(card->name, QStringLiteral("a.jpg, 3 copies, 3 MB each"));
        const std::vector<Node> copies = childrenOf(nodes, static_cast<int>(std::find_if(nodes.begin(), nodes.end(), [&](const Node& node) {
                                                          return node.name == card->name && node.role == kRolePanel;
                                                      }) - nodes.begin()));
        EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                                [](const Node& node) {
                                    return node.role == kRoleCheckBox && node.name.contains(QStringLiteral(", 3 MB"));
                                }),
                  3);

        // Dropping one copy: the line in the tree follows, its change is announced, and the new
        // total is spoken wherever the focus is.
        {
            HeardEvents heard;
            model->duplicateFinder().toggleDuplicate(group.files[1], group);
            window.refreshNow();
            EXPECT_TRUE(heard.has(QAccessible::NameChanged));
            EXPECT_TRUE(heard.has(QAccessible::TextUpdated));
            EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("1 selected, 3 MB")});
        }
        nodes = walker->walk();
        const QString after = PlainText::spoken(window.selectionLine());
        EXPECT_TRUE(after.startsWith(QStringLiteral("1 selected"))) << after.toStdString();
        EXPECT_TRUE(holdsText(nodes, after)) << after.toStdString();
        expectTogglesReportChecked(nodes, 1, "Duplicate Finder, after a change");

        // A new search: its result is spoken when it comes.
        {
            HeardEvents heard;
            const QUuid shown = model->duplicateFinder().state().duplicateResult->revision;
            model->duplicateFinder().findDuplicates();
            ASSERT_TRUE(eventually([&] {
                return model->duplicateFinder().state().duplicateResult && model->duplicateFinder().state().duplicateResult->revision != shown;
            }));
            window.refreshNow();
            ASSERT_FALSE(heard.announcements().isEmpty());
            EXPECT_EQ(heard.announcements().back(), QStringLiteral("1 matching group, 6 MB logical extras"));
        }
        window.hide();
    }

    // --- AI Cache & Logs: two caches, one selected.
    {
        AIStorageSnapshot snapshot;
        AIStorageLocation cache;
        cache.path = home + "/.cache/tool";
        cache.label = "tool";
        cache.kind = AIStorageKind::cache;
        cache.bytes = 5'000'000;
        cache.cleanable = true;
        cache.fingerprint = FileTreeFingerprint{1, 2, 3};
        AIStorageLocation other = cache;
        other.path = home + "/.cache/other";
        other.label = "other";
        snapshot.groups = {{"claude", "Claude Code", "sparkles", {cache, other}}};
        aiServices.approvedCleanupPaths = {cache.path, other.path};
        aiServices.scan = [snapshot](const std::vector<AIStorageCustomLocation>&, const ScanCancellation&,
                                     const AIStorageProgress&) { return JobOutcome<AIStorageSnapshot>(snapshot); };
        AIStorageModel scanned(aiServices);
        scanned.scan();
        aiJobs.runNext();
        QCoreApplication::processEvents();
        scanned.toggleCleanup(cache.path);
        QCoreApplication::processEvents();
        FolderChooser& folders = *chooser;
        AIStorageView window(scanned, folders, environment.view(), home);
        window.refreshNow();
        const std::vector<Node> nodes = treeOf(window);
        EXPECT_TRUE(holdsText(nodes, PlainText::spoken(window.cleanupBar()->selectionText())))
            << window.cleanupBar()->selectionText().toStdString();
        expectTogglesReportChecked(nodes, 1, "AI Cache & Logs");
        EXPECT_THAT(accessibilityProblems(&window), ::testing::IsEmpty());
        // A location's toggle says whose it is, and what it holds.
        for (const Node& box : checkBoxes(nodes))
            EXPECT_TRUE(box.name.startsWith(QStringLiteral("Claude Code "))) << box.name.toStdString();
        window.hide();
    }

    // --- Dev Cleanup: four folders, two selected.
    {
        devCleanup->selectPaths({"/p/a", "/p/b"});
        DevCleanupView window(*devCleanup, *chooser, environment.view(), home);
        window.refreshNow();
        const std::vector<Node> nodes = treeOf(window);
        const QString line = PlainText::spoken(window.selectionText().section(QLatin1Char('\n'), 0, 0));
        EXPECT_TRUE(holdsText(nodes, line)) << line.toStdString();
        expectTogglesReportChecked(nodes, 2, "Dev Cleanup");
        EXPECT_THAT(accessibilityProblems(&window), ::testing::IsEmpty());
        window.hide();
    }

    // --- Space Tracker: a cleanup recorded, daily tracking on.
    {
        tracker.recordTrash("Duplicate files", 3'000'000'000, 4);
        tracker.setDailyEnabled(true);
        ActivityTrackerView window(*model, tracker, environment.view());
        window.refreshNow();
        const std::vector<Node> nodes = treeOf(window);
        EXPECT_TRUE(holdsText(nodes, window.totalsCard()->figureText()));
        EXPECT_TRUE(holdsText(nodes, window.totalsCard()->itemsText()));
        expectTogglesReportChecked(nodes, 1, "Space Tracker");
        EXPECT_THAT(accessibilityProblems(&window), ::testing::IsEmpty());
        // Its two tabs, the one shown selected.
        const int downloads = indexNamed(nodes, QStringLiteral("Downloads"), kRolePageTab);
        const int activity = indexNamed(nodes, QStringLiteral("Activity"), kRolePageTab);
        ASSERT_GE(downloads, 0);
        ASSERT_GE(activity, 0);
        EXPECT_TRUE(nodes[static_cast<size_t>(downloads)].has(kStateSelected));
        EXPECT_FALSE(nodes[static_cast<size_t>(activity)].has(kStateSelected));
        window.hide();
    }
}
