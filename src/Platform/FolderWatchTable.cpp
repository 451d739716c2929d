/*
 * Keeps folder records in reusable slots and links them into a tree of subfolders. A descriptor is
 * first given a record by insert and then placed by attach, which looks up both itself and its
 * parent through the descriptor index; without a record, attach does nothing. Listing changes the
 * sibling links and the name index together, so child and forEachChild see the same folders.
 * Erasing undoes both and frees the slot for the next insert. Spare memory made elsewhere is
 * handed in through useSpare and consumed when a chunk or an index next grows.
 */
#include "Platform/FolderWatchTable.h"

#include <algorithm>
#include <functional>

namespace {

// Fresh slots (never used, or freed) below which a spare chunk is wanted.
constexpr std::size_t kChunkMargin = 64;

}  // namespace

void FolderWatchTable::SlotIndex::insert(int slot, uint32_t key) {
    // The entry about to be added is counted too: 1024 cells hold 768 entries, and the 769th
    // doubles them to 2048. An index without cells grows here at its first insert. The cells left
    // empty are what ends every probe.
    if ((size_ + 1) * 4 > cells_.size() * 3) {
        // Read before the cells are moved out, since the new size is derived from their count.
        const std::size_t grown = grownSize();
        std::vector<Cell> old = std::move(cells_);
        cells_ = spare_.size() == grown ? std::move(spare_) : std::vector<Cell>(grown);
        spare_ = {};
        for (const Cell& moved : old) {
            if (moved.slot == kNone) continue;
            std::size_t at = home(moved.key);
            while (cells_[at].slot != kNone)
                at = (at + 1) & mask();
            cells_[at] = moved;
        }
    }
    std::size_t at = home(key);
    while (cells_[at].slot != kNone)
        at = (at + 1) & mask();
    cells_[at] = {slot, key};
    ++size_;
}

void FolderWatchTable::SlotIndex::erase(int slot, uint32_t key) {
    if (cells_.empty()) return;
    std::size_t hole = home(key);
    // Compares slots, not keys, because several entries may share a key. Reaching an empty cell
    // means the slot was not in the index, and the size stays as it is.
    while (cells_[hole].slot != slot) {
        if (cells_[hole].slot == kNone) return;
        hole = (hole + 1) & mask();
    }
    // Closes the gap so that later probes do not stop early at it. With the hole at 5 and an entry
    // at 7, a home of 6 keeps the entry in place, while a home of 5 moves it to 5 and makes 7 the
    // new hole.
    for (std::size_t next = (hole + 1) & mask(); cells_[next].slot != kNone; next = (next + 1) & mask()) {
        const std::size_t wanted = home(cells_[next].key);
        // An entry whose home lies cyclically in (hole, next] must stay where it is.
        const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (stays) continue;
        cells_[hole] = cells_[next];
        hole = next;
    }
    cells_[hole] = Cell{};
    --size_;
}

std::size_t FolderWatchTable::SlotIndex::spareNeeded() const {
    // Asked for a sixteenth of the index before it grows: time enough for a walk to make a
    // megabyte while the others go on adding.
    const std::size_t margin = std::max<std::size_t>(cells_.size() / 16, 16);
    // With 1024 cells the margin is 64, so up to 704 entries ask for nothing and the 705th makes
    // it ask for 2048 cells. An empty index asks for its first 1024 at once.
    if ((size_ + margin) * 4 <= cells_.size() * 3) return 0;
    return spare_.empty() ? grownSize() : 0;
}

void FolderWatchTable::SlotIndex::useSpare(std::vector<Cell>& cells) {
    // The index may have grown since the spare was sized, so another size is refused and stays
    // with the caller. An empty array never matches, as a growth is at least 1024 cells.
    if (spare_.empty() && cells.size() == grownSize()) spare_.swap(cells);
}

FolderWatchTable::SpareNeed FolderWatchTable::spareNeeded() const {
    SpareNeed need;
    // One chunk with 200 slots made and 3 of them freed leaves 256 - 200 + 3 = 59 fresh slots,
    // below the margin of 64.
    const std::size_t fresh = chunks_.size() * kChunkSlots - slotCount_ + freeSlots_.size();
    need.chunk = !spareChunk_ && fresh < kChunkMargin;
    need.byWdCells = byWd_.spareNeeded();
    need.byNameCells = byName_.spareNeeded();
    return need;
}

FolderWatchTable::Spare FolderWatchTable::makeSpare(const SpareNeed& need) {
    // Made value-initialised, which writes every page now rather than under the lock.
    Spare spare;
    if (need.chunk) spare.chunk_ = std::make_unique<Slot[]>(kChunkSlots);
    spare.byWd_.assign(need.byWdCells, SlotIndex::Cell{});
    spare.byName_.assign(need.byNameCells, SlotIndex::Cell{});
    return spare;
}

void FolderWatchTable::useSpare(Spare& spare) {
    if (!spareChunk_) spareChunk_ = std::move(spare.chunk_);
    byWd_.useSpare(spare.byWd_);
    byName_.useSpare(spare.byName_);
}

uint32_t FolderWatchTable::nameKey(int parent, std::string_view name) {
    // The index spreads keys itself; this only has to tell names and parents apart.
    return static_cast<uint32_t>(std::hash<std::string_view>()(name)) ^
           (static_cast<uint32_t>(parent) * 0x85EBCA6Bu);
}

