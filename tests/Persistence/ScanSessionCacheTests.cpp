#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include <QSettings>

#include "Persistence/ScanCache.h"
#include "Persistence/ScanSessionCache.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

ScanSnapshot snapshotOf(const std::string& rootPath, int64_t unreadable = 0, int64_t photos = 0,
                        int64_t music = 0) {
    DiskNode root;
    root.path = rootPath;
    root.name = rootPath;
    root.bytes = 4096;
    root.isDirectory = true;
    ScanSnapshot snapshot;
    snapshot.root = makeNode(std::move(root));
    snapshot.visitedFolderCount = 5;
    snapshot.visitedFileCount = 2;
    snapshot.unreadableItems = unreadable;
    snapshot.skippedPhotosLibraries = photos;
    snapshot.skippedMusicLibraries = music;
    return snapshot;
}

// Walks `folder` as a scan does, watching each folder before reading it; a folder that went
// away meanwhile is passed over.
void walkWatching(ScanFolderWatches& watches, int handle, const std::string& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_directory(error) || entry->is_symlink(error)) continue;
        const std::string path = entry->path().string();
        const std::string name = entry->path().filename().string();
        walkWatching(watches, watches.watch(handle, name, path, -1), path);
    }
}

// A prepare followed by the walk of a scan: a new watcher gets its tree, and the folders of
// `shown` (the map the scan made) are named to it at the end.
ScanSessionCache::Prepared prepareWalked(ScanSessionCache& cache, const std::string& path, int access,
                                         const DiskNode* shown = nullptr) {
    ScanSessionCache::Prepared prepared = cache.prepare(path, access);
    if (prepared.watches) {
        walkWatching(*prepared.watches, prepared.watches->root(), path);
        prepared.watches->finish(true, shown);
        prepared.watches.reset();
    }
    return prepared;
}

// The tree a map of `root` shows when it shows the folders `shown` (those beneath `root`).
DiskNodePtr shownTree(const std::string& root, const std::vector<std::string>& shown) {
    DiskNode node;
    node.path = root;
    node.name = Paths::lastComponent(root);
    node.isDirectory = true;
    for (const std::string& folder : shown) {
        if (Paths::deletingLastComponent(folder) == root && folder != root)
            node.children.push_back(shownTree(folder, shown));
    }
    return makeNode(std::move(node));
}

void touch(const std::string& path) {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0) << path;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // None unsets it.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class ScanSessionCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.mkdirs("root");
        dir.writeFile("root/a/b/c/file", 100);
        dir.writeFile("root/top", 10);
    }
    // One finished scan of `path`: prepare, then offer the snapshot. Returns the ticket.
    ScanSessionTicket scanAndStore(const std::string& path, int access = 7) {
        auto prepared = prepareWalked(cache, path, access);
        EXPECT_TRUE(prepared.ticket);
        if (!prepared.ticket) return {};
        cache.offer(*prepared.ticket, snapshotOf(path));
        return *prepared.ticket;
    }
    bool reused(const std::string& path, int access = 7) {
        return prepareWalked(cache, path, access).reusable.has_value();
    }

    TempDir dir;
    std::string root;
    ScanSessionCache cache;
};

}  // namespace

TEST_F(ScanSessionCacheTest, AnUnchangedRootHandsTheSnapshotBack) {
    auto first = prepareWalked(cache, root, 7);
    ASSERT_TRUE(first.ticket);
    EXPECT_FALSE(first.reusable);
    EXPECT_EQ(first.ticket->access, 7);
    cache.offer(*first.ticket, snapshotOf(root));

    // A scan reads the tree; reading is not a change.
    ASSERT_EQ(::access((dir / "root/a/b/c/file").c_str(), R_OK), 0);
    for (int round = 0; round < 2; ++round) {
        auto again = prepareWalked(cache, root, 7);
        ASSERT_TRUE(again.reusable) << round;
        EXPECT_EQ(again.reusable->root->path, root);
        EXPECT_EQ(again.reusable->visitedFolderCount, 5);
        EXPECT_EQ(again.ticket->watcher, first.ticket->watcher);
        EXPECT_EQ(again.ticket->generation, first.ticket->generation);
    }
}

TEST_F(ScanSessionCacheTest, AnyChangeBelowTheRootPreventsReuse) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> change;
    };
    const Case cases[] = {
        {"touch three levels down", [](const TempDir& d) { touch(d / "root/a/b/c/file"); }},
        {"new file three levels down", [](const TempDir& d) { d.writeFile("root/a/b/c/new", 1); }},
        {"delete", [](const TempDir& d) { ASSERT_EQ(::unlink((d / "root/top").c_str()), 0); }},
        {"rename folder",
         [](const TempDir& d) {
             ASSERT_EQ(::rename((d / "root/a/b").c_str(), (d / "root/a/renamed").c_str()), 0);
         }},
        {"permissions", [](const TempDir& d) { ASSERT_EQ(::chmod((d / "root/a/b/c").c_str(), 0700), 0); }},
    };
    for (const auto& c : cases) {
        SetUp();
        scanAndStore(root);
        ASSERT_TRUE(reused(root)) << c.name;
        c.change(dir);
        EXPECT_FALSE(reused(root)) << c.name;
    }
}

