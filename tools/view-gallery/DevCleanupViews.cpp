// Gallery pictures of the developer cleanup window (searching, a long group of node folders, a
// folder measured only in part, after a move that left one folder behind, the empty states) and
// of the two sheets around a move to the Trash, each presented through the sheet host as the
// tool window does, with paths that are long, hostile (markup, an ampersand, an argument marker,
// a byte that is no UTF-8) or plain.

#include "Gallery.h"

#include "DiskMap/FolderChooser.h"
#include "Platform/FileManagerHandOff.h"
#include "ToolWindows/DevCleanup/DevCleanupGroupList.h"
#include "ToolWindows/DevCleanup/DevCleanupSheets.h"
#include "ToolWindows/DevCleanup/DevCleanupView.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/SheetHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <thread>

namespace {

using Gallery::environment;
using Gallery::presenting;
using Gallery::sheet;

// `options` for the window itself: a tool window (a sheet of the main window).
Gallery::Options inTool(Gallery::Options options) {
    options.window = Gallery::WindowKind::tool;
    return options;
}

Gallery::Options toolWindow() {
    return inTool({});
}

const std::string kHostile = "/home/pat/code/<b>&%1 caf\xC3\xA9 \xFF/target";
const std::string kLong =
    "/home/pat/Projects/an-extremely-long-project-name-that-keeps-going/packages/frontend/apps/web/"
    "workspaces/storefront/node_modules";

DevCleanupItem item(const std::string& path, DevCleanupKind kind, int64_t bytes, int64_t unreadable = 0) {
    DevCleanupItem i;
    i.path = path;
    i.kind = kind;
    i.bytes = bytes;
    i.unreadableItems = unreadable;
    return i;
}

std::vector<DevCleanupItem> selection() {
    return {item("/home/pat/code/shop/node_modules", DevCleanupKind::node, 1'500'000'000),
            item(kLong, DevCleanupKind::node, 912'000'000),
            item(kHostile, DevCleanupKind::rust, 640'000'000),
            item("/home/pat/code/ml/.venv", DevCleanupKind::python, 230'000'000),
            item("/home/pat/code/cli/.build", DevCleanupKind::swift, 48'000'000),
            item("/home/pat/code/site/.next", DevCleanupKind::next, 0)};
}

// --- The window over a model whose search and move answer from the picture's fixture

class NoChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string&, const QString&) override { return std::nullopt; }
};

// A model of its own per picture (owned by the window), whose search finds `items` under
// /home/pat/code, and whose move leaves the folders of `stays` where they are.
struct Fixture {
    std::string scope = "/home/pat/code";
    std::vector<DevCleanupItem> items;
    int64_t unreadable = 0;
    std::set<std::string> stays;
    bool holdSearch = false;  // the search reports progress and runs until the window goes
    bool noThreads = false;   // work is refused as `std::thread` refuses it when none can be had
};

