#pragma once
// How the main window is laid out: the colouring (Category or Cleanup) and layout (Map, List,
// Orbit) flags, whether the recommendations sidebar shows, which of its sections are open and
// the section a jump asks it to scroll to. Published as the `Layout` slice, one step of the
// window's transaction per operation.
//
// The list and orbit flags and the sidebar's visibility are kept in the settings: they start
// from their stored values and every change is written back. A change of layout forgets the
// node under the pointer (`MapHoverState`), since the new layout draws other items.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "MainWindow/MainWindowRules.h"
#include "ModelKit/ModelTransaction.h"

class MapHoverState;
class SettingsStore;

namespace MainWindowSlices {

// How the window is laid out. The three flags kept in the settings start from their stored values.
struct Layout {
    bool cleanupMode = false;
    bool listMode = false;
    bool orbitMode = true;
    bool recommendationsVisible = true;
    std::optional<std::string> recommendationJumpTarget;  // "safe" or "review", until the sidebar takes it
    bool safeRecommendationsExpanded = true;
    bool reviewRecommendationsExpanded = true;
    bool largestFilesExpanded = true;
    bool operator==(const Layout&) const = default;
};

}  // namespace MainWindowSlices

class LayoutState {
public:
    // `announce` runs when a step changed the slice; `settings` may be null (nothing is kept).
    LayoutState(ModelTransaction& transaction, std::function<void()> announce, SettingsStore* settings,
                MapHoverState& mapHover);
    LayoutState(const LayoutState&) = delete;
    LayoutState& operator=(const LayoutState&) = delete;

    const MainWindowSlices::Layout& layout() const { return *layout_; }
    MainWindowRules::LayoutMode layoutMode() const;

    void setCleanupMode(bool cleanupMode);
    // The Map, List and Orbit buttons: both flags in one action.
    void setLayoutFlags(bool listMode, bool orbitMode);
    // The treemap's "See results in List": the list flag alone.
    void showResultsInList();
    void setRecommendationsVisible(bool visible);
    void setSectionsExpanded(std::optional<bool> safe, std::optional<bool> review, std::optional<bool> largestFiles);

    // "safe" or "review": opens that section, shows the sidebar and asks it to scroll there.
    void jumpToRecommendation(const std::string& section);
    // The sidebar takes the jump target when it scrolls.
    std::optional<std::string> takeRecommendationJumpTarget();

    // A new scan generation: Category colouring and every section open again.
    void resetForNewScan();

private:
    using Step = ModelTransaction::Scope;

    ModelTransaction& transaction_;
    StateSlice<MainWindowSlices::Layout> layout_;
    SettingsStore* settings_;
    MapHoverState& mapHover_;
};