TEST_F(ScanSessionCacheTest, AFolderMadeAfterTheScanIsWatchedToo) {
    scanAndStore(root);
    dir.mkdirs("root/a/fresh");
    EXPECT_FALSE(reused(root));

    scanAndStore(root);
    ASSERT_TRUE(reused(root));
    dir.writeFile("root/a/fresh/inside", 1);
    EXPECT_FALSE(reused(root));
}

TEST_F(ScanSessionCacheTest, AChangeWhileScanningStoresNothing) {
    auto prepared = prepareWalked(cache, root, 7);
    ASSERT_TRUE(prepared.ticket);
    dir.writeFile("root/a/during", 1);
    cache.offer(*prepared.ticket, snapshotOf(root));
    EXPECT_FALSE(reused(root));
}

TEST_F(ScanSessionCacheTest, AnotherAccessValueIsNotReused) {
    auto ticket = scanAndStore(root, 1);
    auto other = prepareWalked(cache, root, 2);
    EXPECT_FALSE(other.reusable);
    // The same watcher and its generation stay in place; the kept snapshot is not dropped.
    EXPECT_EQ(other.ticket->watcher, ticket.watcher);
    EXPECT_EQ(other.ticket->generation, ticket.generation);
    EXPECT_TRUE(reused(root, 1));
}

TEST_F(ScanSessionCacheTest, OnlySnapshotsWithNothingUnmeasuredButMediaLibrariesAreStored) {
    struct Case {
        int64_t unreadable, photos, music;
        bool stored;
    };
    const Case cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {1, 1, 0, true}, {2, 1, 1, true}, {2, 0, 1, false}};
    for (const auto& c : cases) {
        cache.releaseCurrent();
        auto prepared = prepareWalked(cache, root, 7);
        ASSERT_TRUE(prepared.ticket);
        cache.offer(*prepared.ticket, snapshotOf(root, c.unreadable, c.photos, c.music));
        EXPECT_EQ(reused(root), c.stored)
            << c.unreadable << " unreadable, " << c.photos << " photos, " << c.music << " music";
    }
}

TEST_F(ScanSessionCacheTest, ASnapshotIsReusedOnlyUnderTheSpellingItWasMadeFor) {
    dir.symlink(root, "link");
    // A scan through the link prepared the resolved root but measured under the link's path.
    auto prepared = prepareWalked(cache, root, 7);
    cache.offer(*prepared.ticket, snapshotOf(dir / "link"));
    EXPECT_FALSE(reused(root));

    scanAndStore(root);
    EXPECT_TRUE(reused(root));
    EXPECT_FALSE(reused(dir / "link"));  // another path: another watcher, nothing kept
}

TEST_F(ScanSessionCacheTest, InvalidationMatchesTheRootItsInsideAndItsContainers) {
    dir.symlink(root, "link");
    dir.mkdirs("rootbeside");
    struct Case {
        std::vector<std::string> paths;
        bool invalidates;
    };
    const Case cases[] = {
        {{root}, true},
        {{root + "/"}, true},
        {{dir / "root/a/b/c/file"}, true},
        {{dir / "root/a/b/./c/../c/file"}, true},
        {{dir.path()}, true},
        {{"/"}, true},
        {{dir / "link"}, true},
        {{dir / "link/a/b"}, true},
        {{dir / "root/a/moved-away/long-gone"}, true},
        {{dir / "link/moved-away"}, true},
        {{dir / "rootbeside"}, false},
        {{dir / "rootbeside/x"}, false},
        {{dir / "roo"}, false},
        {{}, false},
        {{dir / "rootbeside", dir / "root/top", root}, true},
    };
    for (const auto& c : cases) {
        std::string label = c.paths.empty() ? "(none)" : c.paths.front();
        SetUp();
        scanAndStore(root);
        const auto before = cache.flushedGeneration(root);
        ASSERT_TRUE(before) << label;
        cache.invalidateCurrent(c.paths);
        const auto after = cache.flushedGeneration(root);
        ASSERT_TRUE(after) << label;
        // However many listed paths touch the tree, the generation rises once.
        EXPECT_EQ(*after - *before, c.invalidates ? 1u : 0u) << label;
        EXPECT_EQ(reused(root), !c.invalidates) << label;
    }
}

TEST_F(ScanSessionCacheTest, InvalidationWithoutAWatcherDoesNothing) {
    cache.invalidateCurrent({root});
    EXPECT_FALSE(cache.currentWatcher());
}

