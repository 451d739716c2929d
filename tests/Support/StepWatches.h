#pragma once
// The tests' side of the program's link-time seams: the functions the checked move, the Trash's
// own move and the duplicate search call between their steps, which do nothing in the program
// (weak definitions). This file's strong definitions take their place in every test executable
// that makes one of the watches below: the watches live in the same object file, so making one
// links the definitions too. While a watch lives, its function is told every call, on the thread
// that made it, and the watch's end waits for a call under way; outside a watch the calls do
// nothing. One watch of each kind at a time.
//
// Tests change the disk there: between a checked move's steps, between the Trash's info file and
// its rename, between the duplicate search's hashing passes.

#include <functional>
#include <string>

#include "Platform/CheckedMove.h"
#include "Platform/FreedesktopTrash.h"
#include "Tools/Duplicates/DuplicateScanResult.h"

namespace tavrik::test {

// After each step an item passed in any checked move, with the step and the standardized path.
class CheckedMoveStepWatch {
public:
    explicit CheckedMoveStepWatch(std::function<void(CheckedMoveStep step, const std::string& path)> watch);
    ~CheckedMoveStepWatch();
    CheckedMoveStepWatch(const CheckedMoveStepWatch&) = delete;
    CheckedMoveStepWatch& operator=(const CheckedMoveStepWatch&) = delete;
};

// At each step of any move into a freedesktop.org Trash.
class TrashMoveStepWatch {
public:
    explicit TrashMoveStepWatch(std::function<void(FreedesktopTrash::MoveStep step)> watch);
    ~TrashMoveStepWatch();
    TrashMoveStepWatch(const TrashMoveStepWatch&) = delete;
    TrashMoveStepWatch& operator=(const TrashMoveStepWatch&) = delete;
};

// When a hashing pass of any duplicate search has finished, before its results are used.
class DuplicatePassWatch {
public:
    explicit DuplicatePassWatch(std::function<void(DuplicateScanPhase pass)> watch);
    ~DuplicatePassWatch();
    DuplicatePassWatch(const DuplicatePassWatch&) = delete;
    DuplicatePassWatch& operator=(const DuplicatePassWatch&) = delete;
};

}  // namespace tavrik::test
