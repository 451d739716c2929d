#include "MainWindow/Details/SidebarRules.h"

#include <algorithm>
#include <cctype>

#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Scanning/SizeText.h"

namespace SidebarRules {

int selectedCount(const std::vector<Recommendation>& items, const std::set<std::string>& selectedIDs) {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const Recommendation& item) {
        return selectedIDs.count(item.id) > 0;
    }));
}

double ringFraction(int selected, int itemCount) {
    if (itemCount <= 0)
        return 0;
    return std::clamp(static_cast<double>(selected) / itemCount, 0.0, 1.0);
}

std::string selectionCountText(int selected, int itemCount) {
    return std::to_string(selected) + "/" + std::to_string(itemCount) + " selected";
}

double rowBackgroundOpacity(bool selected, bool hovered) {
    if (selected)
        return hovered ? 0.15 : 0.1;
    return hovered ? 0.07 : 0;
}

std::string groupAccessibilityLabel(const std::string& title, int64_t bytes, int selected, int itemCount) {
    return title + ", " + SizeText::string(bytes) + ", " + std::to_string(selected) + " of " +
           std::to_string(itemCount) + " selected";
}

std::string checkboxAccessibilityLabel(const std::string& title, RecommendationKind kind) {
    return "Select " + title + " for " + (kind == RecommendationKind::safe ? "cleanup commands" : "review notes");
}

std::string rowSubtitle(const Recommendation& item) {
    return item.noTrash ? std::string(item.noTrash.sentence()) : item.subtitle;
}

std::string inspectAccessibilityHint(RecommendationKind kind) {
    return std::string("Shows locations and the suggested ") +
           (kind == RecommendationKind::safe ? "cleanup" : "review") + " command";
}

int64_t largestSize(const std::vector<int64_t>& sizes) {
    int64_t largest = 0;
    for (int64_t size : sizes)
        largest = std::max(largest, size);
    return std::max<int64_t>(largest, 1);
}

double sizeShare(int64_t bytes, int64_t largest) {
    return std::clamp(static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(largest, 1)), 0.0, 1.0);
}

std::string fileKindSymbol(const std::string& path) {
    std::string extension = Paths::extension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Kind {
        std::vector<std::string> extensions;
        const char* symbol;
    };
    static const std::vector<Kind> kinds = {
        {{"mov", "mp4", "mkv", "avi", "webm"}, "film.fill"},
        {{"png", "jpg", "jpeg", "heic", "tiff", "psd"}, "photo.fill"},
        {{"mp3", "m4a", "wav", "aiff", "flac"}, "music.note"},
        {{"zip", "tar", "gz", "7z", "rar"}, "archivebox.fill"},
        {{"dmg", "iso"}, "opticaldisc.fill"},
        {{"db", "sqlite", "sqlite3"}, "cylinder.split.1x2.fill"},
        {{"pkg"}, "shippingbox.fill"},
        {{"pdf"}, "doc.richtext.fill"},
    };
    for (const Kind& kind : kinds) {
        if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end())
            return kind.symbol;
    }
    return "doc.fill";
}

std::string largeFilesTitle(bool isPartial) { return isPartial ? "Largest files so far" : "Largest files"; }

std::string largeFilesAccessibilityLabel(int fileCount, bool isExpanded) {
    return "Largest files, " + std::to_string(fileCount) + " files, " + (isExpanded ? "collapse" : "expand");
}

std::optional<std::string> RowHover::collapse(const std::vector<std::string>& ids) {
    if (!hovered_ || std::find(ids.begin(), ids.end(), *hovered_) == ids.end())
        return std::nullopt;
    std::optional<std::string> ended = std::move(hovered_);
    hovered_.reset();
    return ended;
}

std::optional<std::string> RowHover::rowsChanged(const std::vector<std::string>& remainingIds) {
    if (!hovered_ || std::find(remainingIds.begin(), remainingIds.end(), *hovered_) != remainingIds.end())
        return std::nullopt;
    std::optional<std::string> ended = std::move(hovered_);
    hovered_.reset();
    return ended;
}

}  // namespace SidebarRules
