#include "MainWindow/BannerRules.h"

namespace BannerRules {

ScanGapAction scanGapAction(const GapInputs& in) {
    if (!in.hasSnapshot) return ScanGapAction::none;
    if (in.fullDiskAccess != FullDiskAccessState::verified && in.unreadableReasons) {
        for (const auto& [path, reason] : *in.unreadableReasons) {
            if (reason == "Access denied") return ScanGapAction::fullDiskAccess;
        }
    }
    if (in.skippedPhotosLibraries > 0 && !in.photosAuthorized) return ScanGapAction::photos;
    if (in.skippedMusicLibraries > 0 && !in.musicAuthorized) return ScanGapAction::music;
    if (in.isShowingCachedScan || in.unreadableItems > 0) return ScanGapAction::scanAgain;
    return ScanGapAction::none;
}

bool showsScanGapBanner(const GapInputs& in) {
    return in.hasSnapshot && in.unreadableItems > 0;
}

namespace {

std::string counted(int64_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string gapSentence(ScanGapAction action, const GapInputs& in) {
    const std::string items = counted(in.unreadableItems, "item", "items");
    std::string media;
    if (in.skippedPhotosLibraries > 0) media = counted(in.skippedPhotosLibraries, "Photos library", "Photos libraries");
    if (in.skippedMusicLibraries > 0) {
        if (!media.empty()) media += " and ";
        media += counted(in.skippedMusicLibraries, "Music library", "Music libraries");
    }
    switch (action) {
        case ScanGapAction::photos:
        case ScanGapAction::music:
            return items + " not measured, including " + media + " skipped without separate access.";
        case ScanGapAction::fullDiskAccess:
            return items + " could not be measured. Full Disk Access may help." +
                   (media.empty() ? "" : " Media libraries need separate access.");
        case ScanGapAction::scanAgain:
        case ScanGapAction::none:
            break;
    }
    return items + " not measured in this map. Scan again to refresh coverage.";
}

std::optional<Notice> notice(const std::optional<QString>& scanError, const std::optional<QString>& locationNotice,
                             FullDiskAccessState fullDiskAccess) {
    if (scanError) {
        return Notice{*scanError, fullDiskAccess == FullDiskAccessState::notVerified &&
                                      scanError->contains(QStringLiteral("Full Disk Access"), Qt::CaseInsensitive)};
    }
    if (locationNotice) return Notice{*locationNotice, false};
    return std::nullopt;
}

std::optional<std::string> droppedFolder(const std::vector<std::string>& paths) {
    if (paths.empty() || paths.front().empty()) return std::nullopt;
    return paths.front();
}

}  // namespace BannerRules