TEST_F(ScanSessionCacheTest, FlushedGenerationCountsChangesRightAwayForTheExactPathOnly) {
    dir.symlink(root, "link");
    scanAndStore(root);
    const auto before = cache.flushedGeneration(root);
    ASSERT_TRUE(before);
    EXPECT_EQ(cache.flushedGeneration(root + "/"), before);
    EXPECT_FALSE(cache.flushedGeneration(dir / "link"));
    EXPECT_FALSE(cache.flushedGeneration(dir / "root/a"));

    dir.writeFile("root/a/b/new", 1);
    const auto after = cache.flushedGeneration(root);
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *before);
}

TEST_F(ScanSessionCacheTest, AMovedOrReplacedRootIsNoLongerServed) {
    auto ticket = scanAndStore(root);
    ASSERT_EQ(::rename(root.c_str(), (dir / "elsewhere").c_str()), 0);
    EXPECT_FALSE(cache.flushedGeneration(root));

    dir.mkdirs("root");  // the same path, another folder
    auto prepared = prepareWalked(cache, root, 7);
    ASSERT_TRUE(prepared.ticket);
    EXPECT_NE(prepared.ticket->watcher, ticket.watcher);
    EXPECT_EQ(prepared.ticket->generation, 0u);
    EXPECT_FALSE(prepared.reusable);
}

TEST_F(ScanSessionCacheTest, ATicketOfAReplacedWatcherStoresNothing) {
    dir.mkdirs("second");
    auto first = prepareWalked(cache, root, 7);
    ASSERT_TRUE(first.ticket);
    ASSERT_TRUE(prepareWalked(cache, dir / "second", 7).ticket);
    EXPECT_FALSE(cache.flushedGeneration(root));

    cache.offer(*first.ticket, snapshotOf(root));
    auto again = prepareWalked(cache, root, 7);
    EXPECT_NE(again.ticket->watcher, first.ticket->watcher);
    EXPECT_FALSE(again.reusable);
}

TEST_F(ScanSessionCacheTest, TheApplicationsOwnFoldersDoNotCountAsChanges) {
    dir.mkdirs("root/share");
    dir.mkdirs("root/config");
    ScopedEnv data("XDG_DATA_HOME", dir / "root/share");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "root/config");
    scanAndStore(root);

    dir.writeFile("root/share/Tavrik/Scans/saved.plist", 10);
    dir.writeFile("root/share/Zembrol/Gist.plist", 10);
    dir.writeFile("root/config/Tavrik/Tavrik.conf", 10);
    EXPECT_TRUE(reused(root));

    dir.writeFile("root/share/other/file", 10);
    EXPECT_FALSE(reused(root));
}

// The first launch in a home that has no settings or data folders yet: the folders the
// application makes on the way to its own (~/.config, ~/.local/share) are its own writing.
TEST_F(ScanSessionCacheTest, FoldersMadeOnTheWayToTheApplicationsOwnDoNotCount) {
    ScopedEnv data("XDG_DATA_HOME", dir / "root/.local/share");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "root/.config");
    ScopedEnv state("XDG_STATE_HOME", dir / "root/.local/state");
    scanAndStore(root);

    for (const char* folder : {"root/.config", "root/.local", "root/.local/share", "root/.local/state"}) {
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0700), 0) << folder;
        EXPECT_TRUE(reused(root)) << folder;
    }
    // Then, in the folders now watched, what the application writes there: its own folders, and
    // the settings file of the toolkit's file dialogs.
    dir.writeFile("root/.config/Tavrik/Tavrik.conf", 10);
    dir.writeFile("root/.config/QtProject.conf", 10);
    dir.writeFile("root/.local/share/Tavrik/Widget/Gist.plist", 10);
    dir.writeFile("root/.local/state/Tavrik/DiagnosticReports/x.crash", 10);
    EXPECT_TRUE(reused(root));

    // Once made, they are folders like any other.
    dir.writeFile("root/.config/other/settings", 10);
    EXPECT_FALSE(reused(root));
}

// A user whose HOME is a folder of the test's own, with no XDG variable set: every folder the
// application, its toolkit and the desktop write to lies where it lies for a real user, inside
// the home. Maps of the home itself and of the folder above it (a map of the whole disk holds
// the home the same way).
class MappedHomeTest : public ::testing::Test {
protected:
    MappedHomeTest()
        : home(dir.mkdirs("disk/home/pat")),
          homeVariable("HOME", home),
          config("XDG_CONFIG_HOME", std::nullopt),
          data("XDG_DATA_HOME", std::nullopt),
          state("XDG_STATE_HOME", std::nullopt),
          cacheHome("XDG_CACHE_HOME", std::nullopt) {
        dir.writeFile("disk/home/pat/Documents/notes.txt", 100);
        dir.writeFile("disk/srv/data", 10);
        // A home lived in: the base folders are there (a first launch in an empty home is
        // TheFirstSavedScanInAnEmptyHomeLeavesTheMapFresh's).
        for (const char* folder : {".config", ".local/share", ".local/state", ".cache"})
            dir.mkdirs(std::string("disk/home/pat/") + folder);
        // Where the toolkit puts its settings for this home.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(home + "/.config"));
    }

