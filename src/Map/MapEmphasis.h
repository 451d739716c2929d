#pragma once
// What the three map views (orbit map, treemap, explorer list) dim and mark by, and the plain
// paint values their drawing rules return. The main window hands every view the same emphasis
// inputs; each view's rules (OrbitRules, MapTileRules, ExplorerListRules) decide from them, in
// the one order all views share: inspected, search, spotlight, cleanup mode, category filter.
// Rules return colour roles with opacities rather than colours, so they stay testable without an
// appearance; the view resolves a role when it paints. Plain values and pure functions: any
// thread.

#include <QColor>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Scanning/DiskNode.h"

// A colour a map view paints with: a palette role, a colour of the node's category, the
// spotlight colour of the inputs, or plain white or clear.
enum class MapColor {
    clear,
    white,
    accent,
    accentSoft,
    background,
    border,
    ink,
    reclaim,
    secondary,
    surface,
    spotlight,
    categoryFill,
    categoryInk,
};

struct MapPaint {
    MapColor color = MapColor::clear;
    double opacity = 1.0;

    bool operator==(const MapPaint&) const = default;
};

struct MapStroke {
    MapPaint paint;
    double width = 1.0;
    // Dash lengths in points; both 0 for a solid line.
    double dashOn = 0;
    double dashOff = 0;

    bool operator==(const MapStroke&) const = default;
};

// The emphasis inputs every map view receives.
struct MapEmphasis {
    bool cleanupMode = false;
    // Locations of the safe recommendations selected for cleanup.
    std::set<std::string> safePaths;
    // Locations of the recommendation or large file under the pointer, outlined in spotlightColor.
    std::set<std::string> spotlightPaths;
    QColor spotlightColor;
    // The category filter; none in cleanup mode.
    std::optional<DiskCategory> selectedCategory;
    // Identifier (DiskNode::id) of the node in the inspector.
    std::optional<std::string> inspectedNodeID;

    bool isInspected(const DiskNode& node) const;
    // A spotlight path relates to the node (DiskNode::isRelated).
    bool isSpotlit(const DiskNode& node) const;
};

namespace MapEmphasisRules {

// The rules after inspection and search, shared by every view: a spotlit node is not dimmed;
// in cleanup mode a node no selected safe path relates to is dimmed (so with no selection every
// node is); with a category filter a node of another category is dimmed; otherwise not dimmed.
bool dimmedByFilters(const DiskNode& node, const MapEmphasis& emphasis);

}  // namespace MapEmphasisRules

// node.id() == id, without building the identifier.
bool hasNodeID(const DiskNode& node, std::string_view id);
// hasNodeID for an optional identifier; false for none.
bool hasOptionalNodeID(const DiskNode& node, const std::optional<std::string>& id);

// A node's share of the shown folder for bars and arcs: bytes over the folder's bytes (a folder
// of 0 bytes or less counts as 1 byte), at most 1.
double shareOfView(int64_t bytes, int64_t rootBytes);

// The search query of a search text: white space and newlines removed at both ends. A search is
// active when the query is not empty.
QString searchQuery(const QString& searchText);
