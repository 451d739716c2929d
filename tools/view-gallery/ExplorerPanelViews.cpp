// Gallery pictures of the explorer card: each layout, a search with its matches, five folders
// entered, Cleanup colouring, the compact strip of a short window, and the no-map panel.

#include "Gallery.h"
#include "GalleryNodes.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/MainWindowState.h"
#include "OfflineDiskMap.h"
#include "Platform/Paths.h"
#include "Scanning/DirectoryWalk.h"

#include <functional>
#include <set>

namespace {

// Decimal gigabyte, so 3 * kGB is 3,000,000,000 bytes and sits on the same scale as the sizes
// written out in full, such as 900'000'000. The 64-bit type keeps the products below from
// overflowing a 32-bit int.
constexpr int64_t kGB = 1'000'000'000;

// A node as the gallery builds them; a folder given 0 bytes holds the sum of its children.
DiskNodePtr node(const std::string& path, int64_t bytes, DiskCategory category, bool folder,
                 std::vector<DiskNodePtr> children = {}) {
    // Zero means "add up the children", so a folder with no children stays at 0, and a non-zero
    // size is kept even when the children add up to less: Library is 48 GB although its one child
    // holds 21 GB.
    if (bytes == 0)
        for (const DiskNodePtr& child : children)
            bytes += child->bytes;
    // The children are moved away here, so their sizes have to be summed before this call.
    return Gallery::node(path, bytes, category, folder, std::move(children));
}

// A home folder with a deep project, as a finished scan shows it.
DiskNodePtr homeFolder(const std::string& home) {
    // The project is built from the innermost folder outwards, because a folder passed 0 bytes
    // takes its size from children that must already exist.
    const std::string deep = home + "/Projects/tavrik/build-output/cache/objects";
    // 3 GB and 0.9 GB give 3.9 GB. The sums then grow level by level: cache 4.9 GB with tmp,
    // build-output 5.3 GB with the report, tavrik 7.3 GB with src, Projects 10.3 GB with notes.
    DiskNodePtr objects = node(deep, 0, DiskCategory::build, true,
                               {node(deep + "/pack-2f1e.pack", 3 * kGB, DiskCategory::build, false),
                                node(deep + "/index & journal.db", 900'000'000, DiskCategory::build, false)});
    DiskNodePtr cache = node(home + "/Projects/tavrik/build-output/cache", 0, DiskCategory::build, true,
                             {objects, node(home + "/Projects/tavrik/build-output/cache/tmp", kGB, DiskCategory::safe, true,
                                            {node(home + "/Projects/tavrik/build-output/cache/tmp/a.o", kGB,
                                                  DiskCategory::safe, false)})});
    DiskNodePtr build = node(home + "/Projects/tavrik/build-output", 0, DiskCategory::build, true,
                             {cache, node(home + "/Projects/tavrik/build-output/report.html", 400'000'000,
                                          DiskCategory::build, false)});
    DiskNodePtr tavrik = node(home + "/Projects/tavrik", 0, DiskCategory::build, true,
                              {build, node(home + "/Projects/tavrik/src", 2 * kGB, DiskCategory::files, true,
                                           {node(home + "/Projects/tavrik/src/main.cpp", 2 * kGB,
                                                 DiskCategory::files, false)})});
    DiskNodePtr projects = node(home + "/Projects", 0, DiskCategory::build, true,
                                {tavrik, node(home + "/Projects/notes", 3 * kGB, DiskCategory::files, true,
                                              {node(home + "/Projects/notes/notes.md", 3 * kGB,
                                                    DiskCategory::files, false)})});
    std::vector<DiskNodePtr> children = {
        node(home + "/Library", 48 * kGB, DiskCategory::system, true,
             {node(home + "/Library/Caches", 21 * kGB, DiskCategory::safe, true)}),
        projects,
        node(home + "/Models", 22 * kGB, DiskCategory::models, true),
        node(home + "/Movies", 14 * kGB, DiskCategory::files, true),
        node(home + "/.docker", 9 * kGB, DiskCategory::docker, true),
        node(home + "/.claude", 4 * kGB, DiskCategory::agent, true),
        node(home + "/Downloads", 3 * kGB, DiskCategory::files, true),
        node(home + "/node_modules", 5 * kGB, DiskCategory::build, true,
             {node(home + "/node_modules/react", 5 * kGB, DiskCategory::build, true)}),
        node(home + "/ubuntu-24.04-desktop-amd64.iso", 6 * kGB, DiskCategory::files, false),
        node(home + "/Screenshot 2026-03-01 at 10.42.17 — the very long name of a picture.png", 800'000'000,
             DiskCategory::files, false),
    };
    // The paths are gathered before the summary node is appended, so the set names just the real
    // entries of the home folder and not the summary itself.
    std::set<std::string> mapped;
    for (const DiskNodePtr& child : children)
        mapped.insert(child->path);
    children.push_back(DiskScanner::makeSummaryNode(home, 2 * kGB, DiskCategory::files, false, mapped));
    // Passing 0 makes the root the sum of all its children, the summary node included, so adding
    // or resizing an entry above needs no change here.
    return node(home, 0, DiskCategory::files, true, std::move(children));
}

// The pictures fill this by position, so reordering the fields or inserting one in the middle
// changes what their braces mean. A trailing field with a default leaves them as they are.
struct Scene {
    QSize size{1100, 780};
    bool map = true;
    // May be empty. It runs once the panel exists, so it acts on a panel already on show and not
    // on a state prepared beforehand.
    std::function<void(MainWindowState&, OfflineDiskMap&)> setUp;
    bool compact = false;
    // Read only when `map` is true; without a map there is no folder to be empty.
    bool emptyFolder = false;
};

// Owns the offline map and the panel; the panel goes first.
class Holder : public QWidget {
public:
    Holder(const Gallery::Context& context, const Scene& scene) {
        // The folder is shown before the panel is made, so the panel is built on a model that
        // already has its map. With `map` false the model is left as it starts.
        if (scene.map)
            map_.show(scene.emptyFolder ? node(map_.folder(), 0, DiskCategory::files, true) : homeFolder(map_.folder()));
        ViewEnvironment environment;
        environment.timeline = context.timeline;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        panel_ = new ExplorerPanel(map_.state(), map_.model(), environment, this);
        panel_->setCompactLegend(scene.compact);
        column->addWidget(panel_);
        if (scene.setUp) scene.setUp(map_.state(), map_);
        // One pass may queue further events, so several are run to let the effects of the set-up
        // reach the panel. The fixed count ends the loop even if something keeps posting events.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        setFixedSize(scene.size);
    }
    // The panel refers to the state and model inside map_. Left to Qt, it would be deleted by the
    // QWidget base destructor, after map_ is already gone. Deleting it here also takes it off the
    // parent's child list, so it is not deleted twice.
    ~Holder() override { delete panel_; }

private:
    OfflineDiskMap map_;
    ExplorerPanel* panel_ = nullptr;
};

// The scene is usually a temporary that ends with the caller's statement, so Holder may use it
// only during construction and must not keep a reference to it.
QWidget* make(const Gallery::Context& context, const Scene& scene) { return new Holder(context, scene); }

// Looks at direct children only and returns the first with exactly this name, or null. The folder
// itself must not be null.
DiskNodePtr childNamed(const DiskNodePtr& folder, const std::string& name) {
    for (const DiskNodePtr& child : folder->children)
        if (child->name == name) return child;
    return nullptr;
}

// Each name is looked up in the folder displayed at that moment, so the names must run from parent
// to child. One that is not found is skipped and the next is sought in the same folder, which
// leaves the picture at a shallower level.
void enterFolders(MainWindowState& state, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const DiskNodePtr child = childNamed(state.explorerState().displayedRoot(), name))
            state.openNode(child);
        // Lets queued work from opening the folder run before the displayed root is read again.
        QCoreApplication::processEvents();
    }
}