    // Maps `root` anew and returns the generation the map was made in.
    std::optional<uint64_t> map(const std::string& root) {
        cache.releaseCurrent();
        const DiskNodePtr shown = shownTree(root, {});
        auto prepared = prepareWalked(cache, root, 7, shown.get());
        if (!prepared.ticket) return std::nullopt;
        cache.offer(*prepared.ticket, snapshotOf(root));
        return cache.flushedGeneration(root);
    }

    // The roots every case is checked under.
    std::vector<std::string> roots() const { return {home, dir / "disk"}; }

    TempDir dir;
    const std::string home;
    ScopedEnv homeVariable, config, data, state, cacheHome;
    ScanSessionCache cache;
};

// What the application, its toolkit and the desktop write while a map of the home is on screen,
// each through its real writer where the test can run it: the settings file (QSettings, through
// a lock file and, once the file exists, a temporary file renamed over it), the file dialogs'
// settings file the toolkit rewrites when a panel closes, a saved scan, what the desktop's file
// chooser and GSettings keep (GTK's settings folder, the dconf user database and GTK's list of
// recently used files, each replaced through a temporary file). None of it is a change of the
// map. A user's file of a similar name or beside them is: a rule that ignored more than those
// writes fails here. The same with fewer watches than the home has folders: the folders that
// hold those files are watched first, so their change times, which the writes move, never count;
// and with no watch at all, those folders judged by their entries but the application's own.
TEST_F(MappedHomeTest, OnlyWhatTheApplicationAndTheDesktopWriteForItLeavesTheMapFresh) {
    MemorySettingsStore defaults;
    ScanCache::Environment saved;
    saved.applicationSupport = [] { return Paths::applicationSupportDirectory(); };
    saved.now = [] { return nowTimestamp(); };
    saved.defaults = &defaults;
    const std::string homeDir = home;
    const auto writeSettings = [](QSettings settings, int value) {
        settings.setValue(QStringLiteral("written"), value);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    };
    const auto ownSettings = [] {
        return QSettings(QString::fromStdString(QSettingsStore::filePath()), QSettings::IniFormat);
    };
    const auto dialogSettings = [] { return QSettings(QSettings::UserScope, QStringLiteral("QtProject")); };
    // As GLib replaces a file (g_file_set_contents), its folder made as dconf makes it (a mkdir
    // with its mode): a temporary "<name>.XXXXXX" renamed over it.
    const auto replaceAsGLib = [&](const std::string& relative) {
        const std::string path = homeDir + "/" + relative;
        const std::string folder = Paths::deletingLastComponent(path);
        ASSERT_TRUE(::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) << folder;
        const std::string temporary = path + ".Q3XF2A";
        std::FILE* file = std::fopen(temporary.c_str(), "w");
        ASSERT_TRUE(file) << temporary;
        std::fputs("GVariant", file);
        std::fclose(file);
        ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
    };
    const auto writeFile = [&](const std::string& relative) {
        const std::string path = homeDir + "/" + relative;
        ASSERT_TRUE(Paths::makeDirectories(Paths::deletingLastComponent(path), 0700)) << path;
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(file) << path;
        std::fputs("user", file);
        std::fclose(file);
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"the application's settings, made", [&] { writeSettings(ownSettings(), 1); }, false},
        {"the application's settings, replaced", [&] { writeSettings(ownSettings(), 2); }, false},
        {"the file dialogs' settings, made", [&] { writeSettings(dialogSettings(), 1); }, false},
        {"the file dialogs' settings, replaced", [&] { writeSettings(dialogSettings(), 2); }, false},
        {"a saved scan",
         [&] {
             ScanCache::save(snapshotOf(homeDir), homeDir, saved);
             ScanCache::finishPendingWrites();
             ASSERT_TRUE(ScanCache::load(homeDir, saved));
         },
         false},
        {"the dconf user database, made", [&] { replaceAsGLib(".config/dconf/user"); }, false},
        {"the dconf user database, replaced", [&] { replaceAsGLib(".config/dconf/user"); }, false},
        {"dconf's change flag", [&] { writeFile(".cache/dconf/user"); }, false},
        {"GTK's settings folder", [&] { writeFile(".config/gtk-3.0/bookmarks"); }, false},
        {"GTK's recent files", [&] { replaceAsGLib(".local/share/recently-used.xbel"); }, false},
        {"GTK's recent files, replaced", [&] { replaceAsGLib(".local/share/recently-used.xbel"); }, false},
        {"the dialogs' settings name in Documents", [&] { writeFile("Documents/QtProject.conf"); }, true},
        {"a recent-files list in Documents", [&] { writeFile("Documents/recently-used.xbel"); }, true},
        {"another program's settings", [&] { writeFile(".config/other-app/settings.conf"); }, true},
        {"a file beside the dialogs' settings", [&] { writeFile(".config/QtProject.conf.orig"); }, true},
        {"another settings file", [&] { writeFile(".config/QtProject.config"); }, true},
        {"a file beside the dconf database", [&] { writeFile(".config/dconf/user.txt"); }, true},
        {"another program's data", [&] { writeFile(".local/share/Tavrik-notes/list"); }, true},
        {"a file in the Trash", [&] { writeFile(".local/share/Trash/files/old.txt"); }, true},
        {"a file in the home", [&] { writeFile("notes.txt"); }, true},
    };

    // More folders than the tight budget covers, and the dconf folder a desktop already made.
    for (int folder = 0; folder < 20; ++folder)
        dir.mkdirs("disk/home/pat/Documents/archive/" + std::to_string(folder));
    dir.mkdirs("disk/home/pat/.config/dconf");
    const std::string clean = dir / "clean";
    std::filesystem::copy(home, clean, std::filesystem::copy_options::recursive);
    enum class Budget { everyFolder, tight, noWatch };
    for (const Budget budget : {Budget::everyFolder, Budget::tight, Budget::noWatch}) {
        const char* said = budget == Budget::everyFolder ? ""
                           : budget == Budget::tight     ? ", tight"
                                                         : ", no watch";
        for (const std::string& root : roots()) {
            std::filesystem::remove_all(home);
            std::filesystem::copy(clean, home, std::filesystem::copy_options::recursive);
            cache.setWatchLimit(0);
            const size_t rootAndAbove = cache.prepare(root, 7).ticket->watcher->watchCount();
            cache.setWatchLimit(budget == Budget::everyFolder ? 0
                                : budget == Budget::tight     ? rootAndAbove + 10
                                                              : 1);
            std::optional<uint64_t> generation = map(root);
            ASSERT_TRUE(generation) << root << said;
            const WatchCoverage coverage = cache.currentWatcher()->coverage();
            EXPECT_EQ(coverage.unwatchedFolders > 0, budget != Budget::everyFolder) << root << said;
            if (budget == Budget::noWatch) {
                EXPECT_EQ(cache.currentWatcher()->watchCount(), 0u) << root;
            }
            for (const Case& c : cases) {
                c.write();
                const std::optional<uint64_t> now = cache.flushedGeneration(root);
                ASSERT_TRUE(now) << c.name << " under " << root << said;
                EXPECT_EQ(*now != *generation, c.counts) << c.name << " under " << root << said;
                // Mapped again after a change, so that each case is judged on its own (a change
                // seen by change times counts at every later check).
                generation = c.counts ? map(root) : now;
                ASSERT_TRUE(generation) << c.name << " under " << root << said;
            }
        }
    }
}

