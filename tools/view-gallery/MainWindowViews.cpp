// Gallery pictures of the whole main window content after a scan of a small fixture folder, at a
// wide and a compact width, and with a long folder name and a long notice. The scan runs for
// real; its stores write into a temporary home so a gallery run never touches the developer's
// own saved maps. The banners' picture shows a map made in memory with unmeasured items.

#include "Gallery.h"
#include "GalleryNodes.h"
#include "OfflineDiskMap.h"

#include "App/AppServices.h"
#include "App/ShellWindow.h"
#include "DiskMap/DiskMapModel.h"
#include "DiskMap/DiskMapModelServices.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/Recommendation.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewTimeline.h"
#include "Tools/ToolNavigation.h"
#include "MainWindow/MainWindowServices.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/Details/SidebarSections.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/TopBar.h"
#include "MainWindow/StatusViews/CapacityOverviewView.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "ViewKit/PaintedRowList.h"
#include "Platform/Settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace {

// The main window's content at rest, its main action the sidebar's Clean button.
Gallery::Options windowOptions() {
    Gallery::Options options{.at = 1.5, .margin = 0, .window = Gallery::WindowKind::application};
    options.mainButton = []() -> Gallery::MainAction {
        MainWindowView* view = Gallery::findShown<MainWindowView>();
        return view ? view->sidebar()->cleanButton() : nullptr;
    };
    // The map's list: the orbit's, or the explorer's.
    options.mainList = []() -> QWidget* {
        MainWindowView* view = Gallery::findShown<MainWindowView>();
        return view ? view->explorerPanel()->currentCanvasPage() : nullptr;
    };
    return options;
}

// The capacity of the disk the scanned folder is on, in every picture.
constexpr VolumeSpace kVolume{120'000'000'000, 500'000'000'000};

void writeFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray(size, 'x'));
}

// Everything a window content needs, kept alive with the picture's host.
struct Window {
    QTemporaryDir folder;
    MemorySettingsStore settings;
    // The application's services, as it makes them.
    AppServices services{settings, {}};
    std::unique_ptr<DiskMapModel> model;
    ToolNavigation navigation;
    std::unique_ptr<MainWindowState> state;
};

QWidget* windowContent(const Gallery::Context& context, QSize size, DiskMapModel& model, MainWindowState& state) {
    auto* host = new QWidget;
    host->setFixedSize(size);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sheets = new SheetHost(host);
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    layout->addWidget(new MainWindowView(model, state, *sheets, environment));
    return host;
}

