#pragma once
// Keeps the process from ending in the middle of one item's move to the Trash. A move writes the
// Trash's record of the item, then renames the item into the Trash (and puts it back when the
// checks after the rename say so): a process that ended between those steps would leave a
// record with no item, or an item outside the visible Trash. Each move holds an `ItemMove` for
// those steps; at quit the application stops new moves from starting and, before it ends the
// process at once (jobs that did not stop in time), waits for the moves under way. Any thread.

#include <string_view>

namespace MovesAtQuit {

// Why an item was left where it was: the application quit before its move began.
inline constexpr std::string_view kQuittingReason = "Tavrik was quitting, so it left this item where it was.";

// One item's move, from just before its record is written until it is in the Trash or back.
class ItemMove {
public:
    ItemMove();
    ~ItemMove();
    ItemMove(const ItemMove&) = delete;
    ItemMove& operator=(const ItemMove&) = delete;

    // False once the application stopped moves: the item must not start its move.
    bool mayMove() const { return mayMove_; }

private:
    bool mayMove_ = false;
};

// No move starts from now on; for the rest of the process. Returns at once.
void stop();

// Returns when no item is in the middle of its move.
void waitForMovesUnderWay();

}  // namespace MovesAtQuit
