#pragma once
// The live capacity of the mapped folder's volume while the main window is shown: read at once
// when the loop starts, then 30 seconds after each reading arrived, off the main thread; after
// each later reading the model checks the map's freshness. A reading is kept (in the `Feedback`
// slice's `liveVolume`) only while its folder is still the mapped one and no newer reading was
// kept; a reading of a loop that ended is dropped, and so is the loop's next read.
//
// Main thread only; the reads run on background jobs and come back as steps of the window's
// transaction.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "MainWindow/MainWindowServices.h"
#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "Scanning/VolumeSpace.h"

class DiskMapModel;
class FeedbackState;

class LiveCapacity : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMilliseconds = 30'000;

    // `feedback` must outlive the reading. Of `services`, `readVolume`, `runInBackground` and
    // `after` are used.
    LiveCapacity(DiskMapModel& model, ModelTransaction& transaction, FeedbackState& feedback,
                 const MainWindowServices& services);
    ~LiveCapacity() override;

    // Starts the loop anew for the folder mapped now (the window appeared, or the folder
    // changed): the reading shown goes until the first one arrives.
    void start();
    // The window went away: the loop ends.
    void stop();
    // After a cleanup or a move to the Trash: renews the model's capacity signal and reads the
    // mapped folder's capacity again, outside the loop.
    void refreshAfterCleanup();

private:
    using Hop = MainThreadHop<LiveCapacity>;
    using Step = ModelTransaction::Scope;

    // Reads `folder`'s capacity off the main thread; `loop`: the loop it belongs to, none for a
    // one-off read.
    void read(const std::string& folder, std::optional<uint64_t> loop, bool checkFreshnessAfter);
    void apply(const std::string& folder, std::optional<uint64_t> loop, uint64_t sequence,
               std::optional<VolumeSpace> volume);

    DiskMapModel& model_;
    ModelTransaction& transaction_;
    FeedbackState& feedback_;
    MainWindowServices services_;
    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    uint64_t loop_ = 0;  // the running loop's number; a new one ends the old
    bool loopRunning_ = false;
    uint64_t readsStarted_ = 0;
    uint64_t readApplied_ = 0;  // the sequence number of the newest reading kept
};
