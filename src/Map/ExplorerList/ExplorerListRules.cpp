/*
 * Turns one set of explorer inputs into what the list shows: the ordered nodes, each row's paint
 * and wording, the header, the empty state and the row to scroll to. The nodes that rows() returns
 * are meant to be handed back to header(), animatedIdentifiers() and inspectionScrollTarget(), so
 * that count line and scroll target agree with the list. Whether a search is active is read from
 * searchQuery() of the typed text, not from whether results exist. The root is dereferenced
 * without a test, so callers must set it first.
 */
#include "Map/ExplorerList/ExplorerListRules.h"

#include <algorithm>

#include "Map/MapTexts.h"
#include "Platform/DisplayText.h"
#include "Scanning/DiskNodeOrder.h"

namespace ExplorerListRules {

std::vector<DiskNodePtr> rows(const ExplorerListInputs& inputs, bool sortByName,
                              const NameCollation::Collator& collator) {
    const bool searching = !searchQuery(inputs.searchText).isEmpty();
    // Holds copies of the shared pointers, so sorting reorders this vector and leaves the folder's
    // children and the search results as they were.
    std::vector<DiskNodePtr> listed;
    if (searching) {
        // An active search without results gives an empty list here; it does not fall back to the
        // folder's children.
        listed = inputs.searchResults;
    } else {
        listed.reserve(inputs.root->children.size());
        for (const DiskNodePtr& child : inputs.root->children) {
            // A folder whose children all have 0 bytes therefore gives no rows, and the view shows
            // its empty state.
            if (child->bytes > 0) listed.push_back(child);
        }
    }
    if (sortByName) {
        DiskNodeOrder::sortByName(listed, collator);
    } else if (!searching) {
        DiskNodeOrder::sortBySize(listed);
    }
    return listed;
}

// The flags come first, because the paints below are chosen from them. The hovered identifier is a
// parameter of its own, so a caller can ask for the look without any hover, or for a row as if it
// were hovered.
ExplorerRowLook rowLook(const DiskNode& node, const ExplorerListInputs& inputs,
                        const std::optional<std::string>& hoveredID) {
    ExplorerRowLook row;
    row.inspected = inputs.emphasis.isInspected(node);
    row.spotlit = inputs.emphasis.isSpotlit(node);
    // Needs the inspected flag set above: an inspected row keeps full strength even where the
    // filters would dim it.
    row.dimmed = !row.inspected && MapEmphasisRules::dimmedByFilters(node, inputs.emphasis);
    row.hovered = !inputs.isScanning && hasOptionalNodeID(node, hoveredID);
    // Measured against the explored folder, also for a search match that lies several levels below
    // it.
    row.share = shareOfView(node.bytes, inputs.root->bytes);

    // One background wins, in the order inspected, spotlit, hovered. An inspected row under the
    // pointer keeps the accent look, yet still gets its hover bar, since that looks at the hovered
    // flag and not at the branch taken here.
    if (row.inspected) {
        row.background = {MapColor::accentSoft, 0.72};
        row.border = MapStroke{{MapColor::accent, 0.75}, 2};
    } else if (row.spotlit) {
        row.background = {MapColor::spotlight, 0.13};
        row.border = MapStroke{{MapColor::spotlight, 0.65}, 1.5};
    } else if (row.hovered) {
        row.background = {MapColor::categoryFill, row.dimmed ? 0.18 : 0.48};
    } else {
        row.background = {MapColor::clear, 1};
    }
    row.showsHoverBar = row.hovered && !row.dimmed;
    row.foregroundOpacity = row.dimmed ? 0.45 : 1.0;
    // Dimming is asked before hovering: a dimmed row under the pointer gets 0.25, not 0.85.
    row.shareBarFill = {MapColor::categoryInk, row.dimmed ? 0.25 : row.hovered ? 0.85 : 0.65};

    row.explorable = MapTexts::isExplorable(node);
    if (node.isSummary) {
        row.tileSymbol = QStringLiteral("square.stack.3d.up");
        row.tileBorder = {{MapColor::categoryInk, 0.55}, 1, 3, 2};
        row.detail = QStringLiteral("Smaller items · Explore to see them");
    } else {
        row.tileSymbol = node.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill");
        row.tileBorder = {{MapColor::categoryInk, 0.25}, 1};
        row.detail = MapTexts::path(node);
    }
    row.sizeText = MapTexts::size(node.bytes, false);
    row.shareText = MapTexts::share(node.bytes, inputs.root->bytes) + QStringLiteral(" of view");

    row.canOpen = !(inputs.isScanning && row.explorable);
    // Matches of a search come from anywhere below the folder: each is read by its path below it.
    const bool match = !searchQuery(inputs.searchText).isEmpty() && !node.isSummary;
    // The grouped remainder does not count as a match, so it is worded without the base path even
    // during a search.
    row.accessibilityLabel = MapTexts::openAccessibilityLabel(node, inputs.root->bytes, match ? &inputs.root->path : nullptr);
    row.accessibilityHint = row.explorable ? QStringLiteral("Shows this folder in Explorer")
                                           : QStringLiteral("Opens details for ") + DisplayText::name(node.path);
    // The chevron's fields are filled for files too; the row painter draws a chevron only where
    // the row is explorable.
    row.chevronFill = row.hovered ? MapPaint{MapColor::categoryFill, 0.55} : MapPaint{MapColor::clear, 1};
    row.chevronForeground = row.hovered ? MapColor::categoryInk : MapColor::secondary;
    row.chevronToolTip = inputs.isScanning ? QStringLiteral("Finish or stop the scan to explore")
                                           : QStringLiteral("Explore inside");
    row.chevronAccessibilityLabel = node.isSummary ? QStringLiteral("Explore grouped items")
                                                   : QStringLiteral("Explore inside ") + MapTexts::nameInText(node);
    row.chevronAccessibilityHint = inputs.isScanning
                                       ? QStringLiteral("Finish or stop the scan first")
                                       : QStringLiteral("Shows this item's contents in Explorer");
    return row;
}

// Expects the rows made from the same inputs, since only the nodes themselves tell whether a
// grouped remainder is among them.
ExplorerListHeader header(const ExplorerListInputs& inputs, const std::vector<DiskNodePtr>& rows) {
    const auto count = static_cast<qlonglong>(rows.size());
    if (!searchQuery(inputs.searchText).isEmpty())
        return {QStringLiteral("Matches in view"), QString::number(count) + QStringLiteral(" matching")};
    const bool hasSummary =
        std::any_of(rows.begin(), rows.end(), [](const DiskNodePtr& node) { return node->isSummary; });
    if (hasSummary) {
        // The remainder is a row but not an item, so it is taken off: 201 rows with a remainder
        // read "Largest 200 shown". The count is at least 1 here, because a summary was found.
        return {QStringLiteral("Contents"), QStringLiteral("Largest ") + QString::number(count - 1) +
                                                QStringLiteral(" shown · more in Other")};
    }
    return {QStringLiteral("Contents"), QString::number(count) + QStringLiteral(" shown")};
}

ExplorerEmptyState emptyState(const ExplorerListInputs& inputs) {
    const bool searching = !searchQuery(inputs.searchText).isEmpty();
    ExplorerEmptyState state;
    state.showsScanIndicator = inputs.isScanning;
    state.showsClearSearch = searching;
    // The order of these tests matters. A running scan comes first, as rows may still arrive; the
    // narrower case with a search stands before the plain one, which would otherwise take it. A
    // partial result is then told apart from a complete one.
    if (inputs.isScanning && searching) {
        state.title = QStringLiteral("Still looking for matches");
        state.detail = QStringLiteral("More matching names may appear as the scan continues.");
    } else if (inputs.isScanning) {
        state.title = QStringLiteral("Measuring this folder");
        state.detail = QStringLiteral("Contents appear as they are measured.");
    } else if (searching && inputs.root->isPartial) {
        state.title = QStringLiteral("No matches in measured areas");
        state.detail = QStringLiteral("Scan again for complete results.");
    } else if (searching) {
        state.title = QStringLiteral("No matching items");
        state.detail = QStringLiteral("Try another name or clear the search in this folder.");
    } else if (inputs.root->isPartial) {
        state.title = QStringLiteral("Scan stopped before contents appeared");
        state.detail = QStringLiteral("Scan again for complete results.");
    } else {
        state.title = QStringLiteral("Nothing to show here");
        state.detail = QStringLiteral("Explore another folder to keep looking.");
    }
    return state;
}

std::vector<std::string> animatedIdentifiers(const ExplorerListInputs& inputs,
                                             const std::vector<DiskNodePtr>& rows) {
    std::vector<std::string> identifiers;
    if (!searchQuery(inputs.searchText).isEmpty()) return identifiers;
    identifiers.reserve(rows.size());
    for (const DiskNodePtr& node : rows)
        identifiers.push_back(node->id());
    return identifiers;
}

std::optional<std::string> inspectionScrollTarget(const std::optional<std::string>& inspectedNodeID,
                                                  const std::optional<std::string>& hoveredID,
                                                  const std::vector<DiskNodePtr>& rows) {
    // Comparing the optionals directly is enough: the inspected one is set at this point, so an
    // unset hover never equals it. Scrolling the row under the pointer would pull it away from the
    // pointer.
    if (!inspectedNodeID || inspectedNodeID == hoveredID) return std::nullopt;
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const DiskNodePtr& node) {
        return hasNodeID(*node, *inspectedNodeID);
    });
    if (!listed) return std::nullopt;
    return inspectedNodeID;
}

}  // namespace ExplorerListRules
