/*
 * Works out what a recommendations panel shows and carries out its actions, holding a totals cache
 * as its one piece of derived state. Each query reads the model afresh: the map's recommendations
 * are filtered by kind and matched against the selected ids. Actions build on those same queries,
 * so a press follows the rule its button was drawn from. Where the rules ask for a rescan, the
 * action hands over to MapRescans and returns without doing its own work. Otherwise it goes
 * through the model, or through the sheets, feedback and layout objects.
 */
#include "MainWindow/SidebarState.h"

#include <algorithm>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/ExplorerState.h"
#include "MainWindow/FeedbackState.h"
#include "MainWindow/LayoutState.h"
#include "MainWindow/MapRescans.h"
#include "MainWindow/SheetsState.h"

SidebarState::SidebarState(DiskMapModel& model, LayoutState& layout, const ExplorerState& explorer,
                           SheetsState& sheets, FeedbackState& feedback, const MainWindowServices& services)
    : model_(model),
      layout_(layout),
      explorer_(explorer),
      sheets_(sheets),
      feedback_(feedback),
      services_(services) {}

// --- Derived values

std::vector<Recommendation> SidebarState::safe() const {
    std::vector<Recommendation> items;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::safe) items.push_back(item);
    }
    return items;
}

// Unlike safeIDs(), neither this list nor safe() looks at noTrash, so they can hold items that the
// bulk selection leaves out.
std::vector<Recommendation> SidebarState::review() const {
    std::vector<Recommendation> items;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::review) items.push_back(item);
    }
    return items;
}

// These are the ids that bulk selection works on: safe items without the noTrash mark. A map whose
// safe items are all noTrash gives an empty set, which makes hasSafeItems false although safe()
// returns items.
std::set<std::string> SidebarState::safeIDs() const {
    std::set<std::string> ids;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::safe && !item.noTrash) ids.insert(item.id);
    }
    return ids;
}

bool SidebarState::allSafeSelected() const {
    const std::set<std::string> ids = safeIDs();
    // An empty set is included in any set, so without this check a map with nothing to select
    // would count as fully selected.
    if (ids.empty()) return false;
    const std::set<std::string>& selected = model_.selection().selectedIDs;
    // std::includes needs both ranges sorted the same way, which std::set provides. Ids {a, b}
    // against a selection {a, b, r} give true, and against {a, r} give false.
    return std::includes(selected.begin(), selected.end(), ids.begin(), ids.end());
}

// The snapshot, the selected ids and the scan generation are passed along with the list on each
// call, so callers need no step of their own after a selection change.
const RecommendationTotalsCache::Totals& SidebarState::recommendationTotals() {
    return recommendationTotalsCache_.values(model_.map().snapshot.get(), model_.map().recommendations,
                                             model_.selection().selectedIDs, model_.map().scanGeneration);
}

int64_t SidebarState::visibleSelectedSafeCount() const {
    const DiskNodePtr root = explorer_.displayedRoot();
    if (!root) return 0;
    const std::set<std::string>& selected = model_.selection().selectedIDs;
    int64_t count = 0;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind != RecommendationKind::safe || !selected.contains(item.id)) continue;
        // An item counts once however many of its paths relate to the shown folder. noTrash items
        // are counted here too, since the test above looks at kind and selection alone.
        if (root->isRelated(std::set<std::string>(item.paths.begin(), item.paths.end()))) ++count;
    }
    return count;
}

RecommendationPanelRules::FooterInputs SidebarState::footerInputs() {
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    RecommendationPanelRules::FooterInputs in;
    in.selectedSafeBytes = totals.selectedSafeBytes;
    in.selectedSafeCount = totals.selectedSafeCount;
    in.selectedReviewCount = totals.selectedReviewCount;
    in.hasSafeItems = !safeIDs().empty();
    in.allSafeSelected = allSafeSelected();
    in.hasSelection = !model_.selection().selectedIDs.empty();
    in.isScanning = model_.scanActivity().isScanning;
    in.isCleaning = model_.cleanup().isCleaning;
    in.isMovingDuplicates = model_.duplicateFinder().state().isMovingDuplicates;
    in.isShowingCachedScan = model_.map().isShowingCachedScan;
    in.hasSnapshot = model_.map().snapshot != nullptr;
    in.copied = feedback_.feedback().copied;
    in.cleanupCurrentTitle = model_.cleanup().cleanupCurrentTitle.toStdString();
    in.cleanupProgress = model_.cleanup().cleanupProgress;
    in.cleanupTotal = model_.cleanup().cleanupTotal;
    return in;
}

