#pragma once
// The folders of a watched tree that no watch covers (the watches ran out), each with the change
// time it had when the scan read it. A folder's change time moves whenever an entry is added to
// it, removed or renamed (and when the folder itself changes), so comparing the times tells of
// those changes without a watch; a file that only grows or shrinks goes unseen.
//
// A folder is recorded right before the scan reads its entries, as a watch would be added, so a
// change made after that moment shows either in the scan or in the time. A folder whose parent
// is watched is kept by its path; one below another unwatched folder by its name, as that
// folder's subfolder, so a tree of tens of thousands of folders costs some forty bytes a folder.
// A folder that gets a watch later stays recorded (its subfolders are named through it) but is
// no longer checked. A folder that holds what the application writes (its settings, the
// toolkit's, the folders of its own data) changes by those writes too, so its change time tells
// nothing: it is recorded by its entries instead (their names and inodes), leaving out what the
// application writes, and its owner watches it first wherever it can.
//
// Thread-safe: the scan's walkers add folders concurrently; a check holds the record's lock
// while it reads every change time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class UnwatchedFolders {
public:
    static constexpr int kNone = -1;

    // What the application writes (FileEventStream::Options): the entries left out of the folders
    // recorded by their entries. Set before the first `add`.
    void setOwnWrites(std::vector<std::string> ignoredFolders, std::vector<std::string> ignoredFiles);
    // Called with a folder's path before `unchanged` reads it, on the reading thread (tests: a
    // folder that does not answer). Set before the first `add`.
    void setBeforeReading(std::function<void(const std::string& folder)> hook) { beforeReading_ = std::move(hook); }

    // Records the folder `name` of the recorded folder `parent` (kNone: of a watched folder, and
    // `path` is its full path), reading its change time now (its entries when `byEntries`: a
    // folder that holds what the application writes), through `parentFd` when that is open, else
    // through `path`. Its index, or kNone when it is not there any more (gone, not a folder, out
    // of reach); a folder that cannot be read for another reason makes the record unreliable
    // (`unchanged` is false from then on).
    int add(int parent, std::string_view name, const std::string& path, int parentFd, bool byEntries = false);

    // Every folder still checked has the change time recorded: false at the first that changed
    // or cannot be read, when the record is unreliable, or when the check could not finish
    // within `limit` (what it did not read may have changed).
    bool unchanged(std::chrono::milliseconds limit) const;

    // The folder `index` is watched from now on and no longer checked. False when its change
    // time is no longer the one recorded: it changed while nothing watched it.
    bool watchedNow(int index);

    // The indexes of the recorded folders at `paths`, for those recorded.
    std::unordered_map<std::string, int> find(const std::unordered_set<std::string>& paths) const;
    // Whether the folder `index` is still unwatched.
    bool isUnwatched(int index) const;
    // How many recorded folders are still unwatched.
    std::size_t unwatchedCount() const;
    bool empty() const;

private:
    // A folder's change time, or the digest of its entries.
    struct ChangeTime {
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        bool operator==(const ChangeTime&) const = default;
    };
    struct Folder {
        int parent = kNone;      // kNone: `name` is the full path
        uint32_t nameStart = 0;  // in names_
        uint32_t nameLength = 0;
        ChangeTime changed;
        bool byEntries = false;  // `changed` is the digest of its entries
        bool watched = false;    // it got a watch since
    };
    // Reads the change time of the folder at `path` (or `name` in `parentFd`); false when it is
    // not a folder or cannot be read, with errno telling why.
    static bool readChangeTime(const std::string& path, std::string_view name, int parentFd,
                               ChangeTime& time);
    // The same for the digest of the folder's entries, but for what the application writes.
    bool readEntries(const std::string& path, std::string_view name, int parentFd, ChangeTime& digest) const;
    // What `folder`, at `path`, reads as now, by the same means as when it was recorded.
    bool readNow(const Folder& folder, const std::string& path, ChangeTime& now) const;
    std::string pathOfLocked(std::size_t index) const;

    mutable std::mutex lock_;
    std::vector<Folder> folders_;          // guarded by lock_
    std::string names_;                    // guarded by lock_
    std::size_t unwatched_ = 0;            // guarded by lock_
    bool unreliable_ = false;              // guarded by lock_
    std::vector<std::string> ownFolders_;  // set before the first add
    std::vector<std::string> ownFiles_;
    std::function<void(const std::string&)> beforeReading_;  // set before the first add
};
