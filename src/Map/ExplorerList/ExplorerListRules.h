#pragma once
// The explorer list's choice rules as plain functions: which nodes are listed and in which order,
// how each row is emphasised and worded, the header's title and count line, the empty state's
// texts, and which row an inspection from elsewhere scrolls to. Recomputed from the inputs on
// every pass; nothing is cached. Pure functions; any thread.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Map/MapEmphasis.h"
#include "Platform/NameCollation.h"

// What the main window hands the explorer list on every pass.
struct ExplorerListInputs {
    // The folder being explored (never null): its children are the rows while no search is active.
    DiskNodePtr root;
    bool isScanning = false;
    // For the scan pill: the folder the scan reads and its counts so far.
    std::optional<std::string> currentFolder;
    int64_t visitedFolderCount = 0;
    int64_t visitedFileCount = 0;
    MapEmphasis emphasis;
    // The explorer's search text as typed.
    QString searchText;
    // The main window's matches under `root`, already filtered and ordered by it.
    std::vector<DiskNodePtr> searchResults;
};

struct ExplorerRowLook {
    bool inspected = false;
    bool spotlit = false;
    // Never while inspected or spotlit; then cleanup mode and category filter. A search never
    // dims a row: the list then holds only matches.
    bool dimmed = false;
    // The pointer is on the row and no scan runs.
    bool hovered = false;
    // The node's share of the folder, 0 to 1, for the share bar.
    double share = 0;
    MapPaint background;
    // Drawn only for the inspected or spotlit row.
    std::optional<MapStroke> border;
    // The bar at the row's leading edge while hovered and not dimmed.
    bool showsHoverBar = false;
    double foregroundOpacity = 1;
    MapPaint shareBarFill;
    // The category tile's symbol and its edge (dashed for the grouped remainder).
    QString tileSymbol;
    MapStroke tileBorder;
    // The row's second line: the path, or for the grouped remainder a fixed text.
    QString detail;
    QString sizeText;
    // "12% of view".
    QString shareText;
    // A folder or the grouped remainder: the row has a chevron.
    bool explorable = false;
    // The main button: files always, folders and the remainder only while no scan runs.
    bool canOpen = true;
    QString accessibilityLabel;
    QString accessibilityHint;
    // The chevron's look and texts (explorable rows only).
    MapPaint chevronFill;
    MapColor chevronForeground = MapColor::secondary;
    QString chevronToolTip;
    QString chevronAccessibilityLabel;
    QString chevronAccessibilityHint;
};

struct ExplorerListHeader {
    QString title;
    QString countLine;
};

struct ExplorerEmptyState {
    // The scan indicator in place of the mascot.
    bool showsScanIndicator = false;
    QString title;
    QString detail;
    // The "Clear search" button, while a search is active.
    bool showsClearSearch = false;
};

namespace ExplorerListRules {

// The listed nodes. No search: the children of more than 0 bytes, largest first (or by name).
// Search: the results as given, with no filter on bytes, in the given order (or by name).
std::vector<DiskNodePtr> rows(const ExplorerListInputs& inputs, bool sortByName,
                              const NameCollation::Collator& collator);

ExplorerRowLook rowLook(const DiskNode& node, const ExplorerListInputs& inputs,
                        const std::optional<std::string>& hoveredID);

ExplorerListHeader header(const ExplorerListInputs& inputs, const std::vector<DiskNodePtr>& rows);

ExplorerEmptyState emptyState(const ExplorerListInputs& inputs);

// The row identifiers whose changes the list animates: every row's while no search is active,
// none during a search.
std::vector<std::string> animatedIdentifiers(const ExplorerListInputs& inputs,
                                             const std::vector<DiskNodePtr>& rows);

// The row to bring to the middle when the inspected identifier changes to `inspectedNodeID`:
// none when nothing is inspected, when it is the row under the pointer, or when no row has it.
std::optional<std::string> inspectionScrollTarget(const std::optional<std::string>& inspectedNodeID,
                                                  const std::optional<std::string>& hoveredID,
                                                  const std::vector<DiskNodePtr>& rows);

}  // namespace ExplorerListRules
