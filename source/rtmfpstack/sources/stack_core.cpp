#include "source/rtmfpstack/include/stack_core.h"

#include <glog/logging.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include "source/rtmfpstack/include/hostinghandler.h"
#include "source/rtmfpstack/include/rtmfp_handlers_core.h"
#include "source/rtmfpstack/sources/arena.h"
#include "source/rtmfpstack/sources/chunks.h"
#include "source/rtmfpstack/sources/congestion.h"
#include "source/rtmfpstack/sources/handshake.h"
#include "source/rtmfpstack/sources/identity.h"
#include "source/rtmfpstack/sources/netio.h"
#include "source/rtmfpstack/sources/recv_flow.h"
#include "source/rtmfpstack/sources/send_flow.h"
#include "source/rtmfpstack/sources/session.h"

namespace rtmfplib::stack_core::st {

namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using namespace stack_if;

// Close reasons reported to the owner.
constexpr int32_t reason_far_closed = 0, reason_owner = 4, reason_handshake = 14, reason_far_close_late = 104,
                  reason_duplicate = 106, reason_timeout = 110;

// The parts of a server URL: "rtmfp://host[:port][/path]".
struct parsed_url {
    std::string host;
    uint16_t port = 1935;
};

std::optional<parsed_url> parse_url(const std::string& url) {
    static const std::string scheme = "rtmfp://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    parsed_url out;
    // An IPv6 address is written in brackets, so that its colons are not taken for the port's.
    size_t hostEnd = rest.size();
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        out.host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        hostEnd = 0;
    }
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
        std::string port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        unsigned long p = std::stoul(port);
        if (p == 0 || p > 65535)
            return std::nullopt;
        out.port = static_cast<uint16_t>(p);
        hostEnd = std::min(hostEnd, colon);
    }
    if (out.host.empty())
        out.host = rest.substr(0, hostEnd);
    if (out.host.empty())
        return std::nullopt;
    return out;
}

// One receive buffer of an arena's socket (`family` 0 the IPv4 one, 1 the IPv6 one): posted, then
// completed with a datagram or an error, then handed on. Records come from a pool, so receiving
// allocates nothing once the pool is warm. A datagram read in the same batch as a posted receive's is
// `batched`: it replaces no receive.
struct datagram_in {
    stack_address from;
    udp::endpoint endpoint;
    uint32_t length = 0;
    int error = 0;
    uint8_t family = 0;
    bool batched = false;
    std::shared_ptr<Arena> arena;
    uint8_t buffer[2048];
    void reset() {
        from = {};
        endpoint = udp::endpoint(udp::v4(), 0);
        length = 0;
        error = 0;
        family = 0;
        batched = false;
        arena.reset();
    }
};

// A server's host name on its way to the resolver of the URL session's arena and back.
struct nameresolve {
    std::string host;
    int error = 0;
    std::vector<stack_address> addresses;
    std::shared_ptr<Arena> arena;
    uint32_t session = 0;
    void reset() {
        host.clear();
        error = 0;
        addresses.clear();
        arena.reset();
        session = 0;
    }
};

// A datagram that could not be read; it fails alone.
class datagram_fail : public handler_t::handler_failure {
  public:
    explicit datagram_fail(const char* why) : why_(why) {}
    const char* what() const noexcept override { return why_.c_str(); }

  private:
    std::string why_;
};

// A manager behind a hosting stage: acts on each record that fell due and either sends it back to be
// hosted again (`back`) or lets it go.
struct manage_stage : handler_t::handler_core<> {
    manage_stage(impl::cache_queue<impl::delay_hosting>& q, std::function<int(impl::delay_hosting*)> handle) {
        outputs(back);
        input.bind(q, std::move(handle), after_each());
    }
    handler_t::stage_input<impl::delay_hosting> input;
    handler_t::output_port<impl::delay_hosting> back;
};

// Failures of one owner task; the dispatch's exception stage tells the owner of those it must know.
struct fixed_failure : handler_t::handler_failure {
    explicit fixed_failure(const char* text) : text_(text) {}
    const char* what() const noexcept override { return text_; }

  private:
    const char* text_;
};
struct handshake_create_fail : fixed_failure {
    handshake_create_fail() : fixed_failure("Handshake create failure") {}
};
struct session_create_fail : fixed_failure {
    session_create_fail() : fixed_failure("Session create failure") {}
};
struct flow_notexist_fail : fixed_failure {
    flow_notexist_fail() : fixed_failure("Flow not exist") {}
};
struct flow_invalid_fail : fixed_failure {
    flow_invalid_fail() : fixed_failure("Flow is invalid") {}
};
struct collection_fail : fixed_failure {
    collection_fail() : fixed_failure("Collection failure") {}
};
struct packet_crc_fail : fixed_failure {
    packet_crc_fail() : fixed_failure("RAW packet decode failure") {}
};
struct no_session_fail : fixed_failure {
    no_session_fail() : fixed_failure("Session is not exist anymore") {}
};

// The owner's tasks inside the core, in submission order. The interface made them; whichever stage is
// done with one deletes it.
class task_queue {
  public:
    task_queue() = default;
    task_queue(const task_queue&) = delete;
    task_queue& operator=(const task_queue&) = delete;
    ~task_queue() { clear(); }
    void push(stack_async_op_task* t) { fifo_.append(t); }
    stack_async_op_task* take() { return fifo_.take(); }
    void recycle(stack_async_op_task* t) { delete t; }
    void clear() {
        while (stack_async_op_task* t = fifo_.take())
            delete t;
    }

  private:
    impl::queue_st::cache_queue_singlethread_t<stack_async_op_task> fifo_;
};

// A flow whose news the owner is to hear: messages read, messages whose fate is known, or (`exception`) the
// far end's refusal of one of our flows.
struct flow_outret {
    uint32_t session = 0;
    uint64_t flow = 0;  // wire id
    bool exception = false;
};

// A handshake chunk for the initiator stage: an answer to an IHello or an IIKeying we sent, with the
// session its packet named (RIKeying) and its sender.
struct handshake_init {
    stack_address from;
    uint32_t session = 0;
    std::variant<rhello_chunk, redirect_chunk, rikeying_chunk> msg;
    void reset() {
        session = 0;
        msg = rhello_chunk{};
    }
};

// A handshake chunk for the responder stage: an IHello (forwarded by a server or not) or an IIKeying,
// and where the answer goes.
struct handshake_resp {
    stack_address reply_to;
    std::variant<ihello_chunk, iikeying_chunk> msg;
    bool forwarded = false;
    std::shared_ptr<Arena> arena;  // where the chunk came in, and the answer goes out
    void reset() {
        forwarded = false;
        msg = ihello_chunk{};
        arena.reset();
    }
};

// A session that opened, or that ended or is to be closed, for the session control stage.
struct session_event {
    uint32_t session = 0;
    bool open = false;
};

// A session whose send flows may send.
struct flow_out {
    uint32_t session = 0;
};

// One deciphered packet on its way from the decryption to the chunk dispatch: the session it was
// deciphered for (none when the default key served), the sender, and for a packet under the default key
// the arena whose socket it came in on, through which a handshake is answered.
struct workdata_in {
    packet_buffer packet;
    uint32_t session = 0;
    bool keyed = false;
    uint32_t unread = 0;  // where the chunks not dispatched yet begin; 0 before the header was read
    std::shared_ptr<Arena> arena;
    void reset() {
        packet.length = 0;
        session = 0;
        keyed = false;
        unread = 0;
        arena.reset();
    }
};

// One session control chunk received (ping, ping reply, close request, close acknowledgement).
struct session_msg {
    uint32_t session = 0;
    uint8_t type = 0;
    bytes message;
    void reset() {
        session = 0;
        type = 0;
        message.clear();
    }
};

// One acknowledgement, or one flow exception report, for a session's send flows.
struct flowctrl {
    uint32_t session = 0;
    bool exception = false;
    ack_info ack;  // for an exception only the flow id
    uint32_t code = 0;
};

// One packet assembled in plain text, waiting to be enciphered: with its session's keys when `keyed`,
// else with the default key; it leaves through `arena`'s socket of the destination's family.
struct workdata_out {
    packet_buffer packet;
    uint32_t session = 0;
    bool keyed = false;
    std::shared_ptr<Arena> arena;
    void reset() {
        packet.length = 0;
        session = 0;
        keyed = false;
        arena.reset();
    }
};

// One enciphered datagram on its way out; it keeps its arena's sockets until its send has completed,
// with `result`, the send's error value.
struct datagram_out {
    packet_buffer datagram;
    std::shared_ptr<Arena> arena;
    int result = 0;
    void reset() {
        datagram.length = 0;
        arena.reset();
        result = 0;
    }
};

// A session's use of its arena: counted in when the session is made, out when it goes, and the last
// one out closes the arena's sockets.
class arena_use {
  public:
    explicit arena_use(std::shared_ptr<Arena> a) : arena_(std::move(a)) {
        if (!impl::arena::add_session(*arena_))
            LOG(WARNING) << "The arena could not bind all its sockets";
    }
    arena_use(const arena_use&) = delete;
    arena_use& operator=(const arena_use&) = delete;
    ~arena_use() { impl::arena::remove_session(*arena_); }
    const std::shared_ptr<Arena>& get() const { return arena_; }

  private:
    std::shared_ptr<Arena> arena_;
};

// A stage of one input and one output port, the shape of most stages of the core.
template <typename In, typename Out>
struct pipe_stage : handler_t::handler_core<> {
    template <typename Q>
    pipe_stage(Q& q, std::function<int(In*)> handle) {
        outputs(out);
        input.bind(q, std::move(handle), after_each());
    }
    handler_t::stage_input<In> input;
    handler_t::output_port<Out> out;
};

// A stage at the end of the pipeline: it hands nothing on.
template <typename In>
struct terminal_stage : handler_t::handler_core<handler_t::policies::out_terminal> {
    template <typename Q>
    terminal_stage(Q& q, std::function<int(In*)> handle) {
        input.bind(q, std::move(handle), after_each());
    }
    handler_t::stage_input<In> input;
};

// One session as the core keeps it: the protocol record, its owner on the interface side and its
// flows keyed by their wire ids.
struct core_session {
    std::unique_ptr<SessionBase> base;
    Interface_Sess_Visitor owner;
    std::unique_ptr<arena_use> arena;
    bool bound = false;  // a session the far end opened gets its owner through a bind task
    bool url_session = false;
    // The server session that introduced a session a peer opened, or through which ours was asked for.
    uint32_t server_id = 0;
    impl::byte_budget recv_budget;  // what its receive flows hold; counted in the stack's too
    std::map<uint64_t, std::unique_ptr<impl::send_flow>> send;
    std::map<uint64_t, uint64_t> owner_to_wire, wire_to_owner;
    std::map<uint64_t, std::unique_ptr<impl::recv_flow>> recv;
    std::set<uint64_t> recv_announced;
    std::set<std::pair<uint32_t, uint64_t>> linger_hosted;  // (0 send / 1 receive, wire id)
    bool timeout_hosted = false;                            // the send flows' retransmission timer is running
    // Packets with user data not acknowledged yet, and the delayed acknowledgement that waits for them:
    // its generation tells a current timer record from one that an earlier acknowledgement made stale.
    uint32_t packets_unacked = 0;
    uint64_t send_ring = 0;  // the send flow the next send pass starts with
    bool ack_hosted = false;
    uint32_t ack_generation = 0;
    uint64_t next_wire = 1;
    impl::ccc::v1 cc;
    impl::steady_time last_progress{};
    // A probe went since acknowledgements last moved on; the next send pass may exceed the window by
    // one fragment for it.
    bool probed = false;
    bool probe_credit = false;
    int64_t retransmission_ms = 0;  // the send flows' time-out: the RTO's, backed off by each expiry
    bool close_notified = false;
    // Notifications for a session whose owner is not bound yet.
    std::vector<std::unique_ptr<stack_async_op_task>> held;
};

// The flow of `flows` with wire id `id`, or null once it has gone.
template <typename Flow>
Flow* flow_by_id(const std::map<uint64_t, std::unique_ptr<Flow>>& flows, uint64_t id) {
    auto it = flows.find(id);
    return it == flows.end() ? nullptr : it->second.get();
}

// Hands a record from `q`'s pool, filled by `fill`, to the stage `q` feeds, and runs that stage at once.
template <typename Q, typename Input, typename Fill>
void hand_on(Q& q, Input& stage, Fill fill) {
    auto* r = q.request();
    fill(*r);
    q.push(r);
    stage.process_all();
}

// A hosting stage and the manager behind it, each feeding the other through its queue.
void circulate(impl::hosting_handler_t& hosting, impl::cache_queue<impl::delay_hosting>& hosted,
               impl::cache_queue<impl::delay_hosting>& due, manage_stage& manager) {
    hosting.bind_input(hosted);
    handler_t::wire(hosting.released, due, manager.input);
    handler_t::wire(manager.back, hosted, hosting.input);
}

