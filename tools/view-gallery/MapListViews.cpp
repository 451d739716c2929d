// Gallery pictures of the treemap and the explorer list: a home folder at rest, hovered and
// inspected, with a search (drawn matches, matches too small to draw, no match while scanning),
// in cleanup mode (waiting for a selection and with one), and the list's empty states.

#include "Gallery.h"
#include "GalleryNodes.h"

#include "ViewKit/Theme.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/Treemap/TreemapView.h"
#include "Platform/Paths.h"
#include "Scanning/DirectoryWalk.h"

#include <QColor>

#include <set>
#include <string>
#include <vector>

namespace {

// Sizes are decimal, so 1 GB is 1,000,000,000 bytes and not 2^30. The 64-bit type is needed
// because products such as 52 * kGB don't fit in 32 bits. Fractions of a gigabyte are written in
// megabytes to stay in integers: 23400 * kMB is 23.4 GB.
constexpr int64_t kGB = 1'000'000'000;
constexpr int64_t kMB = 1'000'000;

using Gallery::node;

// Builds a folder whose size is the sum of its entries, so the two can't drift apart. Caches, for
// instance, gets 9 + 6 + 4 + 2 = 21 GB. Every entry becomes a childless node with the folder's own
// category, even one named like a directory, such as node_modules. An empty list would give a
// folder of 0 bytes.
DiskNodePtr files(const std::string& folder, DiskCategory category,
                  std::vector<std::pair<std::string, int64_t>> list) {
    int64_t total = 0;
    std::vector<DiskNodePtr> children;
    for (const auto& [name, bytes] : list) {
        children.push_back(node(folder + "/" + name, bytes, category, false));
        total += bytes;
    }
    return node(folder, total, category, true, std::move(children));
}

// A home folder three levels deep, with files, folders and the grouped remainder.
DiskNodePtr homeFolder() {
    const std::string home = "/home/ada";
    std::vector<DiskNodePtr> library = {
        files(home + "/Library/Caches", DiskCategory::safe,
              {{"com.apple.Safari", 9 * kGB}, {"pip", 6 * kGB}, {"yarn", 4 * kGB}, {"go-build", 2 * kGB}}),
        files(home + "/Library/Containers", DiskCategory::system, {{"Mail", 11 * kGB}, {"Photos", 8 * kGB}}),
        node(home + "/Library/Logs", 3 * kGB, DiskCategory::system, true),
    };
    // These add up to the size typed by hand for Projects below: 15 GB for tavrik, 8 GB for site
    // and 0.4 GB for notes.md make 23.4 GB. Change that number together with an entry here.
    std::vector<DiskNodePtr> projects = {
        files(home + "/Projects/tavrik", DiskCategory::build,
              {{"build-cache", 9 * kGB}, {"target", 5 * kGB}, {"src", 1 * kGB}}),
        files(home + "/Projects/site", DiskCategory::build, {{"node_modules", 6 * kGB}, {"dist", 2 * kGB}}),
        node(home + "/Projects/notes.md", 400 * kMB, DiskCategory::files, false),
    };
    // Order matters here: listSearch() picks nodes by position and expects Library first and
    // Projects second, so put new entries after those two.
    std::vector<DiskNodePtr> children = {
        node(home + "/Library", 52 * kGB, DiskCategory::system, true, std::move(library)),
        node(home + "/Projects", 23400 * kMB, DiskCategory::build, true, std::move(projects)),
        files(home + "/Models", DiskCategory::models,
              {{"llama-3-8b.gguf", 16 * kGB}, {"whisper-large.bin", 6 * kGB}}),
        node(home + "/Movies", 14 * kGB, DiskCategory::files, true),
        node(home + "/.docker", 9 * kGB, DiskCategory::docker, true),
        node(home + "/ubuntu-24.04-desktop-amd64.iso", 6 * kGB, DiskCategory::files, false),
        node(home + "/.claude", 4 * kGB, DiskCategory::agent, true),
        node(home + "/Downloads", 3 * kGB, DiskCategory::files, true),
        node(home + "/Screenshot 2026-03-01 at 10.42.17 — the very long name.png", 800 * kMB,
             DiskCategory::files, false),
        node(home + "/notes.md", 120 * kMB, DiskCategory::files, false),
    };
    // Collected before the summary node is added, so the set holds just the paths of the real
    // top-level children.
    std::set<std::string> mapped;
    for (const DiskNodePtr& child : children)
        mapped.insert(child->path);
    children.push_back(DiskScanner::makeSummaryNode(home, 2 * kGB, DiskCategory::files, false, mapped));
    // Summed after the summary node joins the list, so the home folder's size covers it as well as
    // the 134.32 GB of the named children. It must also come before the return, which moves the
    // children away.
    int64_t total = 0;
    for (const DiskNodePtr& child : children)
        total += child->bytes;
    return node(home, total, DiskCategory::files, true, std::move(children));
}

// The hover is posted at 0.3 on the same timeline, so a picture taken at 1.0 leaves 0.7 for its
// effects to play out. Raising the hover delay in treemap() or explorerList() eats into that time.
const Gallery::Options kSettled{.at = 1.0, .margin = 16};
// The pointer and tool tip positions in the entries at the end are plain numbers chosen for these
// sizes. A new size, or new byte counts in homeFolder(), can put a different tile under the same
// point.
const QSize kTreemapSize(900, 560);
const QSize kListSize(620, 560);

// Treemap ------------------------------------------------------------------------------------

TreemapInputs treemapInputs() {
    TreemapInputs inputs;
    inputs.root = homeFolder();
    inputs.emphasis.spotlightColor = QColor(0xE0, 0x8A, 0x2C);
    return inputs;
}

// Creates the view on the gallery's timeline, gives it its inputs and, if a pointer position is
// passed, schedules a hover. The view has no parent and isn't deleted here, so the caller has to
// take it over.
QWidget* treemap(const Gallery::Context& context, const TreemapInputs& inputs,
                 std::optional<QPointF> pointer = std::nullopt) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    auto* view = new TreemapView(environment);
    view->setFixedSize(kTreemapSize);
    view->setInputs(inputs);
    if (pointer) {
        const QPointF at = *pointer;
        // Runs after this function has returned, so the lambda captures the view pointer and the
        // position by value. A reference to either local would dangle by then.
        context.timeline->postAfter(view, 0.3, [view, at] { view->pointerAt(at); });
    }
    return view;
}