// The first launch in a home that has none of the base folders yet: the first saved scan makes
// ~/.local/share/Tavrik/Scans and the first settings make ~/.config/Tavrik, folder by folder, as
// fast as the disk allows, while the watcher is still adding its watches. None of it is a change;
// a folder the user makes beside them next is. Repeated, since a watch added between two of the
// writer's steps is what used to count.
TEST_F(MappedHomeTest, TheFirstSavedScanInAnEmptyHomeLeavesTheMapFresh) {
    MemorySettingsStore defaults;
    ScanCache::Environment saved;
    saved.applicationSupport = [] { return Paths::applicationSupportDirectory(); };
    saved.now = [] { return nowTimestamp(); };
    saved.defaults = &defaults;
    for (int round = 0; round < 10; ++round) {
        for (const char* folder : {".config", ".local", ".cache"}) std::filesystem::remove_all(home + "/" + folder);
        const std::optional<uint64_t> generation = map(home);
        ASSERT_TRUE(generation) << round;

        ScanCache::save(snapshotOf(home), home, saved);
        ScanCache::finishPendingWrites();
        ASSERT_TRUE(ScanCache::load(home, saved)) << round;
        QSettings settings(QString::fromStdString(QSettingsStore::filePath()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("written"), round);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
        EXPECT_EQ(cache.flushedGeneration(home), generation) << "round " << round;

        ASSERT_EQ(::mkdir((home + "/.local/bin").c_str(), 0700), 0);
        EXPECT_NE(cache.flushedGeneration(home), generation) << "round " << round;
    }
}

// A map of the whole disk, which always holds more folders than a watcher may watch; walked here
// only down to the test's own folders. Of the folders it shows, those of the home folder and on
// the way to it get the watches first, taking them from the others; those left (shown or not)
// are followed by their change times, and the map says how many it shows. A change in any folder
// is never taken for the disk as it was. (Other programs write in the temporary folder on the way
// to the test's own, so what a map of the whole disk may be taken for here is no more than that.)
TEST_F(MappedHomeTest, AMapOfTheWholeDiskBeyondTheWatchBudgetCountsEveryChange) {
    dir.mkdirs("disk/home/pat/Documents/deep/a/b");
    dir.writeFile("disk/srv/web/logs/today.log", 100);
    // Every folder from the root down to the test's folders, then all of them.
    std::vector<std::string> walked;
    for (std::string folder = dir.path(); folder != "/"; folder = Paths::deletingLastComponent(folder))
        walked.insert(walked.begin(), folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (entry.is_directory() && !entry.is_symlink()) walked.push_back(entry.path().string());
    std::vector<std::string> shown = {"/"};
    std::copy_if(walked.begin(), walked.end(), std::back_inserter(shown), [&](const std::string& folder) {
        return !Paths::isSameOrInside(folder, home + "/Documents/deep");
    });
    const DiskNodePtr map = shownTree("/", shown);
    const auto homeSide = [&](const std::string& folder) {
        return Paths::isSameOrInside(folder, home) || Paths::isInside(home, folder);
    };
    const size_t limit = static_cast<size_t>(std::count_if(shown.begin(), shown.end(), homeSide));
    ASSERT_EQ(shown.size() - limit, 3u) << "srv, srv/web and srv/web/logs are shown outside the home";
    cache.setWatchLimit(limit);

    // Maps the disk anew: the walk as the scan makes it, each folder watched before it is read.
    const auto mapDisk = [&]() -> std::optional<ScanSessionTicket> {
        cache.releaseCurrent();
        ScanSessionCache::Prepared prepared = cache.prepare("/", 7);
        if (!prepared.watches) return std::nullopt;
        std::map<std::string, int> handles = {{"/", prepared.watches->root()}};
        for (const std::string& folder : walked) {
            const std::string parent = Paths::deletingLastComponent(folder);
            handles[folder] =
                prepared.watches->watch(handles.at(parent), Paths::lastComponent(folder), folder, -1);
        }
        prepared.watches->finish(true, map.get());
        cache.offer(*prepared.ticket, snapshotOf("/"));
        return prepared.ticket;
    };
    const std::optional<ScanSessionTicket> ticket = mapDisk();
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->watcher->coverage(), (WatchCoverage{true, 6, 3}))
        << "srv's three and the three below Documents";
    EXPECT_EQ(ticket->watcher->watchCount(), limit);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a file removed from a folder shown outside the home",
         [&] { ASSERT_TRUE(std::filesystem::remove(dir / "disk/srv/web/logs/today.log")); }},
        {"a file made in a folder below what is shown",
         [&] { dir.writeFile("disk/home/pat/Documents/deep/a/b/new", 1); }},
        {"a folder removed below what is shown",
         [&] { std::filesystem::remove_all(dir / "disk/home/pat/Documents/deep/a"); }},
        {"a file made in a folder shown in the home",
         [&] { dir.writeFile("disk/home/pat/Documents/more.txt", 1); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mapDisk()) << c.name;
        const std::optional<uint64_t> before = cache.flushedGeneration("/");
        ASSERT_TRUE(before) << c.name << ": the disk is followed";
        c.change();
        const std::optional<uint64_t> after = cache.flushedGeneration("/");
        ASSERT_TRUE(after) << c.name;
        EXPECT_NE(*after, *before) << c.name;
        EXPECT_FALSE(cache.prepare("/", 7).reusable) << c.name << ": the next scan measures anew";
        if (c.name == cases.front().name) dir.writeFile("disk/srv/web/logs/today.log", 100);
        walked.erase(
            std::remove_if(walked.begin(), walked.end(),
                           [](const std::string& folder) { return !std::filesystem::exists(folder); }),
            walked.end());
    }
}