// Shared by all the pictures below, so a change to either value alters every one of them.
const Gallery::Options kSettled{.at = 1.5, .margin = 16};

// The explorer, as wide as in a 1400-point window, showing a node_modules folder's card.
QWidget* opaqueFolder(const Gallery::Context& context, int height) {
    return make(context, Scene{{956, height}, true,
                               [](MainWindowState& s, OfflineDiskMap&) { enterFolders(s, {"node_modules"}); }, true});
}

}  // namespace

GALLERY_WIDGET("explorer-orbit", [](const Gallery::Context& c) { return make(c, Scene{}); }, kSettled);
GALLERY_WIDGET(
    "explorer-map-mode",
    [](const Gallery::Context& c) {
        return make(c, Scene{{1100, 780}, true, [](MainWindowState& s, OfflineDiskMap&) {
                                 s.chooseMode(ExplorerRules::ModeAction::map);
                             }});
    },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-mode",
    [](const Gallery::Context& c) {
        return make(c, Scene{{1100, 780}, true, [](MainWindowState& s, OfflineDiskMap&) {
                                 s.chooseMode(ExplorerRules::ModeAction::list);
                                 s.explorerState().setExplorerSearch(QStringLiteral("a"));
                             }});
    },
    kSettled);
GALLERY_WIDGET(
    "explorer-search",
    [](const Gallery::Context& c) {
        return make(c, Scene{{1100, 780}, true, [](MainWindowState& s, OfflineDiskMap&) {
                                 s.explorerState().setExplorerSearch(QStringLiteral("o"));
                                 // Taking the front of an empty list is undefined, so the search
                                 // text must be set first and must match at least one node of the
                                 // sample folder.
                                 s.pointerState().setHoveredSearchNodeID(
                                     s.explorerState().searchResults().front()->id());
                             }});
    },
    kSettled);
