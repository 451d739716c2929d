#include "Support/StepWatches.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

#include "Tools/Duplicates/DuplicateScanner.h"

namespace tavrik::test {
namespace {

// The one watch of a kind. A call holds the lock while the watch runs, so a watch that ends waits
// for the call under way, and nothing is told once it has ended.
template <typename... Args>
class Slot {
public:
    void set(std::function<void(Args...)> watch) {
        const std::lock_guard lock(mutex_);
        if (watch_ && watch) ADD_FAILURE() << "a second watch of the same kind while one lives";
        watch_ = std::move(watch);
    }

    void tell(Args... args) {
        const std::lock_guard lock(mutex_);
        if (watch_) watch_(args...);
    }

private:
    std::mutex mutex_;
    std::function<void(Args...)> watch_;
};

Slot<CheckedMoveStep, const std::string&>& checkedMoveSteps() {
    static Slot<CheckedMoveStep, const std::string&> slot;
    return slot;
}

Slot<FreedesktopTrash::MoveStep>& trashMoveSteps() {
    static Slot<FreedesktopTrash::MoveStep> slot;
    return slot;
}

Slot<DuplicateScanPhase>& duplicatePasses() {
    static Slot<DuplicateScanPhase> slot;
    return slot;
}

}  // namespace

CheckedMoveStepWatch::CheckedMoveStepWatch(std::function<void(CheckedMoveStep, const std::string&)> watch) {
    checkedMoveSteps().set(std::move(watch));
}

CheckedMoveStepWatch::~CheckedMoveStepWatch() {
    checkedMoveSteps().set({});
}

TrashMoveStepWatch::TrashMoveStepWatch(std::function<void(FreedesktopTrash::MoveStep)> watch) {
    trashMoveSteps().set(std::move(watch));
}

TrashMoveStepWatch::~TrashMoveStepWatch() {
    trashMoveSteps().set({});
}

DuplicatePassWatch::DuplicatePassWatch(std::function<void(DuplicateScanPhase)> watch) {
    duplicatePasses().set(std::move(watch));
}

DuplicatePassWatch::~DuplicatePassWatch() {
    duplicatePasses().set({});
}

}  // namespace tavrik::test

// The strong definitions that replace the program's weak ones (see StepWatches.h).

void checkedMoveStepPassed(CheckedMoveStep step, const std::string& path) {
    tavrik::test::checkedMoveSteps().tell(step, path);
}

void FreedesktopTrash::moveStepPassed(MoveStep step) {
    tavrik::test::trashMoveSteps().tell(step);
}

void DuplicateScanner::passFinished(DuplicateScanPhase pass) {
    tavrik::test::duplicatePasses().tell(pass);
}