// The ID is written as a full path and has to match what homeFolder() builds, here home +
// "/Models" + "/" + the file name. A renamed entry there needs the same change here and in the
// other variants.
TreemapInputs treemapInspected() {
    TreemapInputs inputs = treemapInputs();
    inputs.emphasis.inspectedNodeID = "/home/ada/Models/llama-3-8b.gguf";
    return inputs;
}

// The matches are listed by hand and not derived from the text, so changing searchText alone
// leaves them as they are. One is a folder, which also has the focus, and the other an entry
// nested one level deeper.
TreemapInputs treemapSearch() {
    TreemapInputs inputs = treemapInputs();
    inputs.searchText = QStringLiteral("cache ");
    inputs.matchingIDs = {"/home/ada/Library/Caches", "/home/ada/Projects/tavrik/build-cache"};
    inputs.focusedMatchID = "/home/ada/Library/Caches";
    return inputs;
}

// In homeFolder(), src is an entry without children, so no node in the tree has this path. That
// leaves the search with a match but no tile to mark.
TreemapInputs treemapTooSmall() {
    TreemapInputs inputs = treemapInputs();
    inputs.searchText = QStringLiteral("readme");
    inputs.matchingIDs = {"/home/ada/Projects/tavrik/src/README.md"};
    return inputs;
}

// No matching IDs are set while the scan is still running, so the search has nothing to show yet.
TreemapInputs treemapScanningSearch() {
    TreemapInputs inputs = treemapInputs();
    inputs.searchText = QStringLiteral("zzz");
    inputs.isScanning = true;
    return inputs;
}

TreemapInputs treemapCleanupWaiting() {
    TreemapInputs inputs = treemapInputs();
    inputs.emphasis.cleanupMode = true;
    return inputs;
}

// Both paths are marked safe but only .docker is spotlighted, so one picture shows the two states
// side by side.
TreemapInputs treemapCleanupSelected() {
    TreemapInputs inputs = treemapCleanupWaiting();
    inputs.emphasis.safePaths = {"/home/ada/Library/Caches", "/home/ada/.docker"};
    inputs.emphasis.spotlightPaths = {"/home/ada/.docker"};
    return inputs;
}

// Explorer list ------------------------------------------------------------------------------

ExplorerListInputs listInputs() {
    ExplorerListInputs inputs;
    inputs.root = homeFolder();
    inputs.emphasis.spotlightColor = QColor(0xE0, 0x8A, 0x2C);
    return inputs;
}

// The list's counterpart of treemap(), with the same ownership and hover timing. Row 0 is a valid
// hover, which is why -1 stands for none.
QWidget* explorerList(const Gallery::Context& context, const ExplorerListInputs& inputs, int hoverRow = -1,
                      bool byName = false) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    auto* view = new ExplorerListView(environment);
    view->setFixedSize(kListSize);
    view->setInputs(inputs);
    if (byName) view->setSortByName(true);
    if (hoverRow >= 0) {
        context.timeline->postAfter(view, 0.3, [view, hoverRow] { view->hoverRow(hoverRow); });
    }
    return view;
}

ExplorerListInputs listInspected() {
    ExplorerListInputs inputs = listInputs();
    inputs.emphasis.inspectedNodeID = "/home/ada/Models";
    inputs.emphasis.spotlightPaths = {"/home/ada/.docker"};
    return inputs;
}

