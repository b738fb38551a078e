#pragma once
// A send flow: cuts the owner's messages into fragments, hands them out one chunk at a time, keeps each
// until it is acknowledged or abandoned, detects losses, advances the forward sequence number, closes
// and lingers.

#include <deque>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/congestion.h"
#include "source/rtmfpstack/sources/flow.h"

namespace rtmfplib::impl {

class send_flow : public flow {
  public:
    enum chunk_result : int { produced = 0, no_room = 1, window_full = 2, nothing = 3 };

    send_flow(const stack_env& env, const flow_options& o);
    ~send_flow() override;

    bool exception_closed() const { return exception_closed_; }
    void write(message_ptr m);
    bool has_data(bool firstInPacket);
    int next_chunk(uint32_t space, bool first, userdata_chunk& out);
    void on_ack(const ack_info& a, Congestion_Control* c);
    bool on_timeout();
    // Readies one fragment to go beyond the congestion window when acknowledgements have stopped: the
    // next new one, else the last one in flight again. False when nothing is in flight.
    bool probe();
    void close() { close_impl(false); }
    void exception_close(uint16_t code);
    void cancel_current();
    void cancel_message(uint32_t id);
    bool finished() const { return pending_.empty() && active_.empty() && peer_cum_ack_ == forward_; }

    // Messages finished since the owner was last told: code 0 delivered, 4 not delivered.
    std::vector<std::pair<message_ptr, uint32_t>>& notifications() { return notifications_; }
    uint64_t final_seqn() const { return final_seqn_; }
    uint64_t forward_seqn() const { return forward_; }
    uint32_t peer_window() const { return peer_window_; }
    size_t active_size() const { return active_.size(); }
    // Fragments sent and neither acknowledged nor found lost yet.
    uint32_t in_flight() const { return in_flight_; }
    // Fragments acknowledgements found lost, and fragments sent again, since the flow began.
    uint64_t losses_found() const { return losses_found_; }
    uint64_t resent() const { return resent_; }

  private:
    enum frag_state : uint32_t { F_NEW = 0, F_LOST = 1, F_INFLIGHT = 2, F_ABANDONED = 3, F_ACKED = 4 };
    struct fragment {
        message_ptr msg;
        uint64_t seq;
        uint32_t start, end;
        uint32_t nacks;
        uint32_t state;
        uint64_t sent_at;  // order of the fragment's last transmission among this flow's
    };
    struct pending_msg {
        message_ptr msg;
        uint32_t fragmented;
        uint32_t size;
    };

    size_t first_unfinished() const;
    void cut_fragment(uint32_t limit);
    void finish_prefix();
    void close_impl(bool exceptional);
    void find_next_to_send(size_t from);
    // Every change of a fragment's state goes through here, which keeps the count in flight.
    void set_state(fragment& f, uint32_t state);

    std::deque<pending_msg> pending_;
    std::vector<fragment> active_;
    bool exception_closed_ = false;
    uint32_t peer_window_ = 2048;
    uint64_t peer_cum_ack_ = 0;
    uint64_t forward_ = 0;
    uint64_t final_seqn_ = none64;
    std::vector<uint8_t> metadata_;
    size_t next_to_send_ = 0;
    bool forward_update_wanted_ = true;
    bool recycling_ = false;      // the list of fragments is past its bound
    uint64_t transmissions_ = 0;  // fragments sent, sent again included
    uint32_t in_flight_ = 0;
    uint64_t losses_found_ = 0;
    uint64_t resent_ = 0;
    // The last transmission before the window was last cut: losses of fragments sent up to it belong to
    // the loss episode that cut it, and cut it no further.
    uint64_t recovery_point_ = 0;
    // Positions and transmissions of the fragments one acknowledgement is the first to report.
    std::vector<std::pair<size_t, uint64_t>> fresh_;
    uint32_t first_chunk_size_ = 0xFFFFFFFF;
    std::vector<std::pair<message_ptr, uint32_t>> notifications_;
};

}  // namespace rtmfplib::impl
