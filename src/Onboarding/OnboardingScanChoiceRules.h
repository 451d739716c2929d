#pragma once
// The first scan's choices on the guide's review page and how one choice card is drawn: which
// choices there are and which one is primary (the dropped folder when there is one, else the
// startup disk), and the card's outline and scale for its pointer and focus state. Pure
// functions, thread-safe.

#include <optional>
#include <string>
#include <vector>

#include "DiskMap/FolderChooser.h"

enum class ScanChoiceKind { droppedFolder, startupDisk, chooseFolder };

namespace OnboardingScanChoiceRules {

struct ScanChoice {
    ScanChoiceKind kind = ScanChoiceKind::startupDisk;
    std::string symbol;
    std::string title;
    // A fixed text, or for the dropped folder its name as bytes (`detailIsName`).
    std::string detail;
    bool detailIsName = false;
    bool isPrimary = false;
    bool operator==(const ScanChoice&) const = default;
};

inline constexpr const char* kStartupDiskPath = "/";
inline constexpr const char* kFolderPanelPrompt = FolderChooser::kScanFolderPrompt;
inline constexpr const char* kFolderPanelMessage = FolderChooser::kScanFolderMessage;

// Top to bottom; exactly one is primary.
std::vector<ScanChoice> choices(const std::optional<std::string>& pendingDropPath);
ScanChoiceKind primary(const std::optional<std::string>& pendingDropPath);

struct Outline {
    double opacity = 0;
    double width = 0;
    bool operator==(const Outline&) const = default;
};
// Focus first, then primary, then hover: a primary card keeps its outline under the pointer.
Outline outline(bool isFocused, bool isPrimary, bool isHovered);
// The card grows a little under the pointer, never under reduce motion.
double scale(bool isHovered, bool reduceMotion);

}  // namespace OnboardingScanChoiceRules
