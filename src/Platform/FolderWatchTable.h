#pragma once
// The watches of one file-event stream by watch descriptor: each folder's parent, its name in
// the parent, and its place among the parent's watched subfolders. Records live in fixed-size
// slots, in chunks that never move (freed slots are reused), found through two flat
// open-addressing indexes, one by descriptor and one by parent and name; the subfolders of a
// folder are a list threaded through the slots. An index cell holds its slot's key beside the
// slot, so a probe passes other cells without touching their slots, and growing an index
// touches no slot at all. Adding, finding and dropping a watch take constant time and allocate
// nothing but the occasional chunk or growth of an index, and a tree of tens of thousands of
// folders costs about ninety bytes a folder. That memory can be made ahead, away from the
// owner's lock (`spareNeeded`, `makeSpare`, `useSpare`).
//
// Not thread-safe, not even its const calls (a lookup remembers what it found): its stream
// guards it with its processing lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FolderWatchTable {
public:
    static constexpr int kNone = -1;

    struct Watch {
        int parent = kNone;    // kNone: a root, whose `name` is its full path, or a folder above one
        bool tree = false;     // a folder of a watched tree
        bool reached = false;  // a root the walker came to
        std::string name;      // folder name inside the parent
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
    std::size_t size() const { return static_cast<std::size_t>(slotCount_) - freeSlots_.size(); }

    // The memory of the table's next growths, made ahead by a caller that does not hold the
    // lock guarding the table. A growth late in a large tree (a new chunk, an index doubling to
    // a megabyte) is mostly the first touch of new pages, dear in a virtual machine; made under
    // the lock, every other thread waiting for the table waits for it too.
    struct SpareNeed {
        bool chunk = false;
        std::size_t byWdCells = 0;  // the cell count each index will grow to; 0: none
        std::size_t byNameCells = 0;
        explicit operator bool() const { return chunk || byWdCells != 0 || byNameCells != 0; }
    };
    class Spare;
    // What the table will want within its next few dozen additions (a few thousand for a large
    // index) and holds no spare for yet.
    SpareNeed spareNeeded() const;
    // Needs no lock: it only allocates and touches new memory.
    static Spare makeSpare(const SpareNeed& need);
    // Keeps what of `spare` the table can still use. What is left in it was made for an older
    // state of the table; the caller frees it after letting go of its lock.
    void useSpare(Spare& spare);

    // Calls `f(wd)` for each listed subfolder of `wd`.
    template <typename F>
    void forEachChild(int wd, F&& f) const {
        const int slot = slotOf(wd);
        if (slot == kNone) return;
        for (int child = at(slot).firstChild; child != kNone; child = at(child).nextSibling)
            f(at(child).wd);
    }
    // Calls `f(wd, watch)` for every record.
    template <typename F>
    void forEach(F&& f) const {
        for (int index = 0; index < slotCount_; ++index) {
            const Slot& slot = at(index);
            if (slot.wd != kNone) f(slot.wd, slot.watch);
        }
    }

private:
    struct Slot {
        int wd = kNone;          // kNone: a free slot
        int firstChild = kNone;  // slot indexes of the listed subfolders
        int nextSibling = kNone;
        int prevSibling = kNone;
        uint32_t nameKey = 0;  // nameKey(watch.parent, watch.name) while listed
        bool listed = false;   // in its parent's list of subfolders (and in the name index)
        Watch watch;
    };

    // An open-addressing set of slot indexes under 32-bit keys (a descriptor, or a name key),
    // with linear probing from a spread of the key; kept at most three quarters full, and
    // emptied without tombstones by shifting later entries back. Keys need not be unique:
    // `find` asks `matches` about each slot under the key.
    class SlotIndex {
    public:
        struct Cell {
            int slot = kNone;
            uint32_t key = 0;
        };

        template <typename Matches>
        int find(uint32_t key, Matches&& matches) const {
            if (cells_.empty()) return kNone;
            for (std::size_t at = home(key);; at = (at + 1) & mask()) {
                const Cell& cell = cells_[at];
                if (cell.slot == kNone) return kNone;
                if (cell.key == key && matches(cell.slot)) return cell.slot;
            }
        }
        void insert(int slot, uint32_t key);
        void erase(int slot, uint32_t key);
        void clear() {
            cells_ = {};
            spare_ = {};
            size_ = 0;
        }
        // The cell count of the next growth when it is this close and no spare is held; else 0.
        std::size_t spareNeeded() const;
        // Takes `cells` as the array of the next growth when it has that growth's size.
        void useSpare(std::vector<Cell>& cells);

    private:
        std::size_t mask() const { return cells_.size() - 1; }
        std::size_t home(uint32_t key) const { return static_cast<uint32_t>(key * 0x9E3779B1u) & mask(); }
        std::size_t grownSize() const { return cells_.empty() ? 1024 : cells_.size() * 2; }
        std::vector<Cell> cells_;
        std::vector<Cell> spare_;  // empty, or grownSize() empty cells
        std::size_t size_ = 0;
    };

    static constexpr int kChunkBits = 8;  // 256 slots, about 16 KiB, a chunk
    static constexpr std::size_t kChunkSlots = std::size_t{1} << kChunkBits;
    static constexpr int kChunkMask = (1 << kChunkBits) - 1;
    Slot& at(int slot) { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }
    const Slot& at(int slot) const { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }

    // The key of the subfolder `name` of `parent` in the name index.
    static uint32_t nameKey(int parent, std::string_view name);
    int slotOf(int wd) const;
    int childSlot(int parent, std::string_view name, uint32_t key) const;
    void list(int slot, uint32_t key);
    void unlist(int slot);

    // The last two descriptors looked up, with their slots: adding a folder asks for its
    // parent and itself twice each.
    void remember(int wd, int slot) const;
    void forget(int wd);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::unique_ptr<Slot[]> spareChunk_;
    mutable int recentWd_[2] = {kNone, kNone};
    mutable int recentSlot_[2] = {kNone, kNone};
    int slotCount_ = 0;  // slots made so far, free ones included
    std::vector<int> freeSlots_;
    SlotIndex byWd_;    // every record
    SlotIndex byName_;  // the listed subfolders, by parent and name
};

class FolderWatchTable::Spare {
    friend class FolderWatchTable;
    std::unique_ptr<Slot[]> chunk_;
    std::vector<SlotIndex::Cell> byWd_;
    std::vector<SlotIndex::Cell> byName_;
};
