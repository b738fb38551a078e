// The engine's zlib, gzip and raw deflate decoding on any body a server may send, within an output limit;
// and on zlib and gzip bodies made from the input that were cut short or damaged in one byte, where
// success must mean the original bytes came back.
// Input: an option byte (bit 0 gzip; the rest picks the output limit), a position byte, then the bytes.

#include <cstdint>
#include <string>

#include "engine/transport/Compression.h"
#include "tests/fuzz/FuzzInput.h"

namespace tarnel = core::tarnel;

PALVUE_FUZZ_TARGET(inflate) {
    fuzz::FuzzInput input(data, size);
    uint8_t options = input.byte();
    uint8_t position = input.byte();
    bool gzip = (options & 1) != 0;
    size_t limit = static_cast<size_t>(options >> 1) * 4096 + 1;
    std::string bytes = input.restText();

    std::string out;
    if (tarnel::inflateData(bytes.data(), bytes.size(), out, gzip, limit) == 0)
        fuzz::require(out.size() <= limit, "decoded bytes stay within the limit");

    std::string packed;
    if (tarnel::deflateData(bytes.data(), bytes.size(), packed, 1 + position % 9, gzip) != 0 ||
        packed.empty())
        return 0;
    fuzz::require(tarnel::inflateData(packed.data(), packed.size(), out, gzip) == 0 && out == bytes,
                  "a deflated body inflates to its bytes");

    size_t cut = packed.size() * position / 256;
    if (cut > 0 && tarnel::inflateData(packed.data(), cut, out, gzip) == 0)
        fuzz::require(out == bytes, "a body cut short is not decoded as whole");

    std::string damaged = packed;
    damaged[cut] = static_cast<char>(damaged[cut] ^ (options | 1));
    if (tarnel::inflateData(damaged.data(), damaged.size(), out, gzip) == 0)
        fuzz::require(out == bytes, "a damaged body is not decoded as whole");
    return 0;
}
