#pragma once
// What send and receive flows share: the common flow record, the flow key, the metadata signatures
// that name a flow's kind, and the messages that flows carry.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/rtmfpstack/sources/clock.h"

namespace rtmfplib {

constexpr uint64_t none64 = 0xFFFFFFFFFFFFFFFFull;
constexpr int32_t no_metadata = 9999;

// A message written to or read from a flow; flows hold a reference until it is finished.
struct flow_message {
    uint32_t id = 0;
    std::vector<uint8_t> data;
};
using message_ptr = std::shared_ptr<flow_message>;

namespace impl {

// Bytes that receive flows hold, counted against a limit here and, through `parent`, against the limits
// of what holds this (a session's flows, then the whole stack), so that no far end can make the stack
// keep more than it allows.
struct byte_budget {
    size_t used = 0;
    size_t limit = SIZE_MAX;
    byte_budget* parent = nullptr;
    bool fits(size_t n) const {
        for (const byte_budget* b = this; b; b = b->parent)
            if (b->used + n > b->limit)
                return false;
        return true;
    }
    size_t free() const {
        size_t f = SIZE_MAX;
        for (const byte_budget* b = this; b; b = b->parent)
            f = std::min(f, b->used < b->limit ? b->limit - b->used : 0);
        return f;
    }
    void take(size_t n) {
        for (byte_budget* b = this; b; b = b->parent)
            b->used += n;
    }
    void give(size_t n) {
        for (byte_budget* b = this; b; b = b->parent)
            b->used -= n;
    }
};

struct flow_options {
    uint32_t session_id = 0;
    uint64_t flow_id = 0;
    uint64_t associated_flow_id = none64;
    const int32_t* metadata_kind = nullptr;
    uint32_t user_index = 0;
    uint32_t local_index = 0;
    byte_budget* budget = nullptr;  // a receive flow's: what it holds counts there too
};

class flow {
  public:
    enum : uint32_t { S_OPEN = 0, S_CLOSING = 1, S_REFUSED = 1, S_LINGER = 2 };

    flow(const stack_env& env, const flow_options& o, uint8_t direction);
    virtual ~flow() = default;

    uint32_t key() const { return (direction_ ^ 1u) | (user_index_ << 1); }
    static uint8_t key_direction(uint32_t key) { return (key & 1) == 0 ? 1 : 0; }
    static uint32_t key_index(uint32_t key) { return key >> 1; }
    uint32_t state() const { return state_.load(); }
    uint64_t id() const { return flow_id_; }
    uint32_t session_id() const { return session_id_; }
    uint64_t associated_flow_id() const { return associated_; }
    int32_t metadata_kind() const { return kind_; }
    uint32_t local_index() const { return local_index_; }
    uint16_t exception_code() const { return exception_code_; }
    const deadline& linger_deadline() const { return deadline_; }

    static std::vector<uint8_t> make_metadata(int32_t kind, uint32_t localIndex);
    static int32_t parse_metadata(const std::vector<uint8_t>& bytes);

  protected:
    void enter_linger(uint32_t ms) { deadline_.set_ms(env_.now(), ms); }

    const stack_env& env_;
    deadline deadline_;
    uint8_t direction_;
    uint32_t session_id_;
    uint64_t flow_id_;
    uint64_t associated_;
    int32_t kind_;
    uint32_t user_index_;
    uint32_t local_index_;
    uint16_t exception_code_ = 0;
    std::atomic<uint32_t> state_{S_OPEN};
};

}  // namespace impl
}  // namespace rtmfplib
