/*
 * Reads the volume's capacity in the background and passes it to the feedback, repeating while the
 * loop runs. Each read carries a sequence number and, if it belongs to the loop, the loop's
 * number, which are checked when the result returns. Starting and stopping therefore cancel
 * nothing: they raise the loop number, which makes older results and timers stale.
 */
#include "MainWindow/LiveCapacity.h"
#include "ModelKit/BackgroundJob.h"

#include <QUuid>

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/FeedbackState.h"

LiveCapacity::LiveCapacity(DiskMapModel& model, ModelTransaction& transaction, FeedbackState& feedback,
                           const MainWindowServices& services)
    : model_(model), transaction_(transaction), feedback_(feedback), services_(services) {}

LiveCapacity::~LiveCapacity() {
    // Jobs still running hold their own copy of the hop, so it must let go of this object before
    // the object is gone.
    hop_->detach();
}

void LiveCapacity::start() {
    const Step step = transaction_.open();
    const uint64_t loop = ++loop_;
    loopRunning_ = true;
    feedback_.setLiveVolume(std::nullopt);
    read(model_.map().selectedURL, loop, false);
}

void LiveCapacity::stop() {
    // If the loop restarts before an old timer fires, `loopRunning_` is true again; only the
    // changed number stops that timer from continuing a second loop.
    ++loop_;
    loopRunning_ = false;
}

void LiveCapacity::refreshAfterCleanup() {
    model_.setVolumeRefreshID(QUuid::createUuid());
    // The folder is read when the read starts, as it may change before then.
    services_.after(0, this, [this] { read(model_.map().selectedURL, std::nullopt, false); });
}

void LiveCapacity::read(const std::string& folder, std::optional<uint64_t> loop, bool checkFreshnessAfter) {
    const uint64_t sequence = ++readsStarted_;
    runIfThreadFree(services_.runInBackground, 
        [hop = hop_, read = services_.readVolume, folder, loop, sequence, checkFreshnessAfter] {
            std::optional<VolumeSpace> volume = read(folder);
            hop->post([folder, loop, sequence, volume, checkFreshnessAfter](LiveCapacity& capacity) {
                capacity.apply(folder, loop, sequence, volume);
                if (checkFreshnessAfter) capacity.model_.refreshMapFreshness();
            });
        });
}

void LiveCapacity::apply(const std::string& folder, std::optional<uint64_t> loop, uint64_t sequence,
                         std::optional<VolumeSpace> volume) {
    // A single read has no loop to end, so it also counts while the loop is stopped.
    const bool loopEnded = loop && (*loop != loop_ || !loopRunning_);
    // A reading is kept only for the folder mapped now, and never over a newer one.
    if (!loopEnded && folder == model_.map().selectedURL && sequence > readApplied_) {
        // If reads 4 and 5 overlap and 5 arrives first, 4 is dropped when it comes.
        readApplied_ = sequence;
        feedback_.setLiveVolume(volume);
    }
    // The loop goes on even when this reading was not kept.
    if (loop && !loopEnded) {
        // The next reading 30 seconds after this one arrived, while the loop still runs.
        services_.after(kIntervalMilliseconds, this, [this, loop = *loop, folder] {
            if (loop == loop_ && loopRunning_) read(folder, loop, true);
        });
    }
}