// `setUp` runs on the scanned map, and `arrange` on the window's state, before the window
// content is made. `coverage`, when given, is what the scan reports its watcher follows.
QWidget* scannedWindow(const Gallery::Context& context, QSize size,
                       const QString& folderName = QStringLiteral("Projects"),
                       const std::function<void(DiskMapModel&)>& setUp = {},
                       const std::function<void(MainWindowState&)>& arrange = {},
                       std::optional<WatchCoverage> coverage = std::nullopt) {
    auto window = std::make_shared<Window>();
    const QString home = window->folder.path() + "/home";
    for (const char* variable : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        ::setenv(variable, QFile::encodeName(home + "/" + variable).constData(), 1);
    }
    const QString root = window->folder.path() + "/" + folderName;
    writeFile(root + "/tavrik/build/tavrik.o", 2'400'000);
    writeFile(root + "/tavrik/src/main.cpp", 300'000);
    writeFile(root + "/site/package.json", 2'000);
    writeFile(root + "/site/.next/cache/pages.bin", 1'800'000);
    writeFile(root + "/site/node_modules/react/index.js", 900'000);
    writeFile(root + "/photos/2024/holiday.raw", 1'500'000);
    writeFile(root + "/photos/2023/garden.raw", 700'000);
    writeFile(root + "/notes/ideas.md", 120'000);
    writeFile(root + "/archive.zip", 1'100'000);

    // The scan's own reading of the disk too: the map's capacity and the cards made from it show
    // the fixed figure, not the disk of the machine the picture is made on.
    DiskMapModelServices mapServices = window->services.diskMap();
    mapServices.scan = [scan = mapServices.scan, coverage](const std::string& folder,
                                                           const ScanCancellation& cancellation,
                                                           const DiskScanner::ProgressCallback& progress,
                                                           const DiskScanner::PartialCallback& partial) {
        const DiskScanner::PartialCallback fixedPartial =
            partial ? DiskScanner::PartialCallback([&partial](const DiskNodePtr& root, const VolumeSpace&,
                                                              const std::vector<LargeFile>& largest) {
                partial(root, kVolume, largest);
            })
                    : DiskScanner::PartialCallback();
        JobOutcome<DiskScanner::ScanOutcome> outcome = scan(folder, cancellation, progress, fixedPartial);
        if (outcome) outcome->snapshot.volume = kVolume;
        if (outcome && coverage) outcome->coverage = coverage;
        return outcome;
    };
    window->model = std::make_unique<DiskMapModel>(mapServices);
    // The disk's capacity as a fixed figure: the picture is the same whatever the disk holds now.
    MainWindowServices services = window->services.mainWindow();
    services.readVolume = [](const std::string&) { return std::optional<VolumeSpace>(kVolume); };
    // The window's jobs run at once, as in the offline map's pictures: the reading above reaches
    // the cards in the turns right after the window shows, so their figures roll in while the
    // picture's timeline runs. On a thread of its own, a reading that came late on a loaded
    // machine set a figure rolling after the picture was put at rest, caught half way.
    services.runInBackground = [](std::function<void()> job) { job(); };
    window->state = std::make_unique<MainWindowState>(*window->model, window->navigation, services);
    window->model->scan(QFile::encodeName(root).toStdString());
    QElapsedTimer waited;
    waited.start();
    while ((window->model->scanActivity().isScanning || !window->model->map().snapshot) && waited.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    if (setUp) setUp(*window->model);
    if (arrange) arrange(*window->state);
    QWidget* host = windowContent(context, size, *window->model, *window->state);
    // The capacity overview and the cards show the disk's free space when the folder was scanned.
    for (CapacityOverviewView* overview : host->findChildren<CapacityOverviewView*>())
        Gallery::markMovesWithTime(overview);
    for (MetricCard* card : host->findChildren<MetricCard*>()) Gallery::markMovesWithTime(card);
    // The model and the window state outlive the view: a child made after it is deleted after
    // it, and takes the last copy of `window` along.
    auto* keeper = new QObject(host);
    QObject::connect(keeper, &QObject::destroyed, [window]() mutable { window.reset(); });
    return host;
}

// A notice that holds a path: cut in the middle, the window keeps its width.
const QString kLongNotice = QStringLiteral(
    "Tavrik could not measure /home/pat/Client-Projects-Archive-2019-2024-final-copy/packages/frontend/"
    "node_modules/.cache/webpack/client-development. The location may have changed or require Full Disk Access.");

// The folder of project dependencies the banners' map may hold, a review item of the sidebar.
constexpr const char* kDependencies = "node_modules";
constexpr int64_t kDependencyBytes = 2'000'000'000;

// The scan-gap banner and the notice banner over a map made in memory; with `reviewSelected`, the
// map also holds a folder of project dependencies, whose review item is selected (the sidebar
// then shows its review note).
QWidget* bannersWindow(const Gallery::Context& context, QSize size, bool reviewSelected = false) {
    // The offline map's scan reports the folders it found as the scanner would, which the
    // sidebar's recommendations are made from.
    const auto adjust = [reviewSelected](DiskMapModelServices& services) {
        if (!reviewSelected) return;
        services.scan = [scan = services.scan](const std::string& path, const ScanCancellation& cancel,
                                                const DiskScanner::ProgressCallback& progress,
                                                const DiskScanner::PartialCallback& partial) {
            JobOutcome<DiskScanner::ScanOutcome> outcome = scan(path, cancel, progress, partial);
            if (outcome) outcome->snapshot.discoveredDirectories[path + "/" + kDependencies] = kDependencyBytes;
            return outcome;
        };
    };
    auto map = std::make_shared<OfflineDiskMap>(adjust);
    const std::string root = map->folder();
    const auto file = [&](const char* name, int64_t bytes, DiskCategory category) {
        return Gallery::node(root + "/" + name, bytes, category, false);
    };
    std::vector<DiskNodePtr> children{file("Movies.mov", 5'000'000'000, DiskCategory::files),
                                      file("model.gguf", 3'000'000'000, DiskCategory::models),
                                      file("cache.bin", 1'000'000'000, DiskCategory::safe)};
    int64_t total = 9'000'000'000;
    if (reviewSelected) {
        children.push_back(Gallery::node(root + "/" + kDependencies, kDependencyBytes, DiskCategory::build, true));
        total += kDependencyBytes;
    }
    map->show(Gallery::node(root, total, DiskCategory::files, true, children), 12);
    map->model().setScanError(kLongNotice);
    if (reviewSelected) {
        std::set<std::string> review;
        for (const Recommendation& item : map->model().map().recommendations)
            if (item.kind == RecommendationKind::review) review.insert(item.id);
        map->model().setSelectedIDs(review);
    }
    QWidget* host = windowContent(context, size, map->model(), map->state());
    auto* keeper = new QObject(host);
    QObject::connect(keeper, &QObject::destroyed, [map]() mutable { map.reset(); });
    return host;
}

}  // namespace

GALLERY_WIDGET("main-window-wide", [](const Gallery::Context& c) { return scannedWindow(c, QSize(1500, 900)); },
               windowOptions());
GALLERY_WIDGET("main-window-long-name",
               [](const Gallery::Context& c) {
                   return scannedWindow(c, QSize(1200, 800), QStringLiteral("Client-Projects-Archive-2019-2024-final-copy"),
                                        [](DiskMapModel& model) { model.setScanError(kLongNotice); });
               },
               windowOptions());
// The explanation of the space outside the map, after a stopped scan (with its "Scan again").
GALLERY_WIDGET(
    "main-window-unmapped-popover",
    [](const Gallery::Context& c) {
        auto map = std::make_shared<OfflineDiskMap>();
        map->show(Gallery::node(map->folder(), 9'000'000'000, DiskCategory::files, true));
        QWidget* host = windowContent(c, QSize(1200, 800), map->model(), map->state());
        map->state().sheetsState().setShowingUnmappedExplanation(true);
        auto* keeper = new QObject(host);
        QObject::connect(keeper, &QObject::destroyed, [map]() mutable { map.reset(); });
        return host;
    },
    windowOptions());
GALLERY_WIDGET("main-window-banners", [](const Gallery::Context& c) { return bannersWindow(c, QSize(1200, 800)); },
               windowOptions());
// Both banners at the window's smallest, with a review item selected: the sidebar's note and
// footer stay whole, and its list gives up its room first.
GALLERY_WIDGET("main-window-banners-review-smallest",
               [](const Gallery::Context& c) {
                   return bannersWindow(c, QSize(ShellWindow::kMinimumWidth, ShellWindow::kContentMinimumHeight), true);
               },
               windowOptions());
GALLERY_WIDGET("main-window-compact", [](const Gallery::Context& c) { return scannedWindow(c, QSize(1120, 720)); },
               windowOptions());
// A search with matches, in the orbit and in the list: the search row keeps its field and its
// clear button whole beside the count wherever the window is narrow.
GALLERY_WIDGET("main-window-search",
               [](const Gallery::Context& c) {
                   return scannedWindow(c, QSize(1200, 800), QStringLiteral("Projects"), {}, [](MainWindowState& state) {
                       state.explorerState().setExplorerSearch(QStringLiteral("s"));
                   });
               },
               windowOptions());
GALLERY_WIDGET("main-window-search-list",
               [](const Gallery::Context& c) {
                   return scannedWindow(c, QSize(1200, 800), QStringLiteral("Projects"), {}, [](MainWindowState& state) {
                       state.chooseMode(ExplorerRules::ModeAction::list);
                       state.explorerState().setExplorerSearch(QStringLiteral("s"));
                   });
               },
               windowOptions());
// The content at the smallest the window lets it be, in each map mode.
namespace {
QWidget* smallestWindow(const Gallery::Context& context, ExplorerRules::ModeAction mode) {
    return scannedWindow(context, QSize(ShellWindow::kMinimumWidth, ShellWindow::kContentMinimumHeight),
                         QStringLiteral("Projects"), {}, [mode](MainWindowState& state) { state.chooseMode(mode); });
}
}  // namespace
GALLERY_WIDGET("main-window-minimum", [](const Gallery::Context& c) { return smallestWindow(c, ExplorerRules::ModeAction::orbit); },
               windowOptions());
GALLERY_WIDGET("main-window-minimum-list",
               [](const Gallery::Context& c) { return smallestWindow(c, ExplorerRules::ModeAction::list); },
               windowOptions());
GALLERY_WIDGET("main-window-minimum-map", [](const Gallery::Context& c) { return smallestWindow(c, ExplorerRules::ModeAction::map); },
               windowOptions());
// A map of more folders than its watcher may watch, at the smallest: the summary says, in its
// longest form, what it does not follow.
GALLERY_WIDGET(
    "main-window-minimum-partly-followed",
    [](const Gallery::Context& c) {
        return scannedWindow(c, QSize(ShellWindow::kMinimumWidth, ShellWindow::kContentMinimumHeight),
                             QStringLiteral("Projects"), {}, {}, WatchCoverage{true, 155'493, 21'204});
    },
    windowOptions());

// The keyboard in the main window: each picture takes the focus where Tab would bring it and
// presses the keys a user would, so the focus ring is seen on each kind of control.
namespace {

MainWindowView* shownWindow() { return Gallery::findShown<MainWindowView>(); }

// The scanned window laid out in a map mode from the start.
QWidget* windowIn(const Gallery::Context& context, ExplorerRules::ModeAction mode) {
    return scannedWindow(context, QSize(1200, 800), QStringLiteral("Projects"), {},
                         [mode](MainWindowState& state) { state.chooseMode(mode); });
}

QWidget* inLayout(const std::function<QWidget*(MainWindowView&)>& target) {
    MainWindowView* view = shownWindow();
    return view ? target(*view) : nullptr;
}

RecommendationSection* safeSection(MainWindowView& view) {
    for (RecommendationSection* section : view.sidebar()->findChildren<RecommendationSection*>())
        if (section->isVisible()) return section;
    return nullptr;
}

Gallery::Options keys(std::function<QWidget*()> target, std::vector<int> pressed = {}) {
    return Gallery::keyboard(windowOptions(), std::move(target), std::move(pressed));
}

}  // namespace

GALLERY_WIDGET("main-window-keyboard-treemap", [](const Gallery::Context& c) { return windowIn(c, ExplorerRules::ModeAction::map); },
               keys([] { return inLayout([](MainWindowView& v) -> QWidget* { return v.treemap(); }); },
                    {Qt::Key_Right, Qt::Key_Down}));
GALLERY_WIDGET("main-window-keyboard-list-rows", [](const Gallery::Context& c) { return windowIn(c, ExplorerRules::ModeAction::list); },
               keys([] { return inLayout([](MainWindowView& v) -> QWidget* { return v.explorerList()->listWidget(); }); },
                    {Qt::Key_Down, Qt::Key_Right}));
GALLERY_WIDGET("main-window-keyboard-list-sort", [](const Gallery::Context& c) { return windowIn(c, ExplorerRules::ModeAction::list); },
               keys([] { return inLayout([](MainWindowView& v) -> QWidget* { return v.explorerList(); }); },
                    {Qt::Key_Right}));
GALLERY_WIDGET("main-window-keyboard-orbit", [](const Gallery::Context& c) { return windowIn(c, ExplorerRules::ModeAction::orbit); },
               keys([] { return inLayout([](MainWindowView& v) { return v.orbitMap()->ringWidget(); }); },
                    {Qt::Key_Right, Qt::Key_Right}));
GALLERY_WIDGET("main-window-keyboard-card", [](const Gallery::Context& c) { return scannedWindow(c, QSize(1200, 800)); },
               keys([]() -> QWidget* { return shownWindow() ? shownWindow()->metricCard(1) : nullptr; }));
GALLERY_WIDGET("main-window-keyboard-layout-switch",
               [](const Gallery::Context& c) { return windowIn(c, ExplorerRules::ModeAction::orbit); },
               keys([] { return inLayout([](MainWindowView& v) { return v.modeButton(1); }); }));
GALLERY_WIDGET("main-window-keyboard-legend", [](const Gallery::Context& c) { return scannedWindow(c, QSize(1200, 1000)); },
               keys([]() -> QWidget* {
                   return shownWindow() ? shownWindow()->findChild<QWidget*>(QStringLiteral("legend")) : nullptr;
               },
                    {Qt::Key_Right}));
GALLERY_WIDGET("main-window-keyboard-recommendation",
               [](const Gallery::Context& c) { return scannedWindow(c, QSize(1200, 800)); },
               keys([]() -> QWidget* {
                   MainWindowView* view = shownWindow();
                   RecommendationSection* section = view ? safeSection(*view) : nullptr;
                   return section ? section->findChild<HoverRow*>(QString(), Qt::FindChildrenRecursively) : nullptr;
               }));
// A recommendation's check box, checked, with the keyboard on it: the ring stands clear of the box.
GALLERY_WIDGET("main-window-keyboard-recommendation-checked",
               [](const Gallery::Context& c) { return scannedWindow(c, QSize(1200, 800)); },
               keys([]() -> QWidget* {
                   MainWindowView* view = shownWindow();
                   RecommendationSection* section = view ? safeSection(*view) : nullptr;
                   QCheckBox* box = section ? section->findChild<QCheckBox*>() : nullptr;
                   if (box && !box->isChecked()) box->click();
                   return box;
               }));

// A rescan asked for with the pointer: the map takes the keys as the scan ends, a move of the
// program's, and shows no focus ring (the keyboard was never used).
namespace {
ManualTimeline* rescannedTimeline = nullptr;
}  // namespace
GALLERY_WIDGET(
    "main-window-rescanned-by-pointer",
    [](const Gallery::Context& c) {
        rescannedTimeline = c.timeline;
        return windowIn(c, ExplorerRules::ModeAction::map);
    },
    [] {
        Gallery::Options options = windowOptions();
        options.shown = [] {
            MainWindowView* view = shownWindow();
            if (!view || !rescannedTimeline) return;
            // The click gives the button the keys, as a click on a push button does, and rescans.
            QAbstractButton* scan = view->topBar()->scanButton();
            scan->setFocus(Qt::MouseFocusReason);
            const QPoint centre = scan->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, centre, scan->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(scan, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, centre, scan->mapToGlobal(centre), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(scan, &release);
            // Until the new map holds the keys, the picture's time running meanwhile.
            const auto mapHasKeys = [view] {
                QWidget* map = view->explorerPanel()->mapKeyboardTarget();
                return map && map->hasFocus() && !view->isWaitingForMapFrame() && !view->isRefreshPending();
            };
            QElapsedTimer waited;
            waited.start();
            while (!mapHasKeys() && waited.elapsed() < 20'000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                rescannedTimeline->advance(0.02);
            }
            if (!mapHasKeys()) std::fprintf(stderr, "view-gallery: the rescanned map never took the keys\n");
            // What the new map set moving comes to rest, and its last frames are drawn.
            rescannedTimeline->advance(3);
            QEventLoop frames;
            QTimer::singleShot(10 * AnimationTicker::kFrameIntervalMs, &frames, &QEventLoop::quit);
            frames.exec();
        };
        return options;
    }());
