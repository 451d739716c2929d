#pragma once
// The watches of one file-event stream by watch descriptor: each folder's parent, its name in
// the parent, and its place among the parent's watched subfolders. Records live in one
// chunked array of fixed-size slots (freed slots are reused), found through two flat
// open-addressing indexes, one by descriptor and one by parent and name; the subfolders of a
// folder are a list threaded through the slots. Adding, finding and dropping a watch take
// constant time and allocate nothing but the occasional growth of the tables, and a tree of
// tens of thousands of folders costs about a hundred bytes a folder.
//
// Not thread-safe: its stream guards it with its processing lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FolderWatchTable {
public:
    static constexpr int kNone = -1;

    struct Watch {
        int parent = kNone;  // kNone: a root, whose `name` is its full path, or a folder above one
        std::string name;    // folder name inside the parent
        bool tree = false;   // a folder of a watched tree
        bool reached = false;  // a root the walker came to
    };

    Watch* find(int wd);
    const Watch* find(int wd) const;
    // The record of `wd`, added empty when there was none; `second` tells whether it was added.
    std::pair<Watch*, bool> insert(int wd);
    // Makes `wd` the subfolder `name` of `parent` (kNone: no parent). A subfolder of the same
    // name that `parent` had is no longer listed as its subfolder (it keeps `parent` as its
    // parent, as a folder replaced under the same name does until its own watch goes). The
    // name is taken by value, so a caller holding a lock can make it before taking the lock.
    void attach(int wd, int parent, std::string name);
    // The subfolder `name` of `parent` (the last one attached), or kNone.
    int child(int parent, std::string_view name) const;
    // Takes `wd` out of its parent's subfolders; it keeps its parent as its parent.
    void detach(int wd);
    // Drops the record of `wd`; its subfolders are no longer listed under anything.
    void erase(int wd);
    void clear();
    std::size_t size() const { return size_; }

    // Calls `f(wd)` for each listed subfolder of `wd`.
    template <typename F>
    void forEachChild(int wd, F&& f) const {
        const int slot = slotOf(wd);
        if (slot == kNone) return;
        for (int child = slots_[slot].firstChild; child != kNone; child = slots_[child].nextSibling)
            f(slots_[child].wd);
    }
    // Calls `f(wd, watch)` for every record.
    template <typename F>
    void forEach(F&& f) const {
        for (const Slot& slot : slots_) {
            if (slot.wd != kNone) f(slot.wd, slot.watch);
        }
    }

private:
    struct Slot {
        int wd = kNone;  // kNone: a free slot
        int firstChild = kNone;  // slot indexes of the listed subfolders
        int nextSibling = kNone;
        int prevSibling = kNone;
        bool listed = false;  // in its parent's list of subfolders (and in the name index)
        // nameHash(watch.parent, watch.name) while listed: the name index grows without
        // hashing every name again.
        std::size_t nameHash = 0;
        Watch watch;
    };

    // An open-addressing set of slot indexes with linear probing, placed by a hash of each
    // slot that the table computes (`hashOf`); kept at most half full, and emptied without
    // tombstones by shifting later entries back.
    class SlotIndex {
    public:
        template <typename Matches>
        int find(std::size_t hash, Matches&& matches) const {
            if (cells_.empty()) return kNone;
            for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
                if (cells_[at] == kNone) return kNone;
                if (matches(cells_[at])) return cells_[at];
            }
        }
        template <typename HashOf>
        void insert(int slot, HashOf&& hashOf);
        template <typename HashOf>
        void erase(int slot, HashOf&& hashOf);
        void clear() {
            cells_.clear();
            size_ = 0;
        }

    private:
        std::size_t mask() const { return cells_.size() - 1; }
        std::vector<int> cells_;
        std::size_t size_ = 0;
    };

    static std::size_t hashOfWd(int wd);
    std::size_t nameHashOf(int slot) const;
    static std::size_t nameHash(int parent, std::string_view name);
    int slotOf(int wd) const;
    int childSlot(int parent, std::string_view name, std::size_t hash) const;
    void list(int slot, std::size_t hash);
    void unlist(int slot);

    std::deque<Slot> slots_;
    std::vector<int> freeSlots_;
    SlotIndex byWd_;    // every record
    SlotIndex byName_;  // the listed subfolders, by parent and name
    std::size_t size_ = 0;
};
