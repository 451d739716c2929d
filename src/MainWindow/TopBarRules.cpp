#include "MainWindow/TopBarRules.h"

#include "MainWindow/MenuCommands.h"
#include "Platform/Paths.h"

namespace TopBarRules {

namespace {

// "Scan again (Ctrl+R)": a help text naming the shortcut of the menu command the control stands for.
std::string withShortcut(const std::string& help, MenuCommand command) {
    return help + " (" + MenuCommands::shortcut(command).toStdString() + ")";
}

}  // namespace

bool isCompact(int width) {
    return width < kCompactBelowWidth;
}

std::string statusText(const Status& s) {
    if (s.isScanning) return "Scanning…";
    if (s.isRestoringScan) return s.isOpeningFolder ? "Opening folder…" : "Opening saved map…";
    if (s.isExploring) return "Exploring…";
    if (s.wasScanStopped) return "Scan stopped";
    if (s.scanError) return "Needs attention";
    if (s.mapNeedsRefresh) return "Map changed";
    if (!s.hasSnapshot) return "Ready to scan";
    if (s.isShowingCachedScan) return s.unreadableItems > 0 ? "Saved partial map" : "Saved map";
    return s.unreadableItems > 0 ? "Partial scan" : "Read-only scan";
}

Tone statusTone(const Status& s) {
    if (s.isScanning || s.isRestoringScan || s.isExploring) return Tone::accent;
    if (s.wasScanStopped || s.mapNeedsRefresh || s.scanError) return Tone::review;
    if (!s.hasSnapshot) return Tone::secondary;
    return s.unreadableItems > 0 ? Tone::review : Tone::reclaim;
}

std::string statusHelp(const Status& s) {
    if (s.scanError) return *s.scanError;
    if (s.mapNeedsRefresh) return "Files changed after this map was made. Scan again to refresh it.";
    if (s.isShowingCachedScan && s.hasSnapshot) return "Saved scan from " + s.finishedAtText + ". Scan again to refresh.";
    if (s.isShowingCachedScan) return "Saved scan";
    return "Tavrik scan status";
}

std::string copyTitle(bool copied, bool isScanning, bool wasScanStopped) {
    if (copied) return "Copied";
    if (isScanning) return "Copy progress";
    if (wasScanStopped) return "Copy partial summary";
    return "Copy summary";
}

std::string copyHelp(bool isScanning, bool wasScanStopped) {
    if (isScanning) return "Copy measurements collected so far; the scan keeps running";
    if (wasScanStopped) return "Copy the measurements collected before Stop";
    return "Copy a text summary of the completed scan";
}

std::string chooseFolderHelp() { return withShortcut("Choose a folder to scan", MenuCommand::chooseFolder); }

ScanButton scanButton(bool measuring, bool hasMap) {
    if (measuring) return {"Stop", "stop.fill", "Stop measuring", "Stop measuring"};
    if (hasMap) return {"", "arrow.clockwise", withShortcut("Scan again", MenuCommand::scanAgain), "Scan again"};
    return {"Scan now", "arrow.clockwise", withShortcut("Scan this location", MenuCommand::scanAgain), "Scan again"};
}

std::pair<std::string, std::string> recentFolderNames(const std::string& path) {
    const std::string standardized = Paths::standardized(path);
    return {Paths::lastComponent(standardized), Paths::lastComponent(Paths::deletingLastComponent(standardized))};
}

std::string recentFolderTitle(const std::string& path) {
    const auto [name, parent] = recentFolderNames(path);
    return name + " · " + parent;
}

std::vector<LocationItem> locationItems(const std::string& selectedPath, const std::string& homeDirectory,
                                        const std::vector<std::string>& recentFolders) {
    std::vector<LocationItem> items;
    const std::string selected = Paths::standardized(selectedPath);
    if (selected != "/") items.push_back({LocationItem::Kind::startupDisk, "/", "Startup Disk"});
    if (selected != Paths::standardized(homeDirectory)) {
        items.push_back({LocationItem::Kind::homeFolder, homeDirectory, "Home Folder"});
    }
    for (const std::string& path : recentFolders) {
        items.push_back({LocationItem::Kind::recent, path, recentFolderTitle(path)});
    }
    return items;
}

}  // namespace TopBarRules
