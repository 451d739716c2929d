#pragma once
// An immutable set of paths kept in one block that copies share. An "Other" summary names the
// siblings it leaves out with one: a walk makes a summary for every mapped folder with more
// than 17 children, and as a set of separately allocated strings each cost some thirty
// allocations. Paths are byte strings, ordered and compared as std::set<std::string> orders
// and compares them. Any thread.

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class PathSet {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        std::string_view operator*() const { return set_->path(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class PathSet;
        Iterator(const PathSet* set, size_t index) : set_(set), index_(index) {}
        const PathSet* set_ = nullptr;
        size_t index_ = 0;
    };
    using value_type = std::string_view;
    using iterator = Iterator;
    using const_iterator = Iterator;

    PathSet() = default;
    PathSet(std::initializer_list<std::string_view> paths);
    PathSet(const std::set<std::string>& paths);  // NOLINT: a set of paths is a path set
    // The paths in any order; a path given twice is kept once.
    static PathSet of(std::vector<std::string_view> paths);

    size_t size() const { return block_ ? block_[0] : 0; }
    bool empty() const { return size() == 0; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }
    std::string_view path(size_t index) const;  // index < size()
    bool contains(std::string_view wanted) const;

    friend bool operator==(const PathSet& a, const PathSet& b);
    friend std::strong_ordering operator<=>(const PathSet& a, const PathSet& b);

private:
    // Word 0: the count n. Words 1 to n + 1: where each path starts in the bytes, and where
    // the last one ends. Then the bytes of all paths, in order, without separators.
    std::shared_ptr<const size_t[]> block_;
};
