#pragma once
// The outgoing bytes of one WebSocket endpoint: a fixed buffer that is written one write at a time, and
// the bytes waiting behind it, bounded so a stalled peer cannot grow memory without end.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace core::tarnel {

class WebSocketWriteQueue {
  public:
    static constexpr size_t kBufferSize = 10240;
    static constexpr size_t kMaxPendingSize = 67108864;

    // Queues `bytes`; false (and nothing queued) when too much is already waiting.
    bool push(const std::string& bytes) {
        if (writing_ == 0 && pending_.empty() && bytes.size() < kBufferSize - count_) {
            std::memcpy(buffer_.data() + count_, bytes.data(), bytes.size());
            count_ += bytes.size();
        } else if (pending_.size() > kMaxPendingSize) {
            return false;
        } else {
            pending_ += bytes;
        }
        return true;
    }

    // The bytes to write now, or none (size 0) while a write is under way or nothing is left.
    std::pair<const char*, size_t> next() {
        if (writing_ != 0) {
            return {nullptr, 0};
        }
        if (count_ == 0) {
            size_t take = std::min(kBufferSize, pending_.size());
            std::memcpy(buffer_.data(), pending_.data(), take);
            pending_.erase(0, take);
            count_ = take;
        }
        if (count_ == 0) {
            return {nullptr, 0};
        }
        writing_ = count_;
        return {buffer_.data(), count_};
    }

    // The write under way ended having sent `written` bytes.
    void wrote(size_t written) {
        writing_ = 0;
        written = std::min(written, count_);
        std::memmove(buffer_.data(), buffer_.data() + written, count_ - written);
        count_ -= written;
    }

    bool isEmpty() const { return count_ == 0 && pending_.empty(); }
    size_t pendingSize() const { return pending_.size(); }
    void clear() {
        count_ = writing_ = 0;
        pending_.clear();
    }

  private:
    std::string buffer_ = std::string(kBufferSize, '\0');
    size_t count_ = 0;
    size_t writing_ = 0;
    std::string pending_;
};

}  // namespace core::tarnel
