#include "source/rtmfpstack/sources/send_flow.h"

#include <glog/logging.h>

#include <algorithm>

namespace rtmfplib::impl {

using generate::bit7var_size;

send_flow::send_flow(const stack_env& env, const flow_options& o) : flow(env, o, 1) {
    if (kind_ != no_metadata) {
        metadata_ = make_metadata(kind_, local_index_);
        if (metadata_.empty()) {
            LOG(ERROR) << "Unsupport metadata specified : " << kind_;
            kind_ = no_metadata;
        }
    }
    LOG(INFO) << "Send flow " << flow_id_ << "/" << session_id_ << " is created";
}

send_flow::~send_flow() {
    LOG(INFO) << "Send flow " << flow_id_ << "/" << session_id_ << " is released";
}

void send_flow::write(message_ptr m) {
    LOG_IF(FATAL, state_.load() != S_OPEN) << "Assert failed: state.load() == S_OPEN";
    uint32_t size = static_cast<uint32_t>(m->data.size());
    pending_.push_back({std::move(m), 0, size});
}

size_t send_flow::first_unfinished() const {
    if (active_.empty())
        return 0;
    uint64_t first = active_.front().seq;
    return forward_ + 1 >= first ? static_cast<size_t>(forward_ + 1 - first) : 0;
}

void send_flow::find_next_to_send(size_t from) {
    next_to_send_ = from;
    while (next_to_send_ < active_.size() && active_[next_to_send_].state != F_NEW &&
           active_[next_to_send_].state != F_LOST)
        ++next_to_send_;
}

void send_flow::set_state(fragment& f, uint32_t state) {
    if (f.state == F_INFLIGHT && state != F_INFLIGHT)
        --in_flight_;
    else if (f.state != F_INFLIGHT && state == F_INFLIGHT)
        ++in_flight_;
    f.state = state;
}

bool send_flow::has_data(bool firstInPacket) {
    if (active_.size() > 4095) {
        // Said once when the list grows past the bound; it stays there for as long as an early fragment
        // waits for its acknowledgement, and this runs for every chunk.
        if (!recycling_)
            LOG(INFO) << "Flow " << flow_id_ << "/" << session_id_ << " do a recycle";
        recycling_ = true;
        size_t done = first_unfinished();
        active_.erase(active_.begin(), active_.begin() + static_cast<long>(done));
        next_to_send_ = next_to_send_ > done ? next_to_send_ - done : 0;
    } else {
        recycling_ = false;
    }
    // Nothing before the cursor waits to be sent (a fragment found lost moves it back), so the search
    // goes on from there rather than over every fragment in flight, for every chunk.
    find_next_to_send(next_to_send_);
    if (firstInPacket)
        forward_update_wanted_ = true;
    return !pending_.empty() || next_to_send_ < active_.size() ||
           (active_.empty() && forward_update_wanted_ && peer_cum_ack_ < forward_);
}

void send_flow::cut_fragment(uint32_t limit) {
    if (pending_.empty() || limit == 0)
        return;
    auto& p = pending_.front();
    fragment f;
    f.msg = p.msg;
    f.seq = (active_.empty() ? forward_ : active_.back().seq) + 1;
    f.start = p.fragmented;
    f.end = std::min<uint32_t>(p.size, p.fragmented + limit);
    f.nacks = 0;
    f.state = F_NEW;
    f.sent_at = 0;
    p.fragmented = f.end;
    active_.push_back(std::move(f));
    if (p.fragmented >= p.size) {
        pending_.pop_front();
        if (pending_.empty() && state_.load() == S_CLOSING)
            final_seqn_ = active_.back().seq;
    }
}

int send_flow::next_chunk(uint32_t space, bool first, userdata_chunk& out) {
    if (first) {
        if (space < 5 * env_.settings.base_unit) {
            LOG(ERROR) << "Too small packsize for first chunk: " << space;
            return no_room;
        }
        first_chunk_size_ = space;
    }
    uint64_t n = (active_.empty() ? forward_ : active_.back().seq) + 1;
    uint32_t h = bit7var_size(flow_id_) + bit7var_size(n) + bit7var_size(n - forward_) + 1;
    if (forward_ == 0) {
        uint32_t m = static_cast<uint32_t>(metadata_.size()) + 1;
        uint32_t r = associated_ != none64 ? bit7var_size(associated_) + 1 : 0;
        uint32_t sum = m + bit7var_size(m) + (r ? r + bit7var_size(r) : 0);
        h += sum + bit7var_size(sum) + 1;
    }
    if (h + env_.settings.base_unit >= space)
        return no_room;
    uint32_t d = space - h;
    if (next_to_send_ >= active_.size()) {
        uint32_t cap = first_chunk_size_ > 2 * env_.settings.base_unit
                           ? first_chunk_size_ - 2 * env_.settings.base_unit
                           : first_chunk_size_;
        // A window smaller than a fragment but not closed, with nothing in flight to open it further,
        // takes a fragment cut to its size. One that fragments in flight have used up waits for their
        // acknowledgements instead: cutting to it would send ever smaller fragments.
        uint32_t limit = std::min(d, cap);
        if (peer_window_ > 0 && peer_window_ < limit && in_flight_ == 0)
            limit = peer_window_;
        cut_fragment(limit);
        find_next_to_send(next_to_send_);
    }
    out = userdata_chunk{};
    if (next_to_send_ < active_.size()) {
        fragment& f = active_[next_to_send_];
        uint32_t l = f.end - f.start;
        // A lost fragment fills a hole that the far end keeps room for even with its buffer full;
        // holding it back for want of window would leave that buffer full for good.
        // A window too small for the next fragment is probed, as RFC 7016 has it, with that fragment alone
        // once nothing else is in flight: its acknowledgement tells the window anew. Without the probe a
        // receiver that advertises no room while it puts a message together waits for data that never
        // comes.
        if (f.state == F_NEW && peer_window_ < l && in_flight_ > 0)
            return window_full;
        if (d < l)
            return no_room;
        peer_window_ = peer_window_ > l ? peer_window_ - l : 0;
        out.abn = f.msg ? 0 : 1;
        out.data = f.msg ? f.msg->data.data() + f.start : nullptr;
        out.data_length = l;
        out.sequenceId = f.seq;
        out.fsn_offset = static_cast<uint32_t>(f.seq - forward_);
        out.fragment_control =
            f.msg ? static_cast<uint8_t>((f.start != 0 ? 2 : 0) | (f.end != f.msg->data.size() ? 1 : 0)) : 0;
        resent_ += f.sent_at != 0;
        set_state(f, F_INFLIGHT);
        // A resent fragment can be lost again; its count starts afresh so that nacks find that too.
        f.nacks = 0;
        f.sent_at = ++transmissions_;
        find_next_to_send(next_to_send_ + 1);
    } else {
        if (!active_.empty() || !forward_update_wanted_)
            return nothing;
        if (peer_cum_ack_ >= forward_)
            return nothing;
        out.sequenceId = forward_;
        out.fsn_offset = 0;
        out.abn = 1;
        forward_update_wanted_ = false;
    }
    out.flow_id = flow_id_;
    LOG_IF(FATAL, final_seqn_ < out.sequenceId) << "Assert failed: final_seqn >= o.sequenceId";
    out.fin = out.sequenceId == final_seqn_;
    if (forward_ == 0) {
        out.opt = 1;
        out.option_flags = 1;
        out.metadata = metadata_;
        if (associated_ != none64) {
            out.option_flags |= 2;
            out.return_flow_id = associated_;
        }
    }
    return produced;
}

void send_flow::on_ack(const ack_info& a, Congestion_Control* c) {
    if (a.cumulativeAck < peer_cum_ack_)
        return;
    VLOG(4) << "ack " << peer_cum_ack_ << " in " << (active_.empty() ? 0 : active_.back().seq);
    peer_window_ =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t(a.buffer_blocks_available) * 1024, 0xFFFFFFFFu));
    const uint32_t flying = in_flight_;
    peer_cum_ack_ = a.cumulativeAck;
    if (peer_cum_ack_ > forward_)
        finish_prefix();
    bool loss = false;
    if (!a.ackSequences.empty() && !active_.empty()) {
        // The fragments in the list have consecutive numbers, so an acknowledged number finds its
        // fragment by its offset from the first; numbers out of order or repeated are passed over.
        const size_t lo = first_unfinished();
        const uint64_t base = active_.front().seq;
        fresh_.clear();
        size_t next = lo;
        for (uint64_t q : a.ackSequences) {
            if (q < base + next)
                continue;
            if (q - base >= active_.size())
                break;
            size_t at = static_cast<size_t>(q - base);
            fragment& f = active_[at];
            if (f.state != F_ACKED && f.state != F_ABANDONED) {
                fresh_.emplace_back(at, f.sent_at);
                set_state(f, F_ACKED);
            }
            next = at + 1;
        }
        // As RFC 7016 has it, a fragment still missing takes a nack from each fragment after it that was
        // sent after it and is newly acknowledged; the third finds it lost. Counting fragments rather
        // than acknowledgements finds a loss as soon from a receiver that acknowledges every second
        // packet as from one that acknowledges each, and acknowledgements that only repeat what was
        // known, or that were on their way before a fragment went again, say nothing of it.
        // A fragment that fewer than three fragments in flight could still nack is lost once it has one
        // nack (RFC 5827's early retransmit): with a small window, or behind the last fragments sent,
        // waiting for three would wait for the time-out.
        if (!fresh_.empty()) {
            size_t top = fresh_.back().first;
            const uint32_t flying_now = in_flight_;
            uint32_t below = 0;  // fragments in flight up to the one looked at
            for (size_t i = lo; i < top; ++i) {
                fragment& f = active_[i];
                if (f.state != F_INFLIGHT)
                    continue;
                ++below;
                for (auto k = fresh_.rbegin(); k != fresh_.rend() && k->first > i && f.nacks < 3; ++k)
                    if (k->second > f.sent_at)
                        ++f.nacks;
                if (f.nacks < 3 && (f.nacks == 0 || f.nacks + (flying_now - below) >= 3))
                    continue;
                VLOG(3) << "Nak packet " << f.seq;
                set_state(f, F_LOST);
                ++losses_found_;
                next_to_send_ = std::min(next_to_send_, i);
                // Losses of fragments sent before the window was last cut are that cut's.
                loss |= f.sent_at > recovery_point_;
            }
        }
    }
    // The far end computed its room before the fragments sent after the last it acknowledges arrived:
    // those take their share of it still. Counting them keeps the flow from sending past the window on
    // every acknowledgement that repeats the same room.
    uint64_t highest =
        a.ackSequences.empty() ? a.cumulativeAck : std::max(a.cumulativeAck, a.ackSequences.back());
    uint64_t unseen = 0;
    if (!active_.empty()) {
        uint64_t first = active_.front().seq;
        for (size_t i = highest >= first ? static_cast<size_t>(highest - first + 1) : 0; i < active_.size();
             ++i)
            if (active_[i].state == F_INFLIGHT && active_[i].msg)
                unseen += active_[i].end - active_[i].start;
    }
    peer_window_ = peer_window_ > unseen ? static_cast<uint32_t>(peer_window_ - unseen) : 0;
    if (loss)
        recovery_point_ = transmissions_;
    if (c) {
        c->give_back(flying - in_flight_);
        // Once per acknowledgement, whatever it reports: one that finds a loss cuts the window, any
        // other grows it.
        if (loss)
            c->on_loss();
        else
            c->on_ack();
    }
}

