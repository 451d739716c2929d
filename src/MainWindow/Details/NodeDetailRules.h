#pragma once
// The plain rules of the node inspector: which children it shows and in what order, how the
// children bar divides its width, when a segment has room for a label, what the readout above
// the bar says and which texts the actions carry. Pure functions over values, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/DiskNode.h"

namespace NodeInspectorRules {

inline constexpr const char* kOtherSegmentID = "#other";
inline constexpr int kLargestShown = 5;
inline constexpr double kSegmentGap = 4;

// Children of more than 0 bytes, largest first; equal sizes keep their stored order.
std::vector<DiskNodePtr> measuredChildren(const DiskNode& node);

struct ChildGroups {
    std::vector<DiskNodePtr> largest;  // the first five measured children
    std::vector<DiskNodePtr> other;    // the rest, behind the "Other" segment
    int64_t otherBytes = 0;
    int64_t shownBytes = 0;  // all measured children
};
ChildGroups childGroups(const DiskNode& node);

// Widths of the bar's segments for an inner width `width`: one per entry of `segmentBytes` (the
// five largest children, then the Other group when it has bytes), with 4-point gaps between
// them. Every segment gets the same small minimum so a child of a few bytes still shows, the
// rest is shared by bytes. On a bar of whole points the widths are whole points that, with the
// gaps, add up to `width` exactly. All segments are 0 wide when the gaps use up the whole bar.
std::vector<double> barWidths(double width, const std::vector<int64_t>& segmentBytes, int64_t shownBytes);
// The byte counts whose segments the bar shows, in bar order.
std::vector<int64_t> segmentBytes(const ChildGroups& groups);

enum class SegmentLabel { none, symbol, name };
// A child segment names its child above 64 points and shows its symbol above 25.
SegmentLabel childSegmentLabel(double width);
// The Other segment reads "Other" above 64 points and shows an ellipsis above 26.
SegmentLabel otherSegmentLabel(double width);

// The share ring's fraction of the turn: 0 before the sheet appears, then node ÷ view (≤ 1).
double ringFraction(int64_t nodeBytes, int64_t viewBytes, bool appeared);
// 364 points with a children panel, 300 without.
int sheetHeight(bool hasChildren);

// The symbol of the inspected node's header icon and of a child's segment.
std::string headerSymbol(const DiskNode& node, const std::string& categorySymbol);
std::string segmentSymbol(const DiskNode& child, const std::string& categorySymbol);

// A folder or a summary: exploring it makes sense; anything else is a file and is revealed.
bool isExplorable(const DiskNode& node);

// What the readout above the bar says.
struct Readout {
    enum class Tone { child, secondary };
    std::string text;
    Tone tone = Tone::secondary;
    std::string childName;  // the hovered child's name bytes (text is the name and then `suffix`)
    std::string suffix;
    std::optional<DiskCategory> category;  // the hovered child's, for its ink
    // What a screen reader reads instead of `text`, where that speaks of the pointer; empty: `text`.
    std::string spoken;
};
Readout readout(const ChildGroups& groups, const std::optional<std::string>& hoveredChildID);

// The hovered segment after the pointer leaves the segment `leavingID`: cleared only when it
// still names that segment, so a late leave never clears a neighbour that was entered already.
std::optional<std::string> afterLeave(const std::optional<std::string>& hovered, const std::string& leavingID);

// Texts of the sheet.
std::string summaryExplanation(bool isScanning);
std::string copyTitle(const DiskNode& node);
// The path copied: the node's path, or for a summary the folder that holds the group.
std::string copyValue(const DiskNode& node);
std::optional<std::string> exploreTitle(const DiskNode& node);  // none for a file
std::string revealTitle(const DiskNode& node);
// "<name> · <size> · <hint>" for a child segment's help text.
std::string childSegmentHelp(const DiskNode& child, bool isScanning);
// "<name> · <compact size>" for a row of the Other menu.
std::string otherMenuTitle(const DiskNode& child);
std::string otherSegmentHelp(int64_t otherBytes);

}  // namespace NodeInspectorRules