// Takes its inputs from the same cached totals as footerInputs(), and pressPreview() asks it again
// at the press, so the drawn button and its action follow one rule.
RecommendationPanelRules::PreviewButton SidebarState::previewButton() {
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    return RecommendationPanelRules::previewButton(totals.selectedSafeCount, totals.selectedReviewCount,
                                                   model_.map().isShowingCachedScan,
                                                   !model_.selection().selectedIDs.empty(),
                                                   model_.duplicateFinder().state().isMovingDuplicates);
}

// --- Footer and header actions

void SidebarState::toggleSafeSelection() {
    // Works on a copy and hands the model one finished set. With safe ids {a, b} and a selection
    // {a, r}, the first call gives {a, b, r} and the second gives {r}. A selected noTrash item
    // stays selected in both directions, because safeIDs() leaves it out.
    std::set<std::string> selected = model_.selection().selectedIDs;
    const std::set<std::string> safe = safeIDs();
    if (allSafeSelected()) {
        for (const std::string& id : safe) selected.erase(id);
    } else {
        selected.insert(safe.begin(), safe.end());
    }
    model_.setSelectedIDs(std::move(selected));
}

void SidebarState::clearSelection() {
    model_.setSelectedIDs({});
}

void SidebarState::copySelectedScript() {
    if (RecommendationPanelRules::footer(footerInputs()).copyRescansFirst) {
        MapRescans::keepingSelection(model_);
        return;
    }
    // The "Copied" feedback depends on the model reporting success, so a refused copy leaves the
    // feedback alone.
    if (model_.copyScript()) feedback_.noteScriptCopied();
}

void SidebarState::requestCleanup() {
    // This checks the saved-map flag directly, whatever is selected, while Copy and Preview ask
    // RecommendationPanelRules.
    if (model_.map().isShowingCachedScan) {
        MapRescans::keepingSelection(model_);
        return;
    }
    sheets_.setShowingCleanupConfirmation(true);
}

void SidebarState::pressPreview() {
    if (previewButton().rescanFirst) {
        MapRescans::keepingSelection(model_);
        return;
    }
    sheets_.setShowingScriptPreview(true);
}

// --- Jumps

void SidebarState::performRecommendationJump(QObject* panel,
                                              std::function<void(const std::string& anchor)> scrollTo) {
    // Taking the target before scheduling means a second call for the same request finds nothing
    // and scrolls once.
    const std::optional<std::string> target = layout_.takeRecommendationJumpTarget();
    if (!target) return;
    // The name is copied into the callback because the local target is gone by then. The callback
    // also holds a plain `this`, so the sidebar must still exist whenever the panel's pending call
    // can run.
    services_.after(0, panel, [this, name = *target, scrollTo = std::move(scrollTo)] {
        scrollTo(RecommendationPanelRules::requestedAnchor(name, model_.map().scanGeneration));
    });
}

std::string SidebarState::openSectionForJump(RecommendationPanelRules::Section section) {
    using RecommendationPanelRules::Section;
    // The requested section gets true and the other two get no value; false is not passed, so a
    // jump does not ask for a section to be closed.
    layout_.setSectionsExpanded(section == Section::safe ? std::optional(true) : std::nullopt,
                                section == Section::review ? std::optional(true) : std::nullopt,
                                section == Section::largestFiles ? std::optional(true) : std::nullopt);
    return RecommendationPanelRules::sectionAnchor(section, model_.map().scanGeneration);
}

// --- What the sheets of the footer's actions are made with

SidebarState::CleanupConfirmationArguments SidebarState::cleanupConfirmationArguments() {
    CleanupConfirmationArguments arguments;
    // Matching items are moved out of the list, which relies on selectedRecommendations() handing
    // over a list of its own. The filter is the one safeIDs() uses, so noTrash items do not reach
    // the confirmation.
    for (Recommendation& item : model_.selectedRecommendations()) {
        if (item.kind == RecommendationKind::safe && !item.noTrash) arguments.items.push_back(std::move(item));
    }
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    arguments.measuredBytes = totals.selectedSafeBytes;
    arguments.reviewCount = totals.selectedReviewCount;
    return arguments;
}

bool SidebarState::scriptPreviewNeedsFreshScan() {
    return recommendationTotals().selectedSafeCount > 0 && model_.map().isShowingCachedScan;
}

void SidebarState::resetForNewScan() {
    recommendationTotalsCache_.reset();
}