void send_flow::finish_prefix() {
    size_t i = first_unfinished();
    for (; i < active_.size(); ++i) {
        fragment& f = active_[i];
        if (f.seq > peer_cum_ack_) {
            if (f.state == F_ACKED) {
                LOG(ERROR) << "Wrong acking action from remote: unexpected acking at " << f.seq;
                return;
            }
            if (f.state != F_ABANDONED)
                return;
        } else if (f.state != F_ABANDONED) {
            set_state(f, F_ACKED);
        }
        forward_ = f.seq;
        if (f.msg && f.end == f.msg->data.size())
            notifications_.push_back({f.msg, f.state == F_ACKED ? 0u : 4u});
    }
    active_.clear();
    next_to_send_ = 0;
    if (state_.load() == S_CLOSING && final_seqn_ == peer_cum_ack_) {
        LOG(INFO) << "Send flow " << flow_id_ << "/" << session_id_ << " enter linger state";
        state_ = S_LINGER;
        enter_linger(env_.settings.send_linger);
    }
}

bool send_flow::on_timeout() {
    bool changed = false;
    for (size_t i = first_unfinished(); i < active_.size(); ++i) {
        fragment& f = active_[i];
        if (f.state != F_INFLIGHT)
            continue;
        set_state(f, F_LOST);
        next_to_send_ = std::min(next_to_send_, i);
        f.nacks = 0;
        if (f.msg)
            peer_window_ += f.end - f.start;
        changed = true;
    }
    if (changed) {
        // What is sent again after the time-out is a new episode; what went before it is this one's.
        recovery_point_ = transmissions_;
        VLOG(4) << "Notify and find timeout!";
        return true;
    }
    return !active_.empty() || !pending_.empty() || peer_cum_ack_ != forward_;
}

