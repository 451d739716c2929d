#pragma once
// Numbers that stay with what they stand for. The parts inside one painted row (a group's copies,
// a card's locations) are told apart by a number per thing they show (a path), given the first
// time that thing is asked for and never given to another: an accessible item made for one copy
// keeps standing for it when the copies are put in another order, added or taken away, and finds
// nothing once its copy is gone. A plain value; GUI thread only.

#include <string>
#include <unordered_map>
#include <vector>

class ItemNumbers {
public:
    int numberOf(const std::string& identity) {
        const auto [found, added] = numbers_.try_emplace(identity, static_cast<int>(identities_.size()));
        if (added) identities_.push_back(identity);
        return found->second;
    }
    // What `number` was given to; null for a number never given.
    const std::string* identityOf(int number) const {
        if (number < 0 || number >= static_cast<int>(identities_.size())) return nullptr;
        return &identities_[static_cast<size_t>(number)];
    }

private:
    std::unordered_map<std::string, int> numbers_;
    std::vector<std::string> identities_;
};