int FolderWatchTable::slotOf(int wd) const {
    // Must come before the two comparisons: forget puts kNone into the remembered descriptors but
    // leaves their old slots behind, which would otherwise be returned here.
    if (wd == kNone) return kNone;
    if (wd == recentWd_[0]) return recentSlot_[0];
    if (wd == recentWd_[1]) return recentSlot_[1];
    // A descriptor is in the index once, under itself.
    const int slot = byWd_.find(static_cast<uint32_t>(wd), [](int) { return true; });
    if (slot != kNone) remember(wd, slot);
    return slot;
}

void FolderWatchTable::remember(int wd, int slot) const {
    recentWd_[1] = recentWd_[0];
    recentSlot_[1] = recentSlot_[0];
    recentWd_[0] = wd;
    recentSlot_[0] = slot;
}

void FolderWatchTable::forget(int wd) {
    for (int& recent : recentWd_) {
        if (recent == wd) recent = kNone;
    }
}

FolderWatchTable::Watch* FolderWatchTable::find(int wd) {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &at(slot).watch;
}

const FolderWatchTable::Watch* FolderWatchTable::find(int wd) const {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &at(slot).watch;
}

std::pair<FolderWatchTable::Watch*, bool> FolderWatchTable::insert(int wd) {
    if (Watch* existing = find(wd)) return {existing, false};
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = slotCount_++;
        // Slot numbers are handed out without gaps, so at most one chunk is missing: slot 256 is
        // the first to need a second one.
        if ((slot >> kChunkBits) == static_cast<int>(chunks_.size())) {
            chunks_.push_back(spareChunk_ ? std::move(spareChunk_) : std::make_unique<Slot[]>(kChunkSlots));
        }
    }
    at(slot).wd = wd;
    byWd_.insert(slot, static_cast<uint32_t>(wd));
    remember(wd, slot);
    return {&at(slot).watch, true};
}

// Lists `slot` among its parent's subfolders under `key`, the key of its parent and name.
void FolderWatchTable::list(int slot, uint32_t key) {
    Slot& entry = at(slot);
    const int parentSlot = slotOf(entry.watch.parent);
    // Without a record for the parent the folder stays unlisted, and child will not find it,
    // though its watch still names that parent.
    if (parentSlot == kNone) return;
    entry.nextSibling = at(parentSlot).firstChild;
    if (entry.nextSibling != kNone) at(entry.nextSibling).prevSibling = slot;
    at(parentSlot).firstChild = slot;
    entry.listed = true;
    entry.nameKey = key;
    byName_.insert(slot, key);
}

// Relies on watch.parent still being the parent it was listed under, and on the key stored at
// listing time. The slot's own firstChild is untouched, so a folder that moves takes its
// subfolders along.
void FolderWatchTable::unlist(int slot) {
    Slot& entry = at(slot);
    if (!entry.listed) return;
    byName_.erase(slot, entry.nameKey);
    if (entry.prevSibling != kNone) {
        at(entry.prevSibling).nextSibling = entry.nextSibling;
    } else if (const int parent = slotOf(entry.watch.parent); parent != kNone) {
        at(parent).firstChild = entry.nextSibling;
    }
    if (entry.nextSibling != kNone) at(entry.nextSibling).prevSibling = entry.prevSibling;
    entry.prevSibling = entry.nextSibling = kNone;
    entry.listed = false;
}

void FolderWatchTable::attach(int wd, int parent, std::string name) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    // Has to precede the change of parent, which unlist needs to repair the old list. It also
    // keeps a folder attached again under the same name from being found as its own namesake
    // below.
    unlist(slot);
    const uint32_t key = parent != kNone ? nameKey(parent, name) : 0;
    if (parent != kNone) {
        if (const int namesake = childSlot(parent, name, key); namesake != kNone) unlist(namesake);
    }
    at(slot).watch.parent = parent;
    at(slot).watch.name = std::move(name);
    if (parent != kNone) list(slot, key);
}

int FolderWatchTable::childSlot(int parent, std::string_view name, uint32_t key) const {
    return byName_.find(key, [&](int candidate) {
        // Different parents and names can give the same 32-bit key, so both are compared in full.
        return at(candidate).watch.parent == parent && at(candidate).watch.name == name;
    });
}

int FolderWatchTable::child(int parent, std::string_view name) const {
    const int slot = childSlot(parent, name, nameKey(parent, name));
    return slot == kNone ? kNone : at(slot).wd;
}

void FolderWatchTable::detach(int wd) {
    if (const int slot = slotOf(wd); slot != kNone) unlist(slot);
}

void FolderWatchTable::erase(int wd) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    unlist(slot);
    for (int child = at(slot).firstChild; child != kNone;) {
        // Read first, because unlist clears the child's sibling links.
        const int next = at(child).nextSibling;
        unlist(child);
        child = next;
    }
    byWd_.erase(slot, static_cast<uint32_t>(wd));
    // Comes after the unlisting above, whose parent lookups may remember this descriptor again. A
    // remembered entry left behind would lead to a freed slot, or to the folder that reuses it.
    forget(wd);
    at(slot) = Slot{};
    freeSlots_.push_back(slot);
}

void FolderWatchTable::clear() {
    recentWd_[0] = recentWd_[1] = kNone;
    chunks_.clear();
    spareChunk_.reset();
    slotCount_ = 0;
    freeSlots_.clear();
    byWd_.clear();
    byName_.clear();
}
