#include "source/rtmfpstack/sources/recv_flow.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl {

using generate::bit7var_size;

recv_flow::recv_flow(const stack_env& env, const flow_options& o) : flow(env, o, 0), budget_(o.budget) {
    LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " is created";
}

recv_flow::~recv_flow() {
    release(held_);
    LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " is released";
}

void recv_flow::hold(size_t n) {
    held_ += n;
    if (budget_)
        budget_->take(n);
}

void recv_flow::release(size_t n) {
    held_ -= n;
    if (budget_)
        budget_->give(n);
}

// A fragment must stay within what the flow, its session and the stack may hold, and a number past the
// highest one seen must keep the window within its capacity. One the window already spans (a missing
// fragment) is taken however full the window is: refused, it would hold the cumulative acknowledgement,
// and so the window, where they are for good.
bool recv_flow::admit(uint64_t seq, size_t cost) const {
    if (held_ + cost > env_.settings.session_recv_buffer || (budget_ && !budget_->fits(cost)))
        return false;
    if (seq < end_)
        return true;
    return seq + 1 - (end_ == first_kept_ ? empty_window_start() : first_kept_) <= capacity;
}

void recv_flow::compact() {
    constexpr uint64_t kCompactAbove = 4096;
    if (window_entries() <= kCompactAbove)
        return;
    if (!complete_first_.empty())
        first_kept_ = complete_first_.front();
    else if (in_message_)
        first_kept_ = partial_first_;
    else
        first_kept_ = acked_seqn_next_;
}

uint32_t recv_flow::window_blocks() const {
    uint64_t used = window_entries();
    uint64_t blocks = used < capacity ? capacity - used : 0;
    size_t room = env_.settings.session_recv_buffer > held_ ? env_.settings.session_recv_buffer - held_ : 0;
    if (budget_)
        room = std::min(room, budget_->free());
    return static_cast<uint32_t>(std::min<uint64_t>(blocks, room / 1024));
}

void recv_flow::on_fragment(const userdata_chunk& c) {
    ack_now_ = false;
    const uint64_t s = c.sequenceId;
    const uint64_t o = c.fsn_offset;
    // Numbers this high cannot come from a flow that started at 1; they would wrap the arithmetic below.
    if (s < o || s >= (1ull << 62))
        return;
    if (final_seqn_ != none64 && final_seqn_ < s)
        return;
    uint32_t st = state_.load();
    if (st == S_LINGER) {
        ack_now_ = true;
        mark_ack();
        check_final();
        return;
    }
    if (st == S_REFUSED) {
        if (s >= acked_seqn_next_)
            acked_seqn_next_ = s + 1;
        if (c.fin)
            final_seqn_ = s;
        ack_now_ = true;
        mark_ack();
        check_final();
        return;
    }
    if (st != S_OPEN)
        return;
    if (c.opt) {
        if (c.option_flags & (1u << 16)) {
            acked_seqn_next_ = std::max(acked_seqn_next_, s + 1);
            refuse(0);
            return;
        }
        if (c.option_flags & 1)
            kind_ = parse_metadata(c.metadata);
        if (c.option_flags & 2)
            associated_ = c.return_flow_id;
        ack_now_ = true;
    }
    compact();
    const size_t cost = entry_cost + (c.abn ? 0 : c.data_length);
    bool dropped = false;
    if (s < acked_seqn_next_) {
        ack_now_ = true;
        duplicates_ += !c.abn;
        if (s != acked_seqn_next_ - 1 || o != 0)
            VLOG(2) << "Flow " << flow_id_ << ": fragment " << s << " is duplicated to an old segment";
    } else if (ahead_.count(s)) {
        ack_now_ = true;
        duplicates_ += !c.abn;
        VLOG(2) << "Flow " << flow_id_ << ": fragment " << s << " is duplicated";
    } else if (admit(s, cost)) {
        if (end_ == first_kept_)
            first_kept_ = end_ = empty_window_start();
        end_ = std::max(end_, s + 1);
        entry& e = ahead_[s];
        if (ahead_numbers_.empty() || s > ahead_numbers_.back())
            ahead_numbers_.push_back(s);
        else
            ahead_numbers_.insert(std::lower_bound(ahead_numbers_.begin(), ahead_numbers_.end(), s), s);
        e.fragment_control = c.fragment_control;
        e.abandoned = c.abn;
        if (!c.abn)
            e.data.assign(c.data, c.data + c.data_length);
        hold(cost);
        if (c.abn)
            ack_now_ = true;
    } else {
        // No room: dropped, as if lost; the sender hears the window and sends it again. What its forward
        // sequence number gives up is passed all the same.
        dropped = true;
    }
    if (c.fin && !dropped) {
        ack_now_ = true;
        final_seqn_ = s;
    }
    // Everything up to the forward sequence number that has not arrived is given up by the sender.
    uint64_t forward = s - o;
    size_t consumed = 0;
    for (;;) {
        auto it = ahead_.begin();
        if (it != ahead_.end() && it->first == acked_seqn_next_) {
            consume(it->first, it->second);
            ahead_.erase(it);
            ++consumed;
            ++acked_seqn_next_;
            continue;
        }
        if (acked_seqn_next_ > forward)
            break;
        abandon_partial();
        acked_seqn_next_ = it != ahead_.end() ? std::min(it->first, forward + 1) : forward + 1;
    }
    end_ = std::max(end_, acked_seqn_next_);
    // Fragments are taken from the front only: the first numbers of the list are theirs.
    ahead_numbers_.erase(ahead_numbers_.begin(), ahead_numbers_.begin() + static_cast<long>(consumed));
    mark_ack();
    check_final();
    if (state_.load() == S_LINGER) {
        ack_now_ = true;
        return;
    }
    if (!ahead_.empty()) {
        ack_now_ = true;
        VLOG(4) << "GAP " << (ahead_.rbegin()->first - acked_seqn_next_);
    }
    if (window_blocks() == 0)
        ack_now_ = true;
}

