#pragma once
// A receive flow: files the far end's fragments in sequence order, puts whole messages together and
// hands them over in order, and keeps what the flow's acknowledgement must say. It holds only what has
// arrived (a number far ahead costs one entry, not the numbers before it), and every byte it holds
// counts against the budgets of its session and stack. Its window is counted in sequence numbers: those
// from the first fragment of the oldest message not taken yet to the highest one seen, at most `capacity`.

#include <algorithm>
#include <deque>
#include <map>

#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/flow.h"

namespace rtmfplib::impl {

class recv_flow : public flow {
  public:
    // What one held fragment costs beside its bytes (its entry in the list of fragments out of order).
    static constexpr size_t entry_cost = 64;
    // The most sequence numbers the window spans, and what the acknowledgement's buffer field counts from.
    static constexpr uint64_t capacity = 16383;

    recv_flow(const stack_env& env, const flow_options& o);
    ~recv_flow() override;

    void on_fragment(const userdata_chunk& c);
    void request_ack();
    bool ack_now() const { return ack_now_; }
    // Fragments with data that arrived again after they were already filed.
    uint64_t duplicates() const { return duplicates_; }
    bool has_message() const { return !complete_.empty(); }
    // Appends the next complete message to `out`; false when there is none.
    bool take_message(std::vector<uint8_t>& out);
    void refuse(uint16_t code);
    bool ack_ready() const { return ack_fresh_; }
    bool take_ack(ack_info& a, uint32_t& size, bool& bitmap);
    bool take_ack_if_fits(uint32_t space, ack_info& a, bool& bitmap);
    bool first_message() const { return first_message_; }
    uint64_t cumulative_ack() const { return acked_seqn_next_ - 1; }
    // Fragments held out of order, and all bytes held (those, a message being put together, and
    // messages not taken yet), as counted against the budgets.
    size_t buffered_entries() const { return ahead_.size(); }
    size_t buffered_bytes() const { return held_; }
    // The sequence numbers the window spans now.
    uint64_t window_entries() const { return end_ - first_kept_; }
    // What the acknowledgement advertises: the numbers the window has left, and never more kilobytes than
    // the session's and the stack's budgets have room for.
    uint32_t window_blocks() const;

  private:
    uint64_t duplicates_ = 0;
    struct entry {
        uint8_t fragment_control;
        uint8_t abandoned;
        std::vector<uint8_t> data;
    };

    bool admit(uint64_t seq, size_t cost) const;
    // Where an empty window starts when a fragment comes: at the number the cumulative acknowledgement
    // waits for (a flow's numbers start at 1).
    uint64_t empty_window_start() const { return std::max<uint64_t>(acked_seqn_next_, 1); }
    // Lets the window start at the oldest message not taken yet, once it spans more than a few thousand.
    void compact();
    void hold(size_t n);
    void release(size_t n);
    // Takes the fragment that the cumulative acknowledgement reached next into the message under way.
    void consume(uint64_t seq, entry& e);
    void abandon_partial();
    void advance();
    void check_final();
    void mark_ack() { ack_fresh_ = true, ack_dirty_ = true; }
    void compute_ack();

    byte_budget* budget_;
    size_t held_ = 0;
    // The window: from the first number kept to one past the highest number seen.
    uint64_t first_kept_ = 1;
    uint64_t end_ = 1;
    std::map<uint64_t, entry> ahead_;  // fragments past the first missing number
    // Their numbers in order, side by side: every acknowledgement walks them, and a walk of the map
    // from node to node cost more than all the rest of a lossy transfer's acknowledgements.
    std::vector<uint64_t> ahead_numbers_;
    std::vector<uint8_t> partial_;
    bool in_message_ = false;
    uint64_t partial_first_ = 0;
    std::deque<std::vector<uint8_t>> complete_;
    // The number of each complete message's first fragment, side by side with them.
    std::deque<uint64_t> complete_first_;

    std::vector<uint64_t> ack_list_;
    bool bitmap_ = true;
    uint32_t ack_size_ = 0;
    bool ack_dirty_ = true;
    uint64_t acked_seqn_next_ = 0;
    uint64_t final_seqn_ = none64;
    bool ack_now_ = false;
    bool ack_fresh_ = false;
    bool first_message_ = true;
};

}  // namespace rtmfplib::impl
