#include "Platform/FolderWatchTable.h"

#include <functional>

template <typename HashOf>
void FolderWatchTable::SlotIndex::insert(int slot, HashOf&& hashOf) {
    if ((size_ + 1) * 2 > cells_.size()) {
        std::vector<int> old = std::move(cells_);
        cells_.assign(old.empty() ? 1024 : old.size() * 2, kNone);
        for (int moved : old) {
            if (moved == kNone) continue;
            std::size_t at = hashOf(moved) & mask();
            while (cells_[at] != kNone)
                at = (at + 1) & mask();
            cells_[at] = moved;
        }
    }
    std::size_t at = hashOf(slot) & mask();
    while (cells_[at] != kNone)
        at = (at + 1) & mask();
    cells_[at] = slot;
    ++size_;
}

template <typename HashOf>
void FolderWatchTable::SlotIndex::erase(int slot, HashOf&& hashOf) {
    if (cells_.empty()) return;
    std::size_t hole = hashOf(slot) & mask();
    while (cells_[hole] != slot) {
        if (cells_[hole] == kNone) return;
        hole = (hole + 1) & mask();
    }
    for (std::size_t next = (hole + 1) & mask(); cells_[next] != kNone; next = (next + 1) & mask()) {
        const std::size_t wanted = hashOf(cells_[next]) & mask();
        // An entry whose home lies cyclically in (hole, next] must stay where it is.
        const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (stays) continue;
        cells_[hole] = cells_[next];
        hole = next;
    }
    cells_[hole] = kNone;
    --size_;
}

std::size_t FolderWatchTable::hashOfWd(int wd) {
    // Descriptors come in sequence; a multiplicative hash spreads neighbours over the table.
    return static_cast<uint32_t>(wd) * 0x9E3779B1u;
}

std::size_t FolderWatchTable::nameHash(int parent, std::string_view name) {
    return std::hash<std::string_view>()(name) ^ hashOfWd(parent);
}

std::size_t FolderWatchTable::nameHashOf(int slot) const {
    return slots_[slot].nameHash;
}

int FolderWatchTable::slotOf(int wd) const {
    return byWd_.find(hashOfWd(wd), [&](int slot) { return slots_[slot].wd == wd; });
}

FolderWatchTable::Watch* FolderWatchTable::find(int wd) {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &slots_[slot].watch;
}

const FolderWatchTable::Watch* FolderWatchTable::find(int wd) const {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &slots_[slot].watch;
}

std::pair<FolderWatchTable::Watch*, bool> FolderWatchTable::insert(int wd) {
    if (Watch* existing = find(wd)) return {existing, false};
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].wd = wd;
    byWd_.insert(slot, [&](int other) { return hashOfWd(slots_[other].wd); });
    ++size_;
    return {&slots_[slot].watch, true};
}

// Lists `slot` among its parent's subfolders under `hash`, the hash of its parent and name.
void FolderWatchTable::list(int slot, std::size_t hash) {
    Slot& entry = slots_[slot];
    const int parentSlot = slotOf(entry.watch.parent);
    if (parentSlot == kNone) return;
    entry.nextSibling = slots_[parentSlot].firstChild;
    if (entry.nextSibling != kNone) slots_[entry.nextSibling].prevSibling = slot;
    slots_[parentSlot].firstChild = slot;
    entry.listed = true;
    entry.nameHash = hash;
    byName_.insert(slot, [&](int other) { return nameHashOf(other); });
}

void FolderWatchTable::unlist(int slot) {
    Slot& entry = slots_[slot];
    if (!entry.listed) return;
    byName_.erase(slot, [&](int other) { return nameHashOf(other); });
    if (entry.prevSibling != kNone) {
        slots_[entry.prevSibling].nextSibling = entry.nextSibling;
    } else if (const int parent = slotOf(entry.watch.parent); parent != kNone) {
        slots_[parent].firstChild = entry.nextSibling;
    }
    if (entry.nextSibling != kNone) slots_[entry.nextSibling].prevSibling = entry.prevSibling;
    entry.prevSibling = entry.nextSibling = kNone;
    entry.listed = false;
}

void FolderWatchTable::attach(int wd, int parent, std::string name) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    unlist(slot);
    const std::size_t hash = parent != kNone ? nameHash(parent, name) : 0;
    if (parent != kNone) {
        if (const int namesake = childSlot(parent, name, hash); namesake != kNone) unlist(namesake);
    }
    slots_[slot].watch.parent = parent;
    slots_[slot].watch.name = std::move(name);
    if (parent != kNone) list(slot, hash);
}

int FolderWatchTable::childSlot(int parent, std::string_view name, std::size_t hash) const {
    return byName_.find(hash, [&](int candidate) {
        return slots_[candidate].watch.parent == parent && slots_[candidate].watch.name == name;
    });
}

int FolderWatchTable::child(int parent, std::string_view name) const {
    const int slot = childSlot(parent, name, nameHash(parent, name));
    return slot == kNone ? kNone : slots_[slot].wd;
}

void FolderWatchTable::detach(int wd) {
    if (const int slot = slotOf(wd); slot != kNone) unlist(slot);
}

void FolderWatchTable::erase(int wd) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    unlist(slot);
    for (int child = slots_[slot].firstChild; child != kNone;) {
        const int next = slots_[child].nextSibling;
        unlist(child);
        child = next;
    }
    byWd_.erase(slot, [&](int other) { return hashOfWd(slots_[other].wd); });
    slots_[slot] = Slot{};
    freeSlots_.push_back(slot);
    --size_;
}

void FolderWatchTable::clear() {
    slots_.clear();
    freeSlots_.clear();
    byWd_.clear();
    byName_.clear();
    size_ = 0;
}
