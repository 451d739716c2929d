#pragma once
// The main window's content: the top bar, then the main column (the four metric cards, the
// capacity overview, the scan-gap and notice banners, and the explorer row with the orbit map),
// the folder-drop overlay, and the sheets the window state asks for (the tool sheet through the
// tool window host), one at a time. A window of its minimum height or taller shows every row of
// the column, the map taking what the rows around it leave. A shorter one (a screen without room
// for the minimum) gives the map a usable height and scrolls the main column, under a top bar
// that stays, and shows the map first: where the map does not show whole from the column's top,
// the column stands with its explorer row moved up, until the user scrolls it.
//
// Everything shown is read from the disk map model and the MainWindowState; the widgets send
// their actions to the state or the model. Published changes of either are coalesced: however
// many steps happen in one event-loop turn, the content is refreshed once, after them, and each
// part is handed new inputs only when what it shows changed.
// Main thread only.

#include "ViewKit/Theme.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "MainWindow/BannerRules.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MapFrameWait.h"
#include "MainWindow/MapOutcomeSpeech.h"
#include "ViewKit/CoalescedRefresh.h"
#include "Map/OrbitMap/OrbitRules.h"
#include "ViewKit/AnimatedValue.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/ViewEnvironment.h"

class CapacityOverviewView;
class DiskMapModel;
class FolderDropOverlay;
class MainWindowState;
class MetricCard;
class ExplorerListView;
class ExplorerPanel;
class QAbstractButton;
class OrbitMapView;
class QLineEdit;
class RecommendationPanel;
class RecommendationPanelBinding;
class ScanCompletionNotice;
class TreemapView;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QScrollArea;
struct DiskNode;
struct ScanSnapshot;
class QToolButton;
class SheetHost;
class TextLine;
class TopBar;
class ToolWindowHost;

class MainWindowView : public QWidget {
    Q_OBJECT
public:
    // `toolWindows` presents the tool sheet; without one (the view shown on its own, as the gallery
    // shows it) no tool sheet opens.
    MainWindowView(DiskMapModel& model, MainWindowState& state, SheetHost& sheets, ViewEnvironment environment = {},
                   QWidget* parent = nullptr, ToolWindowHost* toolWindows = nullptr);
    ~MainWindowView() override;

    // The parts, for the window's tests.
    TopBar* topBar() const { return topBar_; }
    MetricCard* metricCard(int index) const { return cards_[index]; }
    CapacityOverviewView* capacityOverview() const { return capacity_; }
    ExplorerPanel* explorer() const { return explorer_; }
    OrbitMapView* orbitMap() const;
    TreemapView* treemap() const;
    ExplorerListView* explorerList() const;
    RecommendationPanel* sidebar() const { return sidebar_; }
    QLineEdit* searchField() const;
    QAbstractButton* backButton() const;
    // The explorer's layout switch: 0 Map, 1 List, 2 Orbit.
    QAbstractButton* modeButton(int index) const;
    QWidget* scanGapBanner() const { return gapBanner_; }
    QWidget* noticeBanner() const { return noticeBanner_; }
    QWidget* explorerRow() const { return explorerRowHost_; }
    // The main column under the top bar: it scrolls where the window is shorter than its minimum
    // and too short for the map's usable height and the rows above it.
    QScrollArea* mainColumn() const { return page_; }
    TextLine* noticeText() const { return noticeText_; }
    QWidget* unmappedPopover() const { return unmappedPopover_; }
    FolderDropOverlay* dropOverlay() const { return dropOverlay_; }
    ScanCompletionNotice* completionNotice() const { return completionNotice_; }
    // True while anything in the window moves: the sidebar, a banner, the completion notice or the drop overlay.
    bool isAnimating() const { return motionClient_ != 0; }
    // True while the refreshes for a new map wait for the frame that draws it.
    bool isWaitingForMapFrame() const { return mapFrameWait_->isWaiting(); }
    // True while a refresh of the window, of its sidebar or of its explorer waits for its turn.
    bool isRefreshPending() const;
    // How many times the content was refreshed (one per event-loop turn with changes).
    int refreshCount() const { return refresh_.count(); }
    // The panels' own counts of their rebuilds.
    ExplorerPanel* explorerPanel() const { return explorer_; }
    RecommendationPanelBinding* sidebarBinding() const { return sidebarBinding_; }

