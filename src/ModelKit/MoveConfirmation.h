#pragma once
// An open confirmation of a move to the Trash, as a tool's model keeps it in its published state:
// the items the confirmation lists, bound when it opened, and the result they were listed from.
// Confirming moves exactly these items, whatever the selection became meanwhile (the selection
// stays free: this value, not a lock on it, is what holds the move to what was listed). While one
// is open the model starts nothing else and keeps that result; it goes with the result when
// something from outside takes it (files changed elsewhere, a new map). The window behind its
// sheet takes no action meanwhile (MoveSheetPresenting). `Item` has a `path` (what the item is
// known by). A plain value; the model's thread only.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

template <typename Result, typename Item>
struct MoveConfirmation {
    std::shared_ptr<const Result> result;
    std::vector<Item> items;

    // The confirmation of `items` of `result`; none without items (nothing to confirm).
    static std::optional<MoveConfirmation> of(std::shared_ptr<const Result> result, std::vector<Item> items) {
        if (items.empty()) return std::nullopt;
        return MoveConfirmation{std::move(result), std::move(items)};
    }

    // Closes the confirmation open in `slot` and hands it out; none when none was open.
    static std::optional<MoveConfirmation> take(std::optional<MoveConfirmation>& slot) {
        std::optional<MoveConfirmation> taken = std::move(slot);
        slot.reset();
        return taken;
    }

    // The same result object and the same items, by path.
    bool operator==(const MoveConfirmation& other) const {
        return result == other.result &&
               std::equal(items.begin(), items.end(), other.items.begin(), other.items.end(),
                          [](const Item& a, const Item& b) { return a.path == b.path; });
    }
};
