/*
 * Joins the recommendations panel to the window state and the disk map model in both directions.
 * Changes in either are gathered into one refresh that hands the panel a complete set of inputs,
 * while the panel's signals become calls on the state's parts or the model and return as changes.
 * Visibility, jumps and sheets stay outside the inputs: they are followed by comparing the state
 * with what was last acted on, so a repeated notification does nothing new. A confirmed cleanup
 * puts a hold on the window, which ends once a result sheet is destroyed and the keyboard focus
 * has been given back.
 */
#include "MainWindow/RecommendationPanelBinding.h"

#include <QAccessible>
#include <QPointer>
#include <QScopeGuard>

#include <optional>

#include "DiskMap/DiskMapModel.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"
#include "Cleanup/CleanupSheetTexts.h"
#include "Cleanup/CleanupSheets.h"
#include "MainWindow/MainWindowRules.h"
#include "ToolWindows/MoveSheetPresenting.h"

using RecommendationPanelRules::Section;

// The binding keeps using the state, the model and the panel after construction, so they must
// outlive it. The sheet host may be null: the panel then still works, but no sheet is presented.
RecommendationPanelBinding::RecommendationPanelBinding(MainWindowState& state, DiskMapModel& model,
                                                       RecommendationPanel& panel, SheetHost* sheets,
                                                       ViewEnvironment environment, QObject* parent)
    : QObject(parent), state_(state), model_(model), panel_(panel), sheets_(sheets), environment_(environment) {
    // The panel is drawn again once per turn in which a slice it reads changed.
    const auto request = [this] { refresh_.request(); };
    for (auto changed : {&MainWindowState::layoutChanged, &MainWindowState::feedbackChanged})
        connect(&state_, changed, this, request);
    for (auto changed : {&DiskMapModel::mapChanged, &DiskMapModel::scanActivityChanged, &DiskMapModel::cleanupChanged,
                         &DiskMapModel::selectionChanged})
        connect(&model_, changed, this, request);
    connect(&model_.duplicateFinder(), &DuplicatesModel::searchChanged, this, request);
    // The cleanup report lives in the model and the confirmation flag in the window state, so both
    // signals lead to followSheets. Unlike the redraw, this is not put off to a later turn.
    connect(&model_, &DiskMapModel::stateChanged, this, [this] { followSheets(); });
    connect(&state_, &MainWindowState::stateChanged, this, [this] {
        followLayout();
        followSheets();
    });
    // The order matters: the signals are connected and the list is filled before the panel is made
    // visible, so a shownOnScreen from that step finds a handler and sections to scroll to.
    connectPanel();
    refresh();
    panel_.setVisible(state_.layout().recommendationsVisible);
    // A target that is already set counts as seen; otherwise the first stateChanged would take it
    // for a new jump.
    lastJumpTarget_ = state_.layout().recommendationJumpTarget;
    followSheets();
}

// The compact choice is made from the exact height, while the panel gets whole pixels with the
// fraction cut off: 640.8 becomes 640. The height is applied on each call, but a redraw is forced
// only when the compact choice flips.
void RecommendationPanelBinding::setAllottedHeight(double height) {
    const bool compact = MainWindowRules::usesCompactSidebar(height);
    panel_.setFixedHeight(static_cast<int>(height));
    if (compact == compact_) return;
    compact_ = compact;
    // A new size is drawn at once (with any change still waiting for the next turn).
    refresh_.runNow();
}

// Works from its arguments alone and reads no member of the binding, so the same state, model and
// compact flag describe the same panel.
RecommendationPanelInputs RecommendationPanelBinding::inputs(MainWindowState& state, const DiskMapModel& model,
                                                             bool compact) {
    const DiskMapState::Map& map = model.map();
    const MainWindowSlices::Layout& layout = state.layout();
    RecommendationPanelInputs in;
    in.compact = compact;
    in.scanGeneration = map.scanGeneration;
    in.safe = state.sidebarState().safe();
    in.review = state.sidebarState().review();
    in.selectedIDs = model.selection().selectedIDs;
    const RecommendationTotalsCache::Totals& totals = state.sidebarState().recommendationTotals();
    in.safeBytes = totals.safeBytes;
    in.reviewBytes = totals.reviewBytes;
    // A snapshot wins even while a new scan is running: its files stay listed and are not marked
    // partial. Only without one do the files found so far stand in, and the list then counts as
    // partial whether or not a scan is active.
    in.largestFiles = map.snapshot ? map.snapshot->largestFiles : model.scanActivity().scanPreview.largestFiles;
    in.largestFilesPartial = map.snapshot == nullptr;
    in.safeExpanded = layout.safeRecommendationsExpanded;
    in.reviewExpanded = layout.reviewRecommendationsExpanded;
    in.largestFilesExpanded = layout.largestFilesExpanded;
    in.isShowingCachedScan = map.isShowingCachedScan;
    in.mapNeedsRefresh = map.mapNeedsRefresh;
    in.card.isScanning = model.scanActivity().isScanning;
    in.card.hasRecommendations = !map.recommendations.empty();
    in.card.wasScanStopped = model.scanActivity().wasScanStopped;
    in.card.mapNeedsRefresh = map.mapNeedsRefresh;
    in.card.hasSnapshot = map.snapshot != nullptr;
    in.footer = state.sidebarState().footerInputs();
    in.preview = state.sidebarState().previewButton();
    return in;
}

