#include "Persistence/WidgetDigestStore.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestFixtures.h"
#include "Platform/LocalSocketWidgetCenter.h"
#include "Support/TempDir.h"

using namespace tavrik::test;
using std::chrono::seconds;

namespace {

WidgetDigest with(WidgetDigest digest, const std::function<void(WidgetDigest&)>& change) {
    change(digest);
    return digest;
}

// The digest of a scan that is running over a published map.
WidgetDigest scanningDigest(Timestamp changedAt) {
    return with(publishedDigest(), [&](WidgetDigest& d) {
        d.needsRefresh = true;
        d.scanState = WidgetScanState::scanning;
        d.scanStateChangedAt = changedAt;
        d.activeScanScopeName = "Music";
    });
}

WidgetDigest inState(WidgetScanState state, Timestamp changedAt) {
    return with(scanningDigest(changedAt), [&](WidgetDigest& d) { d.scanState = state; });
}

class WidgetDigestStoreTest : public ::testing::Test {
protected:
    WidgetDigestStoreTest() {
        center = std::make_shared<RecordingWidgetCenter>();
        store = std::make_unique<WidgetDigestStore>(WidgetDigestStore::Environment{
            [this] { return locations(); },
            [this] { return Timestamp(std::chrono::microseconds(clock.load())); },
            home,
            center,
        });
    }

    std::vector<std::string> locations() const { return WidgetDigestFile::locations("", temp / "data"); }
    Timestamp now() const { return Timestamp(std::chrono::microseconds(clock.load())); }

    // Replaces the digest file (or removes it) without counting a reload.
    void place(const std::optional<WidgetDigest>& digest) {
        std::filesystem::remove_all(temp / "data");
        RecordingWidgetCenter ignored;
        if (digest) {
            ASSERT_TRUE(WidgetDigestFile::write(*digest, locations(), ignored));
        }
    }
    std::optional<WidgetDigest> stored() const { return WidgetDigestFile::load(locations()); }

    struct Case {
        const char* name;
        std::optional<WidgetDigest> before;
        std::function<void(WidgetDigestStore&)> operation;
        std::optional<WidgetDigest> after;  // none: nothing may be written
    };

    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            place(c.before);
            const size_t reloads = center->count();
            c.operation(*store);
            store->finishPendingWrites();
            if (c.after) {
                EXPECT_EQ(center->count(), reloads + 1) << c.name;
                EXPECT_EQ(stored(), c.after) << c.name;
            } else {
                EXPECT_EQ(center->count(), reloads) << c.name << ": wrote";
                EXPECT_EQ(stored(), c.before) << c.name;
            }
        }
    }

    TempDir temp;
    std::string home = temp.mkdirs("home/ana");
    std::atomic<int64_t> clock{referenceTime().time_since_epoch().count()};
    std::shared_ptr<RecordingWidgetCenter> center;
    std::unique_ptr<WidgetDigestStore> store;
};

}  // namespace

TEST_F(WidgetDigestStoreTest, ScanStartWithoutMapWritesTheInitialDigest) {
    const std::string folder = temp.mkdirs("work/Photos");
    store->markScanState(WidgetScanState::scanning, folder);
    store->finishPendingWrites();

    auto digest = stored();
    ASSERT_TRUE(digest);
    EXPECT_EQ(center->count(), 1u);
    EXPECT_EQ(digest->scopeName, "Photos");
    EXPECT_FALSE(digest->isStartupDisk);
    EXPECT_EQ(digest->isHomeFolder, false);
    EXPECT_EQ(digest->totalBytes, VolumeSpace::read(folder)->total);
    EXPECT_GT(digest->freeBytes, 0);
    EXPECT_EQ(digest->mappedBytes + digest->safeBytes + digest->safeCount + digest->reviewCount, 0);
    EXPECT_EQ(digest->scannedAt, now());
    EXPECT_FALSE(digest->unreadableItems);
    EXPECT_EQ(digest->needsRefresh, true);
    EXPECT_FALSE(digest->isSavedMap);
    EXPECT_EQ(digest->scanState, WidgetScanState::scanning);
    EXPECT_EQ(digest->scanStateChangedAt, now());
    EXPECT_EQ(digest->hasCompletedScan, false);
    EXPECT_EQ(digest->activeScanScopeName, "Photos");
    EXPECT_FALSE(digest->movedToTrashBytes);

    // A second start elsewhere replaces it; the trash total of the first is not carried over.
    place(with(*digest, [](WidgetDigest& d) { d.movedToTrashBytes = 99; }));
    clock += 5'000'000;
    store->markScanState(WidgetScanState::scanning, home);
    store->finishPendingWrites();
    digest = stored();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->scopeName, "Home folder");
    EXPECT_EQ(digest->isHomeFolder, true);
    EXPECT_EQ(digest->activeScanScopeName, "Home folder");
    EXPECT_EQ(digest->scannedAt, now());
    EXPECT_FALSE(digest->movedToTrashBytes);
}

