#pragma once
// The work done once when the application quits: the stores that write on private serial
// queues are flushed in a fixed order, whatever order their steps were registered in:
//   1. the saved-scan write queue,
//   2. an interrupted scan in the widget digest marked as stopped,
//   3. the widget digest write queue,
//   4. the activity tracker write queue.
// Steps of one stage run in the order they were added. The owner calls `run()` on the main
// thread (at quit, and on a termination signal through the normal quit path); a second call
// does nothing. A step that throws is skipped over so the later flushes still happen.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

enum class TerminationStage {
    scanCacheFlush,
    markInterruptedScanStopped,
    widgetDigestFlush,
    activityFlush,
};

inline constexpr std::array<TerminationStage, 4> kAllTerminationStages = {
    TerminationStage::scanCacheFlush, TerminationStage::markInterruptedScanStopped,
    TerminationStage::widgetDigestFlush, TerminationStage::activityFlush};

// "scanCacheFlush", "markInterruptedScanStopped", "widgetDigestFlush", "activityFlush".
std::string_view stageName(TerminationStage stage);

class TerminationHook {
public:
    void add(TerminationStage stage, std::function<void()> step);
    // Runs every step, stage by stage; only the first call does anything.
    void run();
    bool hasRun() const { return hasRun_; }

private:
    std::array<std::vector<std::function<void()>>, kAllTerminationStages.size()> steps_;
    bool hasRun_ = false;
};
