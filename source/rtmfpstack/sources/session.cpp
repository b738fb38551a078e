/*
 * Carries an association from its record through its opening to its close, and keeps the clocks
 * that its packet headers and time-outs rest on. The base record exists during the handshake;
 * opening it turns the handshake's keys into ciphers and only then creates the live session, which
 * points back to the record and changes its state. Received headers restart the idle deadline and
 * supply time stamps and round-trip samples, while outgoing headers draw on that same state to
 * decide what to stamp and echo. Closing changes states and deadlines here, and the stack core
 * sends the packets and frees the record.
 */
#include "source/rtmfpstack/sources/session.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>

#include "source/rtmfpstack/sources/counted_ptr.h"
#include "source/rtmfpstack/sources/handshake.h"

namespace rtmfplib {

namespace {
std::atomic<uint32_t> responder_id_counter{0};
}

SessionBase::SessionBase(const impl::stack_env& e, const session_options& o)
    : env(e),
      by_url(o.by_url ? 1 : 0),
      initiator(o.sid != 0 ? 1 : 0),
      port(o.by_url ? o.port : 0),
      sid(o.sid),
      send_flows(std::make_unique<SendFlows>(e)),
      recv_flows(std::make_unique<RecvFlows>(e)) {
    // Ids drawn here are odd (1, 3, 5 and so on) and an owner's must be even, so the two kinds
    // cannot collide in one session table.
    if (sid == 0)
        sid = 2 * responder_id_counter.fetch_add(1) + 1;
    LOG_IF(FATAL, (sid & 1) != 0 && initiator) << "Assert failed: (sid & 1) == 0";
    keepalive_interval = env.settings.keepalive_interval;
    idle_timeout = env.settings.idle_timeout;
    if (o.intervals) {
        keepalive_interval = o.intervals[0];
        idle_timeout = o.intervals[1];
    }
    if (by_url) {
        far_identity.assign(o.url.begin(), o.url.end());
        far_identity.push_back(0);
        host_name.assign(o.host_name.begin(), o.host_name.end());
        host_name.push_back(0);
    } else {
        far_identity = o.peer_id;
    }
    LOG(INFO) << "Session base " << sid << " has been created with options";
}

SessionBase::~SessionBase() {
    // The flow containers were given the raw session pointer in open(), so they go before the
    // session does.
    send_flows.reset();
    recv_flows.reset();
    p_hs.reset();
    sess.reset();
    collect::check_released(cnt);
    LOG(INFO) << "Session base " << sid << " has been released";
}

void SessionBase::close(uint32_t reason) {
    close_reason = reason;
    if (sess) {
        // Only an owner's close of an open session waits for the far end. Any other reason, or a
        // second close while closing, ends it at once; before open() there is nothing to close, so
        // the record counts as failed.
        if (reason == 4 && is_open()) {
            sess->close_by_user();
            return;
        }
        state = S_CLOSED;
    } else {
        state = S_FAILED;
    }
}

void SessionBase::open() {
    LOG_IF(FATAL, !p_hs) << "Assert failed: p_hs != nullptr";
    decryption = std::make_unique<Decryption>();
    decryption->init(p_hs->keys());
    encryption = std::make_unique<Encryption>();
    encryption->init(p_hs->keys());
    // The state must be set before the session is made, whose constructor aborts in any other
    // state. An answering end stays in S_OPENLINGER until linger_done(), which the core calls at
    // the first packet under the session's keys.
    state = initiator ? S_OPEN : S_OPENLINGER;
    sess = std::make_unique<impl::session>(*this);
    send_flows->set_session(sess.get());
    recv_flows->set_session(sess.get());
}

namespace impl {

std::pair<const uint8_t*, size_t> hs_tag_view(const SessionBase& s) {
    LOG_IF(FATAL, s.hs_tag.empty()) << "Assert failed: !hs_tag.empty()";
    return {s.hs_tag.data(), s.hs_tag.size()};
}

bool tag_less(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    // The swapped ranges put greater bytes first: {2} sorts before {1}. Equal tags are not less
    // either way, so a map sees one key.
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

session::session(SessionBase& base)
    : p_base_(&base),
      env_(base.env),
      keepalive_(base.env.now()),
      idle_(base.env.now()),
      origin_(base.env.now()),
      last_receipt_(base.env.now()) {
    LOG_IF(FATAL, !(base.state == SessionBase::S_OPEN || base.state == SessionBase::S_OPENLINGER))
        << "Assert failed: p_base->state == SessionBase::S_OPEN || p_base->state == "
           "SessionBase::S_OPENLINGER";
    packet_size_ = env_.settings.packet_size;
    keepalive_.set_ms(env_.now(), base.keepalive_interval);
    idle_.set_ms(env_.now(), base.idle_timeout);
    LOG(INFO) << "Session " << base.sid << " has been created";
}

session::~session() {
    LOG(INFO) << "Session " << p_base_->sid << " has been released";
}

uint32_t session::ms_since(steady_time t) const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(env_.now() - t).count());
}

void session::add_rtt_sample(uint32_t rtt) {
    last_rtt_ = rtt;
    VLOG_IF(4, rtt_samples_++ % 10 == 0) << "Session " << p_base_->sid << "'s cur rtt: " << rtt << "ms";
    if (srtt_ == 0xFFFFFFFF) {
        srtt_ = rtt;
        rttvar_ = rtt / 2;
    } else {
        uint32_t diff = srtt_ > rtt ? srtt_ - rtt : rtt - srtt_;
        // The deviation is taken from the old average, so it is updated first. Samples of 100 and
        // then 180 ms give SRTT 100 then 110, RTTVAR 50 then 57, and RTO 500 then 538.
        rttvar_ = (3 * rttvar_ + diff) / 4;
        srtt_ = (7 * srtt_ + rtt) / 8;
    }
    rto_ = srtt_ + 4 * rttvar_ + 200;
}

void session::on_header(const packet_header& h) {
    // The current interval is kept, so in a closing session this restarts the closing interval,
    // not the idle time-out.
    idle_.set(env_.now(), std::chrono::nanoseconds(idle_.interval_ns()));
    // A repeated stamp leaves the receipt time alone, so the holding time added to the echo counts
    // from the stamp's first arrival.
    if (h.ts && h.timestamp != last_recv_ts_) {
        last_recv_ts_ = h.timestamp;
        echo_stopped_ = 0;
        last_receipt_ = env_.now();
    }
    if (h.tse && h.timestamp_echo != last_recv_echo_ && !ts_due_) {
        last_recv_echo_ = h.timestamp_echo;
        // Ticks of 4 ms are subtracted modulo 65536, so a wrapped clock still works: at tick 65541
        // an echo of 65530 gives 11 ticks, a sample of 44 ms.
        uint16_t t = static_cast<uint16_t>(ms_since(origin_) / 4 - h.timestamp_echo);
        if (t < 0x8000) {
            add_rtt_sample(4u * t);
        } else {
            VLOG(4) << "Session " << p_base_->sid << " has an invalid rtt_tick";
            // A difference of 0x8000 or more means an echo ahead of our clock. Echoes are then
            // ignored until next_header() has sent a new stamp.
            ts_due_ = 1;
            last_sent_ts_ = 0;
        }
    }
}

packet_header session::next_header(bool echo_rules) {
    packet_header h;
    h.mode = p_base_->initiator ? 1 : 2;
    h.ts = 1;
    h.timestamp = static_cast<uint16_t>(ms_since(origin_) / 4);
    if (!echo_rules)
        return h;
    // A stamp that is due goes out even if its tick equals the last one sent; otherwise a second
    // packet within the same 4 ms tick omits it.
    if (ts_due_) {
        last_sent_ts_ = h.timestamp;
        ts_due_ = 0;
    } else if (h.timestamp == last_sent_ts_) {
        h.ts = 0;
    } else {
        last_sent_ts_ = h.timestamp;
    }
    if (!echo_stopped_) {
        uint32_t d = ms_since(last_receipt_);
        if (d <= 128000) {
            // Adding the time the stamp was held here takes that delay out of the far end's
            // sample: stamp 500 held for 40 ms is echoed as 510. Past 128 s, or 32000 ticks,
            // echoing stops until a new stamp arrives, short of the 0x8000 limit in on_header().
            uint16_t echo = static_cast<uint16_t>(d / 4 + last_recv_ts_);
            if (echo != last_sent_echo_) {
                h.tse = 1;
                h.timestamp_echo = echo;
                last_sent_echo_ = echo;
            }
        } else {
            echo_stopped_ = 1;
            last_recv_ts_ = 0;
        }
    }
    return h;
}

void session::close_by_user() {
    if (!p_base_->is_open())
        return;
    LOG(INFO) << "Session " << p_base_->sid << " is closed by user";
    p_base_->state = SessionBase::S_CLOSING;
    // From here the keepalive deadline paces the core's repeated close requests, and the idle
    // deadline bounds the wait for an answer.
    keepalive_.set_ms(env_.now(), env_.settings.close_keepalive_interval);
    idle_.set_ms(env_.now(), env_.settings.close_idle_interval);
}

bool session::notified_to_close() {
    // True is returned only for the request that ends the open state, so the core reports the
    // close once; a session already closing on our side keeps its state.
    if (!p_base_->is_open())
        return false;
    LOG(INFO) << "Session " << p_base_->sid << " is notified to close";
    p_base_->state = SessionBase::S_FARCLOSING;
    keepalive_.set_ms(env_.now(), env_.settings.far_close_interval);
    idle_.set_ms(env_.now(), env_.settings.far_close_interval);
    return true;
}

void session::closed() {
    LOG(INFO) << "Session " << p_base_->sid << " is closed";
    p_base_->state = SessionBase::S_CLOSED;
}

bool session::on_ping() {
    LOG_FIRST_N(INFO, 3) << "Session " << p_base_->sid << " is pinged";
    return p_base_->is_open();
}

bool session::on_pong() {
    LOG_FIRST_N(INFO, 3) << "Session " << p_base_->sid << " has its pong";
    return p_base_->is_open();
}

void session::rearm_keepalive() {
    keepalive_.set(env_.now(), std::chrono::nanoseconds(keepalive_.interval_ns()));
}

void session::linger_done() {
    LOG_IF(FATAL, p_base_->state.load() != SessionBase::S_OPENLINGER)
        << "Assert failed: state.load() == S_OPENLINGER";
    p_base_->state = SessionBase::S_OPEN;
}

}  // namespace impl

namespace generate {

static void session_packet(packet_buffer& packet, impl::session* s, bool echo) {
    if (!s) {
        start_startup_packet(packet);
        return;
    }
    packet_writer pw(packet, false);
    pw.limit(s->packet_size());
    // With `echo` false the header carries a stamp but no echo and leaves the session's time-stamp
    // state untouched; with it true, each call advances that state.
    write_header(pw.writer(), s->next_header(echo));
    pw.finish();
    packet.session_id = s->base().far_sid;
    packet.address = s->base().far_address;
}

void start_packet(packet_buffer& packet, impl::session* s) {
    session_packet(packet, s, false);
}
void begin_session_packet(packet_buffer& packet, impl::session* s) {
    session_packet(packet, s, true);
}

}  // namespace generate
}  // namespace rtmfplib
