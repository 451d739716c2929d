#pragma once
// The main window's own state and rules, without a widget. It is made of small parts, each with
// its own operations, and keeps what spans them: the window's lifecycle, following the model, and
// the few actions that change several parts at once.
//
//   LayoutState    the `Layout` slice: colouring and layout flags (kept in the settings), the
//                  sidebar's visibility, its sections and a pending jump
//   PointerState   where the pointer and the keyboard focus are (announced at once, no slice)
//   ExplorerState  the `Explorer` slice: search, category filter, folder trails, the sidebar's
//                  hovers; the folder shown and what is derived from it (search, category totals)
//   SheetsState    the `Sheets` slice: the inspectors, sheets and the tool sheet, their arguments
//                  and callbacks
//   FeedbackState  the `Feedback` slice: copy feedback, the drop highlight, the completion notice,
//                  the live capacity reading
//   SidebarState   the recommendations sidebar's values, footer actions and jumps (no slice)
//   LiveCapacity   the loop that reads the mapped folder's capacity while the window is shown
//   MapHoverState  the node under the pointer in the map views
//   ToolCoordinator  keeps the tools that move files and the map consistent
//
// The window's widgets read the slices, call the parts' operations, and present what the state
// says; tests drive it against a real DiskMapModel.
//
// Lifecycle: the window calls `appear` when it is shown and `disappear` when it goes. While it
// is shown the state follows the model (a new scan generation resets the transient state, a
// scan's end shows the completion notice, and a tool starting to move files stops the scan)
// and reads the capacity of the mapped folder's volume at once and then every 30
// seconds, off the main thread, keeping a reading only while that folder is still the mapped
// one. Changes before `appear` are not reacted to: the state starts from what it finds. What
// follows a move (the map marked stale, the other tools' results dropped, capacity read again)
// is followed from the start, shown or not (ToolCoordinator).
//
// Publishing: as the models do, the state is a few slices announced once per step (Layout,
// Explorer, Sheets, Feedback), then `stateChanged`; every part changes its slice in a step of
// the one transaction the window's state owns. What only the pointer and the keyboard focus
// change lives apart, announced by signals of its own so it redraws only the views that show
// it: the node under the pointer in `mapHover`, the hovered match and legend category, the
// search field's focus and the pointer over the top bar's location in `pointer` (announced as
// it changes, not with a step's slices).
//
// Main thread only.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MainWindow/ExplorerRules.h"
#include "MainWindow/ExplorerState.h"
#include "MainWindow/FeedbackState.h"
#include "MainWindow/LayoutState.h"
#include "MainWindow/LiveCapacity.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MainWindowServices.h"
#include "MainWindow/MapHoverState.h"
#include "MainWindow/PointerState.h"
#include "MainWindow/SheetsState.h"
#include "MainWindow/SidebarState.h"
#include "MainWindow/ToolCoordinator.h"
#include "ModelKit/ModelTransaction.h"
#include "Scanning/DiskNode.h"
#include "Scanning/VolumeSpace.h"
#include "Tools/TavrikTool.h"

class DiskMapModel;
class FileMovingTool;
class ToolNavigation;

class MainWindowState : public QObject {
    Q_OBJECT
public:
    using Services = MainWindowServices;

    // `tools`: the tools that move files on their own, coordinated with the map and each other
    // (ToolCoordinator); they must outlive the state.
    MainWindowState(DiskMapModel& model, ToolNavigation& toolNavigation, Services services,
                    std::vector<FileMovingTool*> tools = {}, QObject* parent = nullptr);
    ~MainWindowState() override;

    // --- The parts
    LayoutState& layoutState() { return layoutState_; }
    PointerState& pointerState() { return pointerState_; }
    ExplorerState& explorerState() { return explorerState_; }
    SheetsState& sheetsState() { return sheetsState_; }
    FeedbackState& feedbackState() { return feedbackState_; }
    SidebarState& sidebarState() { return sidebarState_; }
    MapHoverState& mapHover() { return mapHover_; }
    ToolCoordinator& toolCoordinator() { return toolCoordinator_; }

