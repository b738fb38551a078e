#pragma once
// The outgoing bytes of one WebSocket endpoint: a fixed buffer that is written one write at a time, and
// the bytes waiting behind it, bounded so a stalled peer cannot grow memory without end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace core::tarnel {

class WebSocketWriteQueue {
  public:
    static constexpr size_t kBufferSize = 10240;
    // A peer that lets this much wait unread gets nothing more until it reads: the largest answer to
    // one piece request fits below it.
    static constexpr size_t kMaxPendingSize = 8388608;

    // Queues `bytes`; false (and nothing queued) when too much is already waiting.
    bool push(const std::string& bytes) {
        if (writing_ == 0 && pendingSize() == 0 && bytes.size() < kBufferSize - count_) {
            std::memcpy(buffer_.data() + count_, bytes.data(), bytes.size());
            count_ += bytes.size();
        } else if (pendingSize() > kMaxPendingSize) {
            return false;
        } else {
            pending_ += bytes;
        }
        queued_ += bytes.size();
        return true;
    }

    // The bytes to write now, or none (size 0) while a write is under way or nothing is left.
    std::pair<const char*, size_t> next() {
        if (writing_ != 0) {
            return {nullptr, 0};
        }
        if (count_ == 0) {
            size_t take = std::min(kBufferSize, pendingSize());
            std::memcpy(buffer_.data(), pending_.data() + taken_, take);
            taken_ += take;
            // The bytes already taken are dropped only once they outweigh the rest, so draining a large
            // backlog costs its size, not its size times the number of writes.
            if (taken_ == pending_.size()) {
                pending_.clear();
                taken_ = 0;
            } else if (taken_ > pending_.size() / 2) {
                pending_.erase(0, taken_);
                taken_ = 0;
            }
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
        written_ += written;
    }

    bool isEmpty() const { return count_ == 0 && pendingSize() == 0; }
    size_t pendingSize() const { return pending_.size() - taken_; }
    // Bytes queued and bytes written since the queue was made: a reply queued when `queuedTotal` was Q
    // has gone out once `writtenTotal` reaches Q.
    uint64_t queuedTotal() const { return queued_; }
    uint64_t writtenTotal() const { return written_; }
    void clear() {
        count_ = writing_ = taken_ = 0;
        pending_.clear();
        queued_ = written_ = 0;
    }

  private:
    std::string buffer_ = std::string(kBufferSize, '\0');
    size_t count_ = 0;
    size_t writing_ = 0;
    std::string pending_;
    // Bytes at the front of `pending_` already moved to the buffer.
    size_t taken_ = 0;
    uint64_t queued_ = 0;
    uint64_t written_ = 0;
};

}  // namespace core::tarnel
