#include "App/TerminationHook.h"

std::string_view stageName(TerminationStage stage) {
    switch (stage) {
        case TerminationStage::scanCacheFlush:
            return "scanCacheFlush";
        case TerminationStage::markInterruptedScanStopped:
            return "markInterruptedScanStopped";
        case TerminationStage::widgetDigestFlush:
            return "widgetDigestFlush";
        case TerminationStage::activityFlush:
            return "activityFlush";
    }
    return "";
}

void TerminationHook::add(TerminationStage stage, std::function<void()> step) {
    if (step) steps_[static_cast<size_t>(stage)].push_back(std::move(step));
}

void TerminationHook::run() {
    if (hasRun_) return;
    hasRun_ = true;
    for (auto& stage : steps_) {
        for (auto& step : stage) {
            try {
                step();
            } catch (...) {
                // Nothing is reported at termination; the remaining flushes still matter.
            }
        }
    }
}
