#include "Platform/FolderWatchTable.h"

std::size_t FolderWatchTable::home(int wd) const {
    // Descriptors come in sequence; a multiplicative hash spreads neighbours over the table.
    return (static_cast<uint32_t>(wd) * 0x9E3779B1u) & (index_.size() - 1);
}

int FolderWatchTable::slotOf(int wd) const {
    if (index_.empty()) return kNone;
    for (std::size_t at = home(wd);; at = (at + 1) & (index_.size() - 1)) {
        const int slot = index_[at];
        if (slot == kNone) return kNone;
        if (slots_[slot].wd == wd) return slot;
    }
}

FolderWatchTable::Watch* FolderWatchTable::find(int wd) {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &slots_[slot].watch;
}

const FolderWatchTable::Watch* FolderWatchTable::find(int wd) const {
    const int slot = slotOf(wd);
    return slot == kNone ? nullptr : &slots_[slot].watch;
}

void FolderWatchTable::growIndex() {
    std::vector<int> old = std::move(index_);
    index_.assign(old.empty() ? 1024 : old.size() * 2, kNone);
    for (int slot : old) {
        if (slot == kNone) continue;
        std::size_t at = home(slots_[slot].wd);
        while (index_[at] != kNone)
            at = (at + 1) & (index_.size() - 1);
        index_[at] = slot;
    }
}

std::pair<FolderWatchTable::Watch*, bool> FolderWatchTable::insert(int wd) {
    if (Watch* existing = find(wd)) return {existing, false};
    if ((size_ + 1) * 2 > index_.size()) growIndex();
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].wd = wd;
    std::size_t at = home(wd);
    while (index_[at] != kNone)
        at = (at + 1) & (index_.size() - 1);
    index_[at] = slot;
    ++size_;
    return {&slots_[slot].watch, true};
}

void FolderWatchTable::unlist(int slot) {
    Slot& entry = slots_[slot];
    if (!entry.listed) return;
    if (entry.prevSibling != kNone) {
        slots_[entry.prevSibling].nextSibling = entry.nextSibling;
    } else if (const int parent = slotOf(entry.watch.parent); parent != kNone) {
        slots_[parent].firstChild = entry.nextSibling;
    }
    if (entry.nextSibling != kNone) slots_[entry.nextSibling].prevSibling = entry.prevSibling;
    entry.prevSibling = entry.nextSibling = kNone;
    entry.listed = false;
}

void FolderWatchTable::attach(int wd, int parent, std::string_view name) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    unlist(slot);
    Slot& entry = slots_[slot];
    entry.watch.parent = parent;
    entry.watch.name.assign(name);
    const int parentSlot = parent == kNone ? kNone : slotOf(parent);
    if (parentSlot == kNone) return;
    if (const int namesake = child(parent, name); namesake != kNone) unlist(slotOf(namesake));
    entry.nextSibling = slots_[parentSlot].firstChild;
    if (entry.nextSibling != kNone) slots_[entry.nextSibling].prevSibling = slot;
    slots_[parentSlot].firstChild = slot;
    entry.listed = true;
}

int FolderWatchTable::child(int parent, std::string_view name) const {
    const int parentSlot = slotOf(parent);
    if (parentSlot == kNone) return kNone;
    for (int child = slots_[parentSlot].firstChild; child != kNone; child = slots_[child].nextSibling) {
        if (slots_[child].watch.name == name) return slots_[child].wd;
    }
    return kNone;
}

void FolderWatchTable::detach(int wd) {
    if (const int slot = slotOf(wd); slot != kNone) unlist(slot);
}

void FolderWatchTable::erase(int wd) {
    const int slot = slotOf(wd);
    if (slot == kNone) return;
    unlist(slot);
    for (int child = slots_[slot].firstChild; child != kNone;) {
        Slot& entry = slots_[child];
        child = entry.nextSibling;
        entry.prevSibling = entry.nextSibling = kNone;
        entry.listed = false;
    }
    // Backward-shift deletion keeps every probe sequence unbroken without tombstones.
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = home(wd);
    while (index_[hole] != slot)
        hole = (hole + 1) & mask;
    for (std::size_t next = (hole + 1) & mask; index_[next] != kNone; next = (next + 1) & mask) {
        const std::size_t wanted = home(slots_[index_[next]].wd);
        // Move the entry back into the hole unless its home lies cyclically in (hole, next].
        const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (stays) continue;
        index_[hole] = index_[next];
        hole = next;
    }
    index_[hole] = kNone;
    slots_[slot] = Slot{};
    freeSlots_.push_back(slot);
    --size_;
}

void FolderWatchTable::clear() {
    slots_.clear();
    freeSlots_.clear();
    index_.clear();
    size_ = 0;
}
