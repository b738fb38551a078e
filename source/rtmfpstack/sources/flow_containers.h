#pragma once
// The two per-session flow containers: send flows with the session's congestion controller and
// retransmission timer, receive flows with the count of packets not yet acknowledged. Both keep their
// flows by id and in a slot table whose index is the flow's user index; the number of receive flows a
// far end can open is bounded.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "source/rtmfpstack/sources/recv_flow.h"
#include "source/rtmfpstack/sources/send_flow.h"

namespace rtmfplib {

namespace impl {
class session;

// Registration with a timer: a generation that makes a fired timer of an older registration stale.
struct hosting_record {
    uint8_t kind;
    uint8_t hosted = 0;
    std::atomic<uint32_t> generation{0};
    explicit hosting_record(uint8_t k) : kind(k) {}
};

uint32_t begin_hosting(hosting_record& h);

// A retransmission time-out after one more expiry: 1.425 times longer (the factor in single precision,
// the product truncated to whole ms), at most `cap` ms.
int64_t backed_off_ms(int64_t ms, uint32_t cap);
inline void end_hosting(hosting_record& h) {
    h.hosted = 0;
}
inline bool hosting_current(const hosting_record& h, uint32_t key) {
    return (key >> 16) == (h.generation.load() >> 16);
}
}  // namespace impl

template <typename Flow>
class flow_container {
  public:
    explicit flow_container(const impl::stack_env& env) : env_(env) {}

    // The flow in the first empty slot (or a new one); its user index is the slot.
    Flow& register_flow(impl::flow_options o) {
        uint32_t slot = 0;
        while (slot < table_.size() && table_[slot])
            ++slot;
        if (slot == table_.size())
            table_.push_back(nullptr);
        o.user_index = slot;
        auto f = std::make_unique<Flow>(env_, o);
        Flow& ref = *f;
        table_[slot] = f.get();
        by_id_[o.flow_id] = std::move(f);
        return ref;
    }
    void remove(uint64_t flowId) {
        auto it = by_id_.find(flowId);
        if (it == by_id_.end())
            return;
        for (auto& s : table_)
            if (s == it->second.get())
                s = nullptr;
        by_id_.erase(it);
    }
    Flow* find(uint64_t flowId) const {
        auto it = by_id_.find(flowId);
        return it == by_id_.end() ? nullptr : it->second.get();
    }
    Flow* by_key_index(uint32_t index) const { return index < table_.size() ? table_[index] : nullptr; }
    size_t size() const { return by_id_.size(); }
    uint32_t take_local_index() { return next_local_index_++; }
    const std::vector<Flow*>& table() const { return table_; }
    void set_session(impl::session* s) { session_ = s; }
    impl::session* session() const { return session_; }

  protected:
    const impl::stack_env& env_;
    std::map<uint64_t, std::unique_ptr<Flow>> by_id_;
    std::vector<Flow*> table_;
    uint32_t next_local_index_ = 0;
    impl::session* session_ = nullptr;
};

class SendFlows : public flow_container<impl::send_flow> {
  public:
    explicit SendFlows(const impl::stack_env& env);

    Congestion_Control* controller() { return &ctl_; }
    bool can_send() { return ctl_.credit() != 0; }
    void reset_timeout();
    void backoff();
    int32_t time_left_ms() const { return retransmission_.ms_left(env_.now()); }
    int64_t timeout_ms() const { return timeout_ns_ / 1000000; }

    uint32_t visit_position = 0;
    impl::hosting_record hosting{1};

  private:
    impl::ccc::v1 ctl_;
    impl::deadline retransmission_;
    int64_t timeout_ns_ = 0;
};

class RecvFlows : public flow_container<impl::recv_flow> {
  public:
    // Flows a far end may have open at once in one session.
    static constexpr size_t max_flows = 256;

    explicit RecvFlows(const impl::stack_env& env) : flow_container(env) {}

    // The flow for a first chunk of an unknown flow, or none when the far end has opened too many.
    impl::recv_flow* open(impl::flow_options o);
    void packet_received() { ++packets_; }
    void acked() { packets_ = 0; }
    bool ack_due() const { return packets_ > 1; }
    bool ack_pending() const { return packets_ != 0; }
    uint32_t ack_delay_ms() const;

    impl::hosting_record hosting{0};

  private:
    std::atomic<uint32_t> packets_{0};
};

}  // namespace rtmfplib
