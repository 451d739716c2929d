#pragma once
// What the main window's sheets present: the node and recommendation inspectors, the scan issues,
// the unmapped-space explanation, the script preview, the cleanup confirmation and the one tool
// sheet. Each sheet is up exactly while its field of the `Sheets` slice holds a value; the
// window's view presents them through the sheet host. Besides the fields, the arguments the
// sheets are made with and what their buttons do.
//
// Tool sheets follow `ToolNavigation`'s request: the requested tool opens when no tool sheet is
// up; otherwise the one up closes first and the requested one opens once it has gone.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ModelKit/ModelTransaction.h"
#include "Scanning/DiskNode.h"
#include "Scanning/Recommendation.h"
#include "Tools/TavrikTool.h"

class DiskMapModel;
class ToolNavigation;

namespace MainWindowSlices {

// What the sheets present. Each sheet is up exactly while its field holds a value.
struct Sheets {
    DiskNodePtr inspectedNode;
    std::optional<Recommendation> inspectedRecommendation;
    bool showingScanIssues = false;
    bool showingUnmappedExplanation = false;
    bool showingScriptPreview = false;
    bool showingCleanupConfirmation = false;
    std::optional<TavrikTool> activeTool;
    bool operator==(const Sheets& other) const;
};

}  // namespace MainWindowSlices

class SheetsState {
public:
    SheetsState(DiskMapModel& model, ToolNavigation& toolNavigation, ModelTransaction& transaction,
                std::function<void()> announce);
    SheetsState(const SheetsState&) = delete;
    SheetsState& operator=(const SheetsState&) = delete;

    const MainWindowSlices::Sheets& sheets() const { return *sheets_; }

    // --- What the views write
    // Inspect, whatever the node is; none changes nothing.
    void inspectNode(const DiskNodePtr& node);
    void inspectRecommendation(const Recommendation& item);
    void setShowingScanIssues(bool showing);
    void setShowingUnmappedExplanation(bool showing);
    void setShowingScriptPreview(bool showing);
    void setShowingCleanupConfirmation(bool showing);
    void dismissNodeInspector();
    void dismissRecommendationInspector();

    // --- Tool windows
    // A storage tool tile or menu item. The duplicate finder waits for a running scan.
    void openTool(TavrikTool tool);
    // Opens the requested tool when no tool sheet is up, else closes the one that is.
    void openPendingTool();
    // The tool sheet went (by the user or because the state closed it): opens a requested tool.
    void toolSheetDismissed();
    // A tool window appeared: its request is done.
    void toolAppeared(TavrikTool tool);

    // --- Arguments and callbacks
    // Copying a safe item's commands from a saved map asks for a fresh scan first.
    bool recommendationNeedsFreshScan(const Recommendation& item) const;
    // The sizes the recommendation inspector shows locations with.
    std::map<std::string, int64_t> recommendationSizes() const;
    // What the scan-issues sheet lists; none without a map (the sheet then has no content). The
    // follow-up action is chosen with the scan-gap banner's rule.
    struct ScanIssuesArguments {
        int64_t count = 0;
        std::vector<std::string> paths;
        std::map<std::string, std::string> reasons;  // empty when the map recorded none
        int64_t photosSkippedCount = 0;
        int64_t musicSkippedCount = 0;
    };
    std::optional<ScanIssuesArguments> scanIssuesArguments() const;
    struct CleanupResultArguments {
        bool isRefreshingMap = false;
        bool hasUpdatedMap = false;
    };
    CleanupResultArguments cleanupResultArguments() const;
    // The guard in front of every copy of cleanup commands; a refusal leaves the model's message.
    bool canCopyCleanupCommands(const std::vector<Recommendation>& items);
    // "Scan again" of the recommendation inspector and the script preview: the sheet closes, then
    // the mapped folder is scanned keeping the selection that still matches.
    void rescanFromRecommendationInspector();
    void rescanFromScriptPreview();
    // The cleanup confirmation's "Clean selected items" with the items it showed: the sheet
    // closes and exactly those are cleaned (a refusal leaves the model's message).
    void confirmCleanup(const std::vector<Recommendation>& confirmed);
    // The cleanup result's "Scan again": the result goes, then a scan without a kept selection.
    void scanAgainAfterCleanup();
    void dismissCleanupResult();

    // A new scan generation: the inspectors and every sheet but the tool's close.
    void resetForNewScan();

private:
    using Step = ModelTransaction::Scope;

    DiskMapModel& model_;
    ToolNavigation& toolNavigation_;
    ModelTransaction& transaction_;
    StateSlice<MainWindowSlices::Sheets> sheets_;
};
