#pragma once
// A receive flow: files the far end's fragments in sequence order, recognises whole messages and hands
// them over in order, and keeps what the flow's acknowledgement must say. Its buffer is bounded.

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/flow.h"

namespace rtmfplib::impl {

class recv_flow : public flow {
  public:
    static constexpr uint32_t capacity = 16383;

    recv_flow(const stack_env& env, const flow_options& o);
    ~recv_flow() override;

    void on_fragment(const userdata_chunk& c);
    void request_ack();
    bool ack_now() const { return ack_now_; }
    bool has_message() const;
    // Appends the next complete message to `out`; false when the list cannot yield it.
    bool take_message(std::vector<uint8_t>& out);
    void refuse(uint16_t code);
    bool ack_ready() const { return ack_fresh_; }
    bool take_ack(ack_info& a, uint32_t& size, bool& bitmap);
    bool take_ack_if_fits(uint32_t space, ack_info& a, bool& bitmap);
    bool first_message() const { return first_message_; }
    uint64_t cumulative_ack() const { return acked_seqn_next_ - 1; }
    size_t buffered_entries() const { return recv_list_.size(); }

  private:
    struct entry {
        uint8_t fragment_control;
        uint64_t seq;
        std::vector<uint8_t> data;
        uint8_t abandoned;
        uint8_t missing;
    };
    struct message_span {
        uint64_t first;
        uint64_t last;  // none64 while the last fragment is missing
    };

    entry* at(uint64_t seq);
    void recompute_ack();

    std::vector<uint64_t> ack_list_;
    bool bitmap_ = true;
    uint32_t ack_size_ = 0;
    uint64_t acked_seqn_next_ = 0;
    uint64_t final_seqn_ = none64;
    std::vector<entry> recv_list_;
    std::vector<message_span> messages_;
    uint32_t delivered_ = 0;
    bool ack_now_ = false;
    bool ack_fresh_ = false;
    bool first_message_ = true;
};

}  // namespace rtmfplib::impl
