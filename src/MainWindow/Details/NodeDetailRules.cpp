/*
 * Turns a node and its children into the values and texts a detail sheet displays. Data for the
 * bar flows one way: childGroups splits the sorted output of measuredChildren, segmentBytes
 * flattens the groups into bar order, barWidths turns those byte counts into widths, and the label
 * functions choose what fits in a width. The byte counts and shownBytes passed to barWidths must
 * come from the same ChildGroups, or the segments will not fill the bar. Hovering works on ids:
 * readout looks one up in the groups and afterLeave decides whether it survives. The functions
 * keep no state between calls.
 */
#include "MainWindow/Details/NodeDetailRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Platform/Paths.h"
#include "Scanning/PlatformWords.h"
#include "Scanning/SizeText.h"

namespace NodeInspectorRules {

// Null entries are dropped here, so code working on the result can dereference each child without
// checking. The sort runs on a separate vector and leaves node.children in its stored order.
std::vector<DiskNodePtr> measuredChildren(const DiskNode& node) {
    std::vector<DiskNodePtr> children;
    for (const DiskNodePtr& child : node.children) {
        if (child && child->bytes > 0)
            children.push_back(child);
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const DiskNodePtr& a, const DiskNodePtr& b) { return a->bytes > b->bytes; });
    return children;
}

ChildGroups childGroups(const DiskNode& node) {
    ChildGroups groups;
    std::vector<DiskNodePtr> measured = measuredChildren(node);
    for (size_t i = 0; i < measured.size(); ++i) {
        // Counted before the split, so shownBytes equals the bytes of the largest children plus
        // otherBytes. barWidths relies on that sum as its divisor.
        groups.shownBytes += measured[i]->bytes;
        if (i < static_cast<size_t>(kLargestShown)) {
            groups.largest.push_back(measured[i]);
        } else {
            groups.otherBytes += measured[i]->bytes;
            groups.other.push_back(measured[i]);
        }
    }
    return groups;
}

std::vector<int64_t> segmentBytes(const ChildGroups& groups) {
    std::vector<int64_t> bytes;
    for (const DiskNodePtr& child : groups.largest)
        bytes.push_back(child->bytes);
    // Measured children all have more than 0 bytes, so this holds whenever the other group has
    // members.
    if (groups.otherBytes > 0)
        bytes.push_back(groups.otherBytes);
    return bytes;
}