TEST_F(WidgetDigestStoreTest, MarkScanStateTable) {
    const Timestamp earlier = now() - seconds(40);
    const auto stopped = [](WidgetDigestStore& s) { s.markScanState(WidgetScanState::stopped); };
    const auto attention = [](WidgetDigestStore& s) { s.markScanState(WidgetScanState::attention); };
    run({
        {"stop without a digest", std::nullopt, stopped, std::nullopt},
        {"scanning without folder or digest", std::nullopt,
         [](WidgetDigestStore& s) { s.markScanState(WidgetScanState::scanning); }, std::nullopt},
        {"start over a published map keeps the map", publishedDigest(),
         [&](WidgetDigestStore& s) { s.markScanState(WidgetScanState::scanning, temp / "x/Music/"); },
         with(publishedDigest(),
              [&](WidgetDigest& d) {
                  d.needsRefresh = true;
                  d.scanState = WidgetScanState::scanning;
                  d.scanStateChangedAt = now();
                  d.activeScanScopeName = "Music";
              })},
        {"start over a completed map keeps it",
         with(publishedDigest(), [](WidgetDigest& d) { d.hasCompletedScan = true; }),
         [&](WidgetDigestStore& s) { s.markScanState(WidgetScanState::scanning, "/"); },
         with(publishedDigest(),
              [&](WidgetDigest& d) {
                  d.hasCompletedScan = true;
                  d.needsRefresh = true;
                  d.scanState = WidgetScanState::scanning;
                  d.scanStateChangedAt = now();
                  d.activeScanScopeName = "Startup disk";
              })},
        {"scanning again renews the time and keeps the name", scanningDigest(earlier),
         [](WidgetDigestStore& s) { s.markScanState(WidgetScanState::scanning); }, scanningDigest(now())},
        {"stop while scanning", scanningDigest(earlier), stopped, inState(WidgetScanState::stopped, now())},
        {"second stop keeps the first time", inState(WidgetScanState::stopped, earlier), stopped,
         std::nullopt},
        {"failure after a stop", inState(WidgetScanState::stopped, earlier), attention,
         inState(WidgetScanState::attention, now())},
        {"second failure", inState(WidgetScanState::attention, earlier), attention, std::nullopt},
        {"stop over a published map", publishedDigest(), stopped,
         with(publishedDigest(),
              [&](WidgetDigest& d) {
                  d.needsRefresh = true;
                  d.scanState = WidgetScanState::stopped;
                  d.scanStateChangedAt = now();
              })},
    });
}

TEST_F(WidgetDigestStoreTest, MarkNeedsRefreshTable) {
    const auto mark = [](WidgetDigestStore& s) { s.markNeedsRefresh(); };
    const WidgetDigest stale = with(publishedDigest(), [](WidgetDigest& d) { d.needsRefresh = true; });
    run({
        {"no digest", std::nullopt, mark, std::nullopt},
        {"already stale without scan state", stale, mark, std::nullopt},
        {"published map", publishedDigest(), mark, stale},
        {"explicitly fresh map", with(publishedDigest(), [](WidgetDigest& d) { d.needsRefresh = false; }),
         mark, stale},
        {"scanning: the stale state replaces it", scanningDigest(now()), mark, stale},
        {"stopped: the stale state replaces it", inState(WidgetScanState::stopped, now()), mark, stale},
    });
}