bool send_flow::probe() {
    if (in_flight_ == 0)
        return false;
    find_next_to_send(next_to_send_);
    if (!pending_.empty() || next_to_send_ < active_.size())
        return true;
    for (size_t i = active_.size(); i-- > first_unfinished();) {
        fragment& f = active_[i];
        if (f.state != F_INFLIGHT)
            continue;
        set_state(f, F_LOST);
        if (f.msg)
            peer_window_ += f.end - f.start;
        next_to_send_ = std::min(next_to_send_, i);
        return true;
    }
    return false;
}

void send_flow::exception_close(uint16_t code) {
    LOG(INFO) << "Send Flow " << flow_id_ << "/" << session_id_ << " is exception close with " << code;
    exception_closed_ = true;
    exception_code_ = code;
    close_impl(true);
}

void send_flow::close_impl(bool exceptional) {
    if (state_.load() != S_OPEN)
        return;
    state_ = S_CLOSING;
    if (exceptional) {
        for (size_t i = first_unfinished(); i < active_.size(); ++i)
            set_state(active_[i], F_ABANDONED);
        finish_prefix();
        LOG_IF(FATAL, !active_.empty()) << "Assert failed: active_msglist.size() == 0";
        for (auto& p : pending_)
            notifications_.push_back({p.msg, 4});
        pending_.clear();
        return;
    }
    if (!pending_.empty())
        return;
    if (!active_.empty() && active_.back().state == F_NEW) {
        // The last fragment was cut but never sent: it carries FIN, so the close still ends in
        // exactly one final fragment.
        final_seqn_ = active_.back().seq;
        return;
    }
    fragment f{nullptr, (active_.empty() ? forward_ : active_.back().seq) + 1, 0, 0, 0, F_NEW, 0};
    active_.push_back(f);
    final_seqn_ = f.seq;
}

void send_flow::cancel_current() {
    LOG(WARNING) << "Current deliver message has been canceled";
    if (next_to_send_ < active_.size()) {
        const fragment& f = active_[next_to_send_];
        if ((f.state == F_NEW || f.state == F_LOST) && f.msg) {
            cancel_message(f.msg->id);
            return;
        }
    }
    LOG(ERROR) << "Seems nothing has just been out, give up";
}

void send_flow::cancel_message(uint32_t id) {
    for (size_t i = first_unfinished(); i < active_.size(); ++i)
        if (active_[i].msg && active_[i].msg->id == id && active_[i].state != F_ACKED)
            set_state(active_[i], F_ABANDONED);
    finish_prefix();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->msg->id == id) {
            notifications_.push_back({it->msg, 4});
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace rtmfplib::impl