// Example: width 100 with bytes 70, 20, 10 and shownBytes 100. Two gaps leave 92 points; three
// minimums of 2 leave 86 to share, giving 62.2, 19.2 and 10.6. The floors add up to 91, and the
// missing point goes to the third segment, which lost 0.6: 62, 19, 11.
std::vector<double> barWidths(double width, const std::vector<int64_t>& segmentBytes, int64_t shownBytes) {
    const auto n = static_cast<double>(segmentBytes.size());
    std::vector<double> widths;
    if (segmentBytes.empty())
        return widths;
    const double available = std::max(0.0, width - kSegmentGap * std::max(n - 1, 0.0));
    // On a crowded bar the minimum shrinks to an equal share: five segments in 20 points have 4
    // left after the gaps, so each gets 0.8 and nothing remains to share by bytes.
    const double minimum = std::min(available / std::max(n, 1.0), 2.0);
    const double flexible = std::max(0.0, available - n * minimum);
    // At least 1, so a total of zero cannot cause a division by zero.
    const auto basis = static_cast<double>(std::max<int64_t>(shownBytes, 1));
    for (int64_t bytes : segmentBytes)
        widths.push_back(minimum + flexible * static_cast<double>(bytes) / basis);
    // On a bar of whole points the segments are snapped to whole points too (crisp edges), and
    // the points lost to rounding go to the segments that lost most, so segments and gaps add up
    // to the bar exactly. Each segment stays within a point of its share and never below the
    // common minimum of 2.
    if (minimum == 2 && available == std::floor(available)) {
        std::vector<double> floors;
        double used = 0;
        for (double w : widths) {
            floors.push_back(std::floor(w));
            used += floors.back();
        }
        std::vector<size_t> order(widths.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Sorts indices rather than widths, so the bar order is untouched. Ties favour the earlier
        // segment.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return widths[a] - floors[a] > widths[b] - floors[b]; });
        // Each floor loses less than one point, so one pass with at most one extra point per
        // segment is enough.
        for (size_t i = 0; i < order.size() && used < available; ++i, used += 1)
            floors[order[i]] += 1;
        widths = floors;
    }
    return widths;
}

// The limits are exclusive: exactly 64 still gives the symbol and exactly 25 gives no label.
SegmentLabel childSegmentLabel(double width) {
    if (width > 64)
        return SegmentLabel::name;
    return width > 25 ? SegmentLabel::symbol : SegmentLabel::none;
}

SegmentLabel otherSegmentLabel(double width) {
    if (width > 64)
        return SegmentLabel::name;
    return width > 26 ? SegmentLabel::symbol : SegmentLabel::none;
}

// Negative node bytes count as 0 and the view as at least 1 byte, so an empty view cannot divide
// by zero. 50 of 200 bytes gives 0.25.
double ringFraction(int64_t nodeBytes, int64_t viewBytes, bool appeared) {
    if (!appeared)
        return 0;
    return std::min(static_cast<double>(std::max<int64_t>(nodeBytes, 0)) /
                        static_cast<double>(std::max<int64_t>(viewBytes, 1)),
                    1.0);
}

int sheetHeight(bool hasChildren) { return hasChildren ? 364 : 300; }

std::string headerSymbol(const DiskNode& node, const std::string& categorySymbol) {
    return node.isSummary ? "square.stack.3d.up.fill" : categorySymbol;
}

std::string segmentSymbol(const DiskNode& child, const std::string& categorySymbol) {
    return child.isSummary ? "square.stack.3d.up" : categorySymbol;
}

bool isExplorable(const DiskNode& node) { return node.isDirectory || node.isSummary; }

Readout readout(const ChildGroups& groups, const std::optional<std::string>& hoveredChildID) {
    if (hoveredChildID) {
        // Only the largest children are searched; the id of a child inside the other group falls
        // through to the default hint.
        for (const DiskNodePtr& child : groups.largest) {
            if (child->id() == *hoveredChildID) {
                Readout readout;
                readout.childName = child->name;
                readout.suffix = " · " + SizeText::string(child->bytes, true);
                readout.text = readout.childName + readout.suffix;
                readout.tone = Readout::Tone::child;
                readout.category = child->category;
                return readout;
            }
        }
        if (*hoveredChildID == kOtherSegmentID)
            return {"Other items · " + SizeText::string(groups.otherBytes, true), Readout::Tone::secondary, {}, {}, {}, {}};
    }
    return {"Hover for details", Readout::Tone::secondary, {}, {}, {}, "The arrow keys on the bar above read each item"};
}

std::optional<std::string> afterLeave(const std::optional<std::string>& hovered, const std::string& leavingID) {
    if (hovered && *hovered == leavingID)
        return std::nullopt;
    return hovered;
}

std::string summaryExplanation(bool isScanning) {
    return isScanning ? "Smaller items in this folder, grouped to keep the map readable. Finish the scan to "
                        "explore them here."
                      : std::string(PlatformWords::kGroupedRemainderHelp);
}

std::string copyTitle(const DiskNode& node) { return node.isSummary ? "Copy parent path" : "Copy path"; }

// The path is standardized before its last component is removed, so the parent is taken from the
// standardized form.
std::string copyValue(const DiskNode& node) {
    const std::string path = Paths::standardizedFilePath(node.path);
    return node.isSummary ? Paths::deletingLastComponent(path) : path;
}

// Returns a title for exactly the nodes isExplorable accepts, so the two must change together. The
// summary test comes first and wins for a node that is also a directory.
std::optional<std::string> exploreTitle(const DiskNode& node) {
    if (node.isSummary)
        return "Explore grouped items";
    if (node.isDirectory)
        return "Explore inside";
    return std::nullopt;
}

std::string revealTitle(const DiskNode& node) {
    return std::string(node.isSummary ? PlatformWords::kOpenParentInFileManager : PlatformWords::kShowInFileManager);
}

std::string childSegmentHelp(const DiskNode& child, bool isScanning) {
    std::string hint;
    if (isExplorable(child))
        hint = isScanning ? "Explore after scan" : "Click to explore";
    else
        hint = PlatformWords::kClickToShow;
    return child.name + " · " + SizeText::string(child.bytes) + " · " + hint;
}

std::string otherMenuTitle(const DiskNode& child) { return child.name + " · " + SizeText::string(child.bytes, true); }

std::string otherSegmentHelp(int64_t otherBytes) {
    return "Other items · " + SizeText::string(otherBytes) + ". Click to browse";
}

}  // namespace NodeInspectorRules
