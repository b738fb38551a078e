#pragma once
// Takes a fuzz input apart into the few options and texts a target needs, so that the same bytes always
// mean the same call (corpus files stay valid reproducers) and a short input still reaches the parser.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Opens the entry point of target `name`. A libFuzzer build has one target an executable, called through
// LLVMFuzzerTestOneInput; the replay executable (PALVUE_FUZZ_REPLAY) holds them all, each under a name of
// its own, so that several targets can be compiled in one batch.
#ifdef PALVUE_FUZZ_REPLAY
#define PALVUE_FUZZ_TARGET(name) extern "C" int palvue_fuzz_##name(const uint8_t* data, size_t size)
#else
#define PALVUE_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

namespace fuzz {

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    // The next byte, 0 once the input is used up.
    uint8_t byte() { return at_ < size_ ? static_cast<uint8_t>(data_[at_++]) : 0; }

    // The next `count` bytes (at most 8) as a big-endian number; missing bytes count as 0.
    uint64_t bigEndian(size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    }

    // Up to the next NUL byte (which is consumed), or everything left.
    std::string text() {
        std::string_view left = rest();
        size_t end = left.find('\0');
        if (end == std::string_view::npos) {
            at_ = size_;
            return std::string(left);
        }
        at_ += end + 1;
        return std::string(left.substr(0, end));
    }

    // The next `count` bytes, or what is left.
    std::string_view take(size_t count) {
        std::string_view taken = rest().substr(0, count);
        at_ += taken.size();
        return taken;
    }

    // Everything not yet taken.
    std::string_view rest() const { return std::string_view(data_ + at_, size_ - at_); }
    std::string restText() {
        std::string all(rest());
        at_ = size_;
        return all;
    }
    bool empty() const { return at_ >= size_; }

  private:
    const char* data_;
    size_t size_;
    size_t at_ = 0;
};

// A broken property of the code under test: abort so that libFuzzer and the replay test both report it.
inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzz
