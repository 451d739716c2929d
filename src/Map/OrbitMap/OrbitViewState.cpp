/*
 * Looks slices up by identifier and derives the hover, the centre's node and lean, and the
 * keyboard's start from that one lookup. Both surfaces' hover changes meet in setHoveredNode,
 * which uses the remembered source to decide whether a clear counts. The lookup returns a pointer
 * into the caller's vector, so it holds only while that vector is unchanged.
 */
#include "Map/OrbitMap/OrbitViewState.h"

#include <cmath>
#include <numbers>

#include "Map/MapEmphasis.h"

const OrbitItem* orbitItemWithID(const std::vector<OrbitItem>& items, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const OrbitItem& item : items) {
        if (hasNodeID(*item.node, *id)) return &item;
    }
    return nullptr;
}

OrbitHover::OrbitHover(Report report) : report_(std::move(report)) {}

DiskNodePtr OrbitHover::hoveredNode(const std::vector<OrbitItem>& items) const {
    const OrbitItem* item = orbitItemWithID(items, hoveredID_);
    return item ? item->node : nullptr;
}

void OrbitHover::setHoveredNode(const DiskNodePtr& node, Source source, const std::vector<OrbitItem>& items) {
    // A late leave from the ring cannot wipe a hover the list has since set. With nothing hovered
    // the source is empty, so a clear stops here too.
    if (!node && source_ != source) return;
    std::optional<std::string> newID;
    if (node) newID = node->id();
    if (newID == hoveredID_) {
        source_ = node ? std::optional<Source>(source) : std::nullopt;
        return;
    }
    const DiskNodePtr old = hoveredNode(items);
    // Reported before the identifier moves: a callback reading hoveredID() sees the old one here
    // and the new one in the enter report.
    if (old && report_) report_(old, false);
    hoveredID_ = std::move(newID);
    source_ = node ? std::optional<Source>(source) : std::nullopt;
    if (node && report_) report_(node, true);
}

void OrbitHover::setListHover(const DiskNodePtr& node, bool hovering, bool isScanning,
                              const std::vector<OrbitItem>& items) {
    if (isScanning || !node) return;
    if (hovering) {
        setHoveredNode(node, Source::list, items);
    } else if (hasOptionalNodeID(*node, hoveredID_)) {
        // Does nothing if the ring has taken the same slice over meanwhile, because the source
        // then differs.
        setHoveredNode(nullptr, Source::list, items);
    }
}

// Unlike a clear through setHoveredNode, this ignores which surface set the hover.
void OrbitHover::reset(const std::vector<OrbitItem>& items) {
    const DiskNodePtr old = hoveredNode(items);
    if (old && report_) report_(old, false);
    hoveredID_.reset();
    source_.reset();
}

namespace OrbitViewRules {

DiskNodePtr centerNode(const std::vector<OrbitItem>& items, const std::optional<std::string>& hoveredID,
                       const std::optional<std::string>& inspectedNodeID) {
    if (const OrbitItem* hovered = orbitItemWithID(items, hoveredID)) return hovered->node;
    if (const OrbitItem* inspected = orbitItemWithID(items, inspectedNodeID)) return inspected->node;
    return nullptr;
}

Tilt centerTilt(const std::vector<OrbitItem>& items, const std::optional<std::string>& hoveredID,
                const std::optional<std::string>& inspectedNodeID) {
    const OrbitItem* target = orbitItemWithID(items, hoveredID ? hoveredID : inspectedNodeID);
    if (!target) return {};
    // Start and end are fractions of a turn: a slice from 0 to 0.5 has its middle at 0.25, an
    // angle of π/2, and leans about (0, 5).
    const double angle = 2 * std::numbers::pi * (target->start + target->end) / 2;
    return {-4 * std::cos(angle), 5 * std::sin(angle)};
}

std::optional<std::string> keyboardSlice(const std::vector<OrbitItem>& items,
                                         const std::optional<std::string>& chosenID,
                                         const std::optional<std::string>& inspectedNodeID) {
    if (orbitItemWithID(items, chosenID)) return chosenID;
    if (orbitItemWithID(items, inspectedNodeID)) return inspectedNodeID;
    return std::nullopt;
}

std::optional<size_t> arrowKeyStep(const std::vector<OrbitItem>& items, const std::optional<std::string>& fromID,
                                   int step, bool ringFocused) {
    if (!ringFocused || items.empty() || step == 0) return std::nullopt;
    const size_t count = items.size();
    if (const OrbitItem* current = orbitItemWithID(items, fromID)) {
        // Valid because the lookup returns the address of an element of `items` itself, not of a
        // copy.
        const size_t index = static_cast<size_t>(current - items.data());
        // Adding count before subtracting keeps the unsigned index from wrapping below zero: of 5
        // slices, back from 0 gives 4.
        return step > 0 ? (index + 1) % count : (index + count - 1) % count;
    }
    return step > 0 ? 0 : count - 1;
}

}  // namespace OrbitViewRules
