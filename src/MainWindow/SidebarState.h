#pragma once
// The recommendations sidebar's side of the main window: the safe and review items of the map,
// the totals of what is selected (through the recommendation totals cache), what the footer and
// the preview button are drawn from, the footer's actions (select, clear, copy, clean, preview)
// and the jumps to a section. It keeps no slice of its own: it reads the disk map model and the
// window's slices, writes the model's selection, and changes the layout, sheets and feedback
// through their operations.
//
// On a saved map (a restored scan), Copy, Clean and Preview scan the folder again first, keeping
// the selected items whose locations still match.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DiskMap/RecommendationTotalsCache.h"
#include "MainWindow/MainWindowServices.h"
#include "MainWindow/RecommendationPanelRules.h"
#include "Scanning/Recommendation.h"

class DiskMapModel;
class ExplorerState;
class FeedbackState;
class LayoutState;
class SheetsState;

class SidebarState {
public:
    // The parts must outlive the sidebar. Of `services`, only `after` is used.
    SidebarState(DiskMapModel& model, LayoutState& layout, const ExplorerState& explorer, SheetsState& sheets,
                 FeedbackState& feedback, const MainWindowServices& services);
    SidebarState(const SidebarState&) = delete;
    SidebarState& operator=(const SidebarState&) = delete;

    const RecommendationTotalsCache& recommendationTotalsCache() const { return recommendationTotalsCache_; }

    // --- Derived values
    std::vector<Recommendation> safe() const;
    std::vector<Recommendation> review() const;
    std::set<std::string> safeIDs() const;
    // Some safe item exists and every one is selected.
    bool allSafeSelected() const;
    const RecommendationTotalsCache::Totals& recommendationTotals();
    // Selected safe items related to the shown folder.
    int64_t visibleSelectedSafeCount() const;
    // What the footer and the preview button are drawn from.
    RecommendationPanelRules::FooterInputs footerInputs();
    RecommendationPanelRules::PreviewButton previewButton();

    // --- Footer and header actions
    // "Select safe" selects every safe item, "Clear safe" deselects them; review choices stay.
    void toggleSafeSelection();
    void clearSelection();
    // Copy: on a saved map with safe items selected, a fresh scan keeping what still matches;
    // otherwise the model copies (a refusal leaves its message) and "Copied" shows.
    void copySelectedScript();
    // Clean: on a saved map, a fresh scan keeping what still matches; otherwise the confirmation.
    void requestCleanup();
    // The preview button: a fresh scan first in the same case as Copy, else the script preview.
    void pressPreview();

    // --- Jumps
    // The sidebar is put on screen, or the jump target changed: a pending request is taken at
    // once and `scrollTo` runs on a later turn of the main loop (after the panel and the opened
    // section are laid out) with the anchor of the scan generation current then. Nothing
    // without a request; nothing when `panel` is gone by then.
    void performRecommendationJump(QObject* panel, std::function<void(const std::string& anchor)> scrollTo);
    // A jump menu item: opens the section and returns the anchor to scroll to now.
    std::string openSectionForJump(RecommendationPanelRules::Section section);

    // --- What the sheets of the footer's actions are made with
    struct CleanupConfirmationArguments {
        std::vector<Recommendation> items;  // the selected safe items, in list order
        int64_t measuredBytes = 0;          // nested locations counted once
        int64_t reviewCount = 0;
    };
    CleanupConfirmationArguments cleanupConfirmationArguments();
    // The script preview's copy of safe items from a saved map asks for a fresh scan first.
    bool scriptPreviewNeedsFreshScan();

    // A new scan generation: the totals are worked out again.
    void resetForNewScan();

private:
    DiskMapModel& model_;
    LayoutState& layout_;
    const ExplorerState& explorer_;
    SheetsState& sheets_;
    FeedbackState& feedback_;
    MainWindowServices services_;
    RecommendationTotalsCache recommendationTotalsCache_;
};