    // The folder paths of a drop onto the window: the first one is scanned when it is a folder,
    // else the notice "Drop a folder to scan." shows; an empty drop does nothing.
    void dropPaths(const std::vector<std::string>& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshMetrics();
    void refreshBanners();
    void refreshExplorer();
    void refreshSheets();
    void refreshCompletionNotice();
    void prepareTreemapFonts();
    bool treemapMoving() const;
    void applyExplorerRowHeight();
    // A window too short for the main column shows the map whole first (see the file's comment).
    void placeColumn();
    void placeColumnLater();
    // A layout just chosen shows its map: where the column the user scrolled leaves the new map
    // short of whole, the column is placed again as at its start.
    void showChosenLayout();
    void applyMotion();
    void applyBannerReveal(QWidget* banner, const AnimatedValue& reveal, int fullHeight, double now);
    QPoint completionNoticeSpot(QSize size) const;
    void placeCompletionNotice();
    void refreshUnmappedPopover();
    void presentNodeInspector();
    void presentScanIssues();
    void presentRecommendationInspector();
    void presentScriptPreview();
    BannerRules::GapInputs gapInputs() const;
    void performScanGapAction(ScanGapAction action);

    DiskMapModel& model_;
    MainWindowState& state_;
    SheetHost& sheets_;
    ViewEnvironment environment_;
    // Once per turn in which the model or the window's layout, sheets or feedback changed.
    CoalescedRefresh refresh_{this, [this] { refresh(); }};
    // The window's background with its two washes, painted once per size and appearance at a
    // quarter of the size (the washes are soft) and drawn scaled up.
    QImage background_;
    Appearance backgroundAppearance_ = Appearance::light;
    // A new map is shown first on its own: the window's and the sidebar's refreshes for it wait
    // until after the frame that draws it (see MapFrameWait).
    MapFrameWait* mapFrameWait_;
    bool wasScanning_ = false;
    // What a screen reader hears of a scan: its start, and its outcome once the map shows.
    MapOutcomeSpeech* outcomeSpeech_;

    TopBar* topBar_;
    QScrollArea* page_;
    bool placeColumnQueued_ = false;
    bool columnScrolledByUser_ = false;
    // The layout the last refresh showed; none before the first.
    std::optional<MainWindowRules::LayoutMode> shownLayout_;
    MetricCard* cards_[4] = {};
    CapacityOverviewView* capacity_;
    // The capacity row as the model's state asks for it; it shows where the window has room
    // (MainWindowRules::showsCapacityRow).
    bool capacityWanted_ = false;
    QWidget* gapBanner_;
    TextLine* gapText_;
    QPushButton* gapAction_;
    QWidget* noticeBanner_;
    TextLine* noticeText_;
    QPushButton* noticeSettings_;
    ScanCompletionNotice* completionNotice_;
    FolderDropOverlay* dropOverlay_;
    QWidget* unmappedPopover_ = nullptr;
    QLabel* unmappedTitle_ = nullptr;
    QLabel* unmappedText_ = nullptr;
    QPushButton* unmappedScanAgain_ = nullptr;  // offered only after a stopped scan

    QWidget* explorerRowHost_;
    ExplorerPanel* explorer_;
    RecommendationPanel* sidebar_;
    QWidget* sidebarHost_;
    QGraphicsOpacityEffect* sidebarOpacity_;  // only enabled while the sidebar moves
    RecommendationPanelBinding* sidebarBinding_;
    std::string shownInspectedID_;
    AnimatedValue sidebarReveal_;  // 0 … 1: how far the sidebar has moved in from the trailing edge
    AnimatedValue gapReveal_;     // 0 … 1: how far the scan-gap banner has opened in the column
    AnimatedValue bannerReveal_;  // 0 … 1: the same for the notice banner
    AnimatedValue noticeAppear_;   // 0 … 1: the completion notice's opacity (and drop on entrance)
    AnimatedValue dropAppear_;  // 0 … 1: the drop overlay's opacity
    QGraphicsOpacityEffect* dropOpacity_;
    AnimationTicker::ClientId motionClient_ = 0;
    std::optional<std::string> shownRecommendationID_;
    bool showingScanIssues_ = false;
    bool showingScriptPreview_ = false;
};