void RecommendationPanelBinding::refresh() {
    // Told as it stands once done: the lists made anew for a new map (their sections, rows and
    // check boxes) would flood a screen reader, the more so where the refresh comes after the
    // window told a scan's outcome (a busy machine).
    std::optional<ScreenReader::Rebuild> told;
    // The optional keeps the rebuild object alive until the function returns, past setInputs;
    // inside a plain if block it would end before the panel changed. With no assistive technology
    // active it stays empty.
    if (QAccessible::isActive()) told.emplace(&panel_);
    panel_.setInputs(inputs(state_, model_, compact_));
}

void RecommendationPanelBinding::followLayout() {
    const MainWindowSlices::Layout& layout = state_.layout();
    // Showing the panel makes its on-screen trigger take a pending jump.
    if (panel_.isHidden() == layout.recommendationsVisible) panel_.setVisible(layout.recommendationsVisible);
    // A new target is noted even when the panel can't be seen; the jump itself is then left to
    // shownOnScreen. isVisible also needs the window to be showing, whereas isHidden above tells
    // only whether the panel itself was hidden.
    if (layout.recommendationJumpTarget != lastJumpTarget_) {
        lastJumpTarget_ = layout.recommendationJumpTarget;
        if (panel_.isVisible()) performJump();
    }
}

void RecommendationPanelBinding::performJump() {
    // The callback holds a guarded pointer rather than the binding, so running it after the panel
    // is destroyed does nothing.
    QPointer<RecommendationPanel> panel(&panel_);
    state_.sidebarState().performRecommendationJump(&panel_, [panel](const std::string& anchor) {
        if (panel) panel->scrollToAnchor(anchor);
    });
    // Read again because performing the jump may change the target; an outdated value here would
    // look like another new jump at the next stateChanged.
    lastJumpTarget_ = state_.layout().recommendationJumpTarget;
}

void RecommendationPanelBinding::connectPanel() {
    RecommendationPanel* panel = &panel_;
    connect(panel, &RecommendationPanel::shownOnScreen, this, &RecommendationPanelBinding::performJump);
    connect(panel, &RecommendationPanel::sectionJumpChosen, this, [this](Section section) {
        const std::string anchor = state_.sidebarState().openSectionForJump(section);
        panel_.scrollToAnchor(anchor);
    });
    connect(panel, &RecommendationPanel::toolChosen, this,
            [this](TavrikTool tool) { state_.sheetsState().openTool(tool); });
    connect(panel, &RecommendationPanel::previewPressed, this,
            [this] { state_.sidebarState().pressPreview(); });
    connect(panel, &RecommendationPanel::selectSafePressed, this,
            [this] { state_.sidebarState().toggleSafeSelection(); });
    connect(panel, &RecommendationPanel::clearAllPressed, this,
            [this] { state_.sidebarState().clearSelection(); });
    connect(panel, &RecommendationPanel::copyPressed, this,
            [this] { state_.sidebarState().copySelectedScript(); });
    connect(panel, &RecommendationPanel::cleanPressed, this,
            [this] { state_.sidebarState().requestCleanup(); });
    connect(panel, &RecommendationPanel::scanAgainPressed, this, [this] { state_.scanAgain(); });
    connect(panel, &RecommendationPanel::selectedIDsChanged, this,
            [this](const std::set<std::string>& ids) { model_.setSelectedIDs(ids); });
    connect(panel, &RecommendationPanel::sectionExpandedChanged, this,
            [this](Section section, bool expanded) {
                // Only the section that was toggled carries a value. Collapsing the review group
                // passes (nullopt, false, nullopt), which keeps "collapsed" distinct from "not
                // mentioned".
                state_.layoutState().setSectionsExpanded(
                    section == Section::safe ? std::optional(expanded) : std::nullopt,
                    section == Section::review ? std::optional(expanded) : std::nullopt,
                    section == Section::largestFiles ? std::optional(expanded) : std::nullopt);
            });
    connect(panel, &RecommendationPanel::inspectRequested, this,
            [this](const Recommendation& item) { state_.sheetsState().inspectRecommendation(item); });
    connect(panel, &RecommendationPanel::recommendationHovered, this,
            [this](const Recommendation& item, bool hovering) {
                state_.explorerState().previewRecommendation(item, hovering);
            });
    connect(panel, &RecommendationPanel::largeFileHovered, this,
            [this](const LargeFile& file, bool hovering) {
                state_.explorerState().previewLargeFile(file, hovering);
            });
}