void recv_flow::consume(uint64_t seq, entry& e) {
    size_t n = e.data.size();
    release(entry_cost);
    if (e.abandoned) {
        release(n);
        abandon_partial();
        return;
    }
    switch (e.fragment_control) {
        case 0:
            abandon_partial();
            complete_.push_back(std::move(e.data));
            complete_first_.push_back(seq);
            return;
        case 1:
            abandon_partial();
            partial_ = std::move(e.data);
            partial_first_ = seq;
            in_message_ = true;
            return;
        default:
            break;
    }
    if (!in_message_) {
        // The rest of a message whose start was given up.
        release(n);
        return;
    }
    partial_.insert(partial_.end(), e.data.begin(), e.data.end());
    if (e.fragment_control == 2) {
        complete_.push_back(std::move(partial_));
        complete_first_.push_back(partial_first_);
        partial_ = {};
        in_message_ = false;
    }
}

void recv_flow::abandon_partial() {
    if (!in_message_)
        return;
    release(partial_.size());
    partial_ = {};
    in_message_ = false;
}

void recv_flow::check_final() {
    if (final_seqn_ == none64 || final_seqn_ >= acked_seqn_next_)
        return;
    if (state_.load() != S_LINGER)
        LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " enter linger state";
    state_ = S_LINGER;
    enter_linger(env_.settings.recv_linger);
}

void recv_flow::compute_ack() {
    ack_dirty_ = false;
    ack_list_.clear();
    bitmap_ = false;
    ack_size_ = bit7var_size(flow_id_) + bit7var_size(window_blocks()) + bit7var_size(acked_seqn_next_ - 1);
    // An acknowledgement that cannot fit into a packet is never sent, and the sender then learns nothing:
    // past this many bytes of ranges or bitmap the acknowledgement reports only the numbers before.
    constexpr uint32_t maxAckBody = 1024;
    uint32_t ranges = 0;
    uint64_t run = 0;
    uint64_t prev = acked_seqn_next_ - 1;
    for (uint64_t q : ahead_numbers_) {
        if (q > prev + 1) {
            if (run)
                ranges += bit7var_size(run - 1);
            run = 0;
            uint64_t hole = q - prev - 1;
            if (ranges + bit7var_size(hole - 1) > maxAckBody || ((q - acked_seqn_next_) >> 3) >= maxAckBody)
                break;
            ranges += bit7var_size(hole - 1);
        }
        ++run;
        ack_list_.push_back(q);
        prev = q;
    }
    if (ack_list_.empty())
        return;
    if (run)
        ranges += bit7var_size(run - 1);
    uint32_t bitmapSize = static_cast<uint32_t>(((ack_list_.back() - acked_seqn_next_ + 1) >> 3) + 1);
    bitmap_ = ranges >= bitmapSize;
    ack_size_ += std::min(ranges, bitmapSize);
}

void recv_flow::request_ack() {
    ack_now_ = true;
    mark_ack();
}

bool recv_flow::take_message(std::vector<uint8_t>& out) {
    if (complete_.empty())
        return false;
    std::vector<uint8_t>& m = complete_.front();
    size_t n = m.size();
    if (out.empty())
        out.swap(m);
    else
        out.insert(out.end(), m.begin(), m.end());
    complete_.pop_front();
    complete_first_.pop_front();
    release(n);
    first_message_ = false;
    return true;
}

void recv_flow::refuse(uint16_t code) {
    LOG(INFO) << "Recv Flow " << flow_id_ << "/" << session_id_ << " is closed with " << code;
    exception_code_ = code;
    ahead_.clear();
    ahead_numbers_.clear();
    partial_ = {};
    in_message_ = false;
    complete_.clear();
    complete_first_.clear();
    first_kept_ = end_;
    release(held_);
    state_ = S_REFUSED;
    mark_ack();
    check_final();
}

bool recv_flow::take_ack(ack_info& a, uint32_t& size, bool& bitmap) {
    if (!ack_fresh_)
        return false;
    if (ack_dirty_)
        compute_ack();
    ack_fresh_ = false;
    a.flow_id = flow_id_;
    a.buffer_blocks_available = window_blocks();
    a.cumulativeAck = acked_seqn_next_ - 1;
    a.ackSequences = std::move(ack_list_);
    ack_list_.clear();
    ack_dirty_ = true;
    size = ack_size_;
    bitmap = bitmap_;
    return true;
}

bool recv_flow::take_ack_if_fits(uint32_t space, ack_info& a, bool& bitmap) {
    if (!ack_fresh_)
        return false;
    if (ack_dirty_)
        compute_ack();
    if (ack_size_ > space)
        return false;
    uint32_t size;
    return take_ack(a, size, bitmap);
}

}  // namespace rtmfplib::impl