// What happens in the Trash is the user's: emptied, restored from, or a file moved there by
// another program, the map no longer tells the truth.
TEST_F(MappedHomeTest, ChangesInTheTrashCount) {
    const std::string trash = dir.mkdirs("disk/home/pat/.local/share/Trash/files");
    dir.writeFile("disk/home/pat/.local/share/Trash/files/old.iso", 4096);
    dir.writeFile("disk/home/pat/.local/share/Trash/info/old.iso.trashinfo", 10);
    struct Case {
        const char* name;
        std::string root;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"emptied", home,
         [&] {
             std::filesystem::remove_all(trash);
             std::filesystem::remove_all(home + "/.local/share/Trash/info");
         }},
        {"a file moved in", home, [&] { dir.writeFile("disk/home/pat/.local/share/Trash/files/more", 10); }},
        {"restored from", home,
         [&] {
             ASSERT_EQ(::rename((home + "/.local/share/Trash/files/more").c_str(), (home + "/more").c_str()), 0);
         }},
        {"under a map of the disk", dir / "disk", [&] { dir.writeFile("disk/home/pat/.local/share/Trash/files/y", 10); }},
    };
    for (const Case& c : cases) {
        const std::optional<uint64_t> generation = map(c.root);
        ASSERT_TRUE(generation) << c.name;
        ASSERT_TRUE(prepareWalked(cache, c.root, 7).reusable) << c.name;
        c.change();
        EXPECT_NE(cache.flushedGeneration(c.root), generation) << c.name;
        EXPECT_FALSE(prepareWalked(cache, c.root, 7).reusable) << c.name << ": the next scan measures anew";
    }
}

