#pragma once
// Where the pointer and the keyboard focus are in the main window: the match chip and the legend
// row under the pointer, the search field's focus, and the pointer over the top bar's location.
// Not a published slice: each change is announced at once, by the announcement of what it
// changed, so that only the views that show it redraw. The node under the pointer in the map
// views lives apart, in `MapHoverState`.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "Scanning/DiskCategory.h"

namespace MainWindowSlices {

// Where the pointer and the keyboard focus are; not a published slice (see the header).
struct Pointer {
    std::optional<std::string> hoveredSearchNodeID;  // the match chip under the pointer
    std::optional<DiskCategory> hoveredCategory;     // the legend row under the pointer (a preview)
    bool searchFocused = false;
    bool hoveringScanRoot = false;  // over the top bar's location label
    bool operator==(const Pointer&) const = default;
};

}  // namespace MainWindowSlices

class PointerState {
public:
    // Any of them may be empty.
    struct Announcements {
        std::function<void()> explorerHover;  // the hovered match or legend category
        std::function<void()> searchFocus;
        std::function<void()> scanRootHover;
    };
    explicit PointerState(Announcements announcements);
    PointerState(const PointerState&) = delete;
    PointerState& operator=(const PointerState&) = delete;

    const MainWindowSlices::Pointer& pointer() const { return pointer_; }

    void setHoveredSearchNodeID(std::optional<std::string> id);
    // The pointer entering or leaving a match chip; a late exit leaves the next chip's hover.
    void hoverSearchMatch(const std::string& id, bool entering);
    void setHoveredCategory(std::optional<DiskCategory> category);
    void setSearchFocused(bool focused);
    void setHoveringScanRoot(bool hovering);

    // Changes the pointer state and announces what changed, at once.
    void change(const std::function<void(MainWindowSlices::Pointer&)>& change);

private:
    Announcements announcements_;
    MainWindowSlices::Pointer pointer_;
};