class v1 final : public Core_Interface {
  public:
    v1(const impl::stack_settings& settings, const impl::clock* clk)
        : env_{settings, clk ? clk : &impl::clock::system()} {
        cc_template_.init();
        auto& failed = task_dispatcher_.input.exception;
        failed.push = [this](stack_async_op_task* t) { failed_task_q_.push(t); };
        failed.recycle = [this](stack_async_op_task* t) { failed_task_q_.recycle(t); };
        failed.trigger = [this] { return task_failure_.input.process_all(); };
        handler_t::wire(decrypt_.out, workdata_in_q_, dispatcher_.input);
        handler_t::wire(encrypt_.out, datagram_out_q_, netio_send_.input);
        circulate(hsmgr_hosting_, hsmgr_hosting_q_, hsmgr_q_, handshake_manager_);
        circulate(linger_hosting_, linger_hosting_q_, linger_manage_q_, linger_manager_);
        circulate(sessmgr_hosting_, sessmgr_hosting_q_, sessmgr_q_, session_manager_);
        circulate(timeout_hosting_, timeout_hosting_q_, timeout_q_, timeout_manager_);
        recv_hosting_.bind_input(recv_hosting_q_);
        handler_t::wire(recv_hosting_.released, recv_retry_q_, recv_retry_.input);
    }
    ~v1() override {
        for (auto* h : hosting_stages(*this))
            h->exit();
        // Receives still posted when the core goes without its shutdown never complete.
        for (datagram_in* d : posted_)
            recv_q_.recycle(d);
        for (datagram_out* d : sending_)
            datagram_out_q_.recycle(d);
        for (datagram_out* d : outgoing_)
            datagram_out_q_.recycle(d);
        release_retries();
    }

    void init(Interface_Notify_Queue* notifications) override {
        notify_ = notifications;
        working_.emplace(asio::make_work_guard(io_));
        taskq_ = std::make_unique<Interface_Task_Queue>(
            io_, [this](std::unique_ptr<stack_async_op_task> t) { task_q_.push(t.release()); },
            [this] { ready_.signal(); });
        identity_.init(impl::dh_group2_prime, 2);
        identity_.generate(impl::dh_group2_prime, nullptr);
        certificate_ = impl::make_certificate(identity_.public_key());
        peer_id_ = impl::peer_id_of(certificate_);
    }

    Interface_Task_Queue* get_task_q() override {
        LOG_IF(FATAL, !working_)
            << "Assert failed: p_working != nullptr Init must be called before get_task_q";
        return taskq_.get();
    }

    void set_msg_alloc(std::function<rtmfpstack::Message*()> create) override {
        msg_alloc_ = std::move(create);
    }

    int wait_handle() const override { return ready_.handle(); }

    uint32_t poll(int* status) override {
        size_t n = 0;
        // Cleared before the tasks run: one pushed meanwhile marks the handle again.
        ready_.clear();
        try {
            n = io_.poll();
        } catch (const boost::system::system_error& e) {
            *status = e.code().value();
            LOG(ERROR) << "Encounter an system error: " << e.what();
            return 0;
        }
        for (auto* h : hosting_stages(*this))
            if (h->due())
                n = std::max<size_t>(n, 1);
        if (n == 0)
            return 0;
        run_stages();
        return static_cast<uint32_t>(n);
    }

    void shutdown() override {
        for (auto* h : hosting_stages(*this))
            h->exit();
        recv_q_.clear();
        release_retries();
        nameresolve_q_.clear();
        task_q_.clear();
        // Every open session hears that this end is gone.
        for (auto& [sid, cs] : sessions_) {
            SessionBase& s = *cs->base;
            if (s.sess && s.is_open())
                send_session(*cs, [](generate::packet_writer& pw) {
                    auto body = pw.begin_chunk();
                    pw.end_chunk(chunk_type::close_ack, body);
                });
        }
        // The Close Acks leave before the sockets close; a socket that cannot take them within a second
        // does not hold the shutdown up.
        flush_sends();
        try {
            for (int waited = 0; !sending_.empty() && waited < 200; ++waited)
                if (io_.poll() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } catch (const std::exception& e) {
            LOG(ERROR) << "Encounter an system error: " << e.what();
        }
        // Closing the arenas ends the receives posted on them and drops their resolvers, so that a name
        // still being resolved does not hold the shutdown up.
        for (auto& [sid, cs] : sessions_)
            if (cs->arena)
                impl::arena::stop_netio(*cs->arena->get());
        working_.reset();
        try {
            io_.run();
        } catch (const std::exception& e) {
            LOG(ERROR) << "Encounter an system error: " << e.what();
        }
        recv_q_.clear();
        nameresolve_q_.clear();
        sent_q_.clear();
        sessions_.clear();
        flow_recv_q_.clear();
        workdata_in_q_.clear();
        session_q_.clear();
        flowctrl_q_.clear();
        flow_out_q_.clear();
        send_outret_q_.clear();
        recv_outret_q_.clear();
        workdata_out_q_.clear();
        datagram_out_q_.clear();
        task_q_.clear();
    }

    core_counters counters;

    bool timed_work_due() const {
        for (const auto* h : hosting_stages(*this))
            if (h->overdue())
                return true;
        return false;
    }

    void fail_receive(int error) {
        auto a = newest_arena_.lock();
        if (!a || !a->p_netio->is_open())
            return;
        injected_error_ = error;
        boost::system::error_code ec;
        a->p_netio->socket().cancel(ec);
    }

  private:
    // In the order they hand on what fell due within one step.
    template <typename Self>
    static auto hosting_stages(Self& self) -> std::array<decltype(&self.hsmgr_hosting_), 5> {
        return std::array{&self.sessmgr_hosting_, &self.timeout_hosting_, &self.linger_hosting_,
                          &self.hsmgr_hosting_, &self.recv_hosting_};
    }

    // ---- network ----

    static impl::asio_netimpl* socket_of(const std::shared_ptr<Arena>& arena, bool ipv6) {
        impl::netmanager* nm = arena ? arena->p_netmanager.get() : nullptr;
        impl::asio_netimpl* n = nm ? (ipv6 ? nm->ipv6() : nm->ipv4()) : nullptr;
        return n && n->is_open() ? n : nullptr;
    }

    // The receive half of the net I/O stage: one receive into `d` on its arena's socket of its family.
    void post_receive(datagram_in* d) {
        impl::asio_netimpl* n = socket_of(d->arena, d->family);
        if (!n) {
            if (d->arena && !d->arena->closing)
                LOG(INFO) << "current network stack not support " << (d->family ? "ipv6" : "ipv4");
            recv_q_.recycle(d);
            return;
        }
        posted_.insert(d);
        n->socket().async_wait(udp::socket::wait_read,
                               [this, d](boost::system::error_code ec) { on_readable(d, ec); });
    }

    // A posted receive's socket has something to read: `d` takes the first datagram, and what waits
    // behind it is read at once, a bounded batch, rather than one wake of the I/O loop each. What is
    // left waits in the socket's buffer.
    void on_readable(datagram_in* d, boost::system::error_code ec) {
        posted_.erase(d);
        if (injected_error_ && ec == asio::error::operation_aborted) {
            ec.assign(injected_error_, boost::system::system_category());
            injected_error_ = 0;
        }
        impl::asio_netimpl* n = ec ? nullptr : socket_of(d->arena, d->family);
        if (ec || !n) {
            d->error = ec ? ec.value() : asio::error::operation_aborted;
            d->length = 0;
            refused_as_empty(*d);
            recv_q_.push(d);
            return;
        }
        size_t queued = 0;
        while (queued < receive_batch) {
            int error = 0;
            size_t got = read_datagrams(*n, d, queued == 0 ? d : nullptr, error);
            if (got == 0 && queued == 0) {
                if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
                    post_receive(d);
                    return;
                }
                d->error = error;
                d->length = 0;
                refused_as_empty(*d);
                recv_q_.push(d);
                ++queued;
                break;
            }
            if (got == 0)
                break;
            queued += got;
        }
        counters.receive_queue_peak = std::max(counters.receive_queue_peak, recv_q_.size());
    }

    // An ICMP report that a port we sent to is closed surfaces as a failed receive; the socket itself
    // is fine, so it reads on at once, as after an empty datagram.
    static void refused_as_empty(datagram_in& d) {
        if (d.error == ECONNREFUSED || d.error == ECONNRESET)
            d.error = 0;
    }