GALLERY_WIDGET(
    "explorer-search-narrow",
    [](const Gallery::Context& c) {
        return make(c, Scene{{620, 700},
                             true,
                             [](MainWindowState& s, OfflineDiskMap&) {
                                 s.explorerState().setExplorerSearch(QStringLiteral("e"));
                             },
                             true});
    },
    kSettled);
GALLERY_WIDGET(
    "explorer-five-folders",
    [](const Gallery::Context& c) {
        return make(c, Scene{{1100, 780}, true, [](MainWindowState& s, OfflineDiskMap&) {
                                 // Ends in the 3.9 GB objects folder, whose two files both carry
                                 // the build category selected next.
                                 enterFolders(s, {"Projects", "tavrik", "build-output", "cache", "objects"});
                                 s.explorerState().setSelectedCategory(DiskCategory::build);
                             }});
    },
    kSettled);
GALLERY_WIDGET(
    "explorer-cleanup-compact",
    [](const Gallery::Context& c) {
        return make(c, Scene{{900, 620}, true, [](MainWindowState& s, OfflineDiskMap&) {
                                 s.chooseMode(ExplorerRules::ModeAction::cleanup);
                                 s.layoutState().setRecommendationsVisible(false);
                             }, true});
    },
    kSettled);
// The explorer of a 1400 by 850 window with a folder measured as one block: the card's
// explanation keeps both its lines.
GALLERY_WIDGET("explorer-opaque-folder", [](const Gallery::Context& c) { return opaqueFolder(c, 536); }, kSettled);
GALLERY_WIDGET(
    "explorer-opaque-folder-short", [](const Gallery::Context& c) { return opaqueFolder(c, 430); }, kSettled);
// The set-up stays empty: entering folders or searching would need a displayed root.
GALLERY_WIDGET(
    "explorer-no-map",
    [](const Gallery::Context& c) { return make(c, Scene{{900, 700}, false, {}, false}); }, kSettled);
// Here a map exists but its root has no children, so its size stays 0, unlike the picture above,
// where no map is shown at all.
GALLERY_WIDGET(
    "explorer-empty-folder",
    [](const Gallery::Context& c) { return make(c, Scene{{900, 700}, true, {}, false, true}); }, kSettled);
