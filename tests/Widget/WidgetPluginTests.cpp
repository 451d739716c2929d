/*
 * Loads the built plug-in library as a host would and checks what it reports about itself, its
 * timelines and its pictures. The fixture points XDG_DATA_HOME at a temporary folder before
 * loading; tests then publish a digest there, or plant raw bytes, and read the outcome from the
 * JSON form of the timeline's single entry. The last test puts the entries into a desktop window
 * and audits its accessibility tree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <QJsonArray>
#include <QPluginLoader>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestFixtures.h"
#include "Support/AccessibilityAudit.h"
#include "Support/TempDir.h"
#include "ViewKit/AccessibleTree.h"
#include "Widget/Host/DesktopWidgetWindow.h"
#include "Widget/WidgetPlugin.h"

using namespace tavrik::test;

namespace {

// The plug-in as a host loads it, reading its digest from a temporary data folder.
class WidgetPluginTest : public ::testing::Test {
protected:
    // The variable is changed before the library is loaded, so the plug-in cannot see the user's
    // own data folder even while it starts up.
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_HOME");
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (previous) previousDataHome_ = previous;
        ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        loader.setFileName(QStringLiteral(TAVRIK_WIDGET_PLUGIN));
        // instance() loads the library on demand and gives null if that fails. The cast passes the
        // null on, and the assertion then skips the test body while TearDown still restores the
        // environment.
        plugin = qobject_cast<WidgetPlugin*>(loader.instance());
        ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    }
    void TearDown() override {
        // A variable that was unset before is removed again and not left empty, since the two
        // states can be told apart.
        if (previousDataHome_) {
            ::setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    std::string dataHome() const { return temp / "data"; }
    // In the order they are read: the front is the current location and, where there are two, the
    // back is the legacy one.
    std::vector<std::string> locations() const {
        return WidgetDigestFile::locations(WidgetDigestFile::groupIdentifier(), dataHome());
    }
    // Writes the bytes as they are, without WidgetDigestFile::write, so that damaged or oversized
    // files can be planted. TempDir takes names relative to its root, hence the conversion.
    void place(const std::string& path, std::string_view bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        temp.writeFile(std::filesystem::relative(path, temp.path()).string(), bytes);
    }

    // The single entry of a fresh timeline.
    QJsonObject timelineEntry() const {
        const WidgetTimeline timeline = plugin->timeline();
        // A fatal assertion cannot be used in a function that returns a value. The empty object
        // returned instead has an undefined "digest", not a null one, so a missing entry does not
        // pass for "no digest".
        EXPECT_EQ(timeline.entries.size(), 1);
        return timeline.entries.isEmpty() ? QJsonObject() : timeline.entries.first()->toJson();
    }

    TempDir temp;
    QPluginLoader loader;
    // Borrowed from the loader, which owns the root object; nothing here may delete it.
    WidgetPlugin* plugin = nullptr;
    RecordingWidgetCenter center;

private:
    // Empty when the variable was not set before the test.
    std::optional<std::string> previousDataHome_;
};

}  // namespace

TEST_F(WidgetPluginTest, LoadsAndDescribesItself) {
    // Compares the number compiled into the library with the one in the header this test was built
    // with.
    EXPECT_EQ(plugin->interfaceVersion(), WidgetPlugin::kInterfaceVersion);
    const WidgetConfiguration configuration = plugin->configuration();
    EXPECT_EQ(configuration.kind, "TavrikGist");
    EXPECT_EQ(configuration.displayName, "Tavrik Gist");
    EXPECT_EQ(configuration.description, "Free space and a quick look at your last disk map.");
    EXPECT_EQ(configuration.supportedFamilies, (QList{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
    EXPECT_EQ(plugin->familySize(WidgetFamily::systemSmall), QSizeF(170, 170));
    EXPECT_EQ(plugin->familySize(WidgetFamily::systemMedium), QSizeF(364, 170));
}

TEST_F(WidgetPluginTest, TimelineWithoutAndWithADigest) {
    const WidgetTimeline empty = plugin->timeline();
    ASSERT_EQ(empty.entries.size(), 1);
    const QJsonObject none = empty.entries.first()->toJson();
    EXPECT_TRUE(none.value("digest").isNull());
    EXPECT_TRUE(none.value("freeBytes").isNull());
    // The default of true makes a missing key fail: the entry has to say false itself.
    EXPECT_FALSE(none.value("freeIsLive").toBool(true));
    // The next reload is due half an hour after the entry's date. The upper bound of 1801 seconds
    // allows for the two times being taken a moment apart.
    const qint64 ahead = empty.entries.first()->date().secsTo(empty.reloadAfter);
    EXPECT_GE(ahead, 1800);
    EXPECT_LE(ahead, 1801);

    // A startup-disk digest gets the free space of "/" now, not the space stored at scan time.
    WidgetDigest startup = publishedDigest();
    startup.isStartupDisk = true;
    // One byte is a value no real disk would report here, so a figure close to the live one cannot
    // have come from the file.
    startup.freeBytes = 1;
    ASSERT_TRUE(WidgetDigestFile::write(startup, locations(), center));
    const QJsonObject live = timelineEntry();
    struct statvfs root;
    ASSERT_EQ(::statvfs("/", &root), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
    const double available = static_cast<double>(root.f_bavail) * static_cast<double>(root.f_frsize);
    EXPECT_TRUE(live.value("freeIsLive").toBool());
    // Other programs may write to the disk between the two measurements, so they may differ by up
    // to 512 MiB.
    EXPECT_NEAR(live.value("freeBytes").toDouble(), available, 512.0 * 1024 * 1024);
    EXPECT_EQ(live.value("digest").toObject().value("scopeName").toString(), "Projects");

    // The preview stays the sample whatever the digest.
    const QJsonObject preview = plugin->snapshot(true)->toJson();
    EXPECT_EQ(preview.value("digest").toObject().value("scopeName").toString(), "Startup disk");
    EXPECT_EQ(preview.value("freeBytes").toDouble(), 128e9);
}

TEST_F(WidgetPluginTest, ReaderRefusesWhatTheAppWouldNotHaveWritten) {
    const std::vector<std::string> paths = locations();
    WidgetDigest legacyDigest = publishedDigest();
    legacyDigest.scopeName = "Legacy";
    struct Case {
        const char* name;
        // Run only after the data folder has been emptied, so one case's files do not reach the
        // next.
        std::function<void()> place;
        const char* expectedScope;  // nullptr: no digest
    };
    const std::string current = paths.front();
    // Lies outside the data folder and holds a valid digest, so when the link to it is refused,
    // the link itself is the reason.
    const std::string otherFile = temp / "elsewhere.plist";
    // The two padded files mark the size limit from both sides: 63,999 bytes are still read,
    // 64,000 are not. The unknown state is set in an otherwise valid digest, so that one value
    // alone causes the refusal. The lambdas capture locals by reference and must run within this
    // test.
    std::vector<Case> cases = {
        {"symbolic link to a valid digest",
         [&] {
             place(otherFile, publishedDigest().toBinary());
             std::filesystem::create_directories(std::filesystem::path(current).parent_path());
             std::filesystem::create_symlink(otherFile, current);
         },
         nullptr},
        {"padded to 63,999 bytes", [&] { place(current, encodedDigestOfSize(63'999)); }, "Projects"},
        {"padded to 64,000 bytes", [&] { place(current, encodedDigestOfSize(64'000)); }, nullptr},
        {"unknown scan state",
         [&] {
             PropertyList::Node root(publishedDigest().encode());
             PropertyList::set(root.get(), "scanState", PropertyList::makeString("paused"));
             place(current, PropertyList::toBinary(root.get()));
         },
         nullptr},
    };
    // Without a group container the application's folder is read first, then the legacy one.
    if (paths.size() == 2) {
        cases.push_back(
            {"current missing, legacy present", [&] { place(paths.back(), legacyDigest.toBinary()); }, "Legacy"});
        // Falling back is for a missing file only. A damaged current file yields no digest, even
        // with a valid legacy one beside it, so an outdated map is not shown in its place.
        cases.push_back({"current corrupt, legacy valid",
                         [&] {
                             place(paths.back(), legacyDigest.toBinary());
                             place(current, "bplist00 cut short");
                         },
                         nullptr});
    }
    for (const Case& c : cases) {
        std::filesystem::remove_all(dataHome());
        c.place();
        const QJsonValue digest = timelineEntry().value("digest");
        if (c.expectedScope) {
            EXPECT_EQ(digest.toObject().value("scopeName").toString(), c.expectedScope) << c.name;
        } else {
            // Requires an explicit null, which an absent key would not satisfy.
            EXPECT_TRUE(digest.isNull()) << c.name;
        }
    }
}

// What a screen reader gets of a desktop widget of each family, showing the plug-in's pictures of
// no map, a map and a running scan of a named folder: every object passes the audit
// (AccessibilityAudit), and the window is read with the picture's words.
TEST_F(WidgetPluginTest, EveryWidgetPassesTheAccessibilityAudit) {
    WidgetDigest scanning = publishedDigest();
    scanning.scanState = WidgetScanState::scanning;
    // Differs from the digest's own scope, "Projects", as happens when another folder is scanned
    // while the last map still stands.
    scanning.activeScanScopeName = "Photos";
    // "no map" has to come first: nothing deletes the digest between rounds, and each write
    // replaces the one before.
    const std::pair<const char*, std::optional<WidgetDigest>> digests[] = {
        {"no map", std::nullopt},
        {"a map", publishedDigest()},
        {"a scan", scanning},
    };
    for (const auto& [name, digest] : digests) {
        if (digest) {
            ASSERT_TRUE(WidgetDigestFile::write(*digest, locations(), center));
        }
        const WidgetTimeline timeline = plugin->timeline();
        ASSERT_EQ(timeline.entries.size(), 1);
        for (const WidgetFamily family : plugin->configuration().supportedFamilies) {
            SCOPED_TRACE(std::string(name) + (family == WidgetFamily::systemSmall ? ", small" : ", medium"));
            // The window is built on the plug-in directly, without a WidgetHost, so the entry has
            // to be handed to it.
            DesktopWidgetWindow window(*plugin, family);
            window.setEntry(timeline.entries.first());
            window.show();
            // The tree is walked only once the window is really on the screen, not merely asked to
            // show.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const auto nodes = AccessibleTree::walk(&window);
            EXPECT_THAT(accessibilityProblems(nodes), ::testing::IsEmpty()) << AccessibleTree::text(nodes).toStdString();
            // Fatal, because front() on an empty list is undefined. The first node is the window,
            // where the walk starts.
            ASSERT_FALSE(nodes.empty());
            EXPECT_FALSE(nodes.front().name.isEmpty());
            EXPECT_FALSE(nodes.front().description.isEmpty()) << "the picture's words";
        }
    }
}
