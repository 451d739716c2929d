#pragma once
// The one Trash of the tests. It moves by renaming the entry of the held folder into a folder of
// its own ("<bin>/files", with an info file in "<bin>/info" for every entry naming where it came
// from, and ".2", ".3"… after a name already taken), or hands every move to a real Trash
// (GioTrash) given instead of a folder.
// It records every path it was asked to move and every path it moved, and can be scripted:
// refuse every move with a message, say which items it can take (a refused item fails the way the
// real Trash fails on a disk without one), run an action right as a move begins or once it is
// done (tests change the disk there), forget the entries it made, and hold every move until it is
// released. Set the script before the moves run; the records may be read from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Trash.h"

namespace tavrik::test {

class ScriptedTrash final : public Trash {
public:
    // Renames into `bin` (made with its "files" and "info" folders when missing).
    explicit ScriptedTrash(std::string bin);
    // Hands every move, question and look-up to `real`.
    explicit ScriptedTrash(std::shared_ptr<Trash> real);
    // Over the real Trash (GioTrash), with `beforeMove`.
    static std::shared_ptr<ScriptedTrash> overGio(std::function<void(const std::string& path)> beforeMove = {});

    JobOutcome<TrashEntry> moveToTrash(const PinnedItem& folder, const std::string& name,
                                       const std::string& path) override;
    bool canTrash(const std::string& path) const override;
    bool holds(const std::string& path) const override;
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override;

    // --- The script.
    // Every move fails with this message (only those of the paths `refusing` says, when set);
    // nothing moves.
    std::optional<std::string> refusal;
    std::function<bool(const std::string& path)> refusing;
    // Whether it can take the item at a path; empty: every item (a real Trash answers for itself).
    std::function<bool(const std::string& path)> takes;
    // Run with the path as a move begins, and once the item is moved (before the answer).
    std::function<void(const std::string& path)> beforeMove;
    std::function<void(const std::string& path)> afterMove;
    // Whether a move says where it put the item, and entryMovedFrom finds the entries it made.
    bool knowsEntries = true;
    // Moves wait from `hold` until `release`.
    void hold();
    void release();

    // --- The records.
    std::vector<std::string> asked() const;  // every path it was asked to move, in order
    std::vector<std::string> moved() const;  // the paths it moved, in order
    // "<bin>/files" and "<bin>/info"; empty over a real Trash.
    const std::string& files() const { return files_; }
    const std::string& info() const { return info_; }
    // The items lying in "<bin>/files" now, by name.
    std::vector<std::string> held() const;

    // A `takes` that takes only items on the file system of `folder` (the bin's, usually).
    static std::function<bool(const std::string& path)> onlyOnTheDiskOf(const std::string& folder);
    // A `beforeMove` that swaps the item for a link to `target` (the item is kept beside it as
    // "<path>-kept"): the Trash then gets the link, not the checked item.
    static std::function<void(const std::string& path)> swapForLinkTo(std::string target);
    // A `beforeMove` that mounts a small tmpfs at "<path>/<inside>" (inside runWithPrivateMounts):
    // a file system mounted inside a folder between the last check and the move.
    static std::function<void(const std::string& path)> mountInside(std::string inside);

private:
    struct Entry {
        std::string original;
        TrashEntry entry;
    };

    std::shared_ptr<Trash> real_;
    std::string files_;
    std::string info_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::vector<std::string> asked_;
    std::vector<std::string> moved_;
    std::vector<Entry> entries_;
};

// Moves the item at `path` into `trash` the way the checked move hands it over: its folder held
// open, the item named in it.
JobOutcome<TrashEntry> moveToTrashAt(Trash& trash, const std::string& path);

}  // namespace tavrik::test