    // Reads one message from the socket and queues its datagrams, the first into `first` when given. A
    // message that the system put together from several datagrams of one sender (UDP GRO) is cut back
    // into them at the size it reports. Returns the datagrams queued; none on an error (`error`).
    size_t read_datagrams(impl::asio_netimpl& n, const datagram_in* like, datagram_in* first, int& error) {
        udp::endpoint from;
        iovec buffer{staging_.data(), staging_.size()};
        union {
            cmsghdr header;
            char space[CMSG_SPACE(sizeof(int))];
        } control;
        msghdr h{};
        h.msg_name = from.data();
        h.msg_namelen = static_cast<socklen_t>(from.capacity());
        h.msg_iov = &buffer;
        h.msg_iovlen = 1;
        h.msg_control = control.space;
        h.msg_controllen = sizeof control.space;
        ssize_t got = ::recvmsg(n.socket().native_handle(), &h, MSG_DONTWAIT);
        if (got < 0) {
            error = errno;
            return 0;
        }
        from.resize(h.msg_namelen);
        size_t segment = static_cast<size_t>(got);
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c))
            if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) {
                int size = 0;
                std::memcpy(&size, CMSG_DATA(c), sizeof size);
                if (size > 0)
                    segment = static_cast<size_t>(size);
            }
        size_t count = 0;
        size_t offset = 0;
        counters.coalesced_reads += segment < static_cast<size_t>(got);
        do {
            datagram_in* d = count == 0 && first ? first : recv_q_.request();
            size_t length = std::min(segment, static_cast<size_t>(got) - offset);
            // As a receive into the record's buffer would, a datagram longer than it is cut short.
            d->length = static_cast<uint32_t>(std::min(length, sizeof d->buffer));
            if (d->length)
                std::memcpy(d->buffer, staging_.data() + offset, d->length);
            d->endpoint = from;
            impl::to_stack_address(from, d->from);
            d->error = 0;
            if (d != like) {
                d->family = like->family;
                d->arena = like->arena;
                d->batched = true;
            }
            recv_q_.push(d);
            ++count;
            offset += length;
        } while (offset < static_cast<size_t>(got));
        return count;
    }

    // The receive stage. Each socket has one receive posted, or one retry waiting, at any time: the
    // datagram of a posted receive is replaced by a fresh receive before it goes on to be deciphered,
    // and one wake reads a bounded batch, so a flooding peer fills the socket's buffer, never a queue
    // of ours.
    int on_receive_done(datagram_in* d) {
        if (d->error) {
            if (!d->arena || d->arena->closing)
                return 1;
            // A socket that keeps failing would spin the step if it were read again at once.
            LOG(ERROR) << "SOCKET ERROR : " << d->error;
            d->error = 0;
            if (impl::asio_netimpl* n = socket_of(d->arena, d->family))
                n->pause_watch();
            retry_waiting_.push_back(d);
            hand_on(recv_hosting_q_, recv_hosting_.input,
                    [](impl::delay_hosting& r) { r.delay = receive_retry_ms; });
            return 0;
        }
        if (d->length > 5) {
            if (!d->batched) {
                datagram_in* fresh = recv_q_.request();
                fresh->family = d->family;
                fresh->arena = d->arena;
                post_receive(fresh);
            }
            decrypt_q_.push(d);
            decrypt_.input.process_all();
            return 0;
        }
        LOG(INFO) << "Fail pack, size " << d->length;
        ++counters.datagrams_dropped;
        if (d->batched)
            return 1;
        d->length = 0;
        post_receive(d);
        return 0;
    }

    // The retries come due in the order they were hosted, all with the same delay.
    int on_receive_retry() {
        if (!retry_waiting_.empty()) {
            datagram_in* d = retry_waiting_.front();
            retry_waiting_.pop_front();
            if (impl::asio_netimpl* n = socket_of(d->arena, d->family))
                n->resume_watch();
            post_receive(d);
        }
        return 1;
    }

    void release_retries() {
        for (datagram_in* d : retry_waiting_)
            recv_q_.recycle(d);
        retry_waiting_.clear();
    }

    // The name-resolution half of the net I/O stage, on the resolver of the session's arena.
    void start_resolve(nameresolve* r) {
        udp::resolver* resolver = r->arena->p_netmanager->resolver();
        if (!resolver) {
            r->error = asio::error::operation_aborted;
            nameresolve_q_.push(r);
            return;
        }
        resolver->async_resolve(r->host, "0", udp::resolver::address_configured,
                                [this, r](boost::system::error_code e, udp::resolver::results_type found) {
                                    r->error = e ? e.value() : 0;
                                    for (const auto& entry : found) {
                                        stack_address a;
                                        impl::to_stack_address(entry.endpoint(), a);
                                        r->addresses.push_back(a);
                                    }
                                    nameresolve_q_.push(r);
                                });
    }

    // The send half of the net I/O stage: the datagrams of one step leave together at its end
    // (`flush_sends`). A datagram without a socket of its destination's family is dropped.
    int start_send(datagram_out* d) {
        if (!socket_of(d->arena, d->datagram.address.ipv6))
            return 1;
        outgoing_.push_back(d);
        return 0;
    }

    // Sends what the step enciphered, in order, as many datagrams per system call as the socket takes
    // without waiting; once a socket would block, or while earlier datagrams still wait to be sent,
    // the rest go out asynchronously, so that no stage waits for the network. Consecutive datagrams of
    // one length to one far end leave as one segmented message where the system offers that (UDP GSO):
    // the far end receives the same datagrams, and the path through the system is taken once.
    void flush_sends() {
        if (outgoing_.empty())
            return;
        static constexpr size_t batch = 64;           // datagrams per system call
        static constexpr size_t max_segments = 48;    // datagrams per message
        static constexpr size_t max_message = 65000;  // bytes per message, within a UDP datagram's limit
        std::array<mmsghdr, batch> headers;
        std::array<iovec, batch> buffers;
        std::array<udp::endpoint, batch> endpoints;
        std::array<size_t, batch> runs;
        union control {
            cmsghdr header;
            char space[CMSG_SPACE(sizeof(uint16_t))];
        };
        std::array<control, batch> controls;
        size_t i = 0;
        while (i < outgoing_.size()) {
            bool ipv6 = outgoing_[i]->datagram.address.ipv6;
            impl::asio_netimpl* n = socket_of(outgoing_[i]->arena, ipv6);
            if (!n) {
                datagram_out_q_.recycle(outgoing_[i++]);
                continue;
            }
            if (!sending_.empty()) {
                send_async(*n, outgoing_[i++]);
                continue;
            }
            auto fits = [&](size_t k) {
                const datagram_out* d = outgoing_[k];
                return d->datagram.address.ipv6 == ipv6 && socket_of(d->arena, ipv6) == n;
            };
            size_t taken = 0, messages = 0;
            while (taken < batch && i + taken < outgoing_.size() && fits(i + taken)) {
                const packet_buffer& first = outgoing_[i + taken]->datagram;
                size_t run = 0;
                // All datagrams of a message but its last have the first's length; a shorter one ends it.
                do {
                    const packet_buffer& p = outgoing_[i + taken]->datagram;
                    buffers[taken++] = {const_cast<uint8_t*>(p.data), p.length};
                    ++run;
                    if (p.length < first.length)
                        break;
                } while (gso_ && run < max_segments && (run + 1) * first.length <= max_message &&
                         taken < batch && i + taken < outgoing_.size() && fits(i + taken) &&
                         outgoing_[i + taken]->datagram.length <= first.length &&
                         outgoing_[i + taken]->datagram.address.same_endpoint(first.address));
                mmsghdr& h = headers[messages];
                h = {};
                endpoints[messages] = impl::to_endpoint(first.address);
                h.msg_hdr.msg_name = endpoints[messages].data();
                h.msg_hdr.msg_namelen = static_cast<socklen_t>(endpoints[messages].size());
                h.msg_hdr.msg_iov = &buffers[taken - run];
                h.msg_hdr.msg_iovlen = run;
                if (run > 1) {
                    h.msg_hdr.msg_control = controls[messages].space;
                    h.msg_hdr.msg_controllen = sizeof controls[messages].space;
                    cmsghdr* c = CMSG_FIRSTHDR(&h.msg_hdr);
                    c->cmsg_level = SOL_UDP;
                    c->cmsg_type = UDP_SEGMENT;
                    c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
                    uint16_t segment = static_cast<uint16_t>(first.length);
                    std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
                }
                runs[messages++] = run;
            }
            int sent = ::sendmmsg(n->socket().native_handle(), headers.data(),
                                  static_cast<unsigned>(messages), MSG_DONTWAIT);
            int error = sent < 0 ? errno : 0;
            if (sent < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
                send_async(*n, outgoing_[i++]);
                continue;
            }
            // A system or device without segmentation refuses the message whole: sent again one by one.
            if (sent < 0 && runs[0] > 1 &&
                (error == EINVAL || error == EIO || error == EOPNOTSUPP || error == ENOPROTOOPT)) {
                LOG(INFO) << "UDP segmentation refused (" << error << "), datagrams go one by one";
                gso_ = false;
                continue;
            }
            // A message the socket refuses fails alone; those after it are sent on.
            size_t done = sent > 0 ? static_cast<size_t>(sent) : 1;
            size_t datagrams = 0;
            for (size_t m = 0; m < done; ++m) {
                datagrams += runs[m];
                counters.segmented_sends += sent > 0 && runs[m] > 1;
            }
            for (size_t k = 0; k < datagrams; ++k) {
                datagram_out* d = outgoing_[i + k];
                d->result = error;
                sent_q_.push(d);
            }
            i += datagrams;
        }
        outgoing_.clear();
        sent_.input.process_all();
    }

    void send_async(impl::asio_netimpl& n, datagram_out* d) {
        sending_.insert(d);
        n.socket().async_send_to(asio::buffer(d->datagram.data, d->datagram.length),
                                 impl::to_endpoint(d->datagram.address),
                                 [this, d](boost::system::error_code ec, size_t) {
                                     sending_.erase(d);
                                     d->result = ec ? ec.value() : 0;
                                     sent_q_.push(d);
                                 });
    }

    int on_sent(datagram_out* d) {
        counters.datagrams_refused += d->result != 0;
        if (d->result != 0 && send_failures_++ % 10 == 0)
            LOG(WARNING) << "Send datagram fail " << d->result;
        return 1;
    }

    // Frames, pads, checksums and enciphers one packet; `add` writes the chunks and, when it returns a
    // bool, may call the packet off by returning false.
    template <typename Add>
    void send_packet(const std::shared_ptr<Arena>& via, SessionBase* s, const stack_address& to,
                     uint32_t farSid, Encryption* enc, Add add) {
        workdata_out* w = workdata_out_q_.request();
        struct give_back {
            impl::cache_queue<workdata_out>& q;
            workdata_out* w;
            ~give_back() {
                if (w)
                    q.recycle(w);
            }
        } guard{workdata_out_q_, w};
        packet_buffer& p = w->packet;
        if (s && s->sess)
            generate::begin_session_packet(p, s->sess.get());
        else
            generate::start_packet(p, nullptr);
        generate::packet_writer pw(p, true);
        pw.limit(env_.settings.packet_size);
        if constexpr (std::is_same_v<decltype(add(pw)), bool>) {
            if (!add(pw))
                return;
        } else {
            add(pw);
        }
        pw.finish();
        generate::finish_packet(p);
        p.session_id = farSid;
        p.address = to;
        w->keyed = enc != nullptr;
        w->session = s ? s->sid : 0;
        w->arena = via;
        guard.w = nullptr;
        workdata_out_q_.push(w);
        encrypt_.input.process_all();
    }

    // The encryption stage: pads, checksums and enciphers one packet with its session's keys or the
    // default key.
    int encrypt_one(workdata_out* w) {
        Encryption* enc = default_enc_.get();
        if (w->keyed) {
            auto it = sessions_.find(w->session);
            if (it == sessions_.end() || !it->second->base->encryption)
                throw no_session_fail();
            enc = it->second->base->encryption.get();
        }
        datagram_out* d = encrypt_.out.request();
        generate::encrypt_packet(*enc, w->packet, d->datagram);
        d->arena = w->arena;
        encrypt_.out.push(d);
        return 1;
    }

    static const std::shared_ptr<Arena>& via(const core_session& cs) {
        static const std::shared_ptr<Arena> none;
        return cs.arena ? cs.arena->get() : none;
    }

    template <typename Add>
    void send_session(core_session& cs, Add add) {
        SessionBase& s = *cs.base;
        send_packet(via(cs), &s, s.far_address, s.far_sid, s.encryption.get(), add);
    }

    template <typename Rec, typename Writer>
    static void add_chunk(generate::packet_writer& pw, uint8_t type, const Rec& rec, Writer w) {
        auto body = pw.begin_chunk();
        w(body, rec);
        pw.end_chunk(type, body);
    }

    void send_ihello(core_session& cs) {
        SessionBase& s = *cs.base;
        send_packet(via(cs), nullptr, s.far_address, 0, nullptr, [&](generate::packet_writer& pw) {
            add_chunk(pw, chunk_type::ihello, s.p_hs->ihello_view(), generate::write_ihello);
        });
    }

    void send_keying(core_session& cs) {
        SessionBase& s = *cs.base;
        send_packet(via(cs), nullptr, s.far_address, 0, nullptr, [&](generate::packet_writer& pw) {
            add_chunk(pw, chunk_type::iikeying, s.p_hs->keying_view(), generate::write_iikeying);
        });
    }

    void send_control(core_session& cs, uint8_t type, const bytes& body = {}) {
        send_session(cs, [&](generate::packet_writer& pw) {
            auto w = pw.begin_chunk();
            if (!body.empty())
                w.write_bytes(body.data(), static_cast<uint32_t>(body.size()));
            pw.end_chunk(type, w);
        });
    }

    // ---- the step ----

    // What arrived is taken before the timed work that fell due in the same step, so that a datagram
    // that waited in a socket (an acknowledgement, any packet that keeps a session alive) is seen
    // before a retransmission or idle time-out judges without it; the owner's tasks come last.
    void run_stages() {
        resolved_.input.process_all();
        iorecv_.input.process_all();
        sent_.input.process_all();
        for (auto* h : hosting_stages(*this))
            h->run_due();
        task_dispatcher_.input.process_all();
        reap();
        counters.sessions = sessions_.size();
        counters.flows = 0;
        for (auto& [sid, cs] : sessions_)
            counters.flows += cs->send.size() + cs->recv.size();
        counters.recv_buffered = recv_budget_.used;
        counters.recv_buffered_peak = std::max(counters.recv_buffered_peak, recv_budget_.used);
        flush_sends();
        log_send_summary();
    }

    // Every half minute with data sent, how the send side fared since the stack began, for reading a
    // run's logs: the room bursts started with, and what loss cost.
    void log_send_summary() {
        const auto now = env_.now();
        if (counters.bursts == 0 || now < next_summary_)
            return;
        next_summary_ = now + std::chrono::seconds(30);
        LOG(INFO) << "Send summary: " << counters.bursts << " bursts, window "
                  << counters.burst_window_sum / counters.bursts << " credit "
                  << counters.burst_credit_sum / counters.bursts << " min " << counters.burst_window_min
                  << ", losses found " << counters.losses_found << ", resent " << counters.fragments_resent
                  << ", cuts " << counters.window_cuts << ", time-outs " << counters.retransmission_timeouts
                  << ", duplicates received " << counters.duplicates_received;
    }

    // ---- notifications ----

    void notify(core_session& cs, std::unique_ptr<stacknotify_sessbasic> n) {
        n->session = cs.owner;
        if (!cs.bound) {
            cs.held.push_back(std::move(n));
            return;
        }
        notify_->push(std::move(n));
    }

    void notify_open(core_session& cs) {
        SessionBase& s = *cs.base;
        auto n = std::make_unique<stacknotify_sessconn>();
        // A server session publishes where it is reached, the local address of its arena's socket (the
        // port its owner announces to the server); any other session its far end's address.
        if (cs.url_session && cs.arena)
            cs.arena->get()->p_netmanager->local_address(n->address);
        else
            n->address = s.far_address;
        n->session_id = s.sid;
        n->near_peer_id.assign(peer_id_.begin(), peer_id_.end());
        auto nonce = s.p_hs->near_nonce();
        n->near_nonce.assign(nonce.begin(), nonce.end());
        const auto& farNonce = s.p_hs->far_nonce();
        n->far_nonce.assign(farNonce.begin(), farNonce.end());
        const auto& far = s.p_hs->far_peer_id();
        if (far.empty() && !s.far_identity.empty() && !s.by_url)
            n->far_peer_id.assign(s.far_identity.begin(), s.far_identity.end());
        else
            n->far_peer_id.assign(far.begin(), far.end());
        if (cs.bound) {
            n->session = cs.owner;
            notify_->push(std::move(n));
            return;
        }
        // A far end opened this one: the owner of the server session that introduced it, whose arena
        // it came through, decides whether to keep it.
        core_session* server = by_sid(cs.server_id);
        if (server && server->url_session && server->base->is_open())
            n->session = server->owner;
        notify_->push(std::move(n));
    }

    void notify_close(core_session& cs, int32_t reason) {
        auto n = std::make_unique<stacknotify_sessclose>();
        n->errcode = reason;
        notify(cs, std::move(n));
    }

    // The server session whose arena is `arena`: the server that introduces the peers reaching us
    // through its sockets.
    core_session* url_session_of(const std::shared_ptr<Arena>& arena) {
        for (auto& [sid, cs] : sessions_)
            if (cs->url_session && cs->arena && cs->arena->get() == arena && !doomed_.count(sid))
                return cs.get();
        return nullptr;
    }

    // Ends a session: the owner hears the reason once, the record goes at the end of the step.
    void finish(core_session& cs, int32_t reason) {
        SessionBase& s = *cs.base;
        if (doomed_.count(s.sid))
            return;
        s.close_reason = static_cast<uint32_t>(reason);
        s.state = s.sess ? SessionBase::S_CLOSED : SessionBase::S_FAILED;
        if (cs.url_session && cs.arena)
            cs.arena->get()->identity_state = 0;
        unindex_handshake(cs);
        doomed_.insert(s.sid);
        report(cs, false);
    }

    void report(core_session& cs, bool open) {
        hand_on(session_event_q_, session_control_.input, [&](session_event& e) {
            e.session = cs.base->sid;
            e.open = open;
        });
    }

    // The session control stage: tells the owner of an opened session and, once, of an ended one; a
    // session the owner is closing asks the far end to close instead.
    int on_session_event(session_event* e) {
        auto it = sessions_.find(e->session);
        if (it == sessions_.end())
            return 1;
        core_session& cs = *it->second;
        if (e->open) {
            notify_open(cs);
            return 1;
        }
        if (cs.close_notified)
            return 1;
        if (cs.base->state == SessionBase::S_CLOSING) {
            send_control(cs, chunk_type::close_request);
            return 1;
        }
        cs.close_notified = true;
        notify_close(cs, static_cast<int32_t>(cs.base->close_reason.load()));
        return 1;
    }

    void reap() {
        for (uint32_t sid : doomed_)
            sessions_.erase(sid);
        doomed_.clear();
    }

    core_session* by_sid(uint32_t sid) {
        auto it = sessions_.find(sid);
        return it == sessions_.end() || doomed_.count(sid) ? nullptr : it->second.get();
    }

    // The handshake index: an initiator session under its random tag until the RHello, a peer session
    // then under the far peer id, an accepted session under the initiator's peer id. So a far end has
    // one peer session with this stack at most, whichever end opened it. The stack's sessions to
    // servers all share its one identity: they leave the index at their RHello.
    bool index_handshake(const core_session& cs) {
        return hs_index_.emplace(cs.base->hs_tag, cs.base->sid).second;
    }

    void unindex_handshake(const core_session& cs) {
        auto it = hs_index_.find(cs.base->hs_tag);
        if (it != hs_index_.end() && it->second == cs.base->sid)
            hs_index_.erase(it);
    }

    core_session* by_tag(const bytes& tag) {
        auto it = hs_index_.find(tag);
        core_session* cs = it == hs_index_.end() ? nullptr : by_sid(it->second);
        return cs && cs->base->initiator && cs->base->state == SessionBase::S_IHELLO_SENT ? cs : nullptr;
    }

    // ---- interface tasks ----

    // The stack operation dispatch: one owner task at a time. A task that fails goes to the exception
    // stage; what else goes wrong deep inside fails that task alone.
    int dispatch_task(stack_async_op_task* t) {
        try {
            on_task(*t);
        } catch (const handler_t::handler_failure&) {
            throw;
        } catch (const std::exception& e) {
            LOG(INFO) << "Catch handler error, reason: " << e.what();
        }
        return 1;
    }

    void on_task(stack_async_op_task& t) {
        switch (t.type()) {
            case 1:
                return on_connect(static_cast<stacktask_conn&>(t));
            case 2:
                return on_connect_peer(static_cast<stacktask_connpeer&>(t));
            case 3:
                return on_close(static_cast<stacktask_closesess&>(t));
            case 5:
            case 6:
                return on_write(static_cast<stacktask_writemsg&>(t));
            case 7:
                return on_drop(static_cast<stacktask_dropmsg&>(t));
            case 8:
                return on_close_flow(static_cast<stacktask_closeflow&>(t));
            case 9:
                return on_bind(static_cast<stacktask_bindpeer&>(t));
            default:
                LOG(WARNING) << "Unknown task type " << t.type();
        }
    }

    // The dispatch's exception stage: a connect that could not start ends with reason 1, a write that
    // was refused is reported with status 1.
    int task_failed(stack_async_op_task* t) {
        switch (t->type()) {
            case 1:
            case 2: {
                auto n = std::make_unique<stacknotify_sessclose>();
                n->errcode = 1;
                n->session = t->type() == 1 ? static_cast<stacktask_conn&>(*t).session
                                            : static_cast<stacktask_connpeer&>(*t).session;
                notify_->push(std::move(n));
                break;
            }
            case 5:
            case 6: {
                auto& w = static_cast<stacktask_writemsg&>(*t);
                if (!by_sid(w.session_id))
                    throw no_session_fail();
                write_refused(w.session_id, w.flow, w.message.get(), 1);
                break;
            }
            default:
                break;
        }
        return 1;
    }

    core_session& add_session(std::unique_ptr<SessionBase> base, Interface_Sess_Visitor owner, bool bound) {
        auto cs = std::make_unique<core_session>();
        cs->base = std::move(base);
        cs->owner = std::move(owner);
        cs->bound = bound;
        cs->cc = cc_template_;
        cs->recv_budget.limit = env_.settings.session_recv_buffer;
        cs->recv_budget.parent = &recv_budget_;
        auto& slot = sessions_[cs->base->sid];
        slot = std::move(cs);
        return *slot;
    }

    void on_connect(stacktask_conn& t) {
        auto url = parse_url(t.url);
        if (!url) {
            LOG(INFO) << "Parse URL fail: " << t.url;
            throw handshake_create_fail();
        }
        session_options o;
        o.sid = t.session_id;
        o.by_url = true;
        o.url = t.url;
        o.host_name = url->host;
        o.port = url->port;
        auto base = std::make_unique<SessionBase>(env_, o);
        base->dh.generate(impl::dh_group2_prime, &identity_);
        base->p_hs = std::make_unique<impl::handshake>(*base);
        auto& cs = add_session(std::move(base), t.session, true);
        cs.url_session = true;
        // Every server gets a network home of its own; the peers it introduces share it.
        auto arena = std::make_shared<Arena>(env_, io_, &ready_);
        cs.arena = std::make_unique<arena_use>(arena);
        newest_arena_ = arena;
        stack_address local;
        arena->p_netmanager->local_address(local);
        counters.local_port = local.port;
        auto* r = nameresolve_q_.request();
        r->host = url->host;
        r->arena = std::move(arena);
        r->session = cs.base->sid;
        start_resolve(r);
    }

    // The initiator stage, a resolved server name: the first receives on the arena's sockets, then the
    // first IHello.
    int on_resolved(nameresolve* r) {
        core_session* cs = by_sid(r->session);
        if (!cs)
            return 1;
        if (r->error != 0) {
            LOG(INFO) << "Parse host name " << r->host << " fail";
            finish(*cs, r->error);
            return 1;
        }
        host_handshake(*cs, 100);
        if (!cs->base->p_hs->on_resolved(r->addresses)) {
            cs->base->close(reason_handshake);
            return 1;
        }
        if (!index_handshake(*cs)) {
            LOG(WARNING) << "Collection failure";
            finish(*cs, reason_handshake);
            return 1;
        }
        for (uint8_t family : {1, 0}) {
            datagram_in* d = recv_q_.request();
            d->family = family;
            d->arena = r->arena;
            post_receive(d);
        }
        send_ihello(*cs);
        cs->base->p_hs->first_sent();
        return 1;
    }

    void on_connect_peer(stacktask_connpeer& t) {
        core_session* server = by_sid(t.server_session_id);
        if (!server)
            throw session_create_fail();
        // A peer is reached through the server's address; the peer id is its certificate's digest.
        if (!server->base->is_open() || t.far_peer_id.size() != 32)
            throw handshake_create_fail();
        session_options o;
        o.sid = t.session_id;
        o.peer_id.assign(t.far_peer_id.begin(), t.far_peer_id.end());
        auto base = std::make_unique<SessionBase>(env_, o);
        base->far_address = server->base->far_address;
        base->dh.generate(impl::dh_group2_prime, &identity_);
        base->p_hs = std::make_unique<impl::handshake>(*base);
        base->p_hs->set_near_id(peer_id_);
        auto& cs = add_session(std::move(base), t.session, true);
        if (!index_handshake(cs)) {
            sessions_.erase(cs.base->sid);
            throw collection_fail();
        }
        cs.server_id = t.server_session_id;
        if (server->arena)
            cs.arena = std::make_unique<arena_use>(server->arena->get());
        send_ihello(cs);
        cs.base->p_hs->first_sent();
        host_handshake(cs, 100);
    }

    void on_close(stacktask_closesess& t) {
        core_session* cs = by_sid(t.session_id);
        if (!cs)
            return;
        SessionBase& s = *cs->base;
        if (s.sess && s.is_open()) {
            s.close(reason_owner);
            report(*cs, false);
            return;
        }
        if (!s.sess)
            finish(*cs, reason_owner);
    }

    void on_bind(stacktask_bindpeer& t) {
        core_session* cs = by_sid(t.session_id);
        if (!cs)
            return;
        cs->owner = t.session;
        cs->bound = true;
        for (auto& n : cs->held) {
            static_cast<stacknotify_sessbasic&>(*n).session = cs->owner;
            notify_->push(std::move(n));
        }
        cs->held.clear();
        // A session the far end opened: bound, it opens and the far end gets our RIKeying.
        SessionBase& s = *cs->base;
        if (!s.initiator && s.state == SessionBase::S_UNKNOWN) {
            s.open();
            cs->cc.init();
            host_session(*cs);
            send_rikeying(*cs);
        }
    }

    void write_refused(uint32_t sid, uint64_t flow, rtmfpstack::Message* m, int32_t code) {
        auto n = std::make_unique<stacknotify_writemsg>();
        n->errcode = code;
        n->flow = flow;
        n->serial = m ? static_cast<int32_t>(m->serial()) : 0;
        core_session* cs = by_sid(sid);
        if (cs)
            notify(*cs, std::move(n));
    }

    void on_write(stacktask_writemsg& t) {
        core_session* cs = by_sid(t.session_id);
        if (!cs || !cs->base->is_open()) {
            if (cs)
                write_refused(t.session_id, t.flow, t.message.get(), 1);
            return;
        }
        bool known = cs->owner_to_wire.count(t.flow) != 0;
        impl::send_flow* f = owner_flow(*cs, t.flow);
        if (f && f->state() != impl::flow::S_OPEN)
            f = nullptr;
        if (!f && t.type() == 6) {
            auto& first = static_cast<stacktask_firstwritemsg&>(t);
            impl::flow_options o;
            o.session_id = cs->base->sid;
            o.flow_id = cs->next_wire++;
            o.associated_flow_id =
                first.associated_recv_flow >= 0 ? static_cast<uint64_t>(first.associated_recv_flow) : none64;
            int32_t kind = first.flow_kind;
            o.metadata_kind = &kind;
            auto nf = std::make_unique<impl::send_flow>(env_, o);
            f = nf.get();
            cs->send[o.flow_id] = std::move(nf);
            cs->owner_to_wire[t.flow] = o.flow_id;
            cs->wire_to_owner[o.flow_id] = t.flow;
        }
        if (!f && !known)
            throw flow_notexist_fail();
        if (!f)
            throw flow_invalid_fail();
        auto m = std::make_shared<flow_message>();
        m->id = t.message ? t.message->serial() : 0;
        if (t.message && t.message->size())
            m->data.assign(t.message->data(), t.message->data() + t.message->size());
        f->write(std::move(m));
        pump(*cs);
    }

    impl::send_flow* owner_flow(core_session& cs, uint64_t flow) {
        auto it = cs.owner_to_wire.find(flow);
        return it == cs.owner_to_wire.end() ? nullptr : flow_by_id(cs.send, it->second);
    }

    void on_drop(stacktask_dropmsg& t) {
        core_session* cs = by_sid(t.session_id);
        if (!cs)
            return;
        if (auto* f = owner_flow(*cs, t.flow)) {
            f->cancel_current();
            flush_written(*cs);
        }
    }

    // Closes both directions of an owner's flow: the far end's flow that it answers is refused, which
    // the far end hears at once in a Flow Exception Report beside the flow's acknowledgement, and our
    // own flow ends after its queued messages.
    void on_close_flow(stacktask_closeflow& t) {
        core_session* cs = by_sid(t.session_id);
        if (!cs || !cs->base->is_open())
            return;
        if (t.associated_recv_flow >= 0) {
            auto* r = flow_by_id(cs->recv, static_cast<uint64_t>(t.associated_recv_flow));
            if (r && r->state() == impl::flow::S_OPEN) {
                r->refuse(0);
                send_acks(*cs);
            }
        }
        if (auto* f = owner_flow(*cs, t.flow)) {
            f->close();
            pump(*cs);
        }
    }

    // ---- received datagrams ----

    // One receive stage's work on one datagram: reader failures deep in the chunks drop this datagram
    // only, as a failure of its task.
    template <typename Work>
    int dropping_on_failure(Work work) {
        try {
            return work();
        } catch (const handler_t::handler_failure&) {
            ++counters.datagrams_dropped;
            throw;
        } catch (const std::exception& e) {
            ++counters.datagrams_dropped;
            throw datagram_fail(e.what());
        }
    }

    int decrypt_one(datagram_in* d) {
        return dropping_on_failure([&] {
            decrypt(*d);
            return 1;
        });
    }

    // The decryption stage: finds the session by its scrambled id and deciphers with its keys, or with the
    // default key when the packet starts or answers a handshake.
    void decrypt(const datagram_in& r) {
        uint32_t n = r.length;
        if (n < 20 || (n - 4) % 16 != 0)
            throw packet_crc_fail();
        uint32_t sid = impl::unscramble_session_id(r.buffer, n);
        core_session* cs = sid ? by_sid(sid) : nullptr;
        if (sid != 0 && !cs)
            throw no_session_fail();
        bool keyed = cs && cs->base->decryption && cs->base->sess;
        Decryption& dec = keyed ? *cs->base->decryption : *default_dec_;
        workdata_in* w = decrypt_.out.request();
        if (!dec.decrypt_packet(r.buffer, n, r.from, w->packet)) {
            decrypt_.out.recycle(w);
            throw packet_crc_fail();
        }
        w->session = sid;
        w->keyed = keyed;
        if (!keyed)
            w->arena = r.arena;
        decrypt_.out.push(w);
    }

    // The chunk dispatch: reads the header and hands every chunk to what handles its kind.
    int dispatch_one(workdata_in* w) {
        return dropping_on_failure([&] { return dispatch(*w); });
    }

    // Returns 0 when the packet went on to the receive-flow stage, which hands it back at the first chunk
    // that is not user data.
    int dispatch(workdata_in& w) {
        auto reader = parse::packet_body_reader(w.packet);
        core_session* cs = w.session ? by_sid(w.session) : nullptr;
        if (w.unread) {
            reader.seek(w.unread);
        } else {
            packet_header h;
            parse::read_header(reader, h);
            if (w.keyed) {
                if (!cs || !cs->base->sess)
                    return 1;
                // The far end of a session is in the other role: a packet in our own mode is not its.
                if (h.mode != (cs->base->initiator ? 2 : 1))
                    throw datagram_fail("Mode not match");
                cs->base->sess->on_header(h);
                if (cs->base->state == SessionBase::S_OPENLINGER)
                    cs->base->sess->linger_done();
                cs->base->far_address = w.packet.address;
            }
        }
        if (!w.keyed) {
            on_startup_chunks(cs, reader, w.packet.address, w.arena);
            return 1;
        }
        if (!cs)
            return 1;
        return on_session_chunks(*cs, w, reader);
    }

    void on_startup_chunks(core_session* target, parse::byte_reader& r, const stack_address& from,
                           const std::shared_ptr<Arena>& arena) {
        uint8_t type;
        uint16_t len;
        for (;;) {
            auto body = parse::chunk_reader::next(r, type, len);
            if (type == 0)
                return;
            switch (type) {
                case chunk_type::ihello: {
                    ihello_chunk ih;
                    parse::read_ihello(body, ih);
                    to_responder(std::move(ih), from, false, arena);
                    break;
                }
                case chunk_type::iikeying: {
                    iikeying_chunk k;
                    parse::read_iikeying(body, k);
                    to_responder(std::move(k), from, false, arena);
                    break;
                }
                case chunk_type::rhello: {
                    rhello_chunk rh;
                    parse::read_rhello(body, rh);
                    to_initiator(std::move(rh), from, 0);
                    break;
                }
                case chunk_type::redirect: {
                    redirect_chunk rd;
                    parse::read_redirect(body, rd);
                    to_initiator(std::move(rd), from, 0);
                    break;
                }
                case chunk_type::rikeying: {
                    rikeying_chunk rk;
                    parse::read_rikeying(body, rk);
                    to_initiator(std::move(rk), from, target ? target->base->sid : 0);
                    break;
                }
                default:
                    refuse_unknown_chunk(type);
                    break;
            }
        }
    }

    // A chunk is read whole before its record is taken, so that a chunk that does not read leaves the
    // handshake stages' one record free.
    template <typename Chunk>
    void to_initiator(Chunk&& c, const stack_address& from, uint32_t session) {
        hand_on(handshake_init_q_, initiator_.input, [&](handshake_init& h) {
            h.from = from;
            h.session = session;
            h.msg = std::forward<Chunk>(c);
        });
    }

    template <typename Chunk>
    void to_responder(Chunk&& c, const stack_address& replyTo, bool forwarded,
                      const std::shared_ptr<Arena>& arena) {
        hand_on(handshake_resp_q_, responder_.input, [&](handshake_resp& h) {
            h.reply_to = replyTo;
            h.forwarded = forwarded;
            h.arena = arena;
            h.msg = std::forward<Chunk>(c);
        });
    }

    // The initiator's handshake stage: RHello and Redirect move a handshake we started on, RIKeying opens
    // its session.
    int on_handshake_init(handshake_init* h) {
        if (auto* rh = std::get_if<rhello_chunk>(&h->msg)) {
            core_session* cs = by_tag(rh->tag);
            if (!cs || !cs->base->p_hs->on_rhello(*rh, h->from))
                return 1;
            unindex_handshake(*cs);
            impl::set_hs_tag(*cs->base);
            if (!cs->url_session && !index_handshake(*cs)) {
                LOG(WARNING) << "Session duplicate";
                impl::mark_tag_failed(*cs->base);
                finish(*cs, reason_duplicate);
                return 1;
            }
            send_keying(*cs);
            cs->base->p_hs->first_sent();
        } else if (auto* rd = std::get_if<redirect_chunk>(&h->msg)) {
            core_session* cs = by_tag(rd->tag);
            if (cs && cs->base->p_hs->on_redirect(*rd))
                send_ihello(*cs);
        } else if (auto* rk = std::get_if<rikeying_chunk>(&h->msg)) {
            core_session* target = h->session ? by_sid(h->session) : nullptr;
            if (!target) {
                LOG(WARNING) << "Could not find associated session to open";
                return 1;
            }
            if (target->base->state != SessionBase::S_KEYING_SENT || !target->base->p_hs->on_rikeying(*rk)) {
                // A far end whose terms this end cannot meet: the owner hears it now, not at the time-out.
                if (target->base->state == SessionBase::S_FAILED)
                    finish(*target, reason_handshake);
                return 1;
            }
            target->base->open();
            if (target->url_session && target->arena)
                target->arena->get()->identity_state = 2;
            target->cc.init();
            host_session(*target);
            report(*target, true);
        }
        return 1;
    }

    // The responder's handshake stage: an IHello for this end gets a cookie, an IIKeying with a good
    // cookie opens a session.
    int on_handshake_resp(handshake_resp* h) {
        // Answers leave through the socket the chunk came in on.
        if (!h->arena)
            return 1;
        if (auto* ih = std::get_if<ihello_chunk>(&h->msg)) {
            // Peers are answered once the arena's server session has opened, for it introduces them.
            bool ours = ih->epd_type == 0x0f && ih->epd_value == peer_id_ && h->arena->identity_state == 2;
            bool direct = !h->forwarded && ih->epd_type == 0x0a && env_.settings.answer_host_name_hellos;
            if (ours || direct)
                answer_hello(h->arena, ih->tag, h->reply_to);
        } else if (auto* k = std::get_if<iikeying_chunk>(&h->msg)) {
            accept_keying(h->arena, *k, h->reply_to);
        }
        return 1;
    }

    void answer_hello(const std::shared_ptr<Arena>& arena, const bytes& tag, const stack_address& to) {
        rhello_chunk rh;
        rh.tag = tag;
        rh.cookie = impl::make_cookie(arena->cookie_secrets, crypt_, to);
        rh.certificate = certificate_;
        send_packet(arena, nullptr, to, 0, nullptr, [&](generate::packet_writer& pw) {
            add_chunk(pw, chunk_type::rhello, rh, generate::write_rhello);
        });
    }

    void accept_keying(const std::shared_ptr<Arena>& arena, const iikeying_chunk& k,
                       const stack_address& from) {
        if (!impl::check_cookie(arena->cookie_secrets, crypt_, k.cookie, from))
            return;
        // A far end with a session here already gets no second one; a repeated IIKeying (our RIKeying
        // was lost) is answered again from the session it opened.
        bytes peerId = impl::peer_id_of(k.certificate);
        if (auto it = hs_index_.find(peerId); it != hs_index_.end()) {
            core_session* cs = by_sid(it->second);
            if (cs) {
                SessionBase& s = *cs->base;
                if (s.state == SessionBase::S_OPENLINGER && s.far_address.same_endpoint(from) && s.p_hs)
                    send_rikeying(*cs);
                return;
            }
        }
        core_session* server = url_session_of(arena);
        if (!server) {
            LOG(WARNING) << "Server session not found or not match";
            return;
        }
        uint32_t serverId = server->base->sid;
        size_t opened = 0;
        for (auto& [sid, cs] : sessions_)
            opened += !cs->base->initiator && cs->base->far_address.same_endpoint(from);
        if (opened >= max_sessions_per_peer) {
            if (refused_sessions_++ % 10 == 0)
                LOG(WARNING) << "Too many sessions from " << impl::stack_address_string(from);
            return;
        }
        session_options o;
        o.peer_id = std::move(peerId);
        auto base = std::make_unique<SessionBase>(env_, o);
        base->dh.generate(impl::dh_group2_prime, &identity_);
        base->p_hs = std::make_unique<impl::handshake>(*base, o.peer_id);
        if (!base->p_hs->on_iikeying(k, from)) {
            LOG(WARNING) << "Invalid IIKey, this session will be fail-lingered ";
            return;
        }
        auto& cs = add_session(std::move(base), {}, false);
        index_handshake(cs);
        cs.server_id = serverId;
        cs.arena = std::make_unique<arena_use>(arena);
        // The owner decides: its bind opens the session, else it is given up when its handshake's life
        // ends.
        host_handshake(cs, cs.base->p_hs->life_deadline().ms_left(env_.now()));
        report(cs, true);
    }

    void send_rikeying(core_session& cs) {
        SessionBase& s = *cs.base;
        send_packet(via(cs), nullptr, s.far_address, s.far_sid, nullptr, [&](generate::packet_writer& pw) {
            add_chunk(pw, chunk_type::rikeying, s.p_hs->rikeying_view(), generate::write_rikeying);
        });
    }

    int on_session_chunks(core_session& cs, workdata_in& w, parse::byte_reader& r) {
        uint8_t type;
        uint16_t len;
        for (;;) {
            uint32_t at = r.offset();
            auto body = parse::chunk_reader::next(r, type, len);
            switch (type) {
                case 0:
                    end_of_packet(cs);
                    return 1;
                case chunk_type::ping:
                case chunk_type::ping_reply: {
                    bytes m;
                    if (type == chunk_type::ping)
                        parse::read_ping(body, m);
                    to_session_stage(cs, type, std::move(m));
                    break;
                }
                case chunk_type::close_request:
                case chunk_type::close_ack:
                    // Nothing after a close is read.
                    to_session_stage(cs, type, {});
                    return 1;
                case chunk_type::fihello: {
                    // Only a server introduces peers; from anyone else it would make this end send to
                    // an address of their choosing.
                    if (!cs.url_session)
                        break;
                    ihello_chunk ih;
                    parse::read_fihello(body, ih);
                    stack_address replyTo = ih.reply_address;
                    to_responder(std::move(ih), replyTo, true, cs.arena ? cs.arena->get() : nullptr);
                    break;
                }
                case chunk_type::userdata:
                case chunk_type::next_userdata:
                case chunk_type::buffer_probe:
                    w.unread = at;
                    flow_recv_q_.push(&w);
                    flow_recv_.input.process_all();
                    return 0;
                case chunk_type::ack_bitmap:
                case chunk_type::ack_ranges:
                case chunk_type::flow_exception: {
                    flowctrl c;
                    if (type == chunk_type::ack_bitmap) {
                        parse::read_ack_bitmap(body, c.ack);
                    } else if (type == chunk_type::ack_ranges) {
                        parse::read_ack_ranges(body, c.ack);
                    } else {
                        flow_exception_chunk e;
                        parse::read_flow_exception(body, e);
                        c.exception = true;
                        c.ack.flow_id = e.flow_id;
                        c.code = static_cast<uint32_t>(e.code);
                    }
                    hand_on(flowctrl_q_, flow_send_.input, [&](flowctrl& f) {
                        f = std::move(c);
                        f.session = cs.base->sid;
                    });
                    break;
                }
                default:
                    refuse_unknown_chunk(type);
                    break;
            }
        }
    }

    // A chunk of a type RFC 7016 does not define ends its packet: what follows it is not read. Chunks of
    // the other kinds this end has no use for in such a packet (a Cookie Change among them) are passed
    // over.
    static void refuse_unknown_chunk(uint8_t type) {
        switch (type) {
            case chunk_type::ihello:
            case chunk_type::fihello:
            case chunk_type::rhello:
            case chunk_type::redirect:
            case chunk_type::iikeying:
            case chunk_type::rikeying:
            case chunk_type::cookie_change:
            case chunk_type::ping:
            case chunk_type::ping_reply:
            case chunk_type::close_request:
            case chunk_type::close_ack:
            case chunk_type::userdata:
            case chunk_type::next_userdata:
            case chunk_type::buffer_probe:
            case chunk_type::ack_bitmap:
            case chunk_type::ack_ranges:
            case chunk_type::flow_exception:
                return;
            default:
                throw datagram_fail("unexpected chunk type");
        }
    }

    void end_of_packet(core_session& cs) {
        flush_written(cs);
        pump(cs);
    }

    void to_session_stage(core_session& cs, uint8_t type, bytes message) {
        hand_on(session_q_, session_stage_.input, [&](session_msg& m) {
            m.session = cs.base->sid;
            m.type = type;
            m.message = std::move(message);
        });
    }

    // The session stage: pings are answered, a close request is acknowledged and reported, a close
    // acknowledgement ends the session.
    int on_session_msg(session_msg* m) {
        core_session* found = by_sid(m->session);
        if (!found || !found->base->sess)
            return 1;
        core_session& cs = *found;
        SessionBase& s = *cs.base;
        switch (m->type) {
            case chunk_type::ping:
                if (s.sess->on_ping())
                    send_control(cs, chunk_type::ping_reply, m->message);
                break;
            case chunk_type::ping_reply:
                s.sess->on_pong();
                break;
            case chunk_type::close_request:
                // Every request is acknowledged; the owner hears of the close at once, the record stays
                // to answer repeated requests until the far-close deadline.
                send_control(cs, chunk_type::close_ack);
                if (s.sess->notified_to_close())
                    report(cs, false);
                break;
            case chunk_type::close_ack:
                finish(cs, s.state == SessionBase::S_CLOSING ? reason_owner : reason_far_closed);
                break;
            default:
                break;
        }
        return 1;
    }

    // The send-flow stage: acknowledgements move the flows on, a flow exception closes the flow; then
    // the owner hears what finished and the flows may send again.
    int on_flowctrl(flowctrl* c) {
        core_session* found = by_sid(c->session);
        if (!found)
            return 1;
        core_session& cs = *found;
        impl::send_flow* found_flow = flow_by_id(cs.send, c->ack.flow_id);
        if (!found_flow)
            return 1;
        impl::send_flow& f = *found_flow;
        if (!c->exception && f.state() != impl::flow::S_LINGER) {
            const uint64_t lost = f.losses_found();
            const uint64_t cuts = cs.cc.cuts();
            f.on_ack(c->ack, &cs.cc);
            counters.losses_found += f.losses_found() - lost;
            counters.window_cuts += cs.cc.cuts() - cuts;
            cs.last_progress = env_.now();
            cs.probed = false;
            cs.retransmission_ms = retransmission_timeout(*cs.base).count();
        } else if (c->exception && !f.exception_closed()) {
            f.exception_close(static_cast<uint16_t>(c->code));
            send_flow_news(cs, c->ack.flow_id, true);
        }
        return 1;
    }

    // The receive-flow stage: the run of user data chunks of one packet goes to the receive flows; the
    // packet goes back to the dispatch at the first chunk of another kind.
    int flow_recv_one(workdata_in* w) {
        return dropping_on_failure([&] { return flow_recv(*w); });
    }

    int flow_recv(workdata_in& w) {
        core_session* found = by_sid(w.session);
        if (!found || !found->base->is_open())
            return 1;
        core_session& cs = *found;
        auto r = parse::packet_body_reader(w.packet);
        r.seek(w.unread);
        uint8_t type;
        uint16_t len;
        userdata_chunk prev;
        bool havePrev = false, back = false;
        std::set<uint64_t> touched;
        bool probed = false;
        for (;;) {
            uint32_t at = r.offset();
            auto body = parse::chunk_reader::next(r, type, len);
            if (type == chunk_type::buffer_probe) {
                // The sender wants to know how much room the flow has now: it is acknowledged at once.
                uint64_t id;
                parse::read_buffer_probe(body, id);
                if (auto* f = flow_by_id(cs.recv, id)) {
                    f->request_ack();
                    touched.insert(id);
                    probed = true;
                }
                continue;
            }
            if (type != chunk_type::userdata && type != chunk_type::next_userdata) {
                back = type != 0;
                w.unread = at;
                break;
            }
            userdata_chunk c;
            if (type == chunk_type::userdata) {
                parse::read_userdata(body, c);
            } else {
                if (!havePrev) {
                    // It names no flow: the rest of the packet is not read.
                    LOG(ERROR) << "Receive a workdata_in packet with first chunk is NextUserData";
                    break;
                }
                c.flow_id = prev.flow_id;
                c.sequenceId = prev.sequenceId + 1;
                c.fsn_offset = prev.fsn_offset + 1;
                parse::read_next_userdata(body, c);
            }
            prev = c;
            havePrev = true;
            on_fragment(cs, c);
            touched.insert(c.flow_id);
        }
        if (!touched.empty())
            on_data_packet(cs, touched, probed);
        if (back) {
            workdata_in_q_.push(&w);
            dispatcher_.input.process_all();
            return 0;
        }
        end_of_packet(cs);
        return 1;
    }

    void on_fragment(core_session& cs, const userdata_chunk& c) {
        auto& f = cs.recv[c.flow_id];
        if (!f) {
            if (cs.recv.size() > RecvFlows::max_flows) {
                cs.recv.erase(c.flow_id);
                refuse_unadmitted(cs, c);
                return;
            }
            impl::flow_options o;
            o.session_id = cs.base->sid;
            o.flow_id = c.flow_id;
            o.budget = &cs.recv_budget;
            f = std::make_unique<impl::recv_flow>(env_, o);
        }
        const uint64_t duplicates = f->duplicates();
        f->on_fragment(c);
        counters.duplicates_received += f->duplicates() - duplicates;
        if (f->state() == impl::flow::S_LINGER)
            host_linger(cs, 1, c.flow_id, *f);
        if (f->has_message())
            flow_news(recv_outret_q_, recv_notify_, cs, c.flow_id, false);
    }

    // A far end that holds every receive-flow slot of the session open hears that a further flow is
    // refused, with the fragment acknowledged as for any refused flow, so that it closes that flow instead
    // of sending it for ever. Nothing of the flow is kept: each fragment it sends again is answered alike.
    void refuse_unadmitted(core_session& cs, const userdata_chunk& c) {
        LOG(WARNING) << "Too many flows in session " << cs.base->sid << ", flow " << c.flow_id << " refused";
        flow_exception_chunk refusal;
        refusal.flow_id = c.flow_id;
        ack_info a;
        a.flow_id = c.flow_id;
        a.cumulativeAck = c.sequenceId;
        send_session(cs, [&](generate::packet_writer& pw) {
            add_chunk(pw, chunk_type::flow_exception, refusal, generate::write_flow_exception);
            add_chunk(pw, chunk_type::ack_ranges, a,
                      [](generate::byte_writer& w, const ack_info& i) { generate::write_ack(w, i, false); });
            return true;
        });
    }

    // The notification stage of receive flows: each complete message, in order, becomes a message object
    // for the owner.
    int notify_recv_flow(flow_outret* r) {
        core_session* cs = by_sid(r->session);
        impl::recv_flow* f = cs ? flow_by_id(cs->recv, r->flow) : nullptr;
        if (!f)
            return 1;
        while (f->has_message()) {
            std::vector<uint8_t> bytes;
            if (!f->take_message(bytes))
                break;
            deliver(*cs, *f, bytes);
        }
        return 1;
    }

    void flow_news(impl::cache_queue<flow_outret>& q, terminal_stage<flow_outret>& stage, core_session& cs,
                   uint64_t flow, bool exception) {
        hand_on(q, stage.input, [&](flow_outret& r) {
            r.session = cs.base->sid;
            r.flow = flow;
            r.exception = exception;
        });
    }

    void send_flow_news(core_session& cs, uint64_t flow, bool exception) {
        flow_news(send_outret_q_, send_notify_, cs, flow, exception);
    }

    // The notification stage of send flows: a flow that is closing (the far end refused it, or its owner
    // closed it and it has not ended yet) reports that first, with the far end's code or 0, then the fate
    // of each finished message in the order the flow finished them.
    int notify_send_flow(flow_outret* r) {
        core_session* cs = by_sid(r->session);
        impl::send_flow* f = cs ? flow_by_id(cs->send, r->flow) : nullptr;
        if (!f)
            return 1;
        uint64_t owner = cs->wire_to_owner[r->flow];
        if (r->exception || f->state() == impl::flow::S_CLOSING) {
            auto n = std::make_unique<stacknotify_flowexc>();
            n->errcode = static_cast<int32_t>(f->exception_code());
            n->flow = owner;
            notify(*cs, std::move(n));
        }
        for (auto& [m, code] : f->notifications()) {
            auto n = std::make_unique<stacknotify_writemsg>();
            n->errcode = static_cast<int32_t>(code);
            n->serial = static_cast<int32_t>(m->id);
            n->flow = owner;
            notify(*cs, std::move(n));
        }
        f->notifications().clear();
        return 1;
    }

    void deliver(core_session& cs, impl::recv_flow& f, const std::vector<uint8_t>& bytes) {
        rtmfpstack::Message* m = msg_alloc_ ? msg_alloc_() : nullptr;
        if (!m)
            return;
        m->resize(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(m->buffer(), bytes.data(), bytes.size());
        if (cs.recv_announced.insert(f.id()).second) {
            auto n = std::make_unique<stacknotify_firstreadmsg>();
            n->message.reset(m);
            n->recv_flow_id = f.id();
            n->flow_kind = static_cast<uint32_t>(f.metadata_kind());
            auto owner = cs.wire_to_owner.find(f.associated_flow_id());
            n->associated_flow = owner == cs.wire_to_owner.end() ? -1 : static_cast<int64_t>(owner->second);
            notify(cs, std::move(n));
            return;
        }
        auto n = std::make_unique<stacknotify_readmsg>();
        n->message.reset(m);
        n->recv_flow_id = f.id();
        notify(cs, std::move(n));
    }

    // A flow that asked to be acknowledged at once (a gap, its end, its first fragment, a duplicate) is;
    // otherwise every second packet is, and a lone packet after half a retransmission time-out. A stack
    // set to delay its acknowledgements answers only a Buffer Probe at once.
    void on_data_packet(core_session& cs, const std::set<uint64_t>& flows, bool probed) {
        ++cs.packets_unacked;
        bool now = probed;
        for (uint64_t id : flows) {
            auto* f = flow_by_id(cs.recv, id);
            now |= f && f->ack_now() && !env_.settings.delayed_acks;
        }
        if (now || cs.packets_unacked > 1) {
            send_acks(cs);
            return;
        }
        if (!cs.ack_hosted)
            host_delayed_ack(cs);
    }

    // Writes the pending acknowledgements of all receive flows, as many packets as they need.
    void send_acks(core_session& cs) {
        for (bool more = true; more;) {
            bool wrote = false;
            send_session(cs, [&](generate::packet_writer& pw) {
                wrote = add_acks(cs, pw, more);
                return wrote;
            });
            more &= wrote;
        }
    }

    // Writes into `pw` the acknowledgements of the receive flows that have one ready and that fit;
    // `more` tells whether some did not. Once none is left the packets received are acknowledged.
    bool add_acks(core_session& cs, generate::packet_writer& pw, bool& more) {
        more = false;
        bool wrote = false;
        for (auto& [id, f] : cs.recv) {
            if (!f->ack_ready())
                continue;
            // A refused flow's every acknowledgement comes with the refusal, so that a sender that lost
            // one report hears it again with the acknowledgement of whatever it sends next.
            flow_exception_chunk refusal;
            refusal.flow_id = id;
            refusal.code = f->exception_code();
            bool refused = f->state() == impl::flow::S_REFUSED;
            uint32_t reserved =
                refused ? 3 + generate::bit7var_size(id) + generate::bit7var_size(refusal.code) : 0;
            uint32_t room = pw.writer().room();
            ack_info a;
            bool bitmap;
            if (!f->take_ack_if_fits(room > 3 + reserved ? room - 3 - reserved : 0, a, bitmap)) {
                more = true;
                continue;
            }
            wrote = true;
            if (refused)
                add_chunk(pw, chunk_type::flow_exception, refusal, generate::write_flow_exception);
            add_chunk(
                pw, bitmap ? chunk_type::ack_bitmap : chunk_type::ack_ranges, a,
                [&](generate::byte_writer& w, const ack_info& i) { generate::write_ack(w, i, bitmap); });
        }
        // All acknowledged: a delayed acknowledgement still waiting is stale, the next lone packet
        // waits afresh.
        if (!more) {
            cs.packets_unacked = 0;
            cs.ack_hosted = false;
        }
        return wrote;
    }

    // The messages whose fate is known reach the owner; finished closed flows go.
    void flush_written(core_session& cs) {
        for (auto it = cs.send.begin(); it != cs.send.end();) {
            auto& f = *it->second;
            uint64_t owner = cs.wire_to_owner[it->first];
            if (!f.notifications().empty())
                send_flow_news(cs, it->first, false);
            // A lingering flow stays until its linger is over; one closed by an exception goes once
            // nothing of it is outstanding.
            if (f.state() == impl::flow::S_LINGER)
                host_linger(cs, 0, it->first, f);
            if (f.exception_closed() && f.finished()) {
                cs.owner_to_wire.erase(owner);
                cs.wire_to_owner.erase(it->first);
                it = cs.send.erase(it);
                continue;
            }
            ++it;
        }
    }

    // Fills packets with flow data while the congestion window gives credit.
    void pump(core_session& cs) {
        hand_on(flow_out_q_, send_merge_.input, [&](flow_out& r) { r.session = cs.base->sid; });
    }

    // The send merge: one pass over a session's send flows, starting where the last pass that ran out of
    // credit stopped, so that one busy flow cannot starve the others. A data packet with room left carries
    // the acknowledgements that are due.
    int merge_send(flow_out* r) {
        core_session* found = by_sid(r->session);
        if (!found)
            return 1;
        core_session& cs = *found;
        SessionBase& s = *cs.base;
        if (!s.sess || !s.is_open_or_closing() || cs.send.empty())
            return 1;
        // The window is weighed against what the flows have in flight, whatever acknowledgements,
        // time-outs or abandoned messages took out of it since the last pass.
        uint32_t flying = 0;
        for (auto& [id, f] : cs.send)
            flying += f->in_flight();
        cs.cc.set_in_flight(flying);
        if (flying == 0)
            note_burst(cs);
        auto start = cs.send.lower_bound(cs.send_ring);
        if (start == cs.send.end())
            start = cs.send.begin();
        auto it = start;
        bool stopped = false;
        do {
            impl::send_flow& f = *it->second;
            const uint64_t resent = f.resent();
            bool first = true;
            while (f.has_data(first)) {
                if (cs.cc.credit() == 0 && !cs.probe_credit) {
                    stopped = true;
                    break;
                }
                bool produced = false;
                send_session(cs, [&](generate::packet_writer& pw) {
                    userdata_chunk c;
                    while ((cs.cc.credit() > 0 || cs.probe_credit) && pw.writer().room() > 3 &&
                           f.next_chunk(pw.writer().room() - 3, first, c) == impl::send_flow::produced) {
                        add_chunk(pw, chunk_type::userdata, c,
                                  [](generate::byte_writer& w, const userdata_chunk& u) {
                                      generate::write_userdata(w, u, false);
                                  });
                        if (cs.cc.credit() == 0)
                            cs.probe_credit = false;
                        cs.cc.take(1);
                        produced = true;
                        first = false;
                        if (!f.has_data(false))
                            break;
                    }
                    bool more;
                    if (produced && pw.writer().room() > 53 && cs.packets_unacked > 0)
                        add_acks(cs, pw, more);
                    return produced;
                });
                if (!produced)
                    break;
                cs.last_progress = env_.now();
            }
            counters.fragments_resent += f.resent() - resent;
            if (stopped)
                break;
            if (++it == cs.send.end())
                it = cs.send.begin();
        } while (it != start);
        cs.send_ring = it->first;
        cs.probe_credit = false;
        if (!cs.timeout_hosted && outstanding(cs))
            host_flows_timeout(cs);
        return 1;
    }

    // ---- handshake management ----

    // From the start of its handshake until it leaves it, one record per initiator session circulates
    // between the handshake hosting stage and the handshake manager, due at the nearer of the
    // handshake's retransmission and life deadlines.
    void host_handshake(core_session& cs, int32_t delay) {
        hand_on(hsmgr_hosting_q_, hsmgr_hosting_.input, [&](impl::delay_hosting& d) {
            d.session = cs.base->sid;
            d.delay = delay;
        });
    }

    // A session that left its handshake (opened or failed) is looked at at once.
    void hsmgr_rule(impl::delay_hosting& d) {
        core_session* cs = by_sid(d.session);
        if (!cs || (cs->base->initiator && cs->base->state >= SessionBase::S_FAILED) ||
            (!cs->base->initiator && cs->base->state != SessionBase::S_UNKNOWN))
            d.delay = 0;
    }

    int manage_handshake(impl::delay_hosting* d) {
        core_session* cs = by_sid(d->session);
        if (!cs)
            return 1;
        SessionBase& s = *cs->base;
        uint32_t state = s.state;
        // An opened session is in the session manager's hands already.
        if (state >= SessionBase::S_OPEN)
            return 1;
        if (!s.initiator && state == SessionBase::S_UNKNOWN) {
            auto now = env_.now();
            if (!s.p_hs->life_deadline().reached(now)) {
                d->delay = s.p_hs->life_deadline().ms_left(now);
                handshake_manager_.back.push(d);
                return 0;
            }
            // Its owner never bound it.
            finish(*cs, reason_far_closed);
            return 1;
        }
        if (state >= SessionBase::S_IHELLO_SENT && state <= SessionBase::S_KEYING_SENT) {
            auto now = env_.now();
            if (!s.p_hs->life_deadline().reached(now)) {
                if (s.p_hs->retransmission_deadline().ms_left(now) <= 0) {
                    s.p_hs->resent();
                    if (s.state == SessionBase::S_IHELLO_SENT)
                        send_ihello(*cs);
                    else if (s.state == SessionBase::S_KEYING_SENT)
                        send_keying(*cs);
                }
                d->delay = std::min(s.p_hs->retransmission_deadline().ms_left(now),
                                    s.p_hs->life_deadline().ms_left(now));
                handshake_manager_.back.push(d);
                return 0;
            }
            finish(*cs, reason_timeout);
            return 1;
        }
        uint32_t reason = s.close_reason;
        if (state == SessionBase::S_FAILED && reason == 0)
            reason = reason_handshake;
        finish(*cs, static_cast<int32_t>(reason));
        return 1;
    }

    // ---- session management ----

    // From shortly after its opening until it ends, one record per session circulates between the
    // session hosting stage and the session manager.
    void host_session(core_session& cs) {
        hand_on(sessmgr_hosting_q_, sessmgr_hosting_.input, [&](impl::delay_hosting& d) {
            d.session = cs.base->sid;
            d.delay = 100;
        });
    }

    // A session that failed or ended is looked at at once.
    void sessmgr_rule(impl::delay_hosting& d) {
        core_session* cs = by_sid(d.session);
        if (!cs || !cs->base->sess || cs->base->state == SessionBase::S_CLOSED)
            d.delay = 0;
    }

    int manage_session(impl::delay_hosting* d) {
        core_session* cs = by_sid(d->session);
        if (!cs || !cs->base->sess)
            return 1;
        SessionBase& s = *cs->base;
        if (!s.is_open_or_closing())
            return 1;
        auto now = env_.now();
        if (s.sess->idle_deadline().reached(now)) {
            finish(*cs, s.state == SessionBase::S_FARCLOSING ? reason_far_close_late : reason_timeout);
            return 1;
        }
        int32_t idle = s.sess->idle_deadline().ms_left(now);
        if (s.state == SessionBase::S_FARCLOSING) {
            d->delay = idle;
        } else {
            if (s.sess->keepalive_deadline().reached(now)) {
                // Only the end that opened a session keeps it alive; the other end only watches.
                if (s.state == SessionBase::S_CLOSING)
                    send_control(*cs, chunk_type::close_request);
                else if (s.is_open() && s.initiator)
                    send_control(*cs, chunk_type::ping);
                s.sess->rearm_keepalive();
            }
            d->delay = std::min(s.sess->keepalive_deadline().ms_left(now), idle);
        }
        session_manager_.back.push(d);
        return 0;
    }

    // ---- flow linger ----

    // A flow that entered its linger is hosted once until its deadline. Until then a lingering receive
    // flow still acknowledges a retransmitted final fragment and a lingering send flow ignores
    // acknowledgements.
    void host_linger(core_session& cs, uint32_t direction, uint64_t id, const impl::flow& f) {
        if (!cs.linger_hosted.insert({direction, id}).second)
            return;
        hand_on(linger_hosting_q_, linger_hosting_.input, [&](impl::delay_hosting& d) {
            d.key = direction;
            d.flow = id;
            d.session = cs.base->sid;
            d.delay = f.linger_deadline().ms_left(env_.now());
        });
    }

    // A session no longer open keeps its flows until it is freed: its records come back at once.
    void linger_rule(impl::delay_hosting& d) {
        core_session* cs = by_sid(d.session);
        if (!cs || !cs->base->is_open())
            d.delay = 0;
    }

    int manage_linger(impl::delay_hosting* d) {
        core_session* cs = by_sid(d->session);
        if (!cs || !cs->base->is_open())
            return 1;
        uint32_t direction = d->key & 1;
        impl::flow* f = direction == 0 ? static_cast<impl::flow*>(flow_by_id(cs->send, d->flow))
                                       : flow_by_id(cs->recv, d->flow);
        if (f && f->state() == impl::flow::S_LINGER) {
            int32_t left = f->linger_deadline().ms_left(env_.now());
            if (left >= 1) {
                d->delay = left;
                linger_manager_.back.push(d);
                return 0;
            }
            if (direction == 0) {
                auto owner = cs->wire_to_owner.find(d->flow);
                if (owner != cs->wire_to_owner.end()) {
                    cs->owner_to_wire.erase(owner->second);
                    cs->wire_to_owner.erase(owner);
                }
                cs->send.erase(d->flow);
            } else {
                cs->recv_announced.erase(d->flow);
                cs->recv.erase(d->flow);
            }
        }
        cs->linger_hosted.erase({direction, d->flow});
        return 1;
    }

    // ---- send flow retransmission ----

    static bool outstanding(core_session& cs) {
        for (auto& [id, f] : cs.send)
            if (f->active_size() > 0 || f->has_data(false))
                return true;
        return false;
    }

    // A send pass that finds nothing in flight and data to send begins a burst: what the window lets
    // it send at once decides whether the burst takes one flight.
    void note_burst(core_session& cs) {
        for (auto& [id, f] : cs.send)
            if (f->has_data(false)) {
                ++counters.bursts;
                counters.burst_window_sum += cs.cc.window();
                counters.burst_credit_sum += cs.cc.credit();
                counters.burst_window_min = std::min(counters.burst_window_min, cs.cc.window());
                return;
            }
    }

    // The send flows' retransmission time-out: the session's RTO and a margin for the far end's delayed
    // acknowledgement.
    std::chrono::milliseconds retransmission_timeout(const SessionBase& s) const {
        return std::chrono::milliseconds(
            std::min(s.sess->rto() + 150, env_.settings.max_retransmission_timeout));
    }

    // While a session's send flows hold data not yet acknowledged, one record circulates between the
    // flows-timeout hosting stage and its manager; it stops when nothing is outstanding.
    void host_flows_timeout(core_session& cs) {
        cs.timeout_hosted = true;
        cs.retransmission_ms = retransmission_timeout(*cs.base).count();
        hand_on(timeout_hosting_q_, timeout_hosting_.input, [&](impl::delay_hosting& d) {
            d.session = cs.base->sid;
            d.key = 0;
            d.delay =
                static_cast<int32_t>(std::min<int64_t>(probe_timeout(cs).count(), cs.retransmission_ms));
        });
    }

    // The receive flows' delayed acknowledgement shares the hosting stage, told apart by bit 0 of the key.
    void host_delayed_ack(core_session& cs) {
        cs.ack_hosted = true;
        uint32_t generation = ++cs.ack_generation;
        hand_on(timeout_hosting_q_, timeout_hosting_.input, [&](impl::delay_hosting& d) {
            d.session = cs.base->sid;
            d.key = 1 | (generation << 1);
            d.delay = static_cast<int32_t>(env_.settings.delayed_acks ? env_.settings.delayed_ack_ms
                                                                      : cs.base->sess->rto() / 2);
        });
    }

    int delayed_ack(impl::delay_hosting* d) {
        core_session* cs = by_sid(d->session);
        if (!cs || !cs->ack_hosted || (d->key >> 1) != cs->ack_generation)
            return 1;
        cs->ack_hosted = false;
        if (cs->base->is_open() && cs->packets_unacked > 0)
            send_acks(*cs);
        return 1;
    }

    void timeout_rule(impl::delay_hosting& d) {
        core_session* cs = by_sid(d.session);
        if (!cs || !cs->base->sess || !cs->base->is_open_or_closing())
            d.delay = 0;
    }

    // How long acknowledgements may stop while data is in flight before one fragment goes as a probe
    // (twice the smoothed round trip, at least 10 ms, as RFC 8985's tail loss probe has it). A receiver
    // that acknowledges every second packet holds the acknowledgement of a lone one back for up to
    // 200 ms; when the window has no room for a second packet, or the one after a hole is the last one
    // sent, the probe gets the acknowledgement that finds the loss, long before the time-out.
    std::chrono::milliseconds probe_timeout(const core_session& cs) const {
        uint32_t srtt = cs.base->sess->srtt();
        if (srtt == 0xFFFFFFFF)
            return std::chrono::milliseconds(cs.retransmission_ms);
        return std::chrono::milliseconds(std::max<int64_t>(2 * int64_t(srtt), 10));
    }

    // The probe is one fragment beyond the window, then a Buffer Probe for each flow with data in
    // flight, which the far end answers at once with the flow's acknowledgement: after acknowledgements
    // that were lost, or beside a lone packet that a delaying receiver holds back.
    void send_probe(core_session& cs) {
        cs.probed = true;
        std::vector<uint64_t> probed;
        for (auto& [id, f] : cs.send)
            if (f->probe())
                probed.push_back(id);
        if (probed.empty())
            return;
        cs.probe_credit = true;
        pump(cs);
        send_session(cs, [&](generate::packet_writer& pw) {
            for (uint64_t id : probed)
                if (pw.writer().room() > 3 + generate::bit7var_size(id))
                    add_chunk(pw, chunk_type::buffer_probe, id, generate::write_buffer_probe);
        });
    }

    // Nothing acknowledged nor sent for a retransmission time-out: what is in flight goes again under
    // a restarted congestion window. Before that, a probe.
    int manage_flows_timeout(impl::delay_hosting* d) {
        if (d->key & 1)
            return delayed_ack(d);
        core_session* cs = by_sid(d->session);
        if (!cs)
            return 1;
        SessionBase& s = *cs->base;
        if (!s.sess || !s.is_open_or_closing() || s.state == SessionBase::S_FARCLOSING || !outstanding(*cs)) {
            cs->timeout_hosted = false;
            return 1;
        }
        auto now = env_.now();
        auto rto = std::chrono::milliseconds(cs->retransmission_ms);
        auto quiet = now - cs->last_progress;
        if (quiet < rto) {
            // Until the probe has gone, the record comes back when it is due; after it, as often, to see
            // whether acknowledgements moved on and another may go.
            auto probe = probe_timeout(*cs);
            if (!cs->probed && quiet >= probe) {
                send_probe(*cs);
                quiet = env_.now() - cs->last_progress;
            }
            auto wait =
                std::min<impl::steady_time::duration>(rto - quiet, cs->probed ? probe : probe - quiet);
            d->delay =
                static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1);
            timeout_manager_.back.push(d);
            return 0;
        }
        bool any = false;
        for (auto& [id, f] : cs->send)
            any |= f->on_timeout();
        if (any) {
            ++counters.retransmission_timeouts;
            cs->cc.on_timeout();
            cs->cc.set_in_flight(0);
            cs->probed = false;
            cs->retransmission_ms =
                impl::backed_off_ms(cs->retransmission_ms, env_.settings.max_retransmission_timeout);
            cs->last_progress = now;
            pump(*cs);
        }
        d->delay = static_cast<int32_t>(cs->retransmission_ms);
        timeout_manager_.back.push(d);
        return 0;
    }

    static constexpr size_t max_sessions_per_peer = 64;
    static constexpr int32_t receive_retry_ms = 5000;
    impl::steady_time next_summary_{};

    // Declared before the I/O service and everything holding sockets: it outlives them all.
    impl::readiness ready_;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> working_;
    uint64_t send_failures_ = 0, refused_sessions_ = 0;

    impl::stack_env env_;
    Interface_Notify_Queue* notify_ = nullptr;
    std::unique_ptr<Interface_Task_Queue> taskq_;
    std::function<rtmfpstack::Message*()> msg_alloc_;

    // The stages and the queues that feed them. A stage handles one record at a time and runs the stages
    // it pushes into at once, so that a datagram or an owner's task goes all the way inside one step:
    //   received datagram: decrypt_ -> dispatcher_ -> initiator_ and responder_ (handshake chunks),
    //     session_stage_ (pings, closes), flow_send_ (acknowledgements, flow exceptions) and flow_recv_
    //     (user data, then back to dispatcher_ for the chunks after it) -> recv_notify_
    //   owner task: task_dispatcher_ (refused ones to task_failure_) -> send_merge_, session_control_
    //   sessions opened and ended: session_control_; messages written and flows refused: send_notify_
    //   every outgoing packet: encrypt_ -> netio_send_, and once its send has completed sent_
    //   timed work: a hosting stage and its manager each for handshakes, sessions, send-flow time-outs
    //     with delayed acknowledgements, and flow linger; a hosting stage that reads the socket again
    //     after a receive failed
    // Records come from pools and go back to them. Each socket has one receive posted at a time, which
    // reads a bounded batch, so what a peer sends waits in the socket's buffer, not in a queue of ours.
    impl::single_element_queue_t<handshake_init> handshake_init_q_;
    impl::single_element_queue_t<handshake_resp> handshake_resp_q_;
    terminal_stage<handshake_init> initiator_{handshake_init_q_,
                                              [this](handshake_init* h) { return on_handshake_init(h); }};
    terminal_stage<handshake_resp> responder_{handshake_resp_q_,
                                              [this](handshake_resp* h) { return on_handshake_resp(h); }};
    impl::cache_queue<session_event> session_event_q_;
    terminal_stage<session_event> session_control_{session_event_q_,
                                                   [this](session_event* e) { return on_session_event(e); }};
    impl::cache_single_element_queue_t<session_msg> session_q_;
    terminal_stage<session_msg> session_stage_{session_q_,
                                               [this](session_msg* m) { return on_session_msg(m); }};
    impl::cache_queue<flowctrl> flowctrl_q_;
    terminal_stage<flowctrl> flow_send_{flowctrl_q_, [this](flowctrl* c) { return on_flowctrl(c); }};
    impl::cache_queue<flow_out> flow_out_q_;
    terminal_stage<flow_out> send_merge_{flow_out_q_, [this](flow_out* r) { return merge_send(r); }};
    impl::cache_queue<flow_outret> send_outret_q_;
    impl::cache_queue<flow_outret> recv_outret_q_{send_outret_q_.pool()};
    terminal_stage<flow_outret> send_notify_{send_outret_q_,
                                             [this](flow_outret* r) { return notify_send_flow(r); }};
    terminal_stage<flow_outret> recv_notify_{recv_outret_q_,
                                             [this](flow_outret* r) { return notify_recv_flow(r); }};
    task_queue task_q_, failed_task_q_;
    terminal_stage<stack_async_op_task> task_failure_{
        failed_task_q_, [this](stack_async_op_task* t) { return task_failed(t); }};
    terminal_stage<stack_async_op_task> task_dispatcher_{
        task_q_, [this](stack_async_op_task* t) { return dispatch_task(t); }};
    impl::cache_queue<nameresolve> nameresolve_q_;
    terminal_stage<nameresolve> resolved_{nameresolve_q_, [this](nameresolve* r) { return on_resolved(r); }};
    impl::cache_queue<datagram_in> recv_q_;
    impl::cache_single_element_queue_t<datagram_in> decrypt_q_{recv_q_.pool()};
    terminal_stage<datagram_in> iorecv_{recv_q_, [this](datagram_in* d) { return on_receive_done(d); }};
    std::set<datagram_in*> posted_;
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(65536);  // one read, up to a whole UDP message
    std::deque<datagram_in*> retry_waiting_;
    impl::cache_queue<workdata_in> workdata_in_q_;
    impl::cache_queue<workdata_in> flow_recv_q_{workdata_in_q_.pool()};
    terminal_stage<workdata_in> flow_recv_{flow_recv_q_, [this](workdata_in* w) { return flow_recv_one(w); }};
    terminal_stage<workdata_in> dispatcher_{workdata_in_q_,
                                            [this](workdata_in* w) { return dispatch_one(w); }};
    pipe_stage<datagram_in, workdata_in> decrypt_{decrypt_q_,
                                                  [this](datagram_in* d) { return decrypt_one(d); }};
    impl::cache_queue<datagram_out> datagram_out_q_;
    terminal_stage<datagram_out> netio_send_{datagram_out_q_,
                                             [this](datagram_out* d) { return start_send(d); }};
    impl::cache_queue<datagram_out> sent_q_{datagram_out_q_.pool()};
    terminal_stage<datagram_out> sent_{sent_q_, [this](datagram_out* d) { return on_sent(d); }};
    std::set<datagram_out*> sending_;
    std::vector<datagram_out*> outgoing_;
    bool gso_ = true;  // until the system refuses segmented sends
    impl::cache_queue<workdata_out> workdata_out_q_;
    pipe_stage<workdata_out, datagram_out> encrypt_{workdata_out_q_,
                                                    [this](workdata_out* w) { return encrypt_one(w); }};
    impl::cache_queue<impl::delay_hosting> hsmgr_hosting_q_;
    impl::cache_queue<impl::delay_hosting> hsmgr_q_{hsmgr_hosting_q_.pool()};
    impl::hosting_handler_t hsmgr_hosting_{io_, [this](impl::delay_hosting& d) { hsmgr_rule(d); }, env_.clk};
    manage_stage handshake_manager_{hsmgr_q_, [this](impl::delay_hosting* d) { return manage_handshake(d); }};
    impl::cache_queue<impl::delay_hosting> linger_hosting_q_;
    impl::cache_queue<impl::delay_hosting> linger_manage_q_{linger_hosting_q_.pool()};
    impl::hosting_handler_t linger_hosting_{io_, [this](impl::delay_hosting& d) { linger_rule(d); },
                                            env_.clk};
    manage_stage linger_manager_{linger_manage_q_,
                                 [this](impl::delay_hosting* d) { return manage_linger(d); }};
    impl::cache_queue<impl::delay_hosting> sessmgr_hosting_q_;
    impl::cache_queue<impl::delay_hosting> sessmgr_q_{sessmgr_hosting_q_.pool()};
    impl::hosting_handler_t sessmgr_hosting_{io_, [this](impl::delay_hosting& d) { sessmgr_rule(d); },
                                             env_.clk};
    manage_stage session_manager_{sessmgr_q_, [this](impl::delay_hosting* d) { return manage_session(d); }};
    impl::cache_queue<impl::delay_hosting> timeout_hosting_q_;
    impl::cache_queue<impl::delay_hosting> timeout_q_{timeout_hosting_q_.pool()};
    impl::hosting_handler_t timeout_hosting_{io_, [this](impl::delay_hosting& d) { timeout_rule(d); },
                                             env_.clk};
    manage_stage timeout_manager_{timeout_q_,
                                  [this](impl::delay_hosting* d) { return manage_flows_timeout(d); }};
    impl::cache_queue<impl::delay_hosting> recv_hosting_q_;
    impl::cache_queue<impl::delay_hosting> recv_retry_q_{recv_hosting_q_.pool()};
    impl::hosting_handler_t recv_hosting_{io_, [](impl::delay_hosting&) {}, env_.clk};
    terminal_stage<impl::delay_hosting> recv_retry_{
        recv_retry_q_, [this](impl::delay_hosting*) { return on_receive_retry(); }};
    int injected_error_ = 0;  // the error the cancelled receive ends with (tests)
    std::weak_ptr<Arena> newest_arena_;

    impl::dh_context identity_;
    bytes certificate_, peer_id_;
    impl::cookie_crypt crypt_;
    std::unique_ptr<Decryption> default_dec_ = Decryption::with_default_key();
    std::unique_ptr<Encryption> default_enc_ = Encryption::with_default_key();
    impl::ccc::v1 cc_template_;

    // What the receive flows of all sessions hold; declared before the sessions, which give it back.
    impl::byte_budget recv_budget_{0, env_.settings.stack_recv_buffer, nullptr};
    std::map<uint32_t, std::unique_ptr<core_session>> sessions_;
    std::map<bytes, uint32_t, decltype(&impl::tag_less)> hs_index_{&impl::tag_less};
    std::set<uint32_t> doomed_;
};

}  // namespace

std::unique_ptr<Core_Interface> make_v1(const impl::stack_settings& settings, const impl::clock* clk) {
    return std::make_unique<v1>(settings, clk);
}

void register_v1() {
    static const bool registered = [] {
        register_core(1, 1, [](const impl::stack_settings& s) { return make_v1(s); });
        return true;
    }();
    (void)registered;
}

const core_counters* counters_of(const Core_Interface& core) {
    auto* c = dynamic_cast<const v1*>(&core);
    return c ? &c->counters : nullptr;
}

bool timed_work_due(const Core_Interface& core) {
    auto* c = dynamic_cast<const v1*>(&core);
    return c && c->timed_work_due();
}

void fail_receive(Core_Interface& core, int error) {
    if (auto* c = dynamic_cast<v1*>(&core))
        c->fail_receive(error);
}

}  // namespace rtmfplib::stack_core::st