TEST_F(WidgetDigestStoreTest, MarkInterruptedScanStoppedTable) {
    const auto mark = [](WidgetDigestStore& s) { s.markInterruptedScanStopped(); };
    run({
        {"no digest", std::nullopt, mark, std::nullopt},
        {"scanning for days", scanningDigest(now() - std::chrono::days(3)), mark,
         inState(WidgetScanState::stopped, now())},
        {"scanning since this instant", scanningDigest(now()), mark,
         inState(WidgetScanState::stopped, now())},
        {"scanning without a time",
         with(scanningDigest(now()), [](WidgetDigest& d) { d.scanStateChangedAt.reset(); }), mark,
         inState(WidgetScanState::stopped, now())},
        {"attention stays", inState(WidgetScanState::attention, now() - std::chrono::days(3)), mark,
         std::nullopt},
        {"stopped stays", inState(WidgetScanState::stopped, now() - seconds(10)), mark, std::nullopt},
        {"no scan state", publishedDigest(), mark, std::nullopt},
    });
}

TEST_F(WidgetDigestStoreTest, HeartbeatTable) {
    const auto beat = [](WidgetDigestStore& s) { s.refreshActiveScanHeartbeat(); };
    run({
        {"no digest", std::nullopt, beat, std::nullopt},
        {"299 seconds", scanningDigest(now() - seconds(299)), beat, std::nullopt},
        {"just under 300 seconds", scanningDigest(now() - seconds(300) + std::chrono::microseconds(1)), beat,
         std::nullopt},
        {"300 seconds", scanningDigest(now() - seconds(300)), beat, scanningDigest(now())},
        {"an hour", scanningDigest(now() - std::chrono::hours(1)), beat, scanningDigest(now())},
        {"time absent", with(scanningDigest(now()), [](WidgetDigest& d) { d.scanStateChangedAt.reset(); }),
         beat, scanningDigest(now())},
        {"stopped", inState(WidgetScanState::stopped, now() - std::chrono::hours(1)), beat, std::nullopt},
        {"attention", inState(WidgetScanState::attention, now() - std::chrono::hours(1)), beat, std::nullopt},
        {"no scan state", publishedDigest(), beat, std::nullopt},
    });
}

TEST_F(WidgetDigestStoreTest, MovedToTrashTotalTable) {
    const auto total = [](int64_t bytes) {
        return with(publishedDigest(), [bytes](WidgetDigest& d) { d.movedToTrashBytes = bytes; });
    };
    run({
        {"no digest", std::nullopt, [](WidgetDigestStore& s) { s.updateMovedToTrashBytes(10); },
         std::nullopt},
        {"negative stores 0", publishedDigest(), [](WidgetDigestStore& s) { s.updateMovedToTrashBytes(-5); },
         total(0)},
        {"new total", publishedDigest(), [](WidgetDigestStore& s) { s.updateMovedToTrashBytes(8'000'000); },
         total(8'000'000)},
        {"unchanged total still writes", total(77),
         [](WidgetDigestStore& s) { s.updateMovedToTrashBytes(77); }, total(77)},
    });
}

TEST_F(WidgetDigestStoreTest, BlocksRunInSubmissionOrder) {
    store->markScanState(WidgetScanState::scanning, temp.mkdirs("work/Movies"));
    store->save(publishedDigest());
    store->markNeedsRefresh();
    store->finishPendingWrites();
    EXPECT_EQ(stored(), with(publishedDigest(), [](WidgetDigest& d) { d.needsRefresh = true; }));
    EXPECT_EQ(center->count(), 3u);
}

