// Gallery pictures of the space tracker window: fresh, with twenty daily checks, suggested
// downloads and a history of both kinds, on each tab, during a check, and with its two sheets
// (the confirmation of a download's move, named by a hostile file name, and the alert of a
// failed move). The tracker is an in-memory store over an offline disk map; nothing is read
// from or written to the user's files.

#include "Gallery.h"

#include "OfflineDiskMap.h"
#include "ToolWindows/SpaceTracker/ActivityTrackerView.h"
#include "ToolWindows/SpaceTracker/SpaceTrackerLists.h"
#include "ModelKit/BackgroundJob.h"
#include "ViewKit/PaintedRowList.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/Activity/DownloadInventory.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace std::chrono_literals;

// 2024-03-05 14:07:00 UTC.
constexpr Timestamp kNow{std::chrono::seconds(1'709'647'620)};
const std::string kDownloads = "/home/pat/Downloads/";
const std::string kHostileName = "Setup & Tools <b>beta<b> 100%1 (final).dmg";

struct Fixture {
    MemorySettingsStore settings;
    Timestamp clock = kNow;
    OfflineDiskMap map;
    std::unique_ptr<ActivityTrackerStore> store;

    Fixture() {
        ActivityTrackerStore::Environment e;
        e.settings = &settings;
        e.now = [this] { return clock; };
        e.homeDirectory = "/home/pat";
        e.runInBackground = [](std::function<void()> job) { job(); };
        e.updateMovedToTrashBytes = [](int64_t) {};
        e.pathsChanged = [](const std::vector<std::string>&) {};
        store = std::make_unique<ActivityTrackerStore>(std::move(e));
    }

    void snapshots(int count) {
        static constexpr int64_t kFree[] = {182, 176, 171, 174, 163, 158, 161, 149, 152, 146,
                                            141, 138, 152, 149, 144, 139, 131, 168, 166, 159};
        for (int day = count - 1; day >= 0; --day) {
            ScanSnapshot scan;
            DiskNode root;
            root.path = "/";
            root.isDirectory = true;
            root.bytes = 320'000'000'000;
            scan.root = makeNode(std::move(root));
            scan.volume = VolumeSpace{kFree[(count - 1 - day) % 20] * 1'000'000'000 + 400'000'000, 500'000'000'000};
            store->recordScan(scan, {}, kNow - day * 24h - 3h);
        }
    }

    // `refusal`: what the Trash's probe said of the file of that name (none: nothing).
    void downloads(std::function<TrashRefusal(const std::string& name)> refusal = {}) {
        const auto added = [&refusal](const std::string& name, int64_t bytes, std::chrono::hours age) {
            const Timestamp at = kNow - age;
            TrackedDownload download{kDownloads + name, bytes, at, at, 1, 1};
            if (refusal) download.noTrash = refusal(name);
            return download;
        };
        store->replaceDownloads(CollectedDownloads{
            {added("quarterly-report-final-v3.pdf", 2'400'000, 2h),
             added("Screenshot 2024-03-04 at 18.22.10.png", 820'000, 20h),
             added("node-v20.11.1-linux-x64.tar.xz", 25'000'000, 2 * 24h),
             added("Tavrik-Nightly-2024-02-26-x86_64-with-an-unreasonably-long-build-name.AppImage", 148'000'000,
                   8 * 24h),
             added("debian-12.5.0-amd64-netinst.iso", 658'505'728, 9 * 24h),
             added("holiday-footage-4k.mov", 4'300'000'000, 15 * 24h),
             added("Xcode_15.2.xip", 3'100'000'000, 16 * 24h),
             added("setup.pkg", 50'000'000, 21 * 24h),
             added("dataset.tar.gz", 180'000'000, 24 * 24h)},
            DownloadInventory::takeListingSequence()});
    }

    void history() {
        const auto at = [this](std::chrono::hours ago) { clock = kNow - ago; };
        at(26 * 24h);
        store->recordTrash("Generated folders", 6'200'000'000, 3);
        store->recordToolCleanup("Package caches", 2);
        at(18 * 24h);
        store->recordTrash("Duplicate files", 1'250'000'000, 14);
        at(9 * 24h);
        store->recordToolCleanup("Package caches", 1);
        store->recordTrash("AI caches and logs with a title long enough to be cut at its end, however wide the window it stands in", 12'400'000'000, 41);
        at(3 * 24h);
        store->recordTrash("node-v18.19.0-linux-x64.tar.xz", 24'000'000, 1);
        at(5h);
        store->recordTrash("Developer folders", 0, 2);
        clock = kNow;
    }
};

// The window over the fixture, kept alive with the picture's host.
class Picture final : public QWidget {
public:
    Picture(std::unique_ptr<Fixture> fixture, const Gallery::Context& context,
            const std::function<void(ActivityTrackerView&, Fixture&)>& setUp)
        : fixture_(std::move(fixture)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new ActivityTrackerView(fixture_->map.model(), *fixture_->store, Gallery::environment(context),
                                        [] { return kNow; });
        layout->addWidget(view_);
        if (setUp) setUp(*view_, *fixture_);
    }
    ~Picture() override { delete view_; }

private:
    std::unique_ptr<Fixture> fixture_;
    ActivityTrackerView* view_;
};

std::unique_ptr<Fixture> full() {
    auto fixture = std::make_unique<Fixture>();
    fixture->store->setDailyEnabled(true);
    fixture->history();
    fixture->snapshots(20);
    fixture->downloads();
    return fixture;
}

// The window is the tool window (a sheet of the main window).
Gallery::Options plain() {
    Gallery::Options options;
    options.margin = 0;
    options.window = Gallery::WindowKind::tool;
    return options;
}

Gallery::Options sheet(const char* key) {
    Gallery::Options options = plain();
    options.sheet = key;
    return options;
}

}  // namespace

GALLERY_WIDGET(
    "space-tracker-fresh",
    [](const Gallery::Context& c) { return new Picture(std::make_unique<Fixture>(), c, nullptr); }, plain());

GALLERY_WIDGET("space-tracker", [](const Gallery::Context& c) { return new Picture(full(), c, nullptr); }, plain());

// Downloads on a disk without a Trash: every trash button is off, its help saying why.
GALLERY_WIDGET(
    "space-tracker-no-trash",
    [](const Gallery::Context& c) {
        auto fixture = std::make_unique<Fixture>();
        fixture->store->setDailyEnabled(true);
        fixture->snapshots(20);
        fixture->downloads([](const std::string&) { return TrashRefusal::noTrash(); });
        return new Picture(std::move(fixture), c, nullptr);
    },
    plain());

// One download bound into the folder from another disk: only its trash button is off, its help
// saying that something is mounted there; the others are offered.
GALLERY_WIDGET(
    "space-tracker-bound-download",
    [](const Gallery::Context& c) {
        auto fixture = std::make_unique<Fixture>();
        fixture->store->setDailyEnabled(true);
        fixture->snapshots(20);
        fixture->downloads([](const std::string& name) {
            return name.ends_with(".iso") ? TrashRefusal::mountPoint() : TrashRefusal();
        });
        return new Picture(std::move(fixture), c, nullptr);
    },
    plain());

GALLERY_WIDGET(
    "space-tracker-history",
    [](const Gallery::Context& c) {
        return new Picture(full(), c, [](ActivityTrackerView& view, Fixture&) { view.showHistory(true); });
    },
    plain());

GALLERY_WIDGET(
    "space-tracker-checking",
    [](const Gallery::Context& c) {
        auto fixture = std::make_unique<Fixture>();
        fixture->snapshots(1);
        fixture->store->setChecking(true);
        return new Picture(std::move(fixture), c, nullptr);
    },
    plain());

// "Check now" at the user's task limit: the status says why the check did not start.
GALLERY_WIDGET(
    "space-tracker-check-refused",
    [](const Gallery::Context& c) {
        auto fixture = std::make_unique<Fixture>();
        fixture->snapshots(1);
        fixture->store->refuseCheck(kNoThreadRefusal);
        return new Picture(std::move(fixture), c, nullptr);
    },
    plain());

GALLERY_WIDGET(
    "space-tracker-two-checks-shrinking",
    [](const Gallery::Context& c) {
        auto fixture = std::make_unique<Fixture>();
        fixture->snapshots(2);
        return new Picture(std::move(fixture), c, nullptr);
    },
    plain());

GALLERY_WIDGET(
    "space-tracker-confirmation",
    [](const Gallery::Context& c) {
        return new Picture(full(), c, [](ActivityTrackerView& view, Fixture&) {
            const Timestamp at = kNow - 10 * 24h;
            view.reviewRemoval(TrackedDownload{kDownloads + kHostileName, 912'000'000, at, at, 1, 1});
        });
    },
    sheet(ActivityTrackerView::kConfirmationKey));

GALLERY_WIDGET(
    "space-tracker-move-error",
    [](const Gallery::Context& c) {
        auto fixture = full();
        // A record outside Downloads fails its first check; the message waits for the window.
        fixture->store->moveDownloadToTrash(TrackedDownload{"/home/pat/Desktop/notes.txt", 10});
        QCoreApplication::processEvents();
        return new Picture(std::move(fixture), c, nullptr);
    },
    sheet(ActivityTrackerView::kMoveErrorKey));

// The keyboard on the right column: a download's "Show in File Manager", and a history entry.
GALLERY_WIDGET("space-tracker-keyboard-focus-downloads", [](const Gallery::Context& c) { return new Picture(full(), c, nullptr); },
               Gallery::keyboard(
                   plain(),
                   [] {
                       auto* list = Gallery::findShown<SpaceTrackerParts::DownloadsListView>();
                       return list ? static_cast<QWidget*>(list->rows()) : nullptr;
                   },
                   {Qt::Key_Down}));

GALLERY_WIDGET(
    "space-tracker-keyboard-focus-history",
    [](const Gallery::Context& c) {
        return new Picture(full(), c, [](ActivityTrackerView& view, Fixture&) { view.showHistory(true); });
    },
    Gallery::keyboard(
        plain(),
        [] {
            auto* list = Gallery::findShown<SpaceTrackerParts::HistoryListView>();
            return list ? static_cast<QWidget*>(list->rows()) : nullptr;
        },
        {Qt::Key_Down}));