DevCleanupModel* makeModel(const Fixture& fixture) {
    DevCleanupModelServices services;
    services.home = "/home/pat";
    services.scan = [fixture](const std::string&, const ScanCancellation& cancellation,
                              const DevCleanupScanner::Progress& progress) {
        if (fixture.holdSearch) {
            progress(DevCleanupScanPhase::discovering, "/home/pat/code", 1, 0);
            progress(DevCleanupScanPhase::measuring, "Checking generated folders", 0, 214);
            progress(DevCleanupScanPhase::measuring, "/home/pat/code/storefront/packages/web/node_modules", 57, 214);
            while (!cancellation.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return JobOutcome<DevCleanupResult>::cancelled();
        }
        std::vector<DevCleanupItem> items = fixture.items;
        std::stable_sort(items.begin(), items.end(),
                         [](const DevCleanupItem& a, const DevCleanupItem& b) { return a.bytes > b.bytes; });
        DevCleanupResult result = DevCleanupResult::assembled(fixture.scope, std::move(items), fixture.unreadable);
        // One moment for every picture, so two pictures of a scene agree whenever they are made.
        result.scannedAt = Timestamp(std::chrono::seconds(1'709'647'620));  // 2024-03-05 14:07 UTC
        return JobOutcome<DevCleanupResult>(std::move(result));
    };
    services.moveToTrash = [fixture](const std::vector<DevCleanupItem>& items, const std::string&,
                                     const DevCleanupTrashExecutor::Progress&) {
        DevCleanupReport report{QUuid::createUuid(), {}};
        for (const DevCleanupItem& i : items) {
            const bool moved = !fixture.stays.contains(i.path);
            report.moves.push_back(
                {i.path, moved, moved ? "Moved to Trash" : "This folder changed or no longer matches. Scan again."});
        }
        return report;
    };
    // A held search runs on a thread of its own until the model stops it; the rest at once.
    services.runInBackground = [hold = fixture.holdSearch, refuse = fixture.noThreads](std::function<void()> job) {
        if (refuse) throw std::system_error(EAGAIN, std::generic_category(), "thread");
        if (hold) {
            std::thread(std::move(job)).detach();
        } else {
            job();
        }
    };
    return new DevCleanupModel(std::move(services));
}

// Runs the event loop until `done`, at most a second.
template <typename Done>
void settle(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

DevCleanupView* window(DevCleanupModel* model, const Gallery::Context& c) {
    static NoChooser chooser;
    auto* view = new DevCleanupView(*model, chooser, environment(c), "/home/pat");
    model->setParent(view);  // goes with the window
    return view;
}

// Searched, before anything is selected.
DevCleanupModel* searched(const Fixture& fixture) {
    DevCleanupModel* model = makeModel(fixture);
    model->setScope(fixture.scope);
    settle([model] { return model->scanState().result != nullptr; });
    return model;
}

std::vector<DevCleanupItem> workspace() {
    std::vector<DevCleanupItem> items = {
        item("/home/pat/code/storefront/node_modules", DevCleanupKind::node, 1'840'000'000),
        item("/home/pat/code/storefront/apps/admin/node_modules", DevCleanupKind::node, 612'000'000),
        item("/home/pat/code/storefront/.next", DevCleanupKind::next, 287'000'000),
        item("/home/pat/code/ripgrep-fork/target", DevCleanupKind::rust, 3'120'000'000),
        item("/home/pat/code/tiny-cli/target", DevCleanupKind::rust, 94'000'000),
        item("/home/pat/code/ml-notebooks/.venv", DevCleanupKind::python, 1'230'000'000),
        item("/home/pat/code/scraper/venv", DevCleanupKind::python, 188'000'000),
        item("/home/pat/code/swift-tools/.build", DevCleanupKind::swift, 402'000'000),
    };
    return items;
}

// 95 node folders of one monorepo and a Rust build.
Fixture monorepo() {
    Fixture fixture;
    for (int i = 0; i < 95; ++i) {
        fixture.items.push_back(item("/home/pat/code/monorepo/packages/package-" + std::to_string(i) + "/node_modules",
                                     DevCleanupKind::node, 900'000'000 - i * 8'700'000));
    }
    fixture.items.push_back(item("/home/pat/code/ripgrep-fork/target", DevCleanupKind::rust, 3'120'000'000));
    return fixture;
}

// The workspace searched, then three folders moved, one of which stayed.
DevCleanupModel* movedWithOneLeft() {
    Fixture fixture;
    fixture.items = workspace();
    fixture.stays = {"/home/pat/code/storefront/apps/admin/node_modules"};
    DevCleanupModel* model = searched(fixture);
    model->selectPaths({"/home/pat/code/storefront/node_modules", "/home/pat/code/storefront/apps/admin/node_modules",
                        "/home/pat/code/ripgrep-fork/target"});
    model->moveSelectedToTrash();
    settle([model] { return model->move().report.has_value(); });
    return model;
}

}  // namespace

GALLERY_WIDGET("dev-cleanup-window-scanning", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.holdSearch = true;
    DevCleanupModel* model = makeModel(fixture);
    DevCleanupView* view = window(model, c);
    model->scan();
    settle([model] { return model->scanState().measuredFolders > 0; });
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-95-node-folders", [](const Gallery::Context& c) {
    DevCleanupModel* model = searched(monorepo());
    model->selectPaths({"/home/pat/code/monorepo/packages/package-0/node_modules",
                        "/home/pat/code/monorepo/packages/package-2/node_modules"});
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-95-node-folders-end-of-page", [](const Gallery::Context& c) {
    DevCleanupModel* model = searched(monorepo());
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    // The end of the first page, with the offer of the next.
    QMetaObject::invokeMethod(
        view,
        [view] {
            view->groups()->list()->scrollTo(DevCleanupGroupList::moreID(DevCleanupKind::node),
                                             PaintedRowList::Alignment::centre, Animation::none());
        },
        Qt::QueuedConnection);
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-unreadable-row", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.items = workspace();
    fixture.items[1].unreadableItems = 3;  // storefront/apps/admin/node_modules
    fixture.unreadable = 3;
    DevCleanupModel* model = searched(fixture);
    model->selectPaths({"/home/pat/code/storefront/node_modules", "/home/pat/code/ml-notebooks/.venv"});
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, toolWindow());

// Names too long for their rows and the scope bar: a project's, a folder's, their paths and the
// folder searched, each shortened to the room it has.
GALLERY_WIDGET("dev-cleanup-window-long-names", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.scope = "/home/pat/Projects/clients/an-agency-with-a-long-name/archived-engagements-2019-2024/code";
    const std::string project =
        fixture.scope + "/a-storefront-project-whose-name-goes-on-and-on-well-past-the-row-it-is-listed-in-the-window";
    fixture.items = {item(project + "/services/checkout/"
                                    "a-virtual-environment-named-far-too-thoroughly-for-the-row-it-shows-in-the-window-of-this-tool-"
                                    "and-for-any-window-the-tool-could-open-on-a-screen-of-any-size",
                          DevCleanupKind::python, 1'840'000'000),
                     item(project + "/node_modules", DevCleanupKind::node, 612'000'000)};
    DevCleanupView* view = window(searched(fixture), c);
    view->refreshNow();
    return view;
}, toolWindow());

// A folder on a disk without a Trash: locked, with the warning mark, and left out of "Select all".
GALLERY_WIDGET("dev-cleanup-window-no-trash-row", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.items = workspace();
    fixture.items[1].noTrash = TrashRefusal::noTrash();  // storefront/apps/admin/node_modules
    DevCleanupModel* model = searched(fixture);
    std::set<std::string> all;
    for (const DevCleanupItem& item : fixture.items) all.insert(item.path);
    model->selectPaths(all);
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-after-partial-move", [](const Gallery::Context& c) {
    DevCleanupModel* model = movedWithOneLeft();
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, inTool(sheet(DevCleanupSheets::kReportKey)));

GALLERY_WIDGET("dev-cleanup-window-after-partial-move-closed", [](const Gallery::Context& c) {
    DevCleanupModel* model = movedWithOneLeft();
    model->dismissReport();
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-no-matches", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.items = workspace();
    DevCleanupModel* model = searched(fixture);
    model->selectPaths({"/home/pat/code/storefront/node_modules"});
    DevCleanupView* view = window(model, c);
    view->searchField()->setText(QStringLiteral("kotlin"));
    view->refreshNow();
    return view;
}, toolWindow());

// Stopped once on screen: the window starts its search as it appears, which in a tool window is
// a few turns after its main window does, so the stop waits for the window's own appearance.
GALLERY_WIDGET("dev-cleanup-window-stopped", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.holdSearch = true;
    return window(makeModel(fixture), c);
}, inTool({.shown = [] {
    DevCleanupView* view = Gallery::findShown<DevCleanupView>();
    if (auto* model = view ? view->findChild<DevCleanupModel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        model->stop();
}}));

GALLERY_WIDGET("dev-cleanup-window-no-thread", [](const Gallery::Context& c) {
    Fixture fixture;
    fixture.noThreads = true;
    DevCleanupModel* model = makeModel(fixture);
    DevCleanupView* view = window(model, c);
    model->scan();
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET("dev-cleanup-window-nothing-found", [](const Gallery::Context& c) {
    DevCleanupModel* model = searched(Fixture{});
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}, toolWindow());

GALLERY_WIDGET(
    "dev-cleanup-confirmation",
    [](const Gallery::Context& c) {
        return presenting(DevCleanupSheets::kConfirmationKey,
                          new DevCleanupConfirmationView(selection(), environment(c)),
                          DevCleanupConfirmationView::kSize);
    },
    sheet(DevCleanupSheets::kConfirmationKey));

GALLERY_WIDGET(
    "dev-cleanup-confirmation-one",
    [](const Gallery::Context& c) {
        return presenting(DevCleanupSheets::kConfirmationKey,
                          new DevCleanupConfirmationView({selection().front()}, environment(c)),
                          DevCleanupConfirmationView::kSize);
    },
    sheet(DevCleanupSheets::kConfirmationKey));

GALLERY_WIDGET(
    "dev-cleanup-confirmation-empty",
    [](const Gallery::Context& c) {
        return presenting(DevCleanupSheets::kConfirmationKey,
                          new DevCleanupConfirmationView({}, environment(c)),
                          DevCleanupConfirmationView::kSize);
    },
    sheet(DevCleanupSheets::kConfirmationKey));

GALLERY_WIDGET(
    "dev-cleanup-report",
    [](const Gallery::Context& c) {
        DevCleanupReport report;
        report.id = QUuid::createUuid();
        report.moves = {
            {"/home/pat/code/shop/node_modules", true, "Moved to Trash"},
            {kLong, true, "Moved to Trash"},
            {kHostile, false, "Files inside this folder changed or could not be read. Scan again."},
            {"/home/pat/code/ml/.venv", true, "Moved to Trash"}};
        return presenting(DevCleanupSheets::kReportKey, new DevCleanupReportView(report, environment(c)),
                          DevCleanupReportView::kSize);
    },
    sheet(DevCleanupSheets::kReportKey));

GALLERY_WIDGET(
    "dev-cleanup-report-all-moved",
    [](const Gallery::Context& c) {
        DevCleanupReport report;
        report.id = QUuid::createUuid();
        report.moves = {{"/home/pat/code/shop/node_modules", true, "Moved to Trash"},
                        {"/home/pat/code/cli/.build", true, "Moved to Trash"}};
        return presenting(DevCleanupSheets::kReportKey, new DevCleanupReportView(report, environment(c)),
                          DevCleanupReportView::kSize);
    },
    sheet(DevCleanupSheets::kReportKey));

// The keyboard on the cards: the third folder's selection button holds the focus ring; and
// "Choose Folder" of the scope bar, a borderless button, with the ring.
static DevCleanupView* searchedMonorepo(const Gallery::Context& c) {
    DevCleanupModel* model = searched(monorepo());
    model->selectPaths({"/home/pat/code/monorepo/packages/package-0/node_modules"});
    DevCleanupView* view = window(model, c);
    view->refreshNow();
    return view;
}

GALLERY_WIDGET("dev-cleanup-window-keyboard-focus", searchedMonorepo,
               Gallery::keyboard(
                   toolWindow(),
                   [] {
                       DevCleanupGroupList* list = Gallery::findShown<DevCleanupGroupList>();
                       return list ? static_cast<QWidget*>(list->list()) : nullptr;
                   },
                   {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}));

GALLERY_WIDGET("dev-cleanup-window-keyboard-focus-scope-bar", searchedMonorepo, Gallery::keyboard(toolWindow(), [] {
                   DevCleanupView* view = Gallery::findShown<DevCleanupView>();
                   return view ? static_cast<QWidget*>(view->chooseFolderButton()) : nullptr;
               }));