TEST_F(WidgetDigestStoreTest, ChangesOfALegacyDigestGoToTheCurrentFile) {
    RecordingWidgetCenter ignored;
    const auto all = locations();
    ASSERT_TRUE(WidgetDigestFile::write(publishedDigest(), {all[1]}, ignored));
    const WidgetDigest legacy = *WidgetDigestFile::load({all[1]});

    store->markNeedsRefresh();
    store->finishPendingWrites();
    EXPECT_EQ(WidgetDigestFile::load({all[0]}),
              with(publishedDigest(), [](WidgetDigest& d) { d.needsRefresh = true; }));
    EXPECT_EQ(WidgetDigestFile::load({all[1]}), legacy);
}

TEST(WidgetDigestScopeName, StartupDiskHomeFolderOrLastComponent) {
    const std::string home = "/home/ana";
    const std::pair<const char*, const char*> cases[] = {
        {"/", "Startup disk"},         {"/usr/..", "Startup disk"},         {"/home/ana", "Home folder"},
        {"/home/ana/", "Home folder"}, {"/home/ana/Projects/", "Projects"}, {"/mnt/data", "data"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(WidgetDigestStore::scopeName(path, home), expected) << path;
    }
}

TEST(WidgetDigestVolumeCapacity, ReadsTheVolumeOrNothing) {
    TempDir temp;
    auto capacity = WidgetDigestStore::volumeCapacity(temp.path());
    ASSERT_TRUE(capacity);
    EXPECT_GT(capacity->total, 0);
    EXPECT_GE(capacity->free, 0);
    EXPECT_LE(capacity->free, capacity->total);
}

namespace {

// A widget host stand-in: a listening socket whose received lines can be collected.
class ListeningHost {
public:
    explicit ListeningHost(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 16) == 0;
    }
    ~ListeningHost() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_; }

    // Accepts every waiting connection and returns what each one carried.
    std::vector<std::string> drain() {
        std::vector<std::string> messages;
        while (true) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) break;
            std::string text;
            char buffer[256];
            ssize_t n;
            while ((n = ::read(client, buffer, sizeof buffer)) > 0) {
                text.append(buffer, static_cast<size_t>(n));
            }
            ::close(client);
            messages.push_back(text);
        }
        return messages;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

}  // namespace

TEST(LocalSocketWidgetCenter, HostReceivesOneReloadPerSuccessfulWrite) {
    TempDir temp;
    const std::string socketPath = temp / "widget.sock";
    ListeningHost host(socketPath);
    ASSERT_TRUE(host.ok());

    const std::string dataHome = temp / "data";
    WidgetDigestStore store({[&] { return WidgetDigestFile::locations("", dataHome); },
                             [] { return nowTimestamp(); }, "/nonexistent-home",
                             std::make_shared<LocalSocketWidgetCenter>(socketPath)});
    WidgetDigest oversized = publishedDigest();
    oversized.scopeName = std::string(70'000, 'o');

    store.markNeedsRefresh();  // no digest yet: nothing written
    store.save(publishedDigest());
    store.save(oversized);  // refused
    store.markNeedsRefresh();
    store.markNeedsRefresh();  // already stale: nothing written
    store.finishPendingWrites();

    EXPECT_EQ(host.drain(), (std::vector<std::string>{"reload TavrikGist\n", "reload TavrikGist\n"}));
}

TEST(LocalSocketWidgetCenter, MissingOrForeignListenerIsIgnored) {
    TempDir temp;
    EXPECT_FALSE(LocalSocketWidgetCenter(temp / "absent.sock").send("TavrikGist"));
    EXPECT_FALSE(LocalSocketWidgetCenter(temp.writeFile("plain-file", "x")).send("TavrikGist"));
    EXPECT_FALSE(LocalSocketWidgetCenter("").send("TavrikGist"));
    EXPECT_FALSE(LocalSocketWidgetCenter(std::string(200, 'a')).send("TavrikGist"));

    // A socket left behind by a host that is gone refuses the connection.
    const std::string stale = temp / "stale.sock";
    { ListeningHost gone(stale); }
    EXPECT_FALSE(LocalSocketWidgetCenter(stale).send("TavrikGist"));

    LocalSocketWidgetCenter(temp / "absent.sock").reloadTimelines("TavrikGist");
}
