#pragma once
// An activity tracker that records what it is told: scans with their downloads, moves to the
// Trash and tool cleanups, and every change of the checking flag.

#include <string>
#include <utility>
#include <vector>

#include "Tools/Activity/ActivityTracker.h"

namespace tavrik::test {

class RecordingActivityTracker final : public ActivityTracker {
public:
    struct Record {
        std::string rootPath;
        std::vector<TrackedDownload> downloads;
        Timestamp checkedAt;
    };
    bool isChecking() const override { return checking; }
    void setChecking(bool value) override {
        checking = value;
        checkingChanges.push_back(value);
    }
    void refuseCheck(const std::string& sentence) override {
        checking = false;
        refusals.push_back(sentence);
    }
    bool isDailyCheckDue() const override { return due && !checking; }
    int64_t totalMovedToTrashBytes() const override { return movedBytes; }
    void recordScan(const ScanSnapshot& snapshot, CollectedDownloads downloads, Timestamp checkedAt) override {
        records.push_back({snapshot.root ? snapshot.root->path : "", std::move(downloads.downloads), checkedAt});
    }
    void replaceDownloads(CollectedDownloads downloads) override {
        replacedDownloads.push_back(std::move(downloads.downloads));
    }
    void recordTrash(const std::string& title, int64_t bytes, int64_t count) override {
        if (count > 0) trashRecords.push_back({title, bytes, count});
    }
    void recordToolCleanup(const std::string& title, int64_t count) override {
        if (count > 0) toolCleanups.emplace_back(title, count);
    }

    struct TrashRecord {
        std::string title;
        int64_t bytes = 0;
        int64_t count = 0;
    };
    std::vector<TrashRecord> trashRecords;
    std::vector<std::pair<std::string, int64_t>> toolCleanups;

    bool checking = false;
    std::vector<bool> checkingChanges;
    std::vector<std::string> refusals;
    bool due = false;
    int64_t movedBytes = 0;
    std::vector<Record> records;
    std::vector<std::vector<TrackedDownload>> replacedDownloads;
};

}  // namespace tavrik::test
