// Gallery pictures of the orbit map card: side by side and stacked, with a hovered slice (also
// while it lifts) and an inspected one, with a search (with and without a focused match), in cleanup mode (waiting for a selection
// and with one), while scanning, and a small ring without labels.

#include "Gallery.h"
#include "GalleryNodes.h"

#include "ViewKit/Theme.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Platform/Paths.h"
#include "Scanning/DirectoryWalk.h"

#include <QColor>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int64_t kGB = 1'000'000'000;

using Gallery::node;

// A home folder as a scan shows it: a few big folders, some files and the grouped remainder.
DiskNodePtr homeFolder() {
    const std::string home = "/home/ada";
    std::vector<DiskNodePtr> children = {
        node(home + "/Library", 48 * kGB, DiskCategory::system, true,
             {node(home + "/Library/Caches", 21 * kGB, DiskCategory::safe, true)}),
        node(home + "/Projects", 31 * kGB, DiskCategory::build, true,
             {node(home + "/Projects/tavrik/build-cache", 9 * kGB, DiskCategory::build, true)}),
        node(home + "/Models", 22 * kGB, DiskCategory::models, true),
        node(home + "/Movies", 14 * kGB, DiskCategory::files, true),
        node(home + "/.docker", 9 * kGB, DiskCategory::docker, true),
        node(home + "/.claude", 4 * kGB, DiskCategory::agent, true),
        node(home + "/Downloads", 3 * kGB, DiskCategory::files, true),
        node(home + "/ubuntu-24.04-desktop-amd64.iso", 6 * kGB, DiskCategory::files, false),
        node(home + "/Screenshot 2026-03-01 at 10.42.17 — the very long name.png", 800'000'000,
             DiskCategory::files, false),
        node(home + "/notes.md", 120'000'000, DiskCategory::files, false),
    };
    // The grouped remainder leaves out its mapped siblings, as the scanner makes it.
    std::set<std::string> mapped;
    for (const DiskNodePtr& child : children)
        mapped.insert(child->path);
    children.push_back(DiskScanner::makeSummaryNode(home, 2 * kGB, DiskCategory::files, false, mapped));
    int64_t total = 0;
    for (const DiskNodePtr& child : children)
        total += child->bytes;
    return node(home, total, DiskCategory::files, true, std::move(children));
}

OrbitMapInputs baseInputs() {
    OrbitMapInputs inputs;
    inputs.root = homeFolder();
    inputs.canGoBack = true;
    inputs.emphasis.spotlightColor = QColor(0xE0, 0x8A, 0x2C);
    return inputs;
}

struct Scene {
    QSize size;
    OrbitMapInputs inputs;
    // A slice to hover, by the fraction of the turn at its middle; none for no hover.
    double hoverAt = -1;
};

QWidget* card(const Gallery::Context& context, const Scene& scene) {
    ViewEnvironment environment;
    environment.timeline = context.timeline;
    auto* view = new OrbitMapView(environment);
    view->setFixedSize(scene.size);
    view->setInputs(scene.inputs);
    if (scene.hoverAt >= 0) {
        const double fraction = scene.hoverAt;
        context.timeline->postAfter(view, 0.5, [view, fraction] {
            const double d = view->layout().diameter;
            const QPointF point = OrbitGeometry::pointAt(QPointF(d / 2, d / 2), fraction, d * 0.4);
            view->ringPointerAt(point);
        });
    }
    return view;
}

const Gallery::Options kSettled{.at = 1.5, .margin = 16};

Scene sideBySide() {
    Scene scene{QSize(900, 500), baseInputs(), 0.3};
    scene.inputs.emphasis.inspectedNodeID = "/home/ada/Projects";
    return scene;
}

Scene stacked() {
    return {QSize(520, 780), baseInputs(), -1};
}

// Names holding the query are marked in the list; every slice holding a match stays lit.
Scene search() {
    Scene scene{QSize(900, 500), baseInputs(), -1};
    scene.inputs.searchText = QStringLiteral(" do");
    scene.inputs.matchingPaths = {"/home/ada/Downloads", "/home/ada/.docker",
                                  "/home/ada/Library/Caches/docs"};
    return scene;
}

// The main window points at one match: only its slice stays lit.
Scene searchFocused() {
    Scene scene{QSize(900, 500), baseInputs(), -1};
    scene.inputs.searchText = QStringLiteral("cache ");
    scene.inputs.matchingPaths = {"/home/ada/Library/Caches", "/home/ada/Projects/tavrik/build-cache"};
    scene.inputs.focusedMatchPath = "/home/ada/Library/Caches";
    return scene;
}

Scene cleanupAwaiting() {
    Scene scene{QSize(900, 500), baseInputs(), -1};
    scene.inputs.emphasis.cleanupMode = true;
    return scene;
}

Scene cleanupSelected() {
    Scene scene = cleanupAwaiting();
    scene.inputs.emphasis.safePaths = {"/home/ada/Library/Caches", "/home/ada/.docker"};
    scene.inputs.emphasis.spotlightPaths = {"/home/ada/.docker"};
    return scene;
}

Scene scanning() {
    Scene scene{QSize(900, 500), baseInputs(), -1};
    scene.inputs.isScanning = true;
    scene.inputs.canGoBack = false;
    return scene;
}

Scene small() {
    Scene scene{QSize(340, 240), baseInputs(), -1};
    return scene;
}

}  // namespace

GALLERY_WIDGET(
    "orbit-card-side", [](const Gallery::Context& c) { return card(c, sideBySide()); }, kSettled);
GALLERY_WIDGET(
    "orbit-card-stacked", [](const Gallery::Context& c) { return card(c, stacked()); }, kSettled);
GALLERY_WIDGET(
    "orbit-card-search", [](const Gallery::Context& c) { return card(c, search()); }, kSettled);
GALLERY_WIDGET(
    "orbit-card-search-focused", [](const Gallery::Context& c) { return card(c, searchFocused()); },
    kSettled);
GALLERY_WIDGET(
    "orbit-card-cleanup-waiting", [](const Gallery::Context& c) { return card(c, cleanupAwaiting()); },
    kSettled);
GALLERY_WIDGET(
    "orbit-card-cleanup-selected", [](const Gallery::Context& c) { return card(c, cleanupSelected()); },
    kSettled);
GALLERY_WIDGET(
    "orbit-card-scanning", [](const Gallery::Context& c) { return card(c, scanning()); }, kSettled);
GALLERY_WIDGET(
    "orbit-card-small", [](const Gallery::Context& c) { return card(c, small()); }, kSettled);
// A slice a few frames into its lift: its place cleared, its shadow fading in.
GALLERY_WIDGET(
    "orbit-card-lifting", [](const Gallery::Context& c) { return card(c, sideBySide()); },
    Gallery::Options{.at = 0.5 + 0.06, .margin = 16, .inMotion = true});
// Halfway through the opening sweep.
GALLERY_WIDGET(
    "orbit-card-sweep", [](const Gallery::Context& c) { return card(c, stacked()); },
    Gallery::Options{.at = 0.016 + 0.05, .margin = 16, .inMotion = true});
