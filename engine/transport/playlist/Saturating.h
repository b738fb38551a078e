#pragma once
// Saturating arithmetic for playlist times and sizes: they come from remote text and from merges
// of it, so sums and differences stop at the int64 limits instead of wrapping.

#include <cstdint>
#include <limits>

namespace core::tarnel {

inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return result;
}

inline int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return result;
}

}  // namespace core::tarnel