// Without a watch to spare even for the root, the watcher follows every folder by its change
// time: an unchanged tree is reused, a file added anywhere is a change.
TEST_F(ScanSessionCacheTest, WithNoWatchForTheRootEveryFolderIsFollowedByItsChangeTime) {
    cache.setWatchLimit(1);
    auto prepared = prepareWalked(cache, root, 7);
    ASSERT_TRUE(prepared.ticket);
    EXPECT_EQ(prepared.ticket->watcher->watchCount(), 0u);
    EXPECT_EQ(prepared.ticket->watcher->coverage(), (WatchCoverage{true, 4, 0})) << "the root, a, a/b, a/b/c";
    cache.offer(*prepared.ticket, snapshotOf(root));
    EXPECT_TRUE(reused(root));
    dir.writeFile("root/a/b/new", 1);
    EXPECT_NE(cache.flushedGeneration(root), prepared.ticket->generation);
    EXPECT_FALSE(reused(root));
}

TEST_F(ScanSessionCacheTest, AWatcherThatLostEventsIsReplacedAtTheNextPrepare) {
    auto ticket = scanAndStore(root);
    const size_t needed = ticket.watcher->watchCount();
    cache.releaseCurrent();

    cache.setWatchLimit(needed);
    ticket = scanAndStore(root);
    dir.mkdirs("root/one-too-many");  // cannot be watched: the watcher now misses changes
    EXPECT_FALSE(reused(root));
    // The replacement has no watch for the new folder either: it follows it by its change time.
    auto prepared = prepareWalked(cache, root, 7);
    ASSERT_TRUE(prepared.ticket);
    EXPECT_NE(prepared.ticket->watcher, ticket.watcher);
    EXPECT_EQ(prepared.ticket->watcher->coverage().unwatchedFolders, 1);
    cache.offer(*prepared.ticket, snapshotOf(root));
    EXPECT_TRUE(reused(root));
}

// The scan that follows a prepare reads the tree; the prepare itself reads none of it. A walk
// that never finished leaves a watcher that is never served.
TEST_F(ScanSessionCacheTest, ANewWatcherGetsItsTreeFromTheScansWalk) {
    auto prepared = cache.prepare(root, 7);
    ASSERT_TRUE(prepared.ticket && prepared.watches);
    const size_t rootAndAbove = prepared.ticket->watcher->watchCount();
    walkWatching(*prepared.watches, prepared.watches->root(), root);
    EXPECT_EQ(prepared.ticket->watcher->watchCount(), rootAndAbove + 3);  // a, a/b, a/b/c
    prepared.watches->finish(true, nullptr);
    prepared.watches.reset();

    // Served from now on, and a folder already watched by the walk needs no second watch.
    auto again = cache.prepare(root, 7);
    EXPECT_EQ(again.ticket->watcher, prepared.ticket->watcher);
    EXPECT_FALSE(again.watches);

    cache.releaseCurrent();
    auto abandoned = cache.prepare(root, 7);
    ASSERT_TRUE(abandoned.watches);
    abandoned.watches.reset();  // a cancelled scan: some folders were never watched
    auto replaced = cache.prepare(root, 7);
    ASSERT_TRUE(replaced.ticket);
    EXPECT_NE(replaced.ticket->watcher, abandoned.ticket->watcher);
    EXPECT_TRUE(replaced.watches);
}

// A watcher leaves three quarters of the user's inotify watches to other programs.
TEST(ScanSessionCacheLimits, AWatcherTakesAtMostAQuarterOfTheUsersWatches) {
    const std::pair<std::string, size_t> cases[] = {
        {"8192\n", 2048}, {"1048576", 262144}, {"3", 1}, {"0", 0}, {"-5", 0}, {"", 0}, {"many", 0},
    };
    for (const auto& [text, limit] : cases) {
        EXPECT_EQ(ScanSessionCache::defaultWatchLimit(text), limit) << text;
    }
    const std::string budget = tavrik::test::readFile("/proc/sys/fs/inotify/max_user_watches");
    ScanSessionCache cache;
    EXPECT_EQ(cache.watchLimit(), ScanSessionCache::defaultWatchLimit(budget));
    if (!budget.empty()) {
        EXPECT_GT(cache.watchLimit(), 0u);
    }
}

