#pragma once
// The banners over the explorer: which follow-up the scan-gap banner offers and its sentence,
// which message the notice banner shows and when it offers "Open settings", and what a folder
// drop asks the model for.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MainWindow/Details/DetailSheetRules.h"
#include "Scanning/FullDiskAccess.h"

namespace BannerRules {

struct GapInputs {
    bool hasSnapshot = false;
    FullDiskAccessState fullDiskAccess = FullDiskAccessState::unavailable;
    std::optional<std::map<std::string, std::string>> unreadableReasons;
    int64_t unreadableItems = 0;
    int64_t skippedPhotosLibraries = 0;
    int64_t skippedMusicLibraries = 0;
    bool photosAuthorized = false;
    bool musicAuthorized = false;
    bool isShowingCachedScan = false;
};

ScanGapAction scanGapAction(const GapInputs& in);
// The banner shows while a finished map left items unmeasured.
bool showsScanGapBanner(const GapInputs& in);
std::string gapSentence(ScanGapAction action, const GapInputs& in);

struct Notice {
    QString message;
    bool offersOpenSettings = false;
};
// The scan error wins over the location notice; none without either.
std::optional<Notice> notice(const std::optional<QString>& scanError, const std::optional<QString>& locationNotice,
                             FullDiskAccessState fullDiskAccess);

inline const QString kDropAFolder = QStringLiteral("Drop a folder to scan.");
// The path a drop asks to scan: the first dropped path, none when it is empty (the window then
// shows kDropAFolder). Whether a folder is there is the model's to find out, off the main thread
// (DiskMapModel::scanDroppedFolder). An empty drop is refused earlier.
std::optional<std::string> droppedFolder(const std::vector<std::string>& paths);

}  // namespace BannerRules
