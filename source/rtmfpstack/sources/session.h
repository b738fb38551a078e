#pragma once
// One RTMFP association with a far end: `SessionBase` exists from creation (identity, ids, state,
// handshake, ciphers), `session` from the opening on (keepalive and idle deadlines, round-trip estimate,
// time-stamp bookkeeping used by the packet headers).

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/crypto.h"
#include "source/rtmfpstack/sources/flow_containers.h"
#include "source/rtmfpstack/sources/packet.h"

namespace rtmfplib {

namespace impl {
class handshake;
class session;
}  // namespace impl

struct session_options {
    uint32_t sid = 0;                     // 0: answered session, the id is assigned; else even
    const uint32_t* intervals = nullptr;  // keepalive interval and idle timeout in ms
    std::string url;                      // URL session
    std::vector<uint8_t> peer_id;         // peer session: 32 bytes
    std::string host_name;
    uint16_t port = 0;
    bool by_url = false;
};

class SessionBase {
  public:
    enum state_t : uint32_t {
        S_UNKNOWN = 0,
        S_RESOLVING = 1,
        S_IHELLO_SENT = 2,
        S_KEYING_SENT = 4,
        S_FAILED = 5,
        S_OPEN = 6,
        S_OPENLINGER = 7,
        S_CLOSING = 8,
        S_FARCLOSING = 9,
        S_CLOSED = 10,
    };

    SessionBase(const impl::stack_env& env, const session_options& o);
    ~SessionBase();
    SessionBase(const SessionBase&) = delete;
    SessionBase& operator=(const SessionBase&) = delete;

    bool is_open() const { return state == S_OPEN || state == S_OPENLINGER; }
    bool is_open_or_closing() const { return state >= S_OPEN && state <= S_FARCLOSING; }
    void close(uint32_t reason);
    // Makes the ciphers from the handshake's keys and the open-session record.
    void open();

    const impl::stack_env& env;
    uint8_t by_url;
    uint8_t initiator;
    std::vector<uint8_t> hs_tag;
    std::vector<uint8_t> far_identity;  // URL with its zero byte, or the 32-byte peer id
    std::vector<uint8_t> host_name;
    uint16_t port;
    uint32_t keepalive_interval = 10000;
    uint32_t idle_timeout = 120000;
    uint32_t sid;
    uint32_t far_sid = 0;
    stack_address far_address;
    uint8_t prefix_flag = 0;
    impl::dh_context dh;
    std::atomic<uint32_t> state{S_UNKNOWN};
    std::unique_ptr<impl::session> sess;
    std::unique_ptr<impl::handshake> p_hs;
    std::atomic<uint32_t> exit_flags{0};
    std::atomic<uint32_t> close_reason{0};
    std::unique_ptr<Decryption> decryption;
    std::unique_ptr<Encryption> encryption;
    std::unique_ptr<SendFlows> send_flows;
    std::unique_ptr<RecvFlows> recv_flows;
    uint32_t cnt = 0;  // counted handles on this record
};

namespace impl {

// (pointer, length) of the handshake-index key.
std::pair<const uint8_t*, size_t> hs_tag_view(const SessionBase& s);
// Order of the handshake index: shorter tags first, equal lengths by their bytes, greater first.
bool tag_less(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

class session {
  public:
    explicit session(SessionBase& base);
    ~session();

    uint32_t rto() const { return rto_.load(); }
    uint32_t packet_size() const { return packet_size_.load(); }
    uint32_t srtt() const { return srtt_; }
    uint32_t rttvar() const { return rttvar_; }

    void on_header(const packet_header& h);
    // One round-trip sample in ms: smooths SRTT and RTTVAR and sets the RTO.
    void add_rtt_sample(uint32_t rtt);
    void close_by_user();
    bool notified_to_close();
    void closed();
    bool on_ping();
    bool on_pong();
    void rearm_keepalive();
    void linger_done();

    // Header of a packet for this session; with `echo_rules` the repeated time stamp is left out and
    // the echo of the far end's time stamp is added.
    packet_header next_header(bool echo_rules);

    SessionBase& base() const { return *p_base_; }
    const deadline& keepalive_deadline() const { return keepalive_; }
    const deadline& idle_deadline() const { return idle_; }

  private:
    uint32_t ms_since(steady_time t) const;

    SessionBase* p_base_;
    const stack_env& env_;
    deadline keepalive_;
    deadline idle_;
    std::atomic<uint32_t> rto_{450};
    std::atomic<uint32_t> packet_size_{1280};
    steady_time origin_;
    steady_time last_receipt_;
    uint8_t echo_stopped_ = 1;
    uint16_t last_recv_ts_ = 0;
    uint8_t ts_due_ = 1;
    uint16_t last_sent_ts_ = 0;
    uint16_t last_sent_echo_ = 0;
    uint16_t last_recv_echo_ = 0;
    uint32_t last_rtt_ = 250;
    uint32_t srtt_ = 0xFFFFFFFF;
    uint32_t rttvar_ = 0;
    uint32_t rtt_samples_ = 0;
};

}  // namespace impl

namespace generate {
// The header of a new packet, limited to the session's packet size (a startup header without a session).
void start_packet(packet_buffer& packet, impl::session* s);
void begin_session_packet(packet_buffer& packet, impl::session* s);
}  // namespace generate

}  // namespace rtmfplib
