#include "source/rtmfpstack/sources/recv_flow.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl {

using generate::bit7var_size;

recv_flow::recv_flow(const stack_env& env, const flow_options& o) : flow(env, o, 0) {
    LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " is created";
}

recv_flow::~recv_flow() {
    LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " is released";
}

recv_flow::entry* recv_flow::at(uint64_t seq) {
    if (recv_list_.empty() || seq < recv_list_.front().seq || seq > recv_list_.back().seq)
        return nullptr;
    return &recv_list_[static_cast<size_t>(seq - recv_list_.front().seq)];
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
        recompute_ack();
        return;
    }
    if (st == S_REFUSED) {
        if (s >= acked_seqn_next_)
            acked_seqn_next_ = s + 1;
        if (c.fin)
            final_seqn_ = s;
        ack_now_ = true;
        recompute_ack();
        return;
    }
    if (st != S_OPEN)
        return;
    if (c.fin) {
        ack_now_ = true;
        final_seqn_ = s;
    }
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
    if (messages_.size() > 4096) {
        messages_.erase(messages_.begin(), messages_.begin() + delivered_);
        delivered_ = 0;
    }
    if (recv_list_.size() > 4096) {
        uint64_t keepFrom = delivered_ < messages_.size() ? messages_[delivered_].first : acked_seqn_next_;
        while (!recv_list_.empty() && recv_list_.front().seq < keepFrom) {
            size_t n =
                static_cast<size_t>(std::min<uint64_t>(keepFrom - recv_list_.front().seq, recv_list_.size()));
            recv_list_.erase(recv_list_.begin(), recv_list_.begin() + static_cast<long>(n));
        }
    }
    // A full list still takes fragments that fill its holes: refusing those would stall an honest flow
    // for good. Only growth is refused, below.
    if (recv_list_.size() >= capacity && (recv_list_.empty() || s > recv_list_.back().seq))
        return;
    if (!recv_list_.empty() && recv_list_.back().seq >= acked_seqn_next_) {
        ack_now_ = true;
        VLOG(4) << "GAP 1 " << (recv_list_.back().seq - acked_seqn_next_);
    }
    uint64_t f = s - o;
    if (f >= acked_seqn_next_) {
        if (recv_list_.empty()) {
            acked_seqn_next_ = f + 1;
        } else {
            for (uint64_t q = acked_seqn_next_; q <= f; ++q) {
                entry* e = at(q);
                if (!e)
                    break;
                if (e->missing) {
                    e->missing = 0;
                    e->abandoned = 1;
                    e->data.clear();
                }
            }
        }
    }
    if (s >= acked_seqn_next_ && (recv_list_.empty() || s > recv_list_.back().seq)) {
        uint64_t from = recv_list_.empty() ? acked_seqn_next_ : recv_list_.back().seq + 1;
        // A number far ahead would need more placeholders than the buffer may hold: dropped, but what
        // its forward sequence number gave up above still moves the cumulative ack below.
        if (s - from + 1 <= capacity - recv_list_.size())
            for (uint64_t q = from; q <= s; ++q)
                recv_list_.push_back({0, q, {}, 0, 1});
    }
    if (s < acked_seqn_next_) {
        ack_now_ = true;
        if (s != acked_seqn_next_ - 1 || o != 0)
            VLOG(2) << "Flow " << flow_id_ << ": fragment " << s << " is duplicated to an old segment";
    } else if (entry* e = at(s)) {
        if (e->missing) {
            e->missing = 0;
            e->fragment_control = c.fragment_control;
            e->abandoned = c.abn;
            if (c.abn)
                ack_now_ = true;
        } else {
            ack_now_ = true;
            VLOG(2) << "Flow " << flow_id_ << ": fragment " << s << " is duplicated";
        }
        if (!e->abandoned)
            e->data.assign(c.data, c.data + c.data_length);
    }
    while (entry* e = at(acked_seqn_next_)) {
        if (e->missing)
            break;
        if (e->fragment_control == 0 || e->fragment_control == 1)
            messages_.push_back({e->seq, none64});
        if ((e->fragment_control == 0 || e->fragment_control == 2) && !messages_.empty() &&
            messages_.back().last == none64 && messages_.size() > delivered_)
            messages_.back().last = e->seq;
        if (e->abandoned && messages_.size() > delivered_ && messages_.back().last >= e->seq)
            messages_.pop_back();
        ++acked_seqn_next_;
    }
    recompute_ack();
    if (final_seqn_ != none64 && final_seqn_ < acked_seqn_next_) {
        ack_now_ = true;
        return;
    }
    if (!recv_list_.empty() && recv_list_.back().seq >= acked_seqn_next_) {
        ack_now_ = true;
        VLOG(4) << "GAP 2 " << (recv_list_.back().seq - acked_seqn_next_);
    }
    if (recv_list_.size() > capacity - 2)
        ack_now_ = true;
    if (ack_now_)
        VLOG(4) << "ack now";
}

