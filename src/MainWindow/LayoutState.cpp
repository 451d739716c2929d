/*
 * Keeps the layout flags in one published slice and mirrors three of them to the settings store,
 * where there is one. The constructor loads the stored flags, and the setters update slice and
 * store together. Showing results in the list and jumping to a section go through those setters,
 * so their effect is stored too. A jump target waits in the slice until it is taken. The reset for
 * a new scan leaves the stored flags and a waiting target as they are.
 */
#include "MainWindow/LayoutState.h"

#include <utility>

#include "MainWindow/MapHoverState.h"
#include "Platform/Settings.h"

LayoutState::LayoutState(ModelTransaction& transaction, std::function<void()> announce, SettingsStore* settings,
                         MapHoverState& mapHover)
    : transaction_(transaction),
      layout_(transaction, std::move(announce)),
      settings_(settings),
      mapHover_(mapHover) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    // The fallbacks equal the slice's own defaults, so running without a store starts with the
    // same layout as a store that falls back on them.
    if (settings_) {
        layout.listMode = settings_->boolValue(MainWindowRules::kListModeKey, false);
        layout.orbitMode = settings_->boolValue(MainWindowRules::kOrbitModeKey, true);
        layout.recommendationsVisible = settings_->boolValue(MainWindowRules::kRecommendationsVisibleKey, true);
    }
}

MainWindowRules::LayoutMode LayoutState::layoutMode() const {
    return MainWindowRules::layoutMode(layout_->listMode, layout_->orbitMode);
}

void LayoutState::setCleanupMode(bool cleanupMode) {
    const Step step = transaction_.open();
    layout_.edit().cleanupMode = cleanupMode;
}

void LayoutState::setLayoutFlags(bool listMode, bool orbitMode) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    // Compared before the assignments below, which would otherwise make the old and new flags
    // equal.
    const bool changed = layout.listMode != listMode || layout.orbitMode != orbitMode;
    layout.listMode = listMode;
    layout.orbitMode = orbitMode;
    if (settings_) {
        settings_->setValue(MainWindowRules::kListModeKey, listMode);
        settings_->setValue(MainWindowRules::kOrbitModeKey, orbitMode);
    }
    // Another layout draws other items: the one under the pointer is no longer there.
    if (changed) mapHover_.clear();
}

void LayoutState::showResultsInList() {
    // Handing back the current orbit flag keeps it for when the list is left again.
    setLayoutFlags(true, layout_->orbitMode);
}

void LayoutState::setRecommendationsVisible(bool visible) {
    const Step step = transaction_.open();
    layout_.edit().recommendationsVisible = visible;
    if (settings_) settings_->setValue(MainWindowRules::kRecommendationsVisibleKey, visible);
}

// An absent argument leaves its section as it is: passing only `review` as false closes that
// section alone.
void LayoutState::setSectionsExpanded(std::optional<bool> safe, std::optional<bool> review,
                                      std::optional<bool> largestFiles) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    if (safe) layout.safeRecommendationsExpanded = *safe;
    if (review) layout.reviewRecommendationsExpanded = *review;
    if (largestFiles) layout.largestFilesExpanded = *largestFiles;
}

void LayoutState::jumpToRecommendation(const std::string& section) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    // Any other text opens no section, yet it is still kept as the target and the sidebar still
    // shows.
    if (section == "safe") layout.safeRecommendationsExpanded = true;
    if (section == "review") layout.reviewRecommendationsExpanded = true;
    layout.recommendationJumpTarget = section;
    setRecommendationsVisible(true);
}

std::optional<std::string> LayoutState::takeRecommendationJumpTarget() {
    const Step step = transaction_.open();
    std::optional<std::string> target = std::move(layout_.edit().recommendationJumpTarget);
    // A moved-from optional still holds a value, so it must be emptied here or the same jump would
    // be taken again.
    layout_.edit().recommendationJumpTarget = std::nullopt;
    return target;
}

void LayoutState::resetForNewScan() {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    layout.cleanupMode = false;
    layout.safeRecommendationsExpanded = true;
    layout.reviewRecommendationsExpanded = true;
    layout.largestFilesExpanded = true;
}
