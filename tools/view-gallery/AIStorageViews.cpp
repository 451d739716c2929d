// Gallery pictures of the AI storage window ("AI Cache & Logs") in the tool sheet, over a real
// model on fixture services: a result whose rows show every mark and status (selected, linked,
// locked by a tracked folder, unreadable, missing, nested), the first scan and a scan over an
// earlier result, the empty and stopped states, a scan that could not start, a move running, the window after a move, a
// search with selections outside it and one without matches, hostile names; and its sheets
// (cleanup confirmation and report, add and edit a tracked folder, the refused replacement),
// each inside the sheet host as the window presents it.

#include "Gallery.h"

#include <QApplication>
#include <QDialog>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "DiskMap/FolderChooser.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "ToolWindows/AIStorage/AIStorageCleanupSheets.h"
#include "ToolWindows/AIStorage/AIStorageGroupList.h"
#include "ViewKit/PaintedRowList.h"
#include "ToolWindows/AIStorage/AIStorageFolderSheets.h"
#include "ToolWindows/AIStorage/AIStorageView.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/TavrikTool.h"
#include "ViewKit/SheetHost.h"

namespace {

using Gallery::environment;
using Gallery::presenting;
using Gallery::sheet;

// Kept above the two folders below, which are built from it: globals of one file are initialised
// in the order they are written. The view and the add sheet also get it as their home folder.
const std::string kHome = "/home/pat";
// A name that breaks careless display: markup, backslash and ampersand, a `%1` that a later
// `QString::arg` would fill in, multi-byte letters, the byte FF, which UTF-8 never contains, and a
// control character.
const std::string kHostileFolder = kHome + "/models/<b>bold<\\b> & %1 caf\xC3\xA9 \xFF\x01 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
const std::string kLongFolder = kHome +
                                "/Projects/an-extremely-long-research-project-name/checkpoints/experiments/"
                                "2026-03-04-fine-tune-run-with-a-very-long-name/"
                                "weights-of-the-fine-tune-run-kept-for-a-comparison-with-the-next-run-and-the-one-after-it";

// Leaves status, links and exclusions at their defaults, so callers set only what makes their row
// special.
AIStorageLocation location(const std::string& path, const std::string& label, AIStorageKind kind, int64_t bytes,
                           bool cleanable = false) {
    AIStorageLocation l;
    l.path = path;
    l.label = label;
    l.kind = kind;
    l.bytes = bytes;
    l.cleanable = cleanable;
    // Only cleanable rows carry a fingerprint. Its fixed numbers match no real file tree, and the
    // fixture's move never reads them.
    if (cleanable) l.fingerprint = FileTreeFingerprint{1, 2, 3};
    return l;
}

// A folder the user added: the label comes from its path, and `cleanable` stays false, so
// `selectedLocations` leaves it out.
AIStorageLocation tracked(const std::string& path, AIStorageKind kind, int64_t bytes,
                          AIStorageStatus status = AIStorageStatus::measured) {
    AIStorageLocation l = location(path, Paths::lastComponent(path), kind, bytes);
    l.isCustom = true;
    l.status = status;
    return l;
}

// The default folder list of a `Fixture`. The same four paths and kinds return as `tracked` rows
// in `fullSnapshot`, so change both together or the settings and the scan result disagree.
std::vector<AIStorageCustomLocation> trackedFolders() {
    return {{kHome + "/weights", AIStorageToolID::other, AIStorageKind::models},
            {kHome + "/old-runs", AIStorageToolID::other, AIStorageKind::workspace},
            {kHome + "/.ollama/logs/archive", AIStorageToolID::ollama, AIStorageKind::logs},
            {kHome + "/scratch", AIStorageToolID::other, AIStorageKind::cache}};
}

// Every mark and status a row can show.
AIStorageSnapshot fullSnapshot() {
    // The parent of the four other `.claude` rows of its group, which is why it is marked as
    // having locations excluded from it.
    AIStorageLocation nested =
        location(kHome + "/.claude", "Other Claude data", AIStorageKind::appData, 120'000'000);
    nested.hasExcludedLocations = true;
    // Linked by its flag while the status keeps its default; `linkedTracked` below is the opposite
    // case, linked by its status with the flag off.
    AIStorageLocation linkedCache =
        location(kHome + "/.cache/ollama", "App cache", AIStorageKind::cache, 3'200'000);
    linkedCache.isLinkedPath = true;
    // Unreadable, yet with 5 MB counted; `unmeasured` has the same status and 0 bytes. Both are
    // cleanable, so only the status keeps them out of `selectedLocations`.
    AIStorageLocation unreadableLogs =
        location(kHome + "/.lmstudio/logs", "Logs", AIStorageKind::logs, 5'000'000, true);
    unreadableLogs.status = AIStorageStatus::unreadable;
    AIStorageLocation unmeasured = location(kHome + "/.cache/lm-studio", "App cache", AIStorageKind::cache, 0, true);
    unmeasured.status = AIStorageStatus::unreadable;
    AIStorageLocation linkedTracked = tracked(kHome + "/scratch", AIStorageKind::cache, 0, AIStorageStatus::linked);
    linkedTracked.isLinkedPath = false;

    AIStorageSnapshot snapshot;
    // The `.ollama/logs` row is cleanable but contains the tracked `.ollama/logs/archive`, which
    // makes it the locked row. Moving the archive elsewhere would lose that case.
    snapshot.groups = {
        {"ollama",
         "Ollama",
         "circle.hexagongrid",
         {location(kHome + "/.ollama/models", "Downloaded models", AIStorageKind::models, 14'200'000'000),
          location(kHome + "/.ollama/logs", "Logs", AIStorageKind::logs, 22'000'000, true), linkedCache,
          tracked(kHome + "/.ollama/logs/archive", AIStorageKind::logs, 2'000'000)}},
        {"lmstudio",
         "LM Studio",
         "cpu",
         {location(kHome + "/.lmstudio/models", "Downloaded models", AIStorageKind::models, 8'100'000'000),
          unreadableLogs, unmeasured}},
        {"claude",
         "Claude Code",
         "sparkles",
         {location(kHome + "/.claude/projects", "Project conversations", AIStorageKind::conversations,
                   2'400'000'000),
          location(kHome + "/.claude/cache", "Cache", AIStorageKind::cache, 812'000'000, true), nested,
          location(kHome + "/.claude/paste-cache", "Paste cache", AIStorageKind::cache, 38'000'000, true),
          location(kHome + "/.claude/telemetry", "Telemetry", AIStorageKind::logs, 4'000'000, true)}},
        {"other",
         "Other AI tools",
         "sparkles",
         {tracked(kHome + "/weights", AIStorageKind::models, 3'200'000'000),
          tracked(kHome + "/old-runs", AIStorageKind::workspace, 0, AIStorageStatus::missing), linkedTracked}},
        {"codex",
         "Codex",
         "bubble.left.and.text.bubble.right",
         {location(kHome + "/.codex/cache", "Cache", AIStorageKind::cache, 640'000'000, true)}},
    };
    // A fixed time, so the result does not depend on when the pictures are taken.
    snapshot.scannedAt = Timestamp(std::chrono::microseconds(1'772'616'060'000'000));
    // Set by hand and not derived from the rows: two of them are unreadable, the count says three.
    snapshot.unreadableItems = 3;
    return snapshot;
}

// Names and paths that test the display. The third path contains the home path but does not start
// with it, so it must not be shortened as if it were in the home folder. In the cache label, the
// literal is split before `evil` because `e` is a hex digit and would otherwise be read as part of
// the escape `\xAE`.
AIStorageSnapshot hostileSnapshot() {
    AIStorageSnapshot snapshot;
    snapshot.groups = {{"other",
                        "Other AI tools",
                        "sparkles",
                        {tracked(kHostileFolder, AIStorageKind::models, 1'900'000'000),
                         tracked(kLongFolder, AIStorageKind::workspace, 420'000'000),
                         tracked("/mnt/backup" + kHome + "/x", AIStorageKind::appData, 12'000'000)}},
                       {"claude",
                        "Claude Code",
                        "sparkles",
                        {location(kHome + "/.claude/cache", "Cache <i>&amp;</i> %1 \xE2\x80\xAE" "evil", AIStorageKind::cache,
                                  812'000'000, true)}}};
    snapshot.scannedAt = Timestamp(std::chrono::microseconds(1'772'616'060'000'000));
    return snapshot;
}

// The paths the model is told may be cleaned: the seven cleanable rows of `fullSnapshot`, plus
// `.cache/ollama`, which is linked and not cleanable there. A new cleanable row needs its path
// here too.
std::set<std::string> approved() {
    return {kHome + "/.ollama/logs",  kHome + "/.cache/ollama",      kHome + "/.lmstudio/logs",
            kHome + "/.cache/lm-studio", kHome + "/.claude/cache",    kHome + "/.claude/paste-cache",
            kHome + "/.claude/telemetry", kHome + "/.codex/cache"};
}

// Blocks the thread it runs on for good: the work of a picture that shows work running.
void waitForever() {
    // Both objects are local, so nobody can notify them, and the predicate stays false, so a
    // spurious wakeup goes back to waiting.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

// Answers at once with a preset folder instead of opening a dialog, which would stop the gallery
// until somebody closed it.
class GalleryChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string&, const QString&) override { return answer; }
    // Empty means that no folder was chosen. It keeps its value between calls until it is reset.
    std::optional<std::string> answer;
};

GalleryChooser& chooser() {
    // One instance for all pictures, living until the program ends, so views may hold a reference
    // to it. An answer left in it would reach the next picture that asks.
    static GalleryChooser instance;
    return instance;
}

// A model on fixture services, owned by the picture's window. Scans answer `snapshot` at once;
// with `holdWork` a scan or move reports the progress below and then never ends.
class Fixture : public QObject {
public:
    // Fills the settings and the services before it builds the model from them. The service
    // functions capture `this` and the settings are passed by pointer, so the model must not
    // outlive the fixture.
    explicit Fixture(AIStorageSnapshot snapshot, std::vector<AIStorageCustomLocation> folders = trackedFolders())
        : snapshot_(std::move(snapshot)) {
        // Also gives a time to the default-constructed snapshots of the empty pictures, which set
        // none themselves.
        snapshot_.scannedAt = Timestamp(std::chrono::microseconds(1'772'616'060'000'000));
        // Stored in the encoded form and under the key that the model itself defines, so the
        // folders arrive by way of the settings.
        settings_.setValue(QString::fromLatin1(AIStorageModel::kCustomLocationsKey),
                           QByteArray::fromStdString(AIStorageCustomLocationCoding::encodeList(folders)));
        AIStorageModelServices services;
        services.settings = &settings_;
        services.approvedCleanupPaths = approved();
        // Three behaviours, tested at each call: throw as a failed thread start would, run the job
        // on the calling thread before returning, or give held work a thread of its own. Refusal
        // wins over holding.
        services.runInBackground = [this](std::function<void()> job) {
            // As `std::thread` says that no thread can be had.
            if (refuseThreads) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            if (!holdWork) return job();
            // Held work never ends, so joining would hang, and destroying a joinable `std::thread`
            // would end the program.
            std::thread(std::move(job)).detach();
        };
        services.scan = [this](const std::vector<AIStorageCustomLocation>&, const ScanCancellation&,
                               const AIStorageProgress& progress) {
            if (!holdWork) return JobOutcome<AIStorageSnapshot>(snapshot_);
            progress("Claude Code", 3, 31, 12'480);
            // Set after the progress call, so `holding` wakes only when the progress has been
            // reported.
            posted_.set_value();
            waitForever();
            // Never reached, but the compiler does not know that `waitForever` does not return,
            // and the function must end with a value.
            return JobOutcome<AIStorageSnapshot>::cancelled();
        };
        // Touches no disk. Held, it reports one location done and the second being checked;
        // otherwise it makes up a report with one entry per location.
        services.moveToTrash = [this](const std::vector<AIStorageLocation>& locations, const std::vector<std::string>&,
                                      const AIStorageCleanupExecutor::Progress& progress) {
            if (holdWork) {
                // `at(1)` throws when fewer than two locations are passed, so a picture of a
                // running move needs at least two selected.
                progress(1, static_cast<int64_t>(locations.size()),
                         AIStorageCleanupPhase::checking(locations.at(1).path, 1'204));
                posted_.set_value();
                waitForever();
            }
            AIStorageCleanupReport report;
            report.id = QUuid::createUuid();
            for (const AIStorageLocation& l : locations) {
                // One location fails on purpose, so a report shows both outcomes: `.claude/cache`
                // counts as moved with its 812 MB, `.claude/paste-cache` as failed with 0 bytes
                // instead of its 38 MB.
                const bool moved = l.path != kHome + "/.claude/paste-cache";
                report.moves.push_back({l.path, l.label, moved,
                                        moved ? "Moved to Trash"
                                              : "This location changed or could not be read. Refresh and review it again.",
                                        moved ? l.bytes : 0});
            }
            return report;
        };
        // Last, because the settings and every service have to be in place when the model is
        // constructed.
        model = std::make_unique<AIStorageModel>(services);
    }
    // Members are destroyed in reverse order of declaration, so `settings_` would go before
    // `model`, which was given a pointer to it. Resetting the model here makes it go first.
    ~Fixture() override { model.reset(); }

    // A completed scan of the fixture snapshot.
    void scanned() {
        // Call it before `holding`: while `holdWork` is off the job runs on this thread, and the
        // event loop pass then delivers what was queued for it.
        model->scan();
        QApplication::processEvents();
    }
    // Starts held work with `start` and returns once its progress is on the way.
    void holding(const std::function<void()>& start) {
        // Set before `start`, because the job reads it when it is launched. It is never switched
        // back, so later work on this fixture would be held as well.
        holdWork = true;
        start();
        // Waits for good if `start` never reaches the held scan or move, for example because
        // nothing was selected. A promise gives out its future once, so a fixture can hold one
        // piece of work only.
        posted_.get_future().wait();
        // The progress is on screen from the window's first frame.
        QApplication::processEvents();
    }

    // Read when a job is launched and again inside the scan or move, so set it only while nothing
    // is running.
    bool holdWork = false;
    bool refuseThreads = false;
    std::unique_ptr<AIStorageModel> model;

private:
    MemorySettingsStore settings_;
    AIStorageSnapshot snapshot_;
    // Fulfilled by the worker thread and awaited in `holding`. A second `set_value` would throw.
    std::promise<void> posted_;
};

// The window as the tool sheet shows it, over `fixture`.
QWidget* toolSheet(const Gallery::Context& context, Fixture* fixture, const QString& search = {},
                   QSize size = AIStorageView::kIdealSize) {
    auto* host = new QWidget;
    host->setFixedSize(120, 80);
    // The host now owns the fixture, so the model lasts as long as the window and the caller has
    // nothing to delete.
    fixture->setParent(host);
    auto* sheets = new SheetHost(host);
    auto* view = new AIStorageView(*fixture->model, chooser(), environment(context), kHome);
    // Applied before the sheet is presented, so the first frame is already filtered.
    view->setSearchText(search);
    // The sheet takes the size asked for (the window's ideal size, as on a desktop) once it is up;
    // on a screen of the context's, the size the application gives it there.
    const QString key = QString::fromLatin1(kToolSheetKey);
    // `size` has an effect only without a screen in the context; with one, the sheet keeps the
    // size the application chose.
    if (!context.screen) {
        // The dialog does not exist until the sheet is shown, hence the signal. The key is
        // compared so that another sheet over the same host, such as a report, is not resized.
        QObject::connect(sheets, &SheetHost::sheetShown, host, [sheets, key, size](const QString& shown) {
            if (QDialog* dialog = shown == key ? sheets->sheet(key) : nullptr) dialog->resize(size);
        });
    }
    // Queued, so the sheet is presented from the event loop after the host has been returned to
    // the caller. With `host` as the context, the call is dropped if the host is deleted first.
    QMetaObject::invokeMethod(
        host, [sheets, view, key] { sheets->present(key, view, nullptr); }, Qt::QueuedConnection);
    return host;
}

// The rows for the confirmation sheets, in snapshot order: `.claude/cache`, `paste-cache` and
// `telemetry`, then `.codex/cache`, together 812 + 38 + 4 + 640 = 1,494 MB.
std::vector<AIStorageLocation> selectedLocations() {
    std::vector<AIStorageLocation> locations;
    for (const AIStorageGroup& group : fullSnapshot().groups) {
        for (const AIStorageLocation& l : group.locations) {
            // `.ollama/logs` is excluded by its path, because none of its own fields tells that a
            // tracked folder lies inside it.
            if (l.cleanable && l.status == AIStorageStatus::measured && !l.isLinkedPath &&
                l.path != kHome + "/.ollama/logs")
                locations.push_back(l);
        }
    }
    return locations;
}

}  // namespace

GALLERY_WIDGET(
    "ai-storage-window",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        // Selected after the scan, since the rows come from its result. Two groups each have one
        // selection, 1,452 MB in all.
        fixture->model->toggleCleanup(kHome + "/.claude/cache");
        fixture->model->toggleCleanup(kHome + "/.codex/cache");
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

// A cache on a disk without a Trash: locked, with the plain reason as its mark's help.
GALLERY_WIDGET(
    "ai-storage-window-no-trash",
    [](const Gallery::Context& c) {
        AIStorageSnapshot snapshot = fullSnapshot();
        for (AIStorageGroup& group : snapshot.groups) {
            for (AIStorageLocation& location : group.locations) {
                // Changed in this picture's own copy, before the fixture takes it; `fullSnapshot`
                // builds a new one on each call.
                if (location.path == kHome + "/.claude/cache") location.noTrash = TrashRefusal::noTrash();
            }
        }
        auto* fixture = new Fixture(snapshot);
        fixture->scanned();
        // Asked for in spite of the refusal, next to an ordinary cache, so the picture shows how
        // the two differ.
        fixture->model->toggleCleanup(kHome + "/.claude/cache");
        fixture->model->toggleCleanup(kHome + "/.codex/cache");
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

// The same, stretched so that every row shows.
GALLERY_WIDGET(
    "ai-storage-window-tall",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        fixture->model->toggleCleanup(kHome + "/.claude/cache");
        // The empty search is passed only to reach the size argument.
        return toolSheet(c, fixture, {}, QSize(760, 1750));
    },
    sheet(kToolSheetKey));

// The smallest the window gets.
GALLERY_WIDGET(
    "ai-storage-window-smallest",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        return toolSheet(c, fixture, {}, AIStorageView::kMinimumSize);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-scanning",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        // No `scanned()` before it, so there is no earlier result to show behind the progress.
        fixture->holding([fixture] { fixture->model->scan(); });
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-rescanning",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        // Has to come first: once `holding` has run, no scan of this fixture completes.
        fixture->scanned();
        fixture->holding([fixture] { fixture->model->scan(); });
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-empty",
    [](const Gallery::Context& c) {
        // The explicit empty list matters, as the default argument would bring in the four tracked
        // folders. The scan still completes, which sets this state apart from a window that has
        // not scanned.
        auto* fixture = new Fixture(AIStorageSnapshot{}, {});
        fixture->scanned();
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-stopped",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(AIStorageSnapshot{}, {});
        fixture->scanned();
        fixture->holding([fixture] { fixture->model->scan(); });
        // The fixture's scan ignores its cancellation and stays blocked, so the picture relies on
        // `stop` not waiting for the worker.
        fixture->model->stop();
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-refused",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(AIStorageSnapshot{}, {});
        // Set before the scan, which then gets a `std::system_error` from `runInBackground`
        // instead of a running job.
        fixture->refuseThreads = true;
        fixture->model->scan();
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-moving",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        // Selects while the completed scan is current, and supplies the second location that the
        // held move reports on.
        fixture->model->selectCleanableLocations();
        fixture->holding([fixture] { fixture->model->moveSelectedToTrash(); });
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-after-move",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        fixture->model->selectCleanableLocations();
        // Not held, so the move runs to its end here, with `paste-cache` as the one failure.
        fixture->model->moveSelectedToTrash();
        QApplication::processEvents();
        // Without this the model would still hold the report, and the picture is of the window
        // after it has been closed.
        fixture->model->dismissCleanupReport();
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-search",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        // One selection on each side of the search: `.codex/cache` contains "cache", while neither
        // the path nor the label of the telemetry row does.
        fixture->model->toggleCleanup(kHome + "/.codex/cache");
        fixture->model->toggleCleanup(kHome + "/.claude/telemetry");
        return toolSheet(c, fixture, QStringLiteral("cache"));
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-no-matches",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        // A word that occurs in no path, label or group name of the snapshot.
        return toolSheet(c, fixture, QStringLiteral("whisper"));
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-window-hostile",
    [](const Gallery::Context& c) {
        // Its own folder list, with the same hostile and long paths as the rows, so the names pass
        // through the settings encoding as well as the scan result.
        auto* fixture = new Fixture(hostileSnapshot(),
                                    {{kHostileFolder, AIStorageToolID::other, AIStorageKind::models},
                                     {kLongFolder, AIStorageToolID::other, AIStorageKind::workspace}});
        fixture->scanned();
        return toolSheet(c, fixture);
    },
    sheet(kToolSheetKey));

GALLERY_WIDGET(
    "ai-storage-confirmation",
    [](const Gallery::Context& c) {
        // The cleanup sheets take plain values, so no model or fixture is needed.
        return presenting(AIStorageCleanupSheets::kConfirmationKey,
                          new AIStorageCleanupConfirmationView(selectedLocations(), environment(c)),
                          AIStorageCleanupConfirmationView::kSize);
    },
    sheet(AIStorageCleanupSheets::kConfirmationKey));

GALLERY_WIDGET(
    "ai-storage-confirmation-one",
    [](const Gallery::Context& c) {
        // A single location, to show the sheet's wording and layout for one item.
        return presenting(AIStorageCleanupSheets::kConfirmationKey,
                          new AIStorageCleanupConfirmationView({selectedLocations().front()}, environment(c)),
                          AIStorageCleanupConfirmationView::kSize);
    },
    sheet(AIStorageCleanupSheets::kConfirmationKey));

// A tracked folder deep in the home folder: its path on one line, cut in the middle.
GALLERY_WIDGET(
    "ai-storage-confirmation-long-path",
    [](const Gallery::Context& c) {
        std::vector<AIStorageLocation> locations = selectedLocations();
        // Only the path changes; the row keeps the label "Cache" and its 812 MB.
        locations.front().path = kHome + "/Projects/research/2024/experiments/vision-models/checkpoints/"
                                         "fine-tuning-runs/large-batch/cache";
        return presenting(AIStorageCleanupSheets::kConfirmationKey,
                          new AIStorageCleanupConfirmationView(locations, environment(c)),
                          AIStorageCleanupConfirmationView::kSize);
    },
    sheet(AIStorageCleanupSheets::kConfirmationKey));

GALLERY_WIDGET(
    "ai-storage-report",
    [](const Gallery::Context& c) {
        AIStorageCleanupReport report;
        report.id = QUuid::createUuid();
        // Written by hand: two moved, 1,452 MB together, and one failed with 0 bytes. The last
        // label has markup and `%1`, which must appear as plain text.
        report.moves = {
            {kHome + "/.claude/cache", "Cache", true, "Moved to Trash", 812'000'000},
            {kHome + "/.claude/paste-cache", "Paste cache", false,
             "This location changed or could not be read. Refresh and review it again.", 0},
            {kHome + "/.codex/cache", "Cache <b>&</b> %1", true, "Moved to Trash", 640'000'000}};
        return presenting(AIStorageCleanupSheets::kReportKey, new AIStorageCleanupReportView(report, environment(c)),
                          AIStorageCleanupReportView::kSize);
    },
    sheet(AIStorageCleanupSheets::kReportKey));

GALLERY_WIDGET(
    "ai-storage-report-all-moved",
    [](const Gallery::Context& c) {
        AIStorageCleanupReport report;
        report.id = QUuid::createUuid();
        // No failed entry, so the sheet shows its state of complete success, with 816 MB moved.
        report.moves = {{kHome + "/.claude/cache", "Cache", true, "Moved to Trash", 812'000'000},
                        {kHome + "/.codex/log", "Logs", true, "Moved to Trash", 4'000'000}};
        return presenting(AIStorageCleanupSheets::kReportKey, new AIStorageCleanupReportView(report, environment(c)),
                          AIStorageCleanupReportView::kSize);
    },
    sheet(AIStorageCleanupSheets::kReportKey));

GALLERY_WIDGET(
    "ai-storage-add",
    [](const Gallery::Context& c) {
        // The callback would accept any folder, but nothing adds one here: the sheet appears as it
        // opens, before a choice.
        return presenting(AIStorageView::kAddKey,
                          new AIStorageAddLocationView([](const std::string&, AIStorageToolID, AIStorageKind) { return true; },
                                                       chooser(), kHome, environment(c)));
    },
    sheet(AIStorageView::kAddKey));

GALLERY_WIDGET(
    "ai-storage-add-refused",
    [](const Gallery::Context& c) {
        auto* view = new AIStorageAddLocationView([](const std::string&, AIStorageToolID, AIStorageKind) { return false; },
                                                  chooser(), kHome, environment(c));
        // Set just for the `chooseFolder` call and reset right after it, because the chooser is
        // shared with the other pictures.
        chooser().answer = kLongFolder;
        view->chooseFolder();
        chooser().answer.reset();
        view->setSelectedTool(AIStorageToolID::huggingface);
        view->setSelectedKind(AIStorageKind::cache);
        // Last, after folder, tool and kind are filled in. The callback returns false, so the
        // sheet is presented with the refusal already showing.
        view->add();
        return presenting(AIStorageView::kAddKey, view);
    },
    sheet(AIStorageView::kAddKey));

GALLERY_WIDGET(
    "ai-storage-edit",
    [](const Gallery::Context& c) {
        // Opens on the long path with its saved tool and kind; the callback is there for saving,
        // which this picture does not do.
        return presenting(AIStorageView::kEditKey,
                          new AIStorageEditLocationView({kLongFolder, AIStorageToolID::other, AIStorageKind::models},
                                                        [](AIStorageToolID, AIStorageKind) { return true; },
                                                        environment(c)));
    },
    sheet(AIStorageView::kEditKey));

GALLERY_WIDGET(
    "ai-storage-edit-refused",
    [](const Gallery::Context& c) {
        auto* view = new AIStorageEditLocationView({kHostileFolder, AIStorageToolID::other, AIStorageKind::models},
                                                   [](AIStorageToolID, AIStorageKind) { return false; },
                                                   environment(c));
        // Changes the kind from models to workspace, so there is an edit to refuse when `save`
        // calls the callback that returns false.
        view->setSelectedKind(AIStorageKind::workspace);
        view->save();
        return presenting(AIStorageView::kEditKey, view);
    },
    sheet(AIStorageView::kEditKey));

GALLERY_WIDGET(
    "ai-storage-replacement-alert",
    [](const Gallery::Context&) {
        // Built directly with its texts, without provoking a refused replacement in a model.
        return presenting(AIStorageView::kAlertKey,
                          new AIStorageAlertView(QStringLiteral("Couldn\u2019t use folder"),
                                                 QStringLiteral("Choose an available folder that isn\u2019t already added.")));
    },
    sheet(AIStorageView::kAlertKey));

// The keyboard on the cards: the second cache's selection button holds the focus ring.
GALLERY_WIDGET(
    "ai-storage-window-keyboard-focus",
    [](const Gallery::Context& c) {
        auto* fixture = new Fixture(fullSnapshot());
        fixture->scanned();
        fixture->model->toggleCleanup(kHome + "/.claude/cache");
        return toolSheet(c, fixture);
    },
    Gallery::keyboard(
        sheet(kToolSheetKey),
        [] {
            // Looked up when the keys are about to be sent, because the list is created inside the
            // view and `toolSheet` returns only the host. If no list is shown the result is null.
            AIStorageGroupList* list = Gallery::findShown<AIStorageGroupList>();
            return list ? static_cast<QWidget*>(list->list()) : nullptr;
        },
        {Qt::Key_Down, Qt::Key_Down}));
