#pragma once
// The top bar's plain rules: what the status pill says and in which tone, the copy-summary and
// Scan/Stop buttons' texts, and the Locations menu's items. The bar reads them from the model's
// published values on every refresh; nothing here is stored.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TopBarRules {

// The bar drops its button titles below this width (exactly this width is not compact).
constexpr int kCompactBelowWidth = 1250;
bool isCompact(int width);

struct Status {
    bool isScanning = false;
    bool isRestoringScan = false;
    // The folder being restored is one a launch or the recent menu asked for, still being read.
    bool isOpeningFolder = false;
    bool isExploring = false;
    bool wasScanStopped = false;
    std::optional<std::string> scanError;
    bool mapNeedsRefresh = false;
    bool hasSnapshot = false;
    bool isShowingCachedScan = false;
    int64_t unreadableItems = 0;
    // The saved map's finish time as the user's locale writes it (abbreviated date, short time).
    std::string finishedAtText;
};

enum class Tone { accent, review, secondary, reclaim };

std::string statusText(const Status& status);
Tone statusTone(const Status& status);
std::string statusHelp(const Status& status);

// Copy summary: the title shown when not compact, its help and accessible name.
std::string copyTitle(bool copied, bool isScanning, bool wasScanStopped);
std::string copyHelp(bool isScanning, bool wasScanStopped);

// Choose Folder's help. Help texts name the menu command's shortcut as this desktop writes it.
std::string chooseFolderHelp();

// Scan/Stop: measuring shows "Stop"; otherwise the title is empty (icon only) when a map exists.
struct ScanButton {
    std::string title;
    std::string symbol;
    std::string help;
    std::string accessibleName;
};
ScanButton scanButton(bool measuring, bool hasMap);

// "Photos · Backup" for "/Volumes/Backup/Photos".
std::string recentFolderTitle(const std::string& path);
// The two names of that title: "Photos" and "Backup".
std::pair<std::string, std::string> recentFolderNames(const std::string& path);

struct LocationItem {
    enum class Kind { startupDisk, homeFolder, recent } kind;
    std::string path;
    std::string title;
};
// "Startup Disk" unless "/" is mapped, "Home Folder" unless home is mapped, then every recent
// folder in its order (the mapped one included).
std::vector<LocationItem> locationItems(const std::string& selectedPath, const std::string& homeDirectory,
                                        const std::vector<std::string>& recentFolders);

}  // namespace TopBarRules