// Brings the sheets in line with the state and may be called at any time: a sheet already up is
// not presented twice, and one whose reason has gone is dismissed.
void RecommendationPanelBinding::followSheets() {
    if (!sheets_) return;
    const QString confirmation = QString::fromUtf8(kConfirmationSheet);
    const bool confirming = state_.sheets().showingCleanupConfirmation;
    if (confirming && !sheets_->isPresented(confirmation)) {
        // The sheet keeps the items it shows; confirming cleans exactly those.
        const SidebarState::CleanupConfirmationArguments arguments =
            state_.sidebarState().cleanupConfirmationArguments();
        auto* content = new CleanupConfirmationView(arguments.items, arguments.measuredBytes,
                                                    static_cast<int>(arguments.reviewCount), environment_);
        MoveSheetPresenting::presentConfirmation(
            *sheets_, confirmation, content, &CleanupConfirmationView::cleanRequested, this,
            [this, items = arguments.items] {
                // The hold is taken before the cleanup is started, so that whatever the cleanup
                // changes in the window falls within it.
                cleanupConfirmed();
                state_.sheetsState().confirmCleanup(items);
            },
            [this] { state_.sheetsState().setShowingCleanupConfirmation(false); });
    } else if (!confirming && sheets_->isPresented(confirmation)) {
        sheets_->dismiss(confirmation);
    }

    const QString result = QString::fromUtf8(kResultSheet);
    const std::optional<CleanupReport>& report = model_.cleanup().cleanupReport;
    const std::optional<QUuid> reportID = report ? std::optional(report->id) : std::nullopt;
    // Reports are told apart by id. Going from none to A presents A, from A to B dismisses A and
    // presents B, and from A to none only dismisses. A report whose sheet was closed does not come
    // up again while it remains in the model.
    if (reportID != presentedReport_) {
        if (sheets_->isPresented(result)) sheets_->dismiss(result);
        presentedReport_ = reportID;
        if (report) {
            auto* content = new CleanupResultView(*report, environment_.fileManagerToUse(), environment_);
            resultView_ = content;
            // Said as the sheet comes up: how it went, naming what did not complete.
            SheetHost::setSubject(content, QString::fromStdString(CleanupSheetTexts::spokenResult(*report)));
            // Tied to the view's destruction, so the focus is given back whichever way the sheet
            // ends. The view is already being torn down at that point, and the handler must not
            // use it.
            connect(content, &QObject::destroyed, this, [this] { giveKeysBack(); });
            // "Scan again" asks to close first, then to scan.
            MoveSheetPresenting::presentReport(
                *sheets_, result, content, &CleanupResultView::scanAgainRequested, this,
                [this] { state_.sheetsState().dismissCleanupResult(); },
                [this] { state_.sheetsState().scanAgainAfterCleanup(); }, false);
        }
    }
    // Outside the id check on purpose: the map can go on refreshing while the same report is
    // shown, and the open sheet has to follow it.
    if (resultView_) {
        const SheetsState::CleanupResultArguments map = state_.sheetsState().cleanupResultArguments();
        resultView_->setMapState(map.isRefreshingMap, map.hasUpdatedMap);
    }
}

void RecommendationPanelBinding::cleanupConfirmed() {
    // The keys were noted as the confirmation opened (MoveSheetPresenting).
    cleaningHold_.emplace(panel_.window());
}

void RecommendationPanelBinding::giveKeysBack() {
    // The hold ends after the keys are back: what it tells is where they came to rest.
    const auto endHold = qScopeGuard([this] { cleaningHold_.reset(); });
    QWidget* window = panel_.window();
    // The panel is offered as the place for the focus only if the window is visible and no other
    // sheet is up; having no sheet host counts as no sheet.
    const bool shows = window->isVisible() && (!sheets_ || sheets_->shownKey().isEmpty());
    // "Clean selected" takes them while it can (it is disabled when nothing selected is left);
    // else the control before it in the sidebar's Tab order that can.
    FocusRing::giveKeysBack(window, shows ? &panel_ : nullptr);
}
