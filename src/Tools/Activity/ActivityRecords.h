#pragma once
// The records of the activity tracker: the daily snapshots of the startup disk, the cleanup
// history with its kinds, and the archive that holds everything the tracker keeps. Plain values;
// any thread.

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"
#include "Tools/Activity/TrackedDownload.h"

// One recorded check of the startup disk, made from a finished scan of "/". Identity: checkedAt.
struct ActivitySnapshot {
    Timestamp checkedAt{};
    int64_t freeBytes = 0;    // the volume's free bytes when that scan started
    int64_t mappedBytes = 0;  // allocated bytes of the scanned tree
    int64_t unreadableItems = 0;

    Timestamp id() const { return checkedAt; }
    bool operator==(const ActivitySnapshot&) const = default;
};

// One entry of the cleanup history. Identity: id.
struct CleanupActivity {
    enum class Kind {
        movedToTrash,  // items went to the Trash; `bytes` is what they occupied
        toolCleanup,   // a package manager's own cache cleanup ran; `bytes` is 0
    };

    QUuid id;
    Timestamp date{};
    std::string title;
    Kind kind = Kind::movedToTrash;
    int64_t bytes = 0;  // never negative
    int64_t count = 0;  // at least 1

    // "movedToTrash", "toolCleanup".
    static const char* rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const std::string& raw);

    bool operator==(const CleanupActivity&) const = default;
};

// Everything the tracker keeps on disk, in the archive file's order.
struct ActivityArchive {
    static constexpr int64_t kVersion = 1;

    int64_t version = kVersion;
    std::vector<ActivitySnapshot> snapshots;  // newest first, at most 60, one per day
    std::vector<TrackedDownload> downloads;   // in the inventory's order, at most 80
    std::vector<CleanupActivity> activities;  // newest first, at most 100
    std::optional<Timestamp> lastDailyCheckAt;
    int64_t totalMovedToTrashBytes = 0;
    int64_t totalMovedToTrashItems = 0;
    int64_t totalToolCleanups = 0;

    bool operator==(const ActivityArchive&) const = default;
};