// Unlike the treemap, the list takes the result nodes themselves, so they are picked from the same
// tree that serves as root.
ExplorerListInputs listSearch() {
    ExplorerListInputs inputs = listInputs();
    inputs.searchText = QStringLiteral("cache");
    const DiskNodePtr root = inputs.root;
    // By position, these are Library > Caches and Projects > tavrik > build-cache.
    inputs.searchResults = {root->children[0]->children[0], root->children[1]->children[0]->children[0]};
    return inputs;
}

ExplorerListInputs listCleanup() {
    ExplorerListInputs inputs = listInputs();
    inputs.emphasis.cleanupMode = true;
    inputs.emphasis.safePaths = {"/home/ada/Library/Caches", "/home/ada/.docker"};
    return inputs;
}

// Swaps the home folder for a childless one of 0 bytes, as if the scan had just entered it. The
// current folder lies below that root.
ExplorerListInputs listScanning() {
    ExplorerListInputs inputs = listInputs();
    inputs.root = node("/home/ada/Projects", 0, DiskCategory::files, true);
    inputs.isScanning = true;
    inputs.currentFolder = "/home/ada/Projects/tavrik/build-cache";
    inputs.visitedFolderCount = 1234;
    inputs.visitedFileCount = 56789;
    return inputs;
}

ExplorerListInputs listNoMatch() {
    ExplorerListInputs inputs = listInputs();
    inputs.searchText = QStringLiteral("zzz");
    return inputs;
}

// The same kind of childless root as in listScanning(), but without the scanning flag, so the
// folder counts as really empty.
ExplorerListInputs listEmpty() {
    ExplorerListInputs inputs = listInputs();
    inputs.root = node("/home/ada/Empty", 0, DiskCategory::files, true);
    return inputs;
}

}  // namespace

GALLERY_WIDGET(
    "treemap", [](const Gallery::Context& c) { return treemap(c, treemapInputs(), QPointF(200, 200)); },
    kSettled);
// A large top-level tile leaning toward the pointer, with its highlight.
GALLERY_WIDGET(
    "treemap-tilted",
    [](const Gallery::Context& c) { return treemap(c, treemapInputs(), QPointF(400, 380)); }, kSettled);
// A top-level folder leaning under the pointer on its header, its nested tiles laid over it.
GALLERY_WIDGET(
    "treemap-tilted-folder",
    [](const Gallery::Context& c) { return treemap(c, treemapInputs(), QPointF(90, 30)); }, kSettled);
// No pointer is passed from here to the cleanup entries, so what stands out in those pictures
// comes from the inputs alone.
GALLERY_WIDGET(
    "treemap-inspected", [](const Gallery::Context& c) { return treemap(c, treemapInspected()); }, kSettled);
GALLERY_WIDGET(
    "treemap-search", [](const Gallery::Context& c) { return treemap(c, treemapSearch()); }, kSettled);
GALLERY_WIDGET(
    "treemap-search-too-small", [](const Gallery::Context& c) { return treemap(c, treemapTooSmall()); },
    kSettled);
GALLERY_WIDGET(
    "treemap-search-scanning", [](const Gallery::Context& c) { return treemap(c, treemapScanningSearch()); },
    kSettled);
GALLERY_WIDGET(
    "treemap-cleanup-waiting", [](const Gallery::Context& c) { return treemap(c, treemapCleanupWaiting()); },
    kSettled);
GALLERY_WIDGET(
    "treemap-cleanup-selected",
    [](const Gallery::Context& c) { return treemap(c, treemapCleanupSelected()); }, kSettled);

GALLERY_WIDGET(
    "explorer-list", [](const Gallery::Context& c) { return explorerList(c, listInputs(), 2); }, kSettled);
// The tool tips of a tile and of a row, as the application shows them.
GALLERY_WIDGET(
    "treemap-tooltip", [](const Gallery::Context& c) { return treemap(c, treemapInputs()); },
    {.at = 1.0, .margin = 16, .toolTipAt = QPoint(120, 140)});
// At x = 598 the point lies near the right edge of the 620 wide list.
GALLERY_WIDGET(
    "explorer-list-tooltip", [](const Gallery::Context& c) { return explorerList(c, listInputs()); },
    {.at = 1.0, .margin = 16, .toolTipAt = QPoint(598, 96)});
// The -1 is there only to reach the last argument: it keeps the hover off while sorting by name.
GALLERY_WIDGET(
    "explorer-list-by-name",
    [](const Gallery::Context& c) { return explorerList(c, listInputs(), -1, true); }, kSettled);
GALLERY_WIDGET(
    "explorer-list-inspected", [](const Gallery::Context& c) { return explorerList(c, listInspected()); },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-search", [](const Gallery::Context& c) { return explorerList(c, listSearch()); },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-cleanup", [](const Gallery::Context& c) { return explorerList(c, listCleanup(), 1); },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-scanning", [](const Gallery::Context& c) { return explorerList(c, listScanning()); },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-no-match", [](const Gallery::Context& c) { return explorerList(c, listNoMatch()); },
    kSettled);
GALLERY_WIDGET(
    "explorer-list-empty", [](const Gallery::Context& c) { return explorerList(c, listEmpty()); }, kSettled);
