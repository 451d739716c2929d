/*
 * Runs ScanCache against real files in a temporary folder: save() queues a write,
 * finishPendingWrites() waits for it, and load() reads the record back or gives nothing. The
 * fixture's Environment supplies the support folder, the clock, the settings store and the size
 * limit, so a test can move the clock or hold the write queue at a gate. Many tests plant a file
 * by hand, sound or damaged, and compare its state before and after a load or save. The last two
 * cover stale marks, which live in the settings store and not in the saved file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QTimeZone>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "Persistence/ScanCache.h"
#include "Persistence/SnapshotFixtures.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Sha256.h"
#include "Scanning/DiskScanner.h"
#include "Support/CraftedPropertyLists.h"
#include "Support/TempDir.h"

namespace {

using namespace ScanCache;
using tavrik::test::fixtureSnapshot;
using tavrik::test::fixtureTime;
using tavrik::test::sameSnapshot;
using tavrik::test::TempDir;

// Puts bytes on disk without going through save(), so a test can plant a damaged record. The
// stream closes on return, so the next load sees the full content.
void writeFile(const std::string& path, std::string_view bytes) {
    Paths::makeDirectories(Paths::deletingLastComponent(path), 0700);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// What lies at `path`, in enough detail to see any change a load could make.
std::string stateOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    std::ostringstream out;
    out << std::oct << st.st_mode << std::dec << " ino " << st.st_ino << " size " << st.st_size << " mtime "
        << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    // Reading is limited to regular files, since opening a FIFO to read would block until a writer
    // came. The oversized file of kLimit + 1 bytes is not hashed either and is compared by inode,
    // size and modification time.
    if (S_ISREG(st.st_mode) && st.st_size < 1024 * 1024)
        out << " sha " << sha256Hex(tavrik::test::readFile(path));
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        out << " -> " << std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return out.str();
}

// Holds back work on other threads (the write queue) until opened.
class Gate {
public:
    // Returns at once if the gate was opened earlier, because the predicate is tested before
    // sleeping; it also covers spurious wake-ups. Nothing closes the gate again, so one open()
    // lets later waits through too.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Owns the folders, settings and clock that environment() hands to the code under test. The
// environment's functions read these members when called, so a test may change support_ or clock_
// midway, and queued writes must have ended before the fixture is destroyed.
class ScanCacheTest : public ::testing::Test {
protected:
    // The largest saved file in these tests: far above any fixture's record, and quick to write
    // at its size (the application's own is 64 MiB).
    static constexpr size_t kLimit = 1024 * 1024;

    // The order matters: with the gate still closed, a held write would never end and
    // finishPendingWrites() would wait forever. This also runs after a failed ASSERT.
    void TearDown() override {
        gate_.open();
        finishPendingWrites();
    }

    Environment environment() {
        return Environment{[this] {
                               // The gate holds a write at the point where its thread asks for the
                               // support folder. The test's own thread passes freely, or its calls
                               // to fileFor() and save() could block with nobody left to open the
                               // gate.
                               if (gated_ && std::this_thread::get_id() != testThread_) gate_.wait();
                               return support_;
                           },
                           [this] { return clock_; }, &defaults_, kLimit};
    }
    // Saves through the queue and waits for the write.
    void saveNow(const ScanSnapshot& snapshot, const std::string& folder) {
        save(snapshot, folder, environment());
        finishPendingWrites();
    }
    std::optional<ScanSnapshot> loadScope(const std::string& folder) { return load(folder, environment()); }
    std::string fileFor(const std::string& folder, const char* supportFolder = kSupportFolder) {
        return *fileURL(scopePath(folder), supportFolder, environment());
    }
    // An archive of `folder` as a save would write it now, before `edit` changes it.
    std::string archiveBytes(const std::string& folder, Timestamp finishedAt,
                             const std::function<void(Archive&)>& edit = {}) {
        // The identity is read from disk at the time of the call, so the record fits the folder
        // that lies at the path now. An edit can then break one field and leave the others sound.
        Archive archive{kArchiveVersion, scopePath(folder), RootIdentity::read(scopePath(folder)),
                        fixtureSnapshot(scopePath(folder), finishedAt)};
        if (edit) edit(archive);
        return encodeArchive(archive);
    }

    // Must be declared before support_ and scope_: their initializers make folders inside it, and
    // members are initialized in the order of declaration.
    TempDir temp_;
    std::string support_ = temp_.mkdirs("home/.local/share");
    std::string scope_ = temp_.mkdirs("tree");
    MemorySettingsStore defaults_;
    // 3600 later than fixtureTime(), so the fixture scans lie in the past; a saved scan dated
    // after the clock is treated differently.
    Timestamp clock_ = fixtureTime(3600);
    bool gated_ = false;
    Gate gate_;
    std::thread::id testThread_ = std::this_thread::get_id();
};

TEST_F(ScanCacheTest, SaveThenLoadGivesBackTheSnapshot) {
    temp_.mkdirs("tree/docs");
    temp_.mkdirs("tree/node_modules");
    ScanSnapshot snapshot = fixtureSnapshot(scope_, fixtureTime());
    saveNow(snapshot, scope_);

    // Builds the path by hand rather than with fileFor(), which pins the layout on disk: the
    // support folder, Tavrik/Scans, and the SHA-256 of the scope path as the name.
    const std::string file = Paths::appending(support_, "Tavrik/Scans/" + sha256Hex(scope_) + ".plist");
    EXPECT_EQ(fileFor(scope_), file);
    std::optional<Archive> stored = decodeArchive(tavrik::test::readFile(file));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 2);
    EXPECT_EQ(stored->scopePath, scope_);
    EXPECT_EQ(stored->rootIdentity, RootIdentity::read(scope_));

    std::optional<ScanSnapshot> loaded = loadScope(scope_);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameSnapshot(snapshot, *loaded));
}

TEST_F(ScanCacheTest, AScannedTreeComesBackUnchanged) {
    temp_.writeFile("tree/docs/a.txt", size_t{10'000});
    temp_.writeFile("tree/docs/deeper/b.bin", size_t{70'000});
    temp_.writeFile("tree/node_modules/pkg/index.js", size_t{5'000});
    // The byte 0xE9 followed by a dot is not valid UTF-8, so this name shows that a path which is
    // no proper text survives the saved form.
    temp_.writeFile("tree/caf\xe9.txt", size_t{3'000});
    for (int i = 0; i < 25; ++i)
        temp_.writeFile("tree/many/file-" + std::to_string(i), size_t{1'000} * (i + 1));
    temp_.symlink("docs", "tree/link");

    ScanCancellation never;
    DiskScanner::ScanServices services;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    JobOutcome<DiskScanner::ScanOutcome> outcome = DiskScanner::scan(
        scope_, never, [](const std::string&, int64_t, int64_t) {},
        [](const DiskNodePtr&, const VolumeSpace&, const std::vector<LargeFile>&) {}, services);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->snapshot.root->path, scope_);

    saveNow(outcome->snapshot, scope_);
    std::optional<ScanSnapshot> loaded = loadScope(scope_);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameSnapshot(outcome->snapshot, *loaded));
}

TEST_F(ScanCacheTest, OneScopePerStandardizedPath) {
    // A literal digest, so a change in how paths are standardized or hashed shows up here; it
    // would give saved scans new file names, and the old files would no longer be found.
    EXPECT_EQ(scopeDigest("/"), "8a5edab282632443219e051e4ade2d1d5bbc671c781051bf1437897cbdfea0f1");
    temp_.mkdirs("tree/sub");
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_ + "/sub/../");
    for (const std::string& spelling : {scope_, scope_ + "/", scope_ + "/./sub/..", scope_ + "//"}) {
        EXPECT_EQ(fileFor(spelling), fileFor(scope_)) << spelling;
        EXPECT_TRUE(loadScope(spelling)) << spelling;
    }
    // A link to the folder is a scope of its own.
    const std::string link = temp_.symlink("tree", "link");
    EXPECT_NE(fileFor(link), fileFor(scope_));
    EXPECT_FALSE(loadScope(link));
}

TEST_F(ScanCacheTest, FoldersAre0700AndTheFile0600WhateverTheUmask) {
    // With no umask the modes seen below are those the code asks for. The umask belongs to the
    // whole process, so it is put back at the end.
    const mode_t previous = ::umask(0);
    support_ = temp_ / "fresh/share";  // created by the save
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
    EXPECT_EQ(modeOf(temp_ / "fresh"), 0700u);
    EXPECT_EQ(modeOf(support_), 0700u);
    EXPECT_EQ(modeOf(support_ + "/Tavrik"), 0700u);
    EXPECT_EQ(modeOf(support_ + "/Tavrik/Scans"), 0700u);
    EXPECT_EQ(modeOf(fileFor(scope_)), 0600u);

    // An existing folder with a wider mode is narrowed; the replaced file is 0600 again.
    ::chmod((support_ + "/Tavrik/Scans").c_str(), 0777);
    ::chmod(fileFor(scope_).c_str(), 0666);
    // Dated later than the first, because a save with the same date would leave the stored file,
    // and its widened mode, in place.
    saveNow(fixtureSnapshot(scope_, fixtureTime(1)), scope_);
    EXPECT_EQ(modeOf(support_ + "/Tavrik/Scans"), 0700u);
    EXPECT_EQ(modeOf(fileFor(scope_)), 0600u);
    ::umask(previous);
}

TEST_F(ScanCacheTest, EveryFailedCheckMeansNoSavedScanAndLeavesTheFileAlone) {
    const std::string other = temp_.mkdirs("other");
    // `bytes` runs when its case does, not while the table is built, so the root identity it
    // records is that of the folder then at scope_.
    auto replaceWith = [this](std::function<std::string()> bytes) {
        return [this, bytes] { writeFile(fileFor(scope_), bytes()); };
    };
    auto edited = [this](std::function<void(Archive&)> edit) {
        return [this, edit] { return archiveBytes(scope_, fixtureTime(), edit); };
    };
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a symbolic link to a valid file in place of the file",
         [this] {
             const std::string file = fileFor(scope_);
             ASSERT_EQ(::rename(file.c_str(), (temp_ / "elsewhere.plist").c_str()), 0);
             ASSERT_EQ(::symlink((temp_ / "elsewhere.plist").c_str(), file.c_str()), 0);
         }},
        {"a folder in place of the file",
         [this] {
             ::unlink(fileFor(scope_).c_str());
             ::mkdir(fileFor(scope_).c_str(), 0700);
         }},
        {"a FIFO in place of the file",
         [this] {
             ::unlink(fileFor(scope_).c_str());
             ::mkfifo(fileFor(scope_).c_str(), 0600);
         }},
        {"the largest size and one byte",
         [this] { ASSERT_EQ(::truncate(fileFor(scope_).c_str(), kLimit + 1), 0); }},
        {"version 1", replaceWith(edited([](Archive& a) { a.version = 1; }))},
        {"version 3", replaceWith(edited([](Archive& a) { a.version = 3; }))},
        {"another scope's saved scan", replaceWith([this, other] {
             // The identity is taken from scope_, so that check passes and the refusal must come
             // from the paths in the record.
             return archiveBytes(other, fixtureTime(),
                                 [this](Archive& a) { a.rootIdentity = RootIdentity::read(scope_); });
         })},
        {"no root identity", replaceWith(edited([](Archive& a) { a.rootIdentity.reset(); }))},
        {"an identity that differs in one field",
         replaceWith(edited([](Archive& a) { a.rootIdentity->resolved.inode += 1; }))},
        {"a root node of another folder",
         replaceWith(edited([other](Archive& a) { a.snapshot = fixtureSnapshot(other, fixtureTime()); }))},
        {"the root folder replaced by another of the same path",
         [this] {
             // The old folder is kept under another name, so its inode is still in use and the new
             // folder cannot get the same one. The path alone would not show the change.
             ASSERT_EQ(::rename(scope_.c_str(), (temp_ / "tree.old").c_str()), 0);
             temp_.mkdirs("tree");
         }},
        {"a truncated file",
         [this] {
             ASSERT_EQ(
                 ::truncate(fileFor(scope_).c_str(), tavrik::test::readFile(fileFor(scope_)).size() / 2), 0);
         }},
        {"an empty file", replaceWith([] { return std::string(); })},
        {"garbage", replaceWith([] { return std::string("bplist00 garbage\x01\x02\x03", 19); })},
        {"a small XML property list with a NUL inside a string", replaceWith(tavrik::test::xmlWithNulInString)},
        {"the saved scan as XML with a NUL inside a folder name", replaceWith([this] {
             PropertyList::Node parsed = PropertyList::parse(archiveBytes(scope_, fixtureTime()));
             std::string xml = PropertyList::toXml(parsed.get());
             const size_t name = xml.find("<string>", xml.find("<key>name</key>"));
             // Inserts the NUL after the first character of the text that follows the first name
             // key: a name `tree` would become t, NUL, ree. A reader that stops at a NUL would
             // take the shortened name for the real one.
             xml.insert(name + std::string_view("<string>").size() + 1, 1, '\0');
             return xml;
         })},
        {"a deeply nested crafted property list", replaceWith([] {
             std::string xml = "<plist version=\"1.0\">";
             for (int i = 0; i < 10000; ++i)
                 xml += "<dict><key>snapshot</key>";
             return xml;
         })},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        ::rmdir(fileFor(scope_).c_str());
        ::unlink(fileFor(scope_).c_str());
        // Each case starts from a save that is known to load, so the refusal after damage() is the
        // work of that one change.
        saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
        ASSERT_TRUE(loadScope(scope_));
        damage();
        const std::string before = stateOf(fileFor(scope_));
        EXPECT_FALSE(loadScope(scope_));
        EXPECT_EQ(stateOf(fileFor(scope_)), before);
        // Restore the scope folder for the next case.
        if (::access((temp_ / "tree.old").c_str(), F_OK) == 0) {
            ::rmdir(scope_.c_str());
            ::rename((temp_ / "tree.old").c_str(), scope_.c_str());
        }
    }
    EXPECT_FALSE(loadScope(temp_ / "never-existed"));
}

// The saved record of `folder` padded to `size` bytes: unreferenced bytes before the offset
// table, which a binary property list allows.
std::string paddedTo(std::string bytes, size_t size) {
    // Points into `bytes`, so the trailer must be patched before the insert below, which shifts
    // the trailer and may reallocate the string. `size` must be at least bytes.size(), or the
    // unsigned difference would wrap.
    auto* trailer = reinterpret_cast<unsigned char*>(bytes.data()) + bytes.size() - 32;
    uint64_t table = 0;
    // The last eight bytes hold the table's offset, highest byte first. A record of 1000 bytes
    // with its table at 900, padded to 1500, gets 500 zero bytes at 900 and the new offset 1400.
    // The objects lie before the table, so their own offsets stay right.
    for (int i = 24; i < 32; ++i)
        table = (table << 8) | trailer[i];
    const size_t padding = size - bytes.size();
    uint64_t moved = table + padding;
    for (int i = 31; i >= 24; --i, moved >>= 8)
        trailer[i] = static_cast<unsigned char>(moved & 0xFF);
    bytes.insert(table, padding, '\0');
    return bytes;
}

TEST_F(ScanCacheTest, AFileOfExactlyTheLimitIsRead) {
    writeFile(fileFor(scope_), paddedTo(archiveBytes(scope_, fixtureTime()), kLimit));
    struct stat st;
    ASSERT_EQ(::stat(fileFor(scope_).c_str(), &st), 0);
    ASSERT_EQ(static_cast<size_t>(st.st_size), kLimit);
    EXPECT_TRUE(loadScope(scope_));
}

TEST_F(ScanCacheTest, ALinkScopeIsRefusedOnceTheLinkPointsElsewhere) {
    temp_.mkdirs("second");
    const std::string link = temp_.symlink("tree", "link");
    saveNow(fixtureSnapshot(link, fixtureTime()), link);
    ASSERT_TRUE(loadScope(link));

    // The link keeps its path and so its saved file; what changes is the folder it resolves to,
    // which the stored root identity no longer matches.
    ASSERT_EQ(::unlink(link.c_str()), 0);
    temp_.symlink("second", "link");
    const std::string before = stateOf(fileFor(link));
    EXPECT_FALSE(loadScope(link));
    EXPECT_EQ(stateOf(fileFor(link)), before);

    // A link higher up the path that is retargeted changes the folder reached as well.
    temp_.mkdirs("a/inner");
    temp_.mkdirs("b/inner");
    const std::string via = temp_.symlink("a", "via") + "/inner";
    saveNow(fixtureSnapshot(via, fixtureTime()), via);
    ASSERT_TRUE(loadScope(via));
    ::unlink((temp_ / "via").c_str());
    temp_.symlink("b", "via");
    EXPECT_FALSE(loadScope(via));
}

TEST_F(ScanCacheTest, TheLegacyFolderIsReadOnlyWhenTheCurrentOneHasNoFile) {
    const std::string legacy = fileFor(scope_, kLegacySupportFolder);
    writeFile(legacy, archiveBytes(scope_, fixtureTime()));
    std::optional<ScanSnapshot> loaded = loadScope(scope_);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameSnapshot(fixtureSnapshot(scope_, fixtureTime()), *loaded));

    // The current file is present but unusable, and the sound legacy record must not stand in for
    // it.
    writeFile(fileFor(scope_), archiveBytes(scope_, fixtureTime(), [](Archive& a) { a.version = 1; }));
    EXPECT_FALSE(loadScope(scope_));

    // Any error other than a missing file hides the legacy file too.
    ::unlink(fileFor(scope_).c_str());
    const std::string scans = Paths::deletingLastComponent(fileFor(scope_));
    // rmdir succeeds on an empty folder, hence the unlink first. With a plain file in its place,
    // opening the record fails because a path component is not a folder, an error different from a
    // missing file.
    ASSERT_EQ(::rmdir(scans.c_str()), 0);
    writeFile(scans, "not a folder");
    EXPECT_FALSE(loadScope(scope_));

    // Saving writes the current folder only.
    ::unlink(scans.c_str());
    const std::string legacyBefore = stateOf(legacy);
    saveNow(fixtureSnapshot(scope_, fixtureTime(60)), scope_);
    EXPECT_EQ(stateOf(legacy), legacyBefore);
    EXPECT_EQ(loadScope(scope_)->finishedAt, fixtureTime(60));
}

TEST_F(ScanCacheTest, TheRootScopeRefusesChildrenThatNameTheRootAgain) {
    // Builds a saved scan of / with the real identity of /, and with one child or none. The one
    // without a child must load, so that the refusals below can be laid to the child's path.
    auto rootArchive = [](const char* childPath) {
        ScanSnapshot snapshot = fixtureSnapshot("/", fixtureTime());
        DiskNode root = *snapshot.root;
        root.path = "/";
        if (childPath) {
            DiskNode child;
            child.path = childPath;
            child.name = Paths::lastComponent(childPath);
            child.isDirectory = true;
            root.children.push_back(makeNode(std::move(child)));
        }
        snapshot.root = makeNode(std::move(root));
        return encodeArchive(Archive{kArchiveVersion, "/", RootIdentity::read("/"), snapshot});
    };
    writeFile(fileFor("/"), rootArchive(nullptr));
    EXPECT_TRUE(loadScope("/"));
    for (const char* child : {"/.nofollow", "/.resolve"}) {
        writeFile(fileFor("/"), rootArchive(child));
        EXPECT_FALSE(loadScope("/")) << child;
    }
    // The same children in the saved scan of another folder do not matter.
    writeFile(fileFor(scope_), archiveBytes(scope_, fixtureTime(), [](Archive& a) {
                  DiskNode root = *a.snapshot.root;
                  DiskNode child;
                  child.path = "/.nofollow";
                  root.children.push_back(makeNode(std::move(child)));
                  a.snapshot.root = makeNode(std::move(root));
              }));
    EXPECT_TRUE(loadScope(scope_));
}

TEST_F(ScanCacheTest, ASaveNeverReplacesAStoredScanThatIsAsNewOrNewer) {
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
    const std::string stored = stateOf(fileFor(scope_));
    saveNow(fixtureSnapshot(scope_, fixtureTime(-1)), scope_);
    EXPECT_EQ(stateOf(fileFor(scope_)), stored);
    // Differs from the stored scan in its count, so a save that replaced a scan of equal date
    // would show as 99 instead of 9.
    ScanSnapshot sameTime = fixtureSnapshot(scope_, fixtureTime());
    sameTime.visitedFileCount = 99;
    saveNow(sameTime, scope_);
    EXPECT_EQ(stateOf(fileFor(scope_)), stored);
    EXPECT_EQ(loadScope(scope_)->visitedFileCount, 9);

    saveNow(fixtureSnapshot(scope_, fixtureTime(1)), scope_);
    EXPECT_EQ(loadScope(scope_)->finishedAt, fixtureTime(1));
}

TEST_F(ScanCacheTest, ANewerDateCountsOnlyInASoundSavedScanOfTheScope) {
    // A save reads the stored date in place first; a newer one must still belong to a saved
    // scan that loads, in either form of the file.
    const struct {
        const char* what;
        std::function<std::string()> stored;
        // True where the save dated fixtureTime() must take the place of the planted record,
        // although that one carries a later date.
        bool replaced;
    } cases[] = {
        {"sound and newer", [this] { return archiveBytes(scope_, fixtureTime(1)); }, false},
        {"sound and newer, as XML",
         [this] {
             PropertyList::Node root = PropertyList::parse(archiveBytes(scope_, fixtureTime(1)));
             return PropertyList::toXml(root.get());
         },
         false},
        {"newer but of another version",
         [this] { return archiveBytes(scope_, fixtureTime(1), [](Archive& a) { a.version = 3; }); }, true},
        {"newer but of another scope",
         [this] { return archiveBytes(scope_, fixtureTime(1), [](Archive& a) { a.scopePath = "/elsewhere"; }); },
         true},
        {"newer but without a root identity",
         [this] { return archiveBytes(scope_, fixtureTime(1), [](Archive& a) { a.rootIdentity.reset(); }); }, true},
    };
    for (const auto& item : cases) {
        ::unlink(fileFor(scope_).c_str());
        saveNow(fixtureSnapshot(scope_, fixtureTime(-5)), scope_);
        writeFile(fileFor(scope_), item.stored());
        saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
        std::optional<ScanSnapshot> loaded = loadScope(scope_);
        ASSERT_TRUE(loaded) << item.what;
        // XML keeps whole seconds, so the kept one is only known to be the later.
        if (item.replaced) EXPECT_EQ(loaded->finishedAt, fixtureTime()) << item.what;
        else EXPECT_GT(loaded->finishedAt, fixtureTime()) << item.what;
    }
}

TEST_F(ScanCacheTest, ASavedScanDatedAfterNowCountsAsOlder) {
    // Saved while the clock ran a day ahead; the clock is right again.
    saveNow(fixtureSnapshot(scope_, clock_ + std::chrono::hours(24)), scope_);
    ASSERT_EQ(loadScope(scope_)->finishedAt, clock_ + std::chrono::hours(24));
    // Older than the stored scan, yet it wins, because the stored date is later than clock_.
    // Compared by date alone, the stored scan would hold off new ones until the clock had passed
    // it.
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
    EXPECT_EQ(loadScope(scope_)->finishedAt, fixtureTime());
    // From then on the ordinary order holds again.
    saveNow(fixtureSnapshot(scope_, fixtureTime(-1)), scope_);
    EXPECT_EQ(loadScope(scope_)->finishedAt, fixtureTime());
}

TEST_F(ScanCacheTest, TheStartUpSweepRemovesWhatAKilledSaveLeft) {
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
    const std::string file = fileFor(scope_);
    const std::string leftover =
        Paths::appending(Paths::deletingLastComponent(file), "." + Paths::lastComponent(file) + ".Q7xk2PzL0a.tmp");
    writeFile(leftover, "half a saved scan");
    sweepTemporaries(environment());
    EXPECT_FALSE(tavrik::test::pathExists(leftover));
    EXPECT_TRUE(loadScope(scope_));
}

TEST_F(ScanCacheTest, ASavedScanOfAReplacedFolderIsOverwrittenWhateverTheDates) {
    saveNow(fixtureSnapshot(scope_, fixtureTime(100)), scope_);
    ASSERT_EQ(::rename(scope_.c_str(), (temp_ / "tree.old").c_str()), 0);
    temp_.mkdirs("tree");
    // Dated 100 earlier than the stored scan, but that one records the inode of the folder moved
    // away and no longer loads for this path, so its date does not count.
    saveNow(fixtureSnapshot(scope_, fixtureTime()), scope_);
    std::optional<ScanSnapshot> loaded = loadScope(scope_);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->finishedAt, fixtureTime());
}

TEST_F(ScanCacheTest, ARecordLargerThanTheLimitIsNeverWritten) {
    ScanSnapshot huge = fixtureSnapshot(scope_, fixtureTime());
    huge.unreadablePaths.push_back(std::string(kLimit, 'p'));
    saveNow(huge, scope_);
    EXPECT_EQ(stateOf(fileFor(scope_)), "nothing");
}

TEST_F(ScanCacheTest, NothingIsWrittenForAFolderThatIsGoneBeforeOrDuringTheSave) {
    const std::string gone = temp_.mkdirs("gone");
    ::rmdir(gone.c_str());
    saveNow(fixtureSnapshot(gone, fixtureTime()), gone);
    EXPECT_EQ(stateOf(fileFor(gone)), "nothing");

    // The gate holds the write after save() has returned, which leaves time to remove the folder
    // between queuing and writing. rmdir needs scope_ to be empty, as it is in this test.
    gated_ = true;
    save(fixtureSnapshot(scope_, fixtureTime()), scope_, environment());
    ASSERT_EQ(::rmdir(scope_.c_str()), 0);
    gate_.open();
    finishPendingWrites();
    EXPECT_EQ(stateOf(fileFor(scope_)), "nothing");
}

TEST_F(ScanCacheTest, FinishPendingWritesWaitsForAQueuedSave) {
    gated_ = true;
    save(fixtureSnapshot(scope_, fixtureTime()), scope_, environment());
    // The write cannot end until this thread opens the gate, so if finishPendingWrites() did not
    // wait, the file would still be missing at the check. The check stands before the join for
    // that reason.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate_.open();
    });
    finishPendingWrites();
    EXPECT_NE(stateOf(fileFor(scope_)), "nothing");
    opener.join();
}

// A moved file marks the saved map of the startup disk and of every folder above it that has one,
// in either store, by path alone; other saved maps keep their state.
TEST_F(ScanCacheTest, AMovedFileMarksEverySavedMapThatHoldsIt) {
    const std::string home = temp_.mkdirs("tree/home");
    const std::string downloads = temp_.mkdirs("tree/home/Downloads");
    const std::string other = temp_.mkdirs("tree/other");
    // Writes a word, not a property list: marking goes by whether a file lies at the saved path
    // and does not need a record that loads.
    const auto saved = [&](const std::string& folder, const char* supportFolder) {
        const std::string file = fileFor(folder, supportFolder);
        Paths::makeDirectories(Paths::deletingLastComponent(file), 0700);
        std::ofstream(file) << "saved";
    };
    saved(scope_, kSupportFolder);
    saved(home, kLegacySupportFolder);
    saved(other, kSupportFolder);
    const auto marked = [&](const std::string& folder) {
        return defaults_.value(QString::fromStdString("tavrikScanCacheStale." + sha256Hex(scopePath(folder)))).isValid();
    };

    // The moved file need not exist. `/` is marked though this test saved no map for it, while
    // Downloads, the nearest folder, has none and stays unmarked.
    markStaleHolding(downloads + "/installer.run", environment());
    EXPECT_TRUE(marked("/"));
    EXPECT_TRUE(marked(scope_));
    EXPECT_TRUE(marked(home));
    EXPECT_FALSE(marked(downloads)) << "no saved map";
    EXPECT_FALSE(marked(other));
}

TEST_F(ScanCacheTest, AStaleMarkLaterThanTheFinishTimeAsksForARefresh) {
    const ScanSnapshot snapshot = fixtureSnapshot(scope_, fixtureTime());
    EXPECT_FALSE(needsRefresh(snapshot, scope_, environment()));

    const Timestamp wholeMillisecond = std::chrono::floor<std::chrono::milliseconds>(fixtureTime());
    const ScanSnapshot onTheMillisecond = fixtureSnapshot(scope_, wholeMillisecond);
    const QString key = QString::fromStdString("tavrikScanCacheStale." + sha256Hex(scope_));
    // A QDateTime counts whole milliseconds, so these marks test the rounding. Rounded down, a
    // mark one microsecond after the finish would equal it and be missed; rounded up, one a
    // microsecond before equals the finish, which is not later and asks for no refresh.
    const std::vector<std::pair<Timestamp, bool>> marks = {
        {wholeMillisecond, false},
        {wholeMillisecond - std::chrono::microseconds(1), false},
        {wholeMillisecond + std::chrono::microseconds(1), true},
        {wholeMillisecond + std::chrono::seconds(1), true},
    };
    for (const auto& [mark, stale] : marks) {
        clock_ = mark;
        // The mark takes its time from clock_, and the trailing slash must lead to the same key as
        // scope_ without it.
        markStale(scope_ + "/", environment());
        EXPECT_TRUE(defaults_.value(key).isValid());
        EXPECT_EQ(needsRefresh(onTheMillisecond, scope_, environment()), stale)
            << (mark - wholeMillisecond).count() << " µs after the finish";
    }
    // Dates a clock never gives, beyond what a microsecond count holds, are never marks either.
    const QDateTime farFuture = QDateTime::fromMSecsSinceEpoch(54'222'980'169'600'000, QTimeZone::utc());
    // In microseconds this is about -5.4e19, beyond the 64-bit range of about ±9.2e18. A product
    // that wrapped around would come out near +1.1e18, a date far after the finish, and so pass
    // for a valid mark.
    const QDateTime farPast = QDateTime::fromMSecsSinceEpoch(-54'222'980'169'600'000, QTimeZone::utc());
    ASSERT_TRUE(farFuture.isValid() && farPast.isValid());
    for (const QVariant& notADate : {QVariant(QStringLiteral("2099-01-01T00:00:00Z")), QVariant(12345),
                                     QVariant(true), QVariant(QDateTime()), QVariant(farFuture),
                                     QVariant(farPast)}) {
        defaults_.setValue(key, notADate);
        EXPECT_FALSE(needsRefresh(snapshot, scope_, environment()));
    }
}

}  // namespace
