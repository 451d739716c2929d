// The tray panel in every card it shows: the welcome card, the ready card with and without a
// message, a scan in progress, a saved map opening, a stopped scan, and the findings of a fresh,
// changed, partial saved, review-only and empty map.

#include "Gallery.h"

#include "MenuBar/MenuBarPanel.h"
#include "ViewKit/ViewEnvironment.h"

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

constexpr int64_t GB = 1'000'000'000;
const Timestamp kFinished = Timestamp(std::chrono::seconds(1'709'647'620));  // 2024-03-05 14:07 UTC

DiskNodePtr folder(const std::string& path, int64_t bytes) {
    DiskNode node;
    node.path = path;
    node.name = path;
    node.bytes = bytes;
    node.isDirectory = true;
    return makeNode(std::move(node));
}

Recommendation item(const std::string& title, int64_t bytes, RecommendationKind kind, std::string path) {
    Recommendation made;
    made.id = title;
    made.title = title;
    made.bytes = bytes;
    made.kind = kind;
    made.paths = {std::move(path)};
    return made;
}

MenuBarPanelInputs base() {
    MenuBarPanelInputs inputs;
    inputs.homeDirectory = "/home/ada";
    inputs.recentFolders = {"/home/ada/Projects/app", "/home/ada/Downloads", "/Volumes",
                            "/home/ada/Projects/clients/an-agency-with-a-long-name/a-folder-whose-name-outruns-the-menu"};
    return inputs;
}

MenuBarPanelInputs withMap(const std::function<void(MenuBarPanelInputs&, ScanSnapshot&)>& change) {
    MenuBarPanelInputs inputs = base();
    ScanSnapshot snapshot;
    snapshot.root = folder("/", 612 * GB);
    snapshot.volume = VolumeSpace{412 * GB, 1000 * GB};
    snapshot.finishedAt = kFinished;
    snapshot.discoveredDirectories = {{"/home/ada/.cache", 18 * GB},
                                      {"/home/ada/Projects/app/node_modules", 6 * GB},
                                      {"/home/ada/Movies", 92 * GB}};
    inputs.map.recommendations = {
        item("Caches of your apps and tools", 18 * GB, RecommendationKind::safe, "/home/ada/.cache"),
        item("Project dependencies (node_modules)", 6 * GB, RecommendationKind::safe,
             "/home/ada/Projects/app/node_modules"),
        item("Movies you may have watched", 92 * GB, RecommendationKind::review, "/home/ada/Movies")};
    change(inputs, snapshot);
    inputs.map.snapshot = std::make_shared<const ScanSnapshot>(std::move(snapshot));
    return inputs;
}

// On the picture's timeline: what moves in it stands still until the picture moves it on.
QWidget* panel(const MenuBarPanelInputs& inputs, const Gallery::Context& context) {
    auto* view = new MenuBarPanel(Gallery::environment(context));
    view->setDateConventions("en_US", "UTC");
    view->setInputs(inputs);
    return view;
}

void registerPanel(const char* name, std::function<MenuBarPanelInputs()> inputs) {
    Gallery::addWidget(name, [inputs = std::move(inputs)](const Gallery::Context& context) { return panel(inputs(), context); },
                       {.at = 0, .margin = 16});
}

[[maybe_unused]] const bool registered = [] {
    registerPanel("menu-bar-panel-welcome", [] {
        MenuBarPanelInputs inputs = base();
        inputs.isOnboarding = true;
        return inputs;
    });
    registerPanel("menu-bar-panel-ready", [] { return base(); });
    registerPanel("menu-bar-panel-ready-stopped-with-error", [] {
        MenuBarPanelInputs inputs = base();
        inputs.map.selectedURL = "/home/ada/Projects/a-folder-with-a-rather-long-name-for-the-header";
        inputs.scanActivity.wasScanStopped = true;
        inputs.notices.scanError = QStringLiteral("This folder is no longer available: /home/ada/Projects/old");
        return inputs;
    });
    registerPanel("menu-bar-panel-scanning", [] {
        MenuBarPanelInputs inputs = base();
        inputs.scanActivity.isScanning = true;
        inputs.scanActivity.scanProgress = {std::string("/home/ada/Projects/app/node_modules/@types/node/ts4.8/assert"),
                                            1024, 65536};
        inputs.scanActivity.scanPreview.volume = VolumeSpace{412 * GB, 1000 * GB};
        inputs.liveVolume = VolumeSpace{409 * GB, 1000 * GB};
        return inputs;
    });
    registerPanel("menu-bar-panel-restoring", [] {
        MenuBarPanelInputs inputs = base();
        inputs.map.selectedURL = "/home/ada/Projects";
        inputs.scanActivity.isRestoringScan = true;
        return inputs;
    });
    registerPanel("menu-bar-panel-opening-folder", [] {
        MenuBarPanelInputs inputs = base();
        inputs.map.selectedURL = "/home/ada/Projects";
        inputs.scanActivity.isRestoringScan = true;
        inputs.scanActivity.openingFolder = "/home/ada/Photos from the long summer trip to the coast";
        return inputs;
    });
    registerPanel("menu-bar-panel-stopped", [] {
        MenuBarPanelInputs inputs = base();
        inputs.scanActivity.wasScanStopped = true;
        inputs.scanActivity.scanProgress = {std::nullopt, 48'211, 1'204'331};
        inputs.scanActivity.scanPreview.root = folder("/", 24 * GB);
        inputs.scanActivity.scanPreview.volume = VolumeSpace{412 * GB, 1000 * GB};
        return inputs;
    });
    registerPanel("menu-bar-panel-findings-fresh", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot&) {
            inputs.liveVolume = VolumeSpace{412 * GB, 1000 * GB};
        });
    });
    registerPanel("menu-bar-panel-findings-changed", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot&) { inputs.map.mapNeedsRefresh = true; });
    });
    registerPanel("menu-bar-panel-findings-saved-partial", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot& snapshot) {
            inputs.map.isShowingCachedScan = true;
            snapshot.unreadableItems = 3;
        });
    });
    registerPanel("menu-bar-panel-findings-saved", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot&) { inputs.map.isShowingCachedScan = true; });
    });
    registerPanel("menu-bar-panel-findings-review-only", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot&) {
            inputs.map.recommendations.erase(inputs.map.recommendations.begin(),
                                             inputs.map.recommendations.begin() + 2);
        });
    });
    registerPanel("menu-bar-panel-findings-none-with-notice", [] {
        return withMap([](MenuBarPanelInputs& inputs, ScanSnapshot& snapshot) {
            inputs.map.selectedURL = "/home/ada/Projects";
            snapshot.root = folder("/home/ada/Projects", 31 * GB);
            inputs.map.recommendations.clear();
            inputs.notices.locationNotice = QStringLiteral(
                "Selected locations changed since the saved map. Scan again before cleaning; the saved map still "
                "shows the folders as they were when it was made, which may no longer match the disk.");
        });
    });
    registerPanel("menu-bar-panel-capacity-unavailable", [] {
        MenuBarPanelInputs inputs = base();
        inputs.notices.locationNotice = QStringLiteral(
            "This recent folder isn\u2019t available. Reconnect its disk, then try again: /media/ada/Backup");
        return inputs;
    });
    return true;
}();

}  // namespace