    // --- The slices, as the parts publish them
    const MainWindowSlices::Layout& layout() const { return layoutState_.layout(); }
    const MainWindowSlices::Explorer& explorer() const { return explorerState_.explorer(); }
    const MainWindowSlices::Sheets& sheets() const { return sheetsState_.sheets(); }
    const MainWindowSlices::Feedback& feedback() const { return feedbackState_.feedback(); }
    const MainWindowSlices::Pointer& pointer() const { return pointerState_.pointer(); }

    // --- Lifecycle
    // The window is shown: from now on the state follows the model; a pending tool request is
    // honoured and the capacity of the mapped folder's volume is read.
    void appear();
    // The window went away: the capacity loop ends and the state no longer follows the model.
    void disappear();
    bool isShown() const { return shown_; }
    // The application became active: Full Disk Access is checked again, then the map's freshness.
    void applicationBecameActive();

    // --- Window-wide values (recomputed on every read)
    // The map's volume: the finished map's, else the running scan's. Never the live reading.
    std::optional<VolumeSpace> displayedVolume() const;
    std::optional<VolumeSpace> freeMetricVolume() const;
    MainWindowRules::FreeSpaceCard freeSpaceCard() const;
    // The folder the top bar and the trail name: the one being opened while a launch's or the
    // recent menu's folder is read, else the mapped one.
    std::string scanRootPath() const;
    std::string scanRootLabel() const;
    // The optional rows of the main column that are present now.
    MainWindowRules::ColumnRows columnRows() const;

    // --- Actions over several parts (each one step)
    // A file opens its inspector; a folder or grouped node is explored unless a scan runs.
    void openNode(const DiskNodePtr& node);
    // A segment of the colouring or layout switch: Cleanup also drops the category focus and
    // preview; the layout segments write both stored flags.
    void chooseMode(ExplorerRules::ModeAction action);
    // The sidebar toggle: hiding the sidebar first drops its hovers (they drive the spotlight).
    void toggleRecommendations();
    // "Scan again" wherever the window offers it: the folder mapped now, read when it runs,
    // without a kept selection.
    void scanAgain();

    // What the node inspector is made with; none while no node is inspected.
    struct NodeInspectorArguments {
        DiskNodePtr node;
        int64_t viewBytes = 0;  // of the shown folder, 0 without one
        bool isScanning = false;
    };
    std::optional<NodeInspectorArguments> nodeInspectorArguments() const;

signals:
    void layoutChanged();
    void explorerChanged();
    void sheetsChanged();
    void feedbackChanged();
    void stateChanged();
    // The pointer state changed: the hovered match or legend category (the explorer shows
    // them), the search field's focus, the pointer over the location label.
    void explorerHoverChanged();
    void searchFocusChanged();
    void scanRootHoverChanged();

private:
    using Step = ModelTransaction::Scope;

    // The model values the change handlers follow, as last seen.
    struct Watched {
        int64_t scanGeneration = 0;
        bool isScanning = false;
        std::set<std::string> selectedIDs;
        std::string selectedURL;
        std::optional<TavrikTool> pendingTool;
    };
    Watched currentWatched() const;

    // Runs the handlers of what changed since `watched_` (in the model, the tool request or the
    // tools), in the window's order.
    void followChanges();
    void resetForNewScanGeneration();
    void scanRunningChanged(bool isScanning);

    DiskMapModel& model_;
    ToolNavigation& toolNavigation_;
    Services services_;

    // The parts, in the order their slices are announced.
    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    MapHoverState mapHover_;
    LayoutState layoutState_{transaction_, [this] { emit layoutChanged(); }, services_.settings, mapHover_};
    PointerState pointerState_{{[this] { emit explorerHoverChanged(); }, [this] { emit searchFocusChanged(); },
                                [this] { emit scanRootHoverChanged(); }}};
    ExplorerState explorerState_;
    SheetsState sheetsState_;
    FeedbackState feedbackState_{transaction_, [this] { emit feedbackChanged(); }, services_};
    SidebarState sidebarState_{model_, layoutState_, explorerState_, sheetsState_, feedbackState_, services_};
    LiveCapacity liveCapacity_{model_, transaction_, feedbackState_, services_};
    ToolCoordinator toolCoordinator_;

    bool shown_ = false;
    Watched watched_;
};