void recv_flow::recompute_ack() {
    ack_list_.clear();
    bitmap_ = false;
    ack_size_ = bit7var_size(flow_id_) + bit7var_size(capacity) + bit7var_size(acked_seqn_next_ - 1);
    ack_fresh_ = true;
    if (final_seqn_ != none64 && final_seqn_ < acked_seqn_next_) {
        LOG(INFO) << "Recv flow " << flow_id_ << "/" << session_id_ << " enter linger state";
        state_ = S_LINGER;
        enter_linger(env_.settings.recv_linger);
    }
    if (recv_list_.empty() || recv_list_.back().seq + 1 == acked_seqn_next_)
        return;
    LOG_IF(FATAL, acked_seqn_next_ > recv_list_.back().seq)
        << "Assert failed: acked_seqn_next <= recv_list.back().sequenceId";
    // An acknowledgement that cannot fit into a packet is never sent, and the sender then learns nothing:
    // past this many bytes of ranges or bitmap the acknowledgement reports only the numbers before.
    constexpr uint32_t maxAckBody = 1024;
    uint32_t ranges = 0;
    uint64_t run = 0;
    bool runMissing = true;
    uint64_t last = acked_seqn_next_ - 1;
    for (uint64_t q = acked_seqn_next_; q <= recv_list_.back().seq; ++q) {
        const entry& e = *at(q);
        bool missing = e.missing != 0;
        if (missing != runMissing) {
            if (!missing &&
                (ranges + bit7var_size(run - 1) > maxAckBody || ((q - acked_seqn_next_) >> 3) >= maxAckBody))
                break;
            ranges += bit7var_size(run - 1);
            run = 0;
            runMissing = missing;
        }
        ++run;
        if (!missing) {
            ack_list_.push_back(q);
            last = q;
        }
    }
    if (!runMissing)
        ranges += bit7var_size(run - 1);
    uint32_t bitmapSize = static_cast<uint32_t>(((last - acked_seqn_next_ + 1) >> 3) + 1);
    bitmap_ = ranges >= bitmapSize;
    ack_size_ += std::min(ranges, bitmapSize);
}

void recv_flow::request_ack() {
    ack_now_ = true;
    if (!ack_fresh_)
        recompute_ack();
}

bool recv_flow::has_message() const {
    return delivered_ < messages_.size() && messages_[delivered_].last != none64;
}

bool recv_flow::take_message(std::vector<uint8_t>& out) {
    if (!has_message())
        return false;
    message_span m = messages_[delivered_++];
    LOG_IF(FATAL, m.last >= acked_seqn_next_) << "Assert failed: msg_seqend < acked_seqn_next";
    if (recv_list_.empty() || recv_list_.front().seq > m.first) {
        LOG(ERROR) << "Flow " << flow_id_ << "/" << session_id_
                   << " have unmatched recving list for pending message framgment " << m.first << "-"
                   << m.last;
        return false;
    }
    size_t total = 0;
    for (uint64_t q = m.first; q <= m.last; ++q) {
        entry* e = at(q);
        if (!e) {
            LOG(ERROR) << "Flow " << flow_id_ << "/" << session_id_
                       << " have wrong recving list entry with the pending message spefication " << m.first
                       << "-" << m.last << " without expected entry";
            return false;
        }
        if ((q == m.first && (e->fragment_control == 2 || e->fragment_control == 3)) ||
            (q == m.last && (e->fragment_control == 1 || e->fragment_control == 3)) || e->abandoned) {
            LOG(ERROR) << "Flow " << flow_id_ << "/" << session_id_
                       << " have wrong recving list entry with the pending message spefication " << m.first
                       << "-" << m.last << " at seq " << q;
            return false;
        }
        total += e->data.size();
    }
    size_t base = out.size();
    out.resize(base + total);
    for (uint64_t q = m.first; q <= m.last; ++q) {
        entry* e = at(q);
        std::copy(e->data.begin(), e->data.end(), out.begin() + static_cast<long>(base));
        base += e->data.size();
        // The data is handed over; the entry stays to keep the numbers consecutive.
        std::vector<uint8_t>().swap(e->data);
    }
    if (delivered_ == messages_.size()) {
        messages_.clear();
        delivered_ = 0;
    }
    if (m.last == recv_list_.back().seq)
        recv_list_.clear();
    first_message_ = false;
    return true;
}

void recv_flow::refuse(uint16_t code) {
    LOG(INFO) << "Recv Flow " << flow_id_ << "/" << session_id_ << " is closed with " << code;
    exception_code_ = code;
    recv_list_.clear();
    messages_.clear();
    delivered_ = 0;
    state_ = S_REFUSED;
    recompute_ack();
}

bool recv_flow::take_ack(ack_info& a, uint32_t& size, bool& bitmap) {
    if (!ack_fresh_)
        return false;
    ack_fresh_ = false;
    a.flow_id = flow_id_;
    a.buffer_blocks_available = capacity - static_cast<uint32_t>(recv_list_.size());
    a.cumulativeAck = acked_seqn_next_ - 1;
    a.ackSequences = std::move(ack_list_);
    ack_list_.clear();
    size = ack_size_;
    bitmap = bitmap_;
    return true;
}

bool recv_flow::take_ack_if_fits(uint32_t space, ack_info& a, bool& bitmap) {
    if (!ack_fresh_ || ack_size_ > space)
        return false;
    ack_fresh_ = false;
    a.flow_id = flow_id_;
    a.buffer_blocks_available = capacity - static_cast<uint32_t>(recv_list_.size());
    a.cumulativeAck = acked_seqn_next_ - 1;
    a.ackSequences = ack_list_;
    bitmap = bitmap_;
    return true;
}

}  // namespace rtmfplib::impl
