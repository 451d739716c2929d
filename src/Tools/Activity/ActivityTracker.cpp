/*
 * Keeps a checking flag and a sum of moved bytes in one object, built on the first call to the
 * accessor and shared by later callers. Scans and tool cleanups are dropped, and the sum grows
 * only when both count and bytes are above zero.
 */
#include "Tools/Activity/ActivityTracker.h"

namespace {

// Holds the checking flag and the bytes moved; the tracker's archive does not exist yet.
class StandInActivityTracker final : public ActivityTracker {
public:
    bool isChecking() const override { return checking_; }
    void setChecking(bool checking) override { checking_ = checking; }
    int64_t totalMovedToTrashBytes() const override { return movedBytes_; }
    void recordScan(const ScanSnapshot&, std::vector<TrackedDownload>, Timestamp) override {}
    void recordTrash(const std::string&, int64_t bytes, int64_t count) override {
        if (count > 0 && bytes > 0) movedBytes_ += bytes;
    }
    void recordToolCleanup(const std::string&, int64_t) override {}

private:
    bool checking_ = false;
    int64_t movedBytes_ = 0;
};

}  // namespace

ActivityTracker& ActivityTracker::shared() {
    static StandInActivityTracker tracker;
    return tracker;
}
