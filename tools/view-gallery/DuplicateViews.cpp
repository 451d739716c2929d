// Gallery pictures of the duplicate finder: the window presented as the tool sheet over a disk map
// model whose search and move the picture controls (before a search, a search that could not read
// its folder, each phase of a search, a move under way, a result, each notice of a result without
// groups), and the two sheets around a move with one and with many copies, long and hostile names
// among them. Searches and moves run on threads of their own; one held at a phase or a count stays
// there until the picture is taken.

#include "Gallery.h"

#include <QCoreApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "DiskMap/DiskMapModel.h"
#include "DiskMap/DiskMapModelServices.h"
#include "OfflineDiskMap.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ToolWindows/Duplicates/DuplicateFilterBar.h"
#include "ToolWindows/Duplicates/DuplicateGroupList.h"
#include "ToolWindows/Duplicates/DuplicateResultsView.h"
#include "ToolWindows/Duplicates/DuplicateTrashSheets.h"
#include "ToolWindows/Duplicates/DuplicateWindowParts.h"
#include "ToolWindows/Duplicates/DuplicateWindowRules.h"
#include "ToolWindows/ToolWindowCatalog.h"
#include "ToolWindows/ToolWindowHost.h"
#include "ViewKit/SheetHost.h"

namespace {

using Gallery::environment;

const std::string kHome = "/home/pat";
const std::string kHostile = kHome + "/Downloads/<b>&%1 caf\xC3\xA9 \xFF \xE2\x80\xAEgpj.exe";
const std::string kLong = kHome +
                          "/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/apps/web/"
                          "public/assets/images/hero-banner-final-final-v2.png";

DuplicateFile copyAt(const std::string& path, int64_t bytes) {
    static uint64_t inode = 1000;
    return DuplicateFile{.path = path, .bytes = bytes, .device = 1, .inode = ++inode};
}

DuplicateGroup groupOf(int64_t bytes, const std::vector<std::string>& paths, char digestByte) {
    DuplicateGroup group;
    group.bytesPerFile = bytes;
    group.digest = std::string(32, digestByte);
    group.id = DuplicateGroup::idFor(bytes, group.digest);
    for (const std::string& path : paths) group.files.push_back(copyAt(path, bytes));
    return group;
}

DuplicateScanResult resultOf(std::vector<DuplicateGroup> groups, int64_t unreadable = 0) {
    DuplicateScanResult result;
    result.revision = QUuid::createUuid();
    result.groups = std::move(groups);
    result.filesVisited = 48'211;
    result.unreadableFiles = unreadable;
    result.scope = kHome;
    // 2024-03-05 14:07 UTC
    result.scannedAt = Timestamp(std::chrono::seconds(1'709'647'620));
    sortDuplicateGroups(result.groups);
    result.deriveTotals();
    return result;
}

// A home folder's worth of copies: photos in several places, a hidden copy the file manager keeps,
// a long path, a hostile name and a group long enough to page.
DuplicateScanResult sampleResult() {
    std::vector<std::string> exports;
    for (int i = 1; i <= 12; ++i)
        exports.push_back(kHome + "/Pictures/Exports/batch " + std::to_string(i) + "/IMG_2041.JPG");
    return resultOf(
        {groupOf(1'840'000'000, {kHome + "/Movies/Holiday 2024 (final cut).MOV", kHome + "/Desktop/Holiday 2024 copy.MOV"},
                 'a'),
         groupOf(612'000'000, {kHome + "/Downloads/debian-12.5.0-amd64-DVD-1.iso", kHome + "/ISOs/debian-12.iso",
                               kHome + "/.cache/installer/debian.iso"},
                 'b'),
         groupOf(48'000'000, {kLong, kHome + "/Pictures/hero.png"}, 'c'),
         groupOf(9'400'000, {kHostile, kHome + "/Documents/setup.exe"}, 'd'),
         groupOf(6'100'000, exports, 'e')},
        2);
}

// A disk map model whose duplicate search and move answer as the picture says, on threads that
// the scene lets go and joins when the picture is done.
class DuplicateScene {
public:
    struct Search {
        JobOutcome<DuplicateScanResult> outcome = JobOutcome<DuplicateScanResult>::cancelled();
        std::optional<DuplicateScanPhase> holdAt;  // report this phase and wait
        int64_t count = 0;
        int64_t total = 0;
    };
    struct Move {
        std::set<std::string> fail;  // these stay, with the sentence of a changed file
        bool hold = false;           // report `done` of the total and wait
        int64_t done = 0;
    };

    DuplicateScene()
        : map_([this](DiskMapModelServices& services) {
              services.homeDirectory = kHome;
              services.runInBackground = [this](std::function<void()> job) {
                  std::lock_guard lock(mutex_);
                  threads_.emplace_back(std::move(job));
              };
              services.findDuplicates = [this](const std::string&, const ScanCancellation&,
                                               const DuplicateScanProgress& progress) {
                  const Search search = this->search();
                  if (!search.holdAt) return search.outcome;
                  progress(*search.holdAt, search.count, search.total);
                  waitForRelease();
                  return JobOutcome<DuplicateScanResult>::cancelled();
              };
              services.moveDuplicatesToTrash = [this](const DuplicateScanResult& result,
                                                      const std::set<std::string>& paths,
                                                      const DuplicateTrashExecutor::Progress& progress) {
                  const Move move = this->move();
                  if (move.hold) {
                      progress(move.done, static_cast<int64_t>(paths.size()));
                      waitForRelease();
                  }
                  return reportFor(result, paths, move.fail);
              };
          }) {
        AIStorageModelServices ai;
        ai.settings = &map_.settings();
        ai.runInBackground = [](std::function<void()>) {};
        aiStorage_ = std::make_unique<AIStorageModel>(ai);
        DevCleanupModelServices devCleanupServices;
        devCleanupServices.home = "/home/pat";
        devCleanupServices.runInBackground = [](std::function<void()>) {};
        devCleanup_ = std::make_unique<DevCleanupModel>(devCleanupServices);
        activity_ = std::make_unique<ActivityTrackerStore>(ActivityTrackerStore::Environment{});
    }

    ~DuplicateScene() {
        host_.reset();
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads) thread.join();
    }

    DiskMapModel& map() { return map_.model(); }
    DuplicatesModel& model() { return map_.model().duplicateFinder(); }

    void setSearch(Search search) {
        std::lock_guard lock(mutex_);
        search_ = std::move(search);
    }
    void setMove(Move move) {
        std::lock_guard lock(mutex_);
        move_ = std::move(move);
    }

    // Searches and runs the event loop until the model shows what the search was set to give.
    void runSearch() {
        model().findDuplicates();
        const Search held = search();
        settle([&] {
            const DuplicatesModelState::Search& d = model().state();
            if (!held.holdAt) return !d.isFindingDuplicates;
            return d.duplicatePhase == held.holdAt && d.duplicateProgress == held.count &&
                   d.duplicateProgressTotal == held.total;
        });
    }
    void runMove() {
        model().moveSelectedDuplicatesToTrash();
        const Move m = move();
        settle([&] {
            const DuplicatesModelState::Search& d = model().state();
            return m.hold ? d.duplicateTrashProgress == m.done : !d.isMovingDuplicates;
        });
    }

    // A screen presenting the duplicate finder as its tool sheet, then handing the window to
    // `shown`; the screen owns the scene.
    static QWidget* present(std::shared_ptr<DuplicateScene> scene, const Gallery::Context& context,
                            std::function<void(DuplicateResultsView&)> shown = {}) {
        auto* screen = new QWidget;
        screen->setFixedSize(120, 80);
        scene->sheets_ = new SheetHost(screen);
        scene->host_ = std::make_unique<ToolWindowHost>(
            *scene->sheets_,
            ToolWindowContext{scene->map(), scene->model(), *scene->aiStorage_, *scene->devCleanup_, *scene->activity_, scene->chooser_,
                              scene->map_.settings(), environment(context)});
        ToolWindowCatalog::registerAll(*scene->host_);
        QMetaObject::invokeMethod(
            screen,
            [scene, shown] {
                scene->host_->present(TavrikTool::duplicates);
                if (DuplicateResultsView* window = scene->window(); window && shown) shown(*window);
            },
            Qt::QueuedConnection);
        auto* keeper = new QObject(screen);
        QObject::connect(keeper, &QObject::destroyed, [scene]() mutable {
            scene->model().cancelDuplicateScan();
            scene.reset();
        });
        return screen;
    }

    DuplicateResultsView* window() const {
        return host_ ? dynamic_cast<DuplicateResultsView*>(host_->window()) : nullptr;
    }

private:
    class NoFolders final : public FolderChooser {
    public:
        std::optional<std::string> chooseFolder(const std::string&, const QString&) override { return std::nullopt; }
    };

    static DuplicateTrashReport reportFor(const DuplicateScanResult& result, const std::set<std::string>& paths,
                                          const std::set<std::string>& fail) {
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        for (const DuplicateGroup& group : result.groups) {
            for (const DuplicateFile& file : group.files) {
                if (!paths.contains(file.path)) continue;
                const bool moved = !fail.contains(file.path);
                report.outcomes.push_back({file.path, moved,
                                           moved ? "Moved to Trash"
                                                 : "This file changed or can no longer be read. Scan again."});
                if (moved) report.logicalBytesMoved += file.bytes;
            }
        }
        return report;
    }

    Search search() {
        std::lock_guard lock(mutex_);
        return search_;
    }
    Move move() {
        std::lock_guard lock(mutex_);
        return move_;
    }
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        releasedChanged_.wait(lock, [this] { return released_; });
    }
    static void settle(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }

    // Before the map: its model starts background work as it is made.
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::vector<std::thread> threads_;
    Search search_;
    Move move_;
    OfflineDiskMap map_;
    std::unique_ptr<AIStorageModel> aiStorage_;
    std::unique_ptr<DevCleanupModel> devCleanup_;
    std::unique_ptr<ActivityTrackerStore> activity_;
    NoFolders chooser_;
    SheetHost* sheets_ = nullptr;
    std::unique_ptr<ToolWindowHost> host_;

};

Gallery::Options toolSheet() {
    Gallery::Options options;
    options.sheet = kToolSheetKey;
    options.at = 0.8;
    return options;
}

// The duplicate finder after `prepare` brought its model to the state pictured and `shown` did
// what the user does in the window.
Gallery::WidgetFactory window(std::function<void(DuplicateScene&)> prepare,
                              std::function<void(DuplicateResultsView&)> shown = {}) {
    return [prepare, shown](const Gallery::Context& c) {
        auto scene = std::make_shared<DuplicateScene>();
        prepare(*scene);
        return DuplicateScene::present(scene, c, shown);
    };
}

// Types `text` into the search field.
void typeSearch(DuplicateResultsView& window, const QString& text) {
    window.filterBar()->searchField()->insert(text);
}

// Chooses the size menu's item `index`.
void chooseSize(DuplicateResultsView& window, int index) {
    window.filterBar()->sizeMenu()->actions().at(index)->trigger();
}


DuplicateScene::Search found(DuplicateScanResult result) {
    return {JobOutcome<DuplicateScanResult>(std::move(result)), std::nullopt, 0, 0};
}

void searchSample(DuplicateScene& s) {
    s.setSearch(found(sampleResult()));
    s.runSearch();
    s.model().smartSelectDuplicates();
}

// Copies on a memory disk with no Trash beside one in Pictures: they stay, each saying why.
void searchNoTrash(DuplicateScene& s) {
    DuplicateScanResult result = resultOf(
        {groupOf(48'000'000, {kHome + "/Pictures/hero.png", kHome + "/ramdisk/hero.png", kHome + "/ramdisk/hero copy.png"},
                 'c')},
        2);
    for (DuplicateFile& file : result.groups[0].files)
        if (file.path.find("/ramdisk/") != std::string::npos) file.noTrash = TrashRefusal::noTrash();
    s.setSearch(found(result));
    s.runSearch();
    s.model().smartSelectDuplicates();
}

DuplicateScene::Search heldAt(DuplicateScanPhase phase, int64_t count, int64_t total) {
    return {JobOutcome<DuplicateScanResult>::cancelled(), phase, count, total};
}

// A window presenting `content` as its sheet `key`, as the duplicate finder does.
QWidget* presenting(const char* key, QWidget* content, QSize size) {
    auto* host = new QWidget;
    host->setFixedSize(120, 80);
    auto* sheets = new SheetHost(host);
    QMetaObject::invokeMethod(
        host, [sheets, key, content, size] { sheets->present(QString::fromLatin1(key), content, nullptr, size); },
        Qt::QueuedConnection);
    return host;
}

Gallery::Options sheet(const char* key) {
    Gallery::Options options;
    options.sheet = key;
    options.at = 0.8;
    return options;
}

std::vector<DuplicateFile> manyFiles() {
    return {copyAt(kHome + "/Desktop/Holiday 2024 copy.MOV", 1'840'000'000),
            copyAt(kHome + "/ISOs/debian-12.iso", 612'000'000),
            copyAt(kLong, 48'000'000),
            copyAt(kHostile, 9'400'000),
            copyAt(kHome + "/Pictures/Exports/batch 2/IMG_2041.JPG", 6'100'000),
            copyAt(kHome + "/Pictures/Exports/batch 3/IMG_2041.JPG", 6'100'000),
            copyAt(kHome + "/Pictures/Exports/batch 4/IMG_2041.JPG", 6'100'000)};
}

DuplicateTrashReport manyOutcomes() {
    DuplicateTrashReport report;
    report.id = QUuid::createUuid();
    report.outcomes = {
        {kHome + "/Desktop/Holiday 2024 copy.MOV", true, "Moved to Trash"},
        {kHome + "/ISOs/debian-12.iso", false, "No unchanged verified copy remains. Scan again."},
        {kLong, true, "Moved to Trash"},
        {kHostile, false, "Error trashing file: Permission denied"},
        {kHome + "/Pictures/Exports/batch 2/IMG_2041.JPG", true, "Moved to Trash"},
        {kHome + "/Pictures/Exports/batch 3/IMG_2041.JPG", false,
         "This file changed while its matching copy was checked. Scan again."},
    };
    report.logicalBytesMoved = 1'840'000'000 + 48'000'000 + 6'100'000;
    return report;
}

}  // namespace

// --- The window

GALLERY_WIDGET("duplicate-window-intro", window([](DuplicateScene&) {}), toolSheet());

GALLERY_WIDGET("duplicate-window-error", window([](DuplicateScene& s) {
                   s.setSearch({JobOutcome<DuplicateScanResult>::failed("unreadable"), std::nullopt, 0, 0});
                   s.runSearch();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-collecting", window([](DuplicateScene& s) {
                   s.setSearch(heldAt(DuplicateScanPhase::collecting, 48'211, 0));
                   s.runSearch();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-sampling", window([](DuplicateScene& s) {
                   s.setSearch(heldAt(DuplicateScanPhase::sampling, 1'204, 3'980));
                   s.runSearch();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-verifying", window([](DuplicateScene& s) {
                   s.model().chooseDuplicateScope(std::string("/"));
                   s.setSearch(heldAt(DuplicateScanPhase::verifying, 37, 112));
                   s.runSearch();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-results", window(searchSample), toolSheet());

// Further down the list: the long path and the hostile name.
GALLERY_WIDGET("duplicate-window-results-scrolled", window(searchSample, [](DuplicateResultsView& w) {
                   DuplicateGroupList* list = w.groupList();
                   list->scrollToOffset(list->scrollOffset() + list->cardRect(3).top() - list->cardRect(0).top());
               }),
               toolSheet());

// The second group: a hidden copy the file manager keeps, kept by the smart selection.
GALLERY_WIDGET("duplicate-window-locked-copy", window(searchSample, [](DuplicateResultsView& w) {
                   DuplicateGroupList* list = w.groupList();
                   list->scrollToOffset(list->scrollOffset() + list->cardRect(1).top() - list->cardRect(0).top());
               }),
               toolSheet());

// Copies on a disk without a Trash stay, with the plain reason, and are never selected.
GALLERY_WIDGET("duplicate-window-no-trash", window(searchNoTrash), toolSheet());

// A search text: the matching groups with the text marked in names and paths, matches first.
GALLERY_WIDGET("duplicate-window-search", window(searchSample, [](DuplicateResultsView& w) {
                   typeSearch(w, QStringLiteral("hero"));
               }),
               toolSheet());

// A long group: eight rows and the footer that shows more.
GALLERY_WIDGET("duplicate-window-paged", window(searchSample, [](DuplicateResultsView& w) {
                   typeSearch(w, QStringLiteral("IMG_2041"));
                   w.groupList()->scrollToOffset(1e6);
               }),
               toolSheet());

// The same group shown whole, with "Show fewer".
GALLERY_WIDGET("duplicate-window-paged-open", window(searchSample, [](DuplicateResultsView& w) {
                   typeSearch(w, QStringLiteral("IMG_2041"));
                   emit w.groupList()->rowLimitRequested(w.groupList()->group(0).id, 12);
                   w.groupList()->scrollToOffset(1e6);
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-no-match", window(searchSample, [](DuplicateResultsView& w) {
                   typeSearch(w, QStringLiteral("holiday"));
                   chooseSize(w, 3);
                   typeSearch(w, QStringLiteral(" in Rome"));
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-no-groups-at-size", window([](DuplicateScene& s) {
                   s.setSearch(found(resultOf({groupOf(48'000'000, {kLong, kHome + "/Pictures/hero.png"}, 'c')})));
                   s.runSearch();
               },
                                                             [](DuplicateResultsView& w) { chooseSize(w, 2); }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-moving", window([](DuplicateScene& s) {
                   searchSample(s);
                   s.setMove({{}, true, 2});
                   s.runMove();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-no-copies", window([](DuplicateScene& s) {
                   s.setSearch(found(resultOf({})));
                   s.runSearch();
               }),
               toolSheet());

GALLERY_WIDGET("duplicate-window-no-verified-copies", window([](DuplicateScene& s) {
                   s.setSearch(found(resultOf({}, 1234)));
                   s.runSearch();
               }),
               toolSheet());

// A move that left a copy: its group leaves the result, which is now empty; the report was closed.
GALLERY_WIDGET("duplicate-window-after-move", window([](DuplicateScene& s) {
                   s.setSearch(found(resultOf({groupOf(
                       3'000'000, {kHome + "/a.bin", kHome + "/b.bin", kHome + "/c.bin"}, 'z')})));
                   s.runSearch();
                   s.model().smartSelectDuplicates();
                   s.setMove({{kHome + "/c.bin"}, false, 0});
                   s.runMove();
                   s.model().dismissDuplicateTrashReport();
               }),
               toolSheet());

// The notice of an error without the refresh flag, which the model never publishes together with
// an empty result today; pictured on its own.
GALLERY_WIDGET("duplicate-notice-scan-again-to-refresh", [](const Gallery::Context&) {
    DuplicatesModelState::Search duplicates;
    duplicates.duplicateResult = std::make_shared<const DuplicateScanResult>(resultOf({}));
    duplicates.duplicateScanError =
        QStringLiteral("Some copies changed or could not be moved. Scan again to review those groups.");
    const DuplicateWindowRules::Notice notice = DuplicateWindowRules::noCopiesNotice(duplicates);
    auto* view = new DuplicateNoticeView(DuplicateNoticeView::noticeStyle());
    view->setContent(notice.symbol, notice.title, notice.description);
    view->setFixedSize(712, 260);
    return view;
});

// --- The sheets

GALLERY_WIDGET("duplicate-confirmation-one", [](const Gallery::Context& c) {
    return presenting(DuplicateTrashConfirmationView::kSheetKey,
                      new DuplicateTrashConfirmationView({copyAt(kHostile, 9'400'000)}, environment(c)),
                      DuplicateTrashConfirmationView::kSize);
}, sheet(DuplicateTrashConfirmationView::kSheetKey));

GALLERY_WIDGET("duplicate-confirmation-many", [](const Gallery::Context& c) {
    return presenting(DuplicateTrashConfirmationView::kSheetKey,
                      new DuplicateTrashConfirmationView(manyFiles(), environment(c)),
                      DuplicateTrashConfirmationView::kSize);
}, sheet(DuplicateTrashConfirmationView::kSheetKey));

GALLERY_WIDGET("duplicate-report-one", [](const Gallery::Context& c) {
    DuplicateTrashReport report;
    report.id = QUuid::createUuid();
    report.outcomes = {{kLong, true, "Moved to Trash"}};
    report.logicalBytesMoved = 48'000'000;
    return presenting(DuplicateTrashReportView::kSheetKey, new DuplicateTrashReportView(report, environment(c)),
                      DuplicateTrashReportView::kSize);
}, sheet(DuplicateTrashReportView::kSheetKey));

GALLERY_WIDGET("duplicate-report-many", [](const Gallery::Context& c) {
    return presenting(DuplicateTrashReportView::kSheetKey, new DuplicateTrashReportView(manyOutcomes(), environment(c)),
                      DuplicateTrashReportView::kSize);
}, sheet(DuplicateTrashReportView::kSheetKey));

// --- The keyboard: the groups are a stop of the Tab chain; the arrows walk the first card's header
// and copies to the second card's first copy, whose toggle shows the focus ring, and then its
// reveal button.
static QWidget* groupsCanvas() {
    DuplicateGroupList* list = Gallery::findShown<DuplicateGroupList>();
    return list ? list->canvas() : nullptr;
}

GALLERY_WIDGET("duplicate-window-keyboard-focus", window(searchSample),
               Gallery::keyboard(toolSheet(), groupsCanvas, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}));

GALLERY_WIDGET("duplicate-window-keyboard-focus-reveal", window(searchSample),
               Gallery::keyboard(toolSheet(), groupsCanvas, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}));