// Where the kernel runs out of watches before the watcher's own limit (other programs took the
// rest), the watcher gives a quarter of what it held back once its tree is built, so that the
// desktop can still watch a folder, and follows what it let go of by change times. Run in a
// child with a user namespace of its own, whose inotify budget is small.
TEST(ScanSessionCacheLimits, WhereTheKernelRunsOutTheWatcherLeavesOtherProgramsRoom) {
    constexpr int kNoNamespace = 126;
    constexpr int kKernelWatches = 24;
    TempDir dir;
    const std::string root = dir.mkdirs("root");
    dir.writeFile("root/a/b/c/file", 10);
    for (int folder = 0; folder < 40; ++folder)
        dir.writeFile("root/deep/" + std::to_string(folder) + "/file", 10);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto write = [](const char* path, const std::string& text) {
            std::FILE* file = std::fopen(path, "w");
            const bool written = file && std::fputs(text.c_str(), file) >= 0;
            return file && std::fclose(file) == 0 && written;
        };
        if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            !write("/proc/sys/user/max_inotify_watches", std::to_string(kKernelWatches))) {
            ::_exit(kNoNamespace);
        }
        const int status = [&] {
            ScanSessionCache cache;
            cache.setWatchLimit(0);
            const DiskNodePtr shown = shownTree(root, {root, root + "/a", root + "/a/b", root + "/a/b/c"});
            const ScanSessionCache::Prepared prepared = prepareWalked(cache, root, 7, shown.get());
            if (!prepared.ticket) return 10;
            const ScanSessionWatcher& watcher = *prepared.ticket->watcher;
            if (watcher.watchCount() > kKernelWatches - kKernelWatches / 4) return 11;
            const WatchCoverage coverage = watcher.coverage();
            if (coverage.unwatchedFolders == 0 || coverage.unwatchedShownFolders != 0) return 12;
            // Another program finds a watch.
            const int other = ::inotify_init1(IN_CLOEXEC);
            const bool otherWatches = other >= 0 && ::inotify_add_watch(other, root.c_str(), IN_CREATE) >= 0;
            if (other >= 0) ::close(other);
            if (!otherWatches) return 13;
            const std::optional<uint64_t> before = cache.flushedGeneration(root);
            if (!before || cache.flushedGeneration(root) != before) return 14;
            std::error_code error;
            std::filesystem::remove_all(root + "/deep/7", error);
            if (error || cache.flushedGeneration(root) == before) return 15;
            return 0;
        }();
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace)
        GTEST_SKIP()
            << "needs a user namespace of its own: run as root (as CI does), or where the system allows them";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no watcher, 11: held more than three quarters, 12: coverage, "
                                         "13: no watch left for another program, 14: fresh tree changed, "
                                         "15: a folder removed where no watch reaches went unseen";
}

TEST(ScanSessionCacheVolumes, OnlyTheStartupDiskWithHomeElsewhereHasASecondPath) {
    TempDir dir;
    dir.mkdirs("home");
    struct stat rootStat, tempStat, shmStat;
    ASSERT_EQ(::lstat("/", &rootStat), 0);
    ASSERT_EQ(::lstat(dir.path().c_str(), &tempStat), 0);
    EXPECT_FALSE(ScanSessionCache::additionalVolumePath(dir.path(), dir.path(), "/dev/shm"));
    if (tempStat.st_dev == rootStat.st_dev) {
        EXPECT_FALSE(ScanSessionCache::additionalVolumePath("/", "/", dir / "home"));
    }
    if (::lstat("/dev/shm", &shmStat) != 0 || shmStat.st_dev == rootStat.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // The home folder's file system is watched from its mount point.
    EXPECT_EQ(ScanSessionCache::additionalVolumePath("/", "/", "/dev/shm"), "/dev/shm");
}

TEST(ScanSessionCacheStress, ConcurrentPreparesOffersInvalidationsAndFlushesFinish) {
    TempDir dir;
    dir.writeFile("one/a/file", 10);
    dir.writeFile("two/b/file", 10);
    const std::string roots[] = {dir / "one", dir / "two"};
    ScanSessionCache cache;

    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                const std::string& path = roots[(i / 20 + t) % 2];
                auto prepared = prepareWalked(cache, path, t % 2);
                if (prepared.ticket) cache.offer(*prepared.ticket, snapshotOf(path));
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            cache.invalidateCurrent({roots[i % 2] + "/a/file"});
            (void)cache.flushedGeneration(roots[i % 2]);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; !done.load() && i < 2000; ++i) {
            std::string folder = roots[i % 2] + "/churn" + std::to_string(i % 5);
            ::mkdir(folder.c_str(), 0755);
            int fd = ::open((folder + "/f").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
            ::unlink((folder + "/f").c_str());
            ::rmdir(folder.c_str());
        }
    });

    // A deadlock would hang forever; give up loudly long after a healthy run has finished.
    std::mutex m;
    std::condition_variable finished;
    bool joined = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return joined; })) {
            std::fprintf(stderr, "ScanSessionCache stress run did not finish: deadlock\n");
            std::abort();
        }
    });
    for (size_t i = 0; i + 1 < threads.size(); ++i) {
        threads[i].join();
    }
    done = true;
    threads.back().join();
    {
        std::lock_guard lock(m);
        joined = true;
    }
    finished.notify_all();
    watchdog.join();

    // Still consistent: a quiet root is reused after one more store.
    cache.releaseCurrent();
    auto prepared = prepareWalked(cache, roots[0], 1);
    ASSERT_TRUE(prepared.ticket);
    cache.offer(*prepared.ticket, snapshotOf(roots[0]));
    EXPECT_TRUE(prepareWalked(cache, roots[0], 1).reusable);
    cache.releaseCurrent();
}
