#pragma once
// A growable bit set over at most 80000 positions, used to remember which pieces or segments a peer
// has announced or been asked for.

#include <cstdint>
#include <string>

namespace core::tarnel {

class Bitmap {
  public:
    Bitmap() = default;
    virtual ~Bitmap() = default;

    bool test(int64_t number) const;
    // Sets the bit and returns whether it was set before.
    bool set(int64_t number);
    // With `keepSize` every byte becomes 0; without it the set becomes empty.
    void clear(bool keepSize);

    std::string bits;
};

}  // namespace core::tarnel
