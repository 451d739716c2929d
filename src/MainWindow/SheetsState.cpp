/*
 * Keeps the slice that says which sheets are up, and carries out their buttons by closing the
 * sheet and then calling the model. Writers open a step on the shared transaction before they edit
 * the slice. A tool request travels through several calls: openPendingTool opens the tool or first
 * closes the one that is up, toolSheetDismissed tries again once that has gone, and toolAppeared
 * clears the request. The cleanup result is the exception, as it is dismissed through the model
 * and has no field in the slice.
 */
#include "MainWindow/SheetsState.h"

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/MapRescans.h"
#include "MainWindow/RecommendationPanelRules.h"
#include "Tools/ToolNavigation.h"

// Recommendations are compared through DiskMapState::sameRecommendation, the other fields with
// their own ==. A new field must be added here by hand, or slices that differ only in it count as
// equal.
bool MainWindowSlices::Sheets::operator==(const Sheets& other) const {
    return inspectedNode == other.inspectedNode &&
           DiskMapState::sameRecommendation(inspectedRecommendation, other.inspectedRecommendation) &&
           showingScanIssues == other.showingScanIssues &&
           showingUnmappedExplanation == other.showingUnmappedExplanation &&
           showingScriptPreview == other.showingScriptPreview &&
           showingCleanupConfirmation == other.showingCleanupConfirmation && activeTool == other.activeTool;
}

// The model, the navigation and the transaction are held by reference and must outlive this
// object. The slice gets the same transaction that the methods open their steps on.
SheetsState::SheetsState(DiskMapModel& model, ToolNavigation& toolNavigation, ModelTransaction& transaction,
                         std::function<void()> announce)
    : model_(model),
      toolNavigation_(toolNavigation),
      transaction_(transaction),
      sheets_(transaction, std::move(announce)) {}

// --- What the views write

void SheetsState::inspectNode(const DiskNodePtr& node) {
    // Returns before a step is opened, so null does not close an open inspector;
    // dismissNodeInspector does that.
    if (!node) return;
    // The scope needs a name: it then lasts to the end of the function and covers the edit, where
    // an unnamed temporary would end on this line. The other writers rely on the same pattern.
    const Step step = transaction_.open();
    sheets_.edit().inspectedNode = node;
}

void SheetsState::inspectRecommendation(const Recommendation& item) {
    const Step step = transaction_.open();
    sheets_.edit().inspectedRecommendation = item;
}

void SheetsState::setShowingScanIssues(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingScanIssues = showing;
}

void SheetsState::setShowingUnmappedExplanation(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingUnmappedExplanation = showing;
}

void SheetsState::setShowingScriptPreview(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingScriptPreview = showing;
}

void SheetsState::setShowingCleanupConfirmation(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingCleanupConfirmation = showing;
}

void SheetsState::dismissNodeInspector() {
    const Step step = transaction_.open();
    sheets_.edit().inspectedNode = nullptr;
}

void SheetsState::dismissRecommendationInspector() {
    const Step step = transaction_.open();
    sheets_.edit().inspectedRecommendation = std::nullopt;
}

// --- Tool windows

void SheetsState::openTool(TavrikTool tool) {
    // During a scan the duplicates entry is disabled, so the call returns with the slice
    // untouched. A tool without an entry in the list would pass the loop and open.
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolTiles(
             model_.scanActivity().isScanning)) {
        if (entry.tool == tool && !entry.enabled) return;
    }
    const Step step = transaction_.open();
    // Overwrites a tool that is already up; the close-first sequence belongs to openPendingTool.
    sheets_.edit().activeTool = tool;
}

void SheetsState::openPendingTool() {
    const std::optional<TavrikTool> pending = toolNavigation_.pendingTool();
    if (!pending) return;
    const Step step = transaction_.open();
    MainWindowSlices::Sheets& sheets = sheets_.edit();
    // With tool A up and B requested, this call only empties the field. The request stays pending,
    // and the call from toolSheetDismissed then finds the field empty and sets B. Since
    // toolAppeared is what clears the request, a second call before that would close B again.
    if (!sheets.activeTool) {
        sheets.activeTool = pending;
    } else {
        sheets.activeTool = std::nullopt;
    }
}

void SheetsState::toolSheetDismissed() {
    const Step step = transaction_.open();
    // Must come before openPendingTool, which would otherwise take the old tool for one still up
    // and merely clear the field.
    sheets_.edit().activeTool = std::nullopt;
    openPendingTool();
}

void SheetsState::toolAppeared(TavrikTool tool) {
    // A request for a different tool is kept, so a window appearing late cannot cancel a newer
    // request.
    if (toolNavigation_.pendingTool() == tool) toolNavigation_.setPendingTool(std::nullopt);
}

// --- Arguments and callbacks

bool SheetsState::recommendationNeedsFreshScan(const Recommendation& item) const {
    return item.kind == RecommendationKind::safe && model_.map().isShowingCachedScan;
}

std::map<std::string, int64_t> SheetsState::recommendationSizes() const {
    if (const auto& snapshot = model_.map().snapshot) return snapshot->discoveredDirectories;
    return {};
}

std::optional<SheetsState::ScanIssuesArguments> SheetsState::scanIssuesArguments() const {
    const auto& snapshot = model_.map().snapshot;
    if (!snapshot) return std::nullopt;
    // The fields are filled by position, and the two skipped counts share a type, so swapping them
    // would still compile.
    return ScanIssuesArguments{snapshot->unreadableItems, snapshot->unreadablePaths,
                               snapshot->unreadableReasons.value_or(std::map<std::string, std::string>{}),
                               snapshot->skippedPhotosLibraries, snapshot->skippedMusicLibraries};
}

SheetsState::CleanupResultArguments SheetsState::cleanupResultArguments() const {
    return {model_.scanActivity().isScanning, model_.map().snapshot != nullptr};
}

bool SheetsState::canCopyCleanupCommands(const std::vector<Recommendation>& items) {
    return model_.validateCleanupItems(items, QString::fromUtf8(DiskMapModel::kCopyingCleanupCommands));
}

void SheetsState::rescanFromRecommendationInspector() {
    dismissRecommendationInspector();
    MapRescans::keepingSelection(model_);
}

void SheetsState::rescanFromScriptPreview() {
    setShowingScriptPreview(false);
    MapRescans::keepingSelection(model_);
}

void SheetsState::confirmCleanup(const std::vector<Recommendation>& confirmed) {
    setShowingCleanupConfirmation(false);
    model_.cleanSafeItems(confirmed);
}

void SheetsState::scanAgainAfterCleanup() {
    dismissCleanupResult();
    MapRescans::scanAgain(model_);
}

void SheetsState::dismissCleanupResult() {
    model_.dismissCleanupReport();
}

void SheetsState::resetForNewScan() {
    const Step step = transaction_.open();
    // One edit covers all the fields. activeTool is left out on purpose, and a new sheet's field
    // needs its own line here unless it should also survive a new scan.
    MainWindowSlices::Sheets& sheets = sheets_.edit();
    sheets.inspectedNode = nullptr;
    sheets.inspectedRecommendation = std::nullopt;
    sheets.showingScanIssues = false;
    sheets.showingUnmappedExplanation = false;
    sheets.showingScriptPreview = false;
    sheets.showingCleanupConfirmation = false;
}
