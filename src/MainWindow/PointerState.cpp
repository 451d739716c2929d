/*
 * Holds one value for pointer hover and search focus and calls back for the part of it that
 * changed. The setters go through change, which edits a copy, returns early when the copy equals
 * the stored value, and otherwise stores it and calls the announcements that apply.
 */
#include "MainWindow/PointerState.h"

#include <utility>

PointerState::PointerState(Announcements announcements) : announcements_(std::move(announcements)) {}

void PointerState::setHoveredSearchNodeID(std::optional<std::string> id) {
    change([&](MainWindowSlices::Pointer& pointer) { pointer.hoveredSearchNodeID = std::move(id); });
}

void PointerState::hoverSearchMatch(const std::string& id, bool entering) {
    if (entering) {
        setHoveredSearchNodeID(id);
    } else if (pointer_.hoveredSearchNodeID == id) {
        setHoveredSearchNodeID(std::nullopt);
    }
}

void PointerState::setHoveredCategory(std::optional<DiskCategory> category) {
    change([&](MainWindowSlices::Pointer& pointer) { pointer.hoveredCategory = category; });
}

void PointerState::setSearchFocused(bool focused) {
    change([&](MainWindowSlices::Pointer& pointer) { pointer.searchFocused = focused; });
}

void PointerState::setHoveringScanRoot(bool hovering) {
    change([&](MainWindowSlices::Pointer& pointer) { pointer.hoveringScanRoot = hovering; });
}

void PointerState::change(const std::function<void(MainWindowSlices::Pointer&)>& change) {
    MainWindowSlices::Pointer next = pointer_;
    change(next);
    if (next == pointer_) return;
    // Stored before announcing, so a callback that reads pointer() gets the new state. The
    // comparisons below use the local before and next, so a callback that sets the state again
    // does not alter which announcements follow.
    const MainWindowSlices::Pointer before = std::exchange(pointer_, next);
    const auto announce = [](const std::function<void()>& announcement) {
        if (announcement) announcement();
    };
    if (before.hoveredSearchNodeID != next.hoveredSearchNodeID || before.hoveredCategory != next.hoveredCategory)
        announce(announcements_.explorerHover);
    if (before.searchFocused != next.searchFocused) announce(announcements_.searchFocus);
    if (before.hoveringScanRoot != next.hoveringScanRoot) announce(announcements_.scanRootHover);
}
