#pragma once
// The orbit map's transient state and the rules over it that need no display: the hover shared by
// the ring and the side list with its ordered reports, the ring selection that the side list
// follows, the node the centre shows and the centre's lean toward it, and the arrow-key step.
//
// The hover keeps only the hovered slice's identifier; the hovered node is looked up in the
// current slices whenever it is needed, so a stale identifier left from another folder resolves
// to nothing and is never reported as left. Reports go out through the callback given at
// construction, the old node's (node, false) always before the new node's (node, true).
//
// Owned by the orbit map view; main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Map/OrbitMap/OrbitGeometry.h"

// The first slice with identifier `id`, or nullptr (also for none).
const OrbitItem* orbitItemWithID(const std::vector<OrbitItem>& items, const std::optional<std::string>& id);

class OrbitHover {
public:
    // Which surface set the current hover.
    enum class Source { ring, list };
    // (node, true) when the node becomes the hovered one, (node, false) when it stops being it.
    using Report = std::function<void(const DiskNodePtr& node, bool hovering)>;

    explicit OrbitHover(Report report = {});

    const std::optional<std::string>& hoveredID() const { return hoveredID_; }
    const std::optional<Source>& source() const { return source_; }
    // The slice whose identifier is hovered, among `items`; none when nothing is hovered or no
    // slice has the identifier.
    DiskNodePtr hoveredNode(const std::vector<OrbitItem>& items) const;

    // The one place the hover changes. A clear (null node) from a surface other than the one
    // that set the hover does nothing. A node with the hovered identifier only takes over the
    // source, without a report. Otherwise the old hovered node (looked up in `items`) is reported
    // left, the hover moves, and the new node is reported entered.
    void setHoveredNode(const DiskNodePtr& node, Source source, const std::vector<OrbitItem>& items);

    // A list row's enter or leave. Ignored while scanning; a leave clears the hover only when
    // it names the hovered identifier.
    void setListHover(const DiskNodePtr& node, bool hovering, bool isScanning,
                      const std::vector<OrbitItem>& items);

    // When the view disappears or a scan starts: reports the hovered node left (when it is one
    // of `items`) and clears the hover and its source.
    void reset(const std::vector<OrbitItem>& items);

private:
    Report report_;
    std::optional<std::string> hoveredID_;
    std::optional<Source> source_;
};

// The last slice chosen on the ring. Every choice raises the sequence, even for the same slice,
// so the side list scrolls to it again; `animated` is true for a click, false for an arrow key.
struct RingSelection {
    std::optional<std::string> id;
    int sequence = 0;
    bool animated = true;

    void choose(std::string chosen, bool byClick) {
        id = std::move(chosen);
        animated = byClick;
        ++sequence;
    }
};

namespace OrbitViewRules {

// The node the centre shows: the hovered slice's, else the inspected slice's, else none.
DiskNodePtr centerNode(const std::vector<OrbitItem>& items, const std::optional<std::string>& hoveredID,
                       const std::optional<std::string>& inspectedNodeID);

// The centre's lean toward the shown slice in degrees, about the horizontal (x) and the vertical
// (y) axis: (−4·cos 2π·mid, 5·sin 2π·mid) for the slice's middle fraction. The target is the
// hovered identifier when one is set, else the inspected one; (0, 0) when the target names no
// slice (a hovered identifier of another folder does not fall back to the inspected slice).
struct Tilt {
    double x = 0;
    double y = 0;
};
Tilt centerTilt(const std::vector<OrbitItem>& items, const std::optional<std::string>& hoveredID,
                const std::optional<std::string>& inspectedNodeID);

// The slice the ring's keys start from: the one last chosen on the ring (by a click or a key)
// while it is still a slice of the ring, else the inspected one; none when neither names a slice.
std::optional<std::string> keyboardSlice(const std::vector<OrbitItem>& items,
                                         const std::optional<std::string>& chosenID,
                                         const std::optional<std::string>& inspectedNodeID);

// An arrow key on the focused ring: −1 for up and left, +1 for down and right. Steps from the
// slice `fromID` (keyboardSlice) and wraps around; with no such slice +1 picks the first slice and
// −1 the last. None when the ring is not focused or has no slices.
std::optional<size_t> arrowKeyStep(const std::vector<OrbitItem>& items, const std::optional<std::string>& fromID,
                                   int step, bool ringFocused);

}  // namespace OrbitViewRules
