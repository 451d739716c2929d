#include "Tools/Activity/ActivityTracker.h"

namespace {

// Holds the checking flag only; the tracker's archive does not exist yet.
class StandInActivityTracker final : public ActivityTracker {
public:
    bool isChecking() const override { return checking_; }
    void setChecking(bool checking) override { checking_ = checking; }
    int64_t totalMovedToTrashBytes() const override { return 0; }
    void recordScan(const ScanSnapshot&, std::vector<TrackedDownload>, Timestamp) override {}

private:
    bool checking_ = false;
};

}  // namespace

ActivityTracker& ActivityTracker::shared() {
    static StandInActivityTracker tracker;
    return tracker;
}
