#pragma once
// A connection's input: the bytes of the last read in a fixed buffer, and what an earlier read left
// unexamined. Whole messages are read in place from the buffer; only a message split across reads is
// gathered into the held bytes.

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>

namespace core::tarnel {

template <size_t Size>
class BufferedInput {
  public:
    // Where the next read puts its bytes; `received` tells how many came.
    char* room() { return buffer_.data(); }
    static constexpr size_t roomSize() { return Size; }
    void received(size_t count) { count_ = count; }

    // Every byte not yet consumed, in order. A read's bytes join the held ones first, so the span is
    // one run of memory either way; it stays valid until the next call that changes the input.
    std::span<char> pending() {
        if (held_.empty())
            return {buffer_.data(), count_};
        held_.append(buffer_.data(), count_);
        count_ = 0;
        return {held_.data(), held_.size()};
    }
    // The first `count` pending bytes were examined.
    void consume(size_t count) {
        if (!held_.empty()) {
            held_.erase(0, count);
        } else {
            std::memmove(buffer_.data(), buffer_.data() + count, count_ - count);
            count_ -= count;
        }
    }
    // Nothing more can be examined until more bytes come: what the read left moves out of the buffer,
    // which the next read fills from its start.
    void hold() {
        if (count_ > 0) {
            held_.append(buffer_.data(), count_);
            count_ = 0;
        }
    }
    void clear() {
        held_.clear();
        count_ = 0;
    }
    bool empty() const { return count_ == 0 && held_.empty(); }
    bool holds() const { return !held_.empty(); }
    size_t size() const { return count_ + held_.size(); }
    // Bytes of the last read not yet consumed nor held.
    size_t unread() const { return count_; }

  private:
    // Left uninitialised: only the bytes a read put there are ever looked at.
    std::array<char, Size> buffer_;
    size_t count_ = 0;
    std::string held_;
};

}  // namespace core::tarnel
