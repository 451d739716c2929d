#pragma once
// Sums and differences of 64-bit counts that stop at the ends of the range instead of wrapping:
// running totals and byte sums that outside input (an edited file, a sparse file's size) could
// push past the largest value.

#include <cstdint>
#include <limits>

namespace Saturating {

inline int64_t add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return sum;
}

inline int64_t subtract(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return difference;
}

}  // namespace Saturating
