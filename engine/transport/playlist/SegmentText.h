#pragma once
// An immutable text of a segment (an address) that may share one buffer with the segment's other
// texts: reading a playlist then takes one allocation per segment for all of its addresses, and
// copying a segment copies no text. Assigning any other text gives it a buffer of its own.

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace core::tarnel {

class SegmentText {
  public:
    SegmentText() = default;
    explicit SegmentText(std::string_view text) { *this = text; }
    SegmentText(const SegmentText&) = default;
    SegmentText& operator=(const SegmentText&) = default;
    SegmentText(SegmentText&& other) noexcept { *this = std::move(other); }
    SegmentText& operator=(SegmentText&& other) noexcept {
        if (this != &other) {
            block_ = std::move(other.block_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = "";
            other.size_ = 0;
        }
        return *this;
    }
    SegmentText& operator=(std::string_view text) {
        if (text.empty()) {
            block_.reset();
            data_ = "";
            size_ = 0;
            return *this;
        }
        auto block = std::make_shared_for_overwrite<char[]>(text.size() + 1);
        std::memcpy(block.get(), text.data(), text.size());
        block[text.size()] = '\0';
        data_ = block.get();
        size_ = text.size();
        block_ = std::move(block);
        return *this;
    }
    SegmentText& operator=(const std::string& text) { return *this = std::string_view(text); }
    SegmentText& operator=(const char* text) { return *this = std::string_view(text); }

    // `size` bytes at `data` inside `block`, followed there by a NUL.
    SegmentText(std::shared_ptr<const char[]> block, const char* data, size_t size)
        : block_(std::move(block)), data_(data), size_(size) {}

    const char* data() const { return data_; }
    // Always NUL-terminated.
    const char* c_str() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_, size_}; }
    std::string str() const { return std::string(data_, size_); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    friend bool operator==(const SegmentText& a, const SegmentText& b) { return a.view() == b.view(); }
    friend bool operator==(const SegmentText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SegmentText& text) { return out << text.view(); }

  private:
    std::shared_ptr<const char[]> block_;
    const char* data_ = "";
    size_t size_ = 0;
};

}  // namespace core::tarnel
