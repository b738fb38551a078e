// The whole stack (interface, core, protocol) against the independent Python reference peer and
// against itself, over UDP on 127.0.0.1.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "source/rtmfpstack/include/stack_core.h"
#include "source/rtmfpstack/sources/flow_containers.h"
#include "source/rtmfpstack/sources/stack_v1.h"
#include "tests/source/rtmfpstack/LossyRelay.h"
#include "tests/source/rtmfpstack/ReferencePeerProcess.h"

#include "tests/support/MissingTool.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own count of the bytes allocated and not freed (its allocator replaces malloc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace rtmfplib;
using rtmfp_test::LossyRelay;
using rtmfp_test::ReferencePeer;
using rtmfp_test::referencePeerUsable;

namespace {

impl::stack_settings quickSettings() {
    impl::stack_settings s;
    s.base_unit = 5;
    s.keepalive_interval = 100;
    s.first_retransmission = 50;
    s.bind_address_v4 = "127.0.0.1";
    s.bind_address_v6 = "::1";
    return s;
}

// A stack whose core the test can still look at.
struct Stack {
    explicit Stack(const impl::stack_settings& s = quickSettings(), const impl::clock* clk = nullptr) {
        auto c = stack_core::st::make_v1(s, clk);
        core = c.get();
        stack = std::make_unique<stack_if::st::v1>(std::move(c));
    }
    // A stack made elsewhere (through the registry); its core is not looked at.
    explicit Stack(rtmfpstack* made) : stack(made) {}
    const stack_core::st::core_counters& counters() const { return *stack_core::st::counters_of(*core); }
    rtmfpstack::Message* message(const std::vector<uint8_t>& bytes) {
        auto* m = stack->create_message();
        m->resize(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(m->buffer(), bytes.data(), bytes.size());
        return m;
    }
    Core_Interface* core = nullptr;
    std::unique_ptr<rtmfpstack> stack;
};

// Records what one session's listener heard.
struct Events : rtmfpstack_events {
    std::vector<int32_t> connects, closes;
    std::vector<std::pair<int32_t, uint64_t>> flowClosed;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> messages;
    std::vector<std::pair<uint64_t, uint32_t>> written;
    std::function<bool(rtmfpstack::Session*)> acceptor;

    bool on_accept(const stack_address*, const uint8_t*, rtmfpstack::Session* s) override {
        return acceptor && acceptor(s);
    }
    void on_connect(int32_t code) override { connects.push_back(code); }
    void on_close(int32_t reason) override { closes.push_back(reason); }
    void on_flow_closed(int32_t code, uint64_t flow) override { flowClosed.emplace_back(code, flow); }
    void on_flow_open(uint64_t, const uint32_t*) override {}
    void on_message(uint64_t flow, rtmfpstack::Message* m, uint32_t) override {
        messages.emplace_back(flow, std::vector<uint8_t>(m->data(), m->data() + m->size()));
        m->release();
    }
    void on_written(uint64_t flow, uint32_t status) override { written.emplace_back(flow, status); }
};

// Steps the stacks until `done` holds; false when it did not within a generous bound (a peer that
// went away), never a pacing.
bool stepUntil(std::initializer_list<Stack*> stacks, const std::function<bool()>& done,
               std::chrono::seconds bound = std::chrono::seconds(90)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        uint32_t work = 0;
        for (Stack* s : stacks) {
            int status = 0;
            work += s->stack->poll(&status);
        }
        if (!work)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads the reference peer's lines while stepping until one starts with `prefix`.
bool awaitLine(std::initializer_list<Stack*> stacks, ReferencePeer& peer, const std::string& prefix,
               std::string* found = nullptr) {
    std::string l;
    return stepUntil(stacks, [&] {
        while (peer.try_line(l))
            if (l.rfind(prefix, 0) == 0) {
                if (found)
                    *found = l;
                return true;
            }
        return false;
    });
}

std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += d[p[i] >> 4];
        out += d[p[i] & 15];
    }
    return out;
}

std::string url(int port) {
    return "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
}

// A started reference server: its port and peer id.
struct Server {
    explicit Server(std::vector<std::string> extra = {}) : peer(args(extra)) {
        port = peer.port();
        std::string l = peer.line();
        if (l.rfind("ID ", 0) == 0)
            id = l.substr(3);
    }
    static std::vector<std::string> args(std::vector<std::string> extra) {
        std::vector<std::string> a = {"--rounds", "400000", "--seconds", "60"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    ReferencePeer peer;
    int port = 0;
    std::string id;
};

rtmfpstack::Session* connectTo(Stack& st, Events& ev, int port) {
    auto* s = st.stack->create_session();
    EXPECT_EQ(s->set_listener(&ev), 0);
    EXPECT_EQ(s->connect(url(port).c_str()), 0);
    return s;
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Writes `text` on `flow` of `s`, the first write of a flow opening it.
int writeText(rtmfpstack::Session* s, Stack& st, uint64_t flow, const std::string& text, bool first) {
    int32_t kind = 0x82;
    return s->write(flow, st.message(std::vector<uint8_t>(text.begin(), text.end())),
                    first ? &kind : nullptr);
}

// Reads the peer's lines without stepping any stack until one starts with `prefix`.
bool readUntil(ReferencePeer& peer, const std::string& prefix) {
    std::string l;
    while (!(l = peer.line()).empty())
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// One stack with a session open to a reference server of its own.
struct Connected {
    explicit Connected(const impl::stack_settings& settings = quickSettings()) : st(settings) {}
    ~Connected() {
        for (auto* session : {incoming, s})
            if (session)
                session->release();
    }
    // Takes the sessions that peers open toward this stack.
    void acceptPeers() {
        ev.acceptor = [this](rtmfpstack::Session* in) {
            incoming = in;
            in->set_listener(&incomingEv);
            return true;
        };
    }
    // Connects to the server, or to `port` when a relay stands in front of it.
    void open(int port = 0) {
        ASSERT_GT(server->port, 0);
        s = connectTo(st, ev, port ? port : server->port);
        ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.connects.empty(); }));
        ASSERT_EQ(ev.connects, std::vector<int32_t>{0});
    }
    int write(uint64_t flow, const std::string& text, bool first) {
        return writeText(s, st, flow, text, first);
    }
    // Where peers reach this stack, and the peer id by which they name it.
    std::string address() const { return "127.0.0.1:" + std::to_string(st.counters().local_port); }
    std::string peerId() const { return hex(s->near_peer_id(), 32); }
    // The reference peer's arguments for a session to this stack at `at` that sends "echo this back".
    std::vector<std::string> initiator(const std::string& at, std::vector<std::string> extra = {}) const {
        std::vector<std::string> a = {"--connect", at,          "--peer-id", peerId(),    "--rounds",
                                      "400",       "--seconds", "30",        "--message", "echo this back"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // Sends back the first message of the session a peer opened, and waits until the peer has it.
    void echoTo(ReferencePeer& peer) {
        ASSERT_TRUE(stepUntil({&st}, [&] { return !incomingEv.messages.empty(); }));
        auto [flow, bytes] = incomingEv.messages.front();
        ASSERT_EQ(incoming->write_kind(flow, st.message(bytes), 2), 0);
        ASSERT_TRUE(awaitLine({&st}, peer, "ECHOED"));
    }

    std::unique_ptr<Server> server = std::make_unique<Server>();
    Stack st;
    Events ev;
    rtmfpstack::Session* s = nullptr;
    Events incomingEv;
    rtmfpstack::Session* incoming = nullptr;
};

// A UDP socket on 127.0.0.1 that a test reads from or sends with.
struct UdpSocket {
    UdpSocket() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~UdpSocket() { close(fd); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    bool sendTo(uint16_t to, const void* data, size_t n) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        return sendto(fd, data, n, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == static_cast<ssize_t>(n);
    }
    int fd = -1;
    uint16_t port = 0;
};

// Whether a UDP socket can take `port` on the loopback address of `family`; false also when the host has
// no such address.
bool canBind(int family, uint16_t port) {
    int fd = socket(family, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    int ok;
    if (family == AF_INET6) {
        int only = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        a.sin6_port = htons(port);
        ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    close(fd);
    return ok == 0;
}

// A core without the stack object around it, for what the stack object does not let through: its
// notifications reach the sessions they name, and sessions the far end opens are taken by nobody.
struct BareCore {
    explicit BareCore(const impl::stack_settings& settings, const impl::clock* clk = nullptr)
        : core(stack_core::st::make_v1(settings, clk)) {
        core->init(&notes);
        tasks = core->get_task_q();
    }
    ~BareCore() { core->shutdown(); }
    const stack_core::st::core_counters& counters() const { return *stack_core::st::counters_of(*core); }
    bool stepUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            int status = 0;
            if (core->poll(&status) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            notes.deliver([](uint32_t) -> stack_if::st::stack_if_session_st_v1* { return nullptr; });
        }
        return true;
    }
    std::unique_ptr<Core_Interface> core;
    Interface_Notify_Queue notes;
    Interface_Task_Queue* tasks = nullptr;
};

// A server session of `st` toward a socket that never answers, which gives the stack an arena to
// receive on for as long as the handshake lasts.
struct SilentServerSession {
    explicit SilentServerSession(Stack& st) : s(connectTo(st, ev, server.port)) {}
    ~SilentServerSession() { s->release(); }
    // Steps until the first IHello has arrived: by then the arena's receives are posted.
    bool receiving(Stack& st) {
        return stepUntil({&st}, [&] {
            pollfd p{server.fd, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        });
    }
    UdpSocket server;
    Events ev;
    rtmfpstack::Session* s;
};

}  // namespace

TEST(RtmfpStackCore, RegisteredAsVersionOneAndConnectsToTheReferencePeer) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server;
    ASSERT_GT(server.port, 0);
    uint32_t version = 1, generation = 1;
    int32_t kind = 0;
    auto settings = quickSettings();
    rtmfpstack* raw = make_rtmfpstack(&version, &generation, &kind, &settings);
    ASSERT_NE(raw, nullptr);
    Stack st(raw);
    Events ev;
    auto* s = connectTo(st, ev, server.port);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.connects.empty(); }));
    EXPECT_EQ(ev.connects, std::vector<int32_t>{0});
    ASSERT_TRUE(s->is_open());
    ASSERT_NE(s->far_peer_id(), nullptr);
    ASSERT_NE(s->near_peer_id(), nullptr);
    EXPECT_EQ(hex(s->far_peer_id(), 32), server.id);
    EXPECT_NE(hex(s->near_peer_id(), 32), server.id);
    // Both session nonces are those the handshake exchanged: ours as the server received it, the
    // server's as it sent it.
    std::string opened;
    ASSERT_TRUE(awaitLine({&st}, server.peer, "SESSION ", &opened));
    ASSERT_NE(s->near_nonce(), nullptr);
    ASSERT_NE(s->far_nonce(), nullptr);
    auto text = [](const std::string* n) {
        return hex(reinterpret_cast<const uint8_t*>(n->data()), n->size());
    };
    EXPECT_EQ(opened.substr(opened.find(' ', 8) + 1), text(s->near_nonce()) + " " + text(s->far_nonce()));

    // The keepalive runs while the session is quiet.
    ASSERT_TRUE(awaitLine({&st}, server.peer, "PING"));

    // The owner's close: Close Request, answered by Close Ack.
    s->close();
    ASSERT_TRUE(awaitLine({&st}, server.peer, "CLOSED"));
    s->release();
}

// The owner's close goes out as a Close Request, and once the far end has acknowledged it the core
// reports the session closed with reason 4. The stack object keeps that report from an owner that
// closed its session itself, so here the core carries a close task for a session that is still open.
TEST(RtmfpStackCore, AnOwnersCloseIsReportedWithReasonFourOnceAcknowledged) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server;
    ASSERT_GT(server.port, 0);
    BareCore bare(quickSettings());
    Events ev;
    auto* s = stack_if::st::stack_if_session_st_v1::create(bare.tasks);
    ASSERT_EQ(s->set_listener(&ev), 0);
    ASSERT_EQ(s->connect(url(server.port).c_str()), 0);
    ASSERT_TRUE(bare.stepUntil([&] { return !ev.connects.empty(); }));
    ASSERT_EQ(ev.connects, std::vector<int32_t>{0});

    auto close = bare.tasks->alloc<stack_if::stacktask_closesess>();
    close->session_id = s->id();
    bare.tasks->push(std::move(close));
    std::string l;
    bool requested = false;
    ASSERT_TRUE(bare.stepUntil([&] {
        while (server.peer.try_line(l))
            requested |= l.rfind("CLOSED", 0) == 0;
        return !ev.closes.empty();
    }));
    EXPECT_TRUE(requested);
    EXPECT_EQ(ev.closes, std::vector<int32_t>{4});
    s->release();
}

TEST(RtmfpStackCore, TheFarEndsCloseIsAcknowledgedAndReported) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    ASSERT_EQ(c.write(c.s->new_flow(), "close this session", true), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.closes.empty(); }));
    EXPECT_EQ(c.ev.closes, std::vector<int32_t>{0});
    EXPECT_FALSE(c.s->is_open());
    ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "CLOSEACK"));
}

TEST(RtmfpStackCore, APacketInTheWrongModeIsDropped) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    uint64_t before = c.st.counters().datagrams_dropped;
    uint64_t flow = c.s->new_flow();
    ASSERT_EQ(c.write(flow, "close in the wrong mode", true), 0);
    ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "WRONGMODE"));
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return c.st.counters().datagrams_dropped > before; }));
    // The close request in it was not taken: the session still carries data.
    ASSERT_EQ(c.write(flow, "M still open", false), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.messages.empty(); }));
    EXPECT_EQ(asText(c.ev.messages.front().second), "M still open");
    EXPECT_TRUE(c.ev.closes.empty());
    EXPECT_TRUE(c.s->is_open());
}

// A chunk of a type RFC 7016 does not define ends its packet, and so does a Next User Data that follows
// no User Data; an RHello Cookie Change is passed over. Whatever comes after them is not taken.
TEST(RtmfpStackCore, AnUnknownChunkOrALoneNextUserDataEndsItsPacket) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    const struct {
        const char* ask;
        bool closeTaken;
    } cases[] = {
        {"close behind an unknown chunk", false},
        {"close behind a cookie change", true},
        {"close behind a lone next user data", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ask);
        Connected c;
        ASSERT_NO_FATAL_FAILURE(c.open());
        uint64_t flow = c.s->new_flow();
        ASSERT_EQ(c.write(flow, k.ask, true), 0);
        ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "CLOSE BEHIND"));
        if (k.closeTaken) {
            ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.closes.empty(); }));
            EXPECT_EQ(c.ev.closes, std::vector<int32_t>{0});
            continue;
        }
        // The server sent the echo after that packet, so it has been read once the echo is here.
        ASSERT_EQ(c.write(flow, "M still open", false), 0);
        ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.messages.empty(); }));
        EXPECT_EQ(asText(c.ev.messages.front().second), "M still open");
        EXPECT_TRUE(c.ev.closes.empty());
        EXPECT_TRUE(c.s->is_open());
    }
}

TEST(RtmfpStackCore, ABufferProbeIsAnsweredAtOnce) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    // The echo opens the server's flow toward us; all of it is acknowledged before the probe.
    uint64_t flow = c.s->new_flow();
    ASSERT_EQ(c.write(flow, "M hello", true), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.messages.empty(); }));
    // Nothing new arrives on that flow: only the probe can draw another acknowledgement of it.
    ASSERT_EQ(c.write(flow, "probe the buffer", false), 0);
    ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "PROBING"));
    EXPECT_TRUE(awaitLine({&c.st}, c.server->peer, "PROBE ANSWERED"));
}

TEST(RtmfpStackCore, AnOpenSessionWhoseFarEndFallsSilentEndsWithATimeout) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    auto settings = quickSettings();
    settings.idle_timeout = 400;
    Connected c(settings);
    ASSERT_NO_FATAL_FAILURE(c.open());
    // Once the server is gone its keepalives go unanswered and the session times out.
    ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "PING"));
    c.server.reset();
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.closes.empty(); }));
    EXPECT_EQ(c.ev.closes, std::vector<int32_t>{110});
    EXPECT_FALSE(c.s->is_open());
}

TEST(RtmfpStackCore, ASilentServerGetsSevenIHellosThenTimesOut) {
    // A socket that never answers stands for the server.
    UdpSocket server;
    // The stack's intervals in proportion (first retransmission 1.5 s, life 95 s), on a clock that
    // moves one millisecond once all work due by then has run.
    auto settings = quickSettings();
    settings.first_retransmission = 150;
    settings.handshake_life = 9500;
    impl::manual_clock clock;
    Stack st(settings, &clock);
    Events ev;
    auto* s = connectTo(st, ev, server.port);
    // When each IHello left, in ms on the stack's clock after the first; the interval doubles each time.
    std::vector<int64_t> sentAt;
    std::optional<impl::steady_time> first;
    uint8_t buf[2048];
    for (int ms = 0; ev.connects.empty(); ++ms) {
        ASSERT_LT(ms, 60000) << "the connect neither succeeded nor failed in a minute of the stack's clock";
        int status = 0;
        st.stack->poll(&status);
        ASSERT_TRUE(stepUntil({&st}, [&] { return !stack_core::st::timed_work_due(*st.core); }));
        while (recv(server.fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
            if (!first)
                first = clock.now();
            sentAt.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - *first).count());
        }
        clock.advance(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ev.connects, std::vector<int32_t>{110});
    EXPECT_EQ(sentAt, (std::vector<int64_t>{0, 150, 450, 1050, 2250, 4650, 9450}));
    s->release();
}

TEST(RtmfpStackCore, AnUnusableUrlFailsTheConnect) {
    Stack st;
    for (const char* bad : {"http://127.0.0.1:1935/app", "rtmfp://", "rtmfp://127.0.0.1:99999/app",
                            "rtmfp://127.0.0.1:x/app", "rtmfp://no-such-host.invalid/app"}) {
        Events ev;
        auto* s = st.stack->create_session();
        s->set_listener(&ev);
        ASSERT_EQ(s->connect(bad), 0);
        ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.connects.empty(); })) << bad;
        EXPECT_NE(ev.connects.front(), 0) << bad;
        s->release();
    }
}

TEST(RtmfpStackCore, ARefusedWriteIsReportedAndTheTasksAroundItGoOn) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    uint64_t flow = c.s->new_flow();
    ASSERT_EQ(c.write(flow, "M first", true), 0);
    // Three tasks reach the core in one step; the middle one writes on a flow that was never opened.
    uint64_t never = c.s->new_flow();
    ASSERT_EQ(c.write(flow, "M second", false), 0);
    ASSERT_EQ(c.write(never, "M lost", false), 0);
    ASSERT_EQ(c.write(flow, "M third", false), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return c.ev.messages.size() >= 3 && c.ev.written.size() >= 4; }));
    std::vector<std::string> echoed;
    for (auto& [f, m] : c.ev.messages)
        echoed.push_back(asText(m));
    EXPECT_EQ(echoed, (std::vector<std::string>{"M first", "M second", "M third"}));
    std::vector<std::pair<uint64_t, uint32_t>> refused, delivered;
    for (auto& w : c.ev.written)
        (w.first == never ? refused : delivered).push_back(w);
    EXPECT_EQ(refused, (std::vector<std::pair<uint64_t, uint32_t>>{{never, 1}}));
    EXPECT_EQ(delivered, (std::vector<std::pair<uint64_t, uint32_t>>(3, {flow, 0})));
}

namespace {

std::vector<uint8_t> sha256(const std::vector<std::vector<uint8_t>>& parts) {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, EVP_sha256(), nullptr);
    for (auto& p : parts)
        EVP_DigestUpdate(c, p.data(), p.size());
    std::vector<uint8_t> out(32);
    EVP_DigestFinal_ex(c, out.data(), nullptr);
    EVP_MD_CTX_free(c);
    return out;
}

}  // namespace

class RtmfpStackEcho : public testing::TestWithParam<double> {};

TEST_P(RtmfpStackEcho, MessagesComeBackWholeAndInOrder) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    LossyRelay relay(static_cast<uint16_t>(c.server->port), GetParam());
    ASSERT_NO_FATAL_FAILURE(c.open(relay.port()));

    // Sizes from 1 byte to 100 KB; the first byte keeps the peer from reading them as commands.
    std::vector<std::vector<uint8_t>> sent;
    uint32_t seed = 7;
    for (size_t size : {1, 2, 100, 1000, 1200, 1300, 5000, 20000, 65535, 102400, 3, 77777, 1024, 4096}) {
        std::vector<uint8_t> m(size);
        for (auto& b : m) {
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        m[0] = 'M';
        sent.push_back(std::move(m));
    }
    uint64_t flow = c.s->new_flow();
    for (size_t i = 0; i < sent.size(); ++i) {
        int32_t kind = 0x82;
        ASSERT_EQ(c.s->write(flow, c.st.message(sent[i]), i == 0 ? &kind : nullptr), 0);
    }
    size_t total = 0;
    for (auto& m : sent)
        total += m.size();
    auto receivedBytes = [&] {
        size_t n = 0;
        for (auto& [f, m] : c.ev.messages)
            n += m.size();
        return n;
    };
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return receivedBytes() >= total; }));
    std::vector<std::vector<uint8_t>> got;
    for (auto& [f, m] : c.ev.messages) {
        EXPECT_EQ(f, flow);
        got.push_back(m);
    }
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_EQ(sha256(got), sha256(sent));
    // Every write was reported delivered.
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return c.ev.written.size() >= sent.size(); }));
    for (auto& [f, status] : c.ev.written)
        EXPECT_EQ(status, 0u);

    // The peer refuses a flow: its writer hears the flow exception.
    uint64_t refused = c.s->new_flow();
    ASSERT_EQ(c.write(refused, "refuse this flow", true), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.flowClosed.empty(); }));
    EXPECT_EQ(c.ev.flowClosed.front(), std::make_pair(int32_t{7}, refused));
    if (GetParam() > 0) {
        EXPECT_GT(relay.dropped(), 0u);
    }
}

// Without relay loss the bursts still lose datagrams in loaded socket buffers now and then; both ends
// must recover from that as from the relay's losses.
INSTANTIATE_TEST_SUITE_P(Loss, RtmfpStackEcho, testing::Values(0.0, 2.0));

// Data lost with nothing sent after it draws no acknowledgement that could tell of the loss: only the
// retransmission timer brings it through.
TEST(RtmfpStackCore, ALostLastFragmentIsSentAgainOnTheRetransmissionTimer) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    LossyRelay relay(static_cast<uint16_t>(c.server->port), 0);
    ASSERT_NO_FATAL_FAILURE(c.open(relay.port()));
    relay.blackout(true);
    ASSERT_EQ(c.write(c.s->new_flow(), "the only fragment", true), 0);
    // The write goes out at the next step, among the first datagrams the relay drops.
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return relay.dropped() >= 3; }));
    relay.blackout(false);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.messages.empty(); }));
    EXPECT_EQ(asText(c.ev.messages.front().second), "the only fragment");
}

TEST(RtmfpStackCore, APeerInitiatedSessionIsAccepted) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());

    ReferencePeer initiator(c.initiator(c.address()));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.incomingEv.messages.empty(); }));
    ASSERT_NE(c.incoming, nullptr);
    EXPECT_TRUE(c.incoming->is_open());
    EXPECT_EQ(asText(c.incomingEv.messages.front().second), "echo this back");
    ASSERT_NO_FATAL_FAILURE(c.echoTo(initiator));
}

// A peer naming our peer id is answered through an arena only once the arena's server session has
// opened: that server is the one that introduces peers.
TEST(RtmfpStackCore, PeersAreAnsweredOnlyThroughAnArenaWhoseServerSessionIsOpen) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());
    std::string open = c.address();
    SilentServerSession waiting(c.st);
    ASSERT_TRUE(waiting.receiving(c.st));
    ASSERT_NE(c.address(), open);

    ReferencePeer unanswered(c.initiator(c.address(), {"--seconds", "2"}));
    ASSERT_GT(unanswered.port(), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return unanswered.ended(); }));
    EXPECT_EQ(unanswered.wait(), 1);
    EXPECT_EQ(c.incoming, nullptr);

    ReferencePeer answered(c.initiator(open));
    ASSERT_GT(answered.port(), 0);
    ASSERT_NO_FATAL_FAILURE(c.echoTo(answered));
}

// A stack with sessions to two servers offers a peer to the owner of the server session whose arena
// the peer came through, not to the owner of the other one.
TEST(RtmfpStackCore, APeerIsOfferedToTheServerSessionWhoseArenaItCameThrough) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    int offeredToFirst = 0;
    c.ev.acceptor = [&](rtmfpstack::Session*) {
        ++offeredToFirst;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(c.open());
    std::string first = c.address();

    Server secondServer;
    ASSERT_GT(secondServer.port, 0);
    Events second, incomingEv;
    rtmfpstack::Session* incoming = nullptr;
    second.acceptor = [&](rtmfpstack::Session* in) {
        incoming = in;
        in->set_listener(&incomingEv);
        return true;
    };
    rtmfpstack::Session* toSecond = connectTo(c.st, second, secondServer.port);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !second.connects.empty(); }));
    ASSERT_EQ(second.connects, std::vector<int32_t>{0});
    ASSERT_NE(c.address(), first);

    ReferencePeer initiator(c.initiator(c.address()));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(
        stepUntil({&c.st}, [&] { return incoming != nullptr || offeredToFirst > 0 || initiator.ended(); }));
    EXPECT_EQ(offeredToFirst, 0);
    ASSERT_NE(incoming, nullptr);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !incomingEv.messages.empty(); }));
    EXPECT_EQ(asText(incomingEv.messages.front().second), "echo this back");
    incoming->release();
    toSecond->release();
}

// An IIKeying repeated because our RIKeying was lost is answered again from the session it opened; no
// second session is made for it.
TEST(RtmfpStackCore, ARepeatedIIKeyingIsAnsweredFromTheSessionItOpened) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    int accepted = 0;
    c.ev.acceptor = [&](rtmfpstack::Session* in) {
        ++accepted;
        c.incoming = in;
        in->set_listener(&c.incomingEv);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(c.open());

    ReferencePeer initiator(c.initiator(c.address(), {"--repeat-keying"}));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(awaitLine({&c.st}, initiator, "RIKEYING AGAIN"));
    ASSERT_NO_FATAL_FAILURE(c.echoTo(initiator));
    EXPECT_EQ(accepted, 1);
}

// A session a peer opens that the owner refuses is closed at once and leaves nothing behind.
TEST(RtmfpStackCore, APeerSessionTheOwnerRefusesIsClosed) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    int offered = 0;
    c.ev.acceptor = [&](rtmfpstack::Session*) {
        ++offered;
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(c.open());
    ASSERT_EQ(c.st.counters().sessions, 1u);

    ReferencePeer initiator(c.initiator(c.address()));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(awaitLine({&c.st}, initiator, "CLOSED"));
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return c.st.counters().sessions == 1; }));
    EXPECT_EQ(offered, 1);
}

// A session a peer opens waits for its owner to take it; one never taken is given up when its
// handshake's life ends, and the far end never hears our RIKeying. The core is driven without the
// interface, which always takes or refuses at once.
TEST(RtmfpStackCore, APeerSessionNeverTakenIsGivenUpWhenItsHandshakeEnds) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server;
    ASSERT_GT(server.port, 0);
    auto settings = quickSettings();
    settings.handshake_life = 9500;
    // Nothing here reads the core's peer id, so the peer reaches it by host name.
    settings.answer_host_name_hellos = true;
    impl::manual_clock clock;
    BareCore bare(settings, &clock);
    const auto& counters = bare.counters();
    auto connect = bare.tasks->alloc<stack_if::stacktask_conn>();
    connect->session_id = 2;
    connect->url = url(server.port);
    bare.tasks->push(std::move(connect));
    ASSERT_TRUE(bare.stepUntil([&] { return counters.local_port != 0; }));

    ReferencePeer initiator({"--connect", "127.0.0.1:" + std::to_string(counters.local_port), "--rounds",
                             "400", "--seconds", "2"});
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(bare.stepUntil([&] { return counters.sessions == 2; }));
    clock.advance(std::chrono::milliseconds(9499));
    ASSERT_TRUE(bare.stepUntil([&] { return !stack_core::st::timed_work_due(*bare.core); }));
    EXPECT_EQ(counters.sessions, 2u);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(bare.stepUntil([&] { return counters.sessions == 1; }));

    EXPECT_EQ(initiator.wait(), 1);
    std::string l;
    while (!(l = initiator.line()).empty())
        EXPECT_NE(l.rfind("OPEN", 0), 0u) << l;
}

TEST(RtmfpStackCore, AForwardedIHelloIsTakenOnlyFromAServer) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());
    // Where the peer would have this end send an RHello.
    UdpSocket target;

    // A peer that is no server sends a Forwarded IHello, then its message; by the time its message has
    // been echoed, an answer to the first would have left long before.
    ReferencePeer initiator(
        c.initiator(c.address(), {"--forward-to", "127.0.0.1:" + std::to_string(target.port)}));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_NO_FATAL_FAILURE(c.echoTo(initiator));
    uint8_t buf[2048];
    EXPECT_LT(recv(target.fd, buf, sizeof buf, MSG_DONTWAIT), 0);
}

TEST(RtmfpStackCore, CraftedDatagramsAreDroppedAndTheStackGoesOn) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    // One round trip through the server first: what it answered to handshake messages we repeated (a
    // second RIKeying, no longer readable once the session has its keys) has arrived before it.
    uint64_t flow = c.s->new_flow();
    auto echo = [&](const std::string& text, bool first) {
        size_t had = c.ev.messages.size();
        ASSERT_EQ(c.write(flow, text, first), 0);
        ASSERT_TRUE(stepUntil({&c.st}, [&] { return c.ev.messages.size() > had; }));
        EXPECT_EQ(asText(c.ev.messages.back().second), text);
    };
    ASSERT_NO_FATAL_FAILURE(echo("before the crafter", true));
    uint64_t before = c.st.counters().datagrams_dropped;

    ReferencePeer crafter({"--craft", c.address(), "--peer-id", c.peerId(), "--seconds", "30"});
    ASSERT_GT(crafter.port(), 0);
    // A host-name IHello goes before the one naming our peer id: only the second is answered.
    std::string done;
    bool hostNameAnswered = false;
    ASSERT_TRUE(stepUntil({&c.st}, [&] {
        std::string l;
        while (crafter.try_line(l)) {
            hostNameAnswered |= l == "HOST NAME ANSWERED";
            if (l.rfind("ANSWERED", 0) == 0) {
                done = l;
                return true;
            }
        }
        return false;
    }));
    EXPECT_FALSE(hostNameAnswered);
    // The crafter says how many of its datagrams a receiver must throw away whole.
    EXPECT_EQ(c.st.counters().datagrams_dropped - before, std::stoull(done.substr(9)));

    // The session to the server still carries data.
    ASSERT_NO_FATAL_FAILURE(echo("still here", false));
}

TEST(RtmfpStackCore, AFloodingPeerCannotGrowTheReceiveQueueNorMakeItLoseDatagrams) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Stack st;
    SilentServerSession arena(st);
    ASSERT_TRUE(arena.receiving(st));
    // The stack is not stepped while the flood arrives, so its socket holds all it can.
    // Few enough datagrams for the socket's own buffer to hold them all.
    const uint64_t sent = 100;
    ReferencePeer flooder({"--flood", "127.0.0.1:" + std::to_string(st.counters().local_port), "--rounds",
                           std::to_string(sent), "--seconds", "30"});
    ASSERT_GT(flooder.port(), 0);
    EXPECT_TRUE(readUntil(flooder, "FLOODED"));
    // Each socket reads its next batch only once the one before has been dealt with, and nothing the
    // socket held is lost.
    static_assert(sent > 2 * stack_core::st::receive_batch, "the flood outnumbers what two batches hold");
    ASSERT_TRUE(stepUntil({&st}, [&] { return st.counters().datagrams_dropped >= sent; }));
    EXPECT_EQ(st.counters().datagrams_dropped, sent);
    EXPECT_LE(st.counters().receive_queue_peak, 2 * stack_core::st::receive_batch);
}

// Every server session gets its own pair of sockets on one port, which close with the last session
// that uses them; the other server's session goes on.
TEST(RtmfpStackCore, EachServerSessionHasSocketsOfItsOwnUntilItEnds) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server first, second;
    ASSERT_GT(first.port, 0);
    ASSERT_GT(second.port, 0);
    Stack st;
    Events evA, evB;
    auto* a = connectTo(st, evA, first.port);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !evA.connects.empty(); }));
    uint16_t portA = st.counters().local_port;
    auto* b = connectTo(st, evB, second.port);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !evB.connects.empty(); }));
    uint16_t portB = st.counters().local_port;
    EXPECT_EQ(evA.connects, std::vector<int32_t>{0});
    EXPECT_EQ(evB.connects, std::vector<int32_t>{0});
    EXPECT_NE(portA, portB);
    EXPECT_FALSE(canBind(AF_INET, portA));
    EXPECT_FALSE(canBind(AF_INET, portB));

    a->close();
    ASSERT_TRUE(awaitLine({&st}, first.peer, "CLOSED"));
    ASSERT_TRUE(stepUntil({&st}, [&] { return canBind(AF_INET, portA); }));
    EXPECT_FALSE(canBind(AF_INET, portB));

    uint64_t flow = b->new_flow();
    ASSERT_EQ(writeText(b, st, flow, "still on its own port", true), 0);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !evB.messages.empty(); }));
    EXPECT_EQ(asText(evB.messages.front().second), "still on its own port");
    a->release();
    b->release();
}

// A server on an IPv6 address is reached through the arena's IPv6 socket, bound to the same port as
// its IPv4 one.
TEST(RtmfpStackCore, AServerOnIpv6IsReachedThroughTheIpv6Socket) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    if (!canBind(AF_INET6, 0))
        GTEST_SKIP() << "no IPv6 loopback address on this host";
    Server server({"--ipv6"});
    ASSERT_GT(server.port, 0);
    Stack st;
    Events ev;
    auto* s = st.stack->create_session();
    ASSERT_EQ(s->set_listener(&ev), 0);
    ASSERT_EQ(s->connect(("rtmfp://[::1]:" + std::to_string(server.port) + "/app").c_str()), 0);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.connects.empty(); }));
    ASSERT_EQ(ev.connects, std::vector<int32_t>{0});
    EXPECT_FALSE(canBind(AF_INET6, st.counters().local_port));
    uint64_t flow = s->new_flow();
    ASSERT_EQ(writeText(s, st, flow, "over IPv6", true), 0);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.messages.empty(); }));
    EXPECT_EQ(asText(ev.messages.front().second), "over IPv6");
    s->release();
}

TEST(RtmfpStackCore, ShutdownSendsCloseAckToOpenSessions) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    ASSERT_NO_FATAL_FAILURE(c.open());
    c.s->release();
    c.s = nullptr;
    c.st.stack.reset();
    EXPECT_TRUE(readUntil(c.server->peer, "CLOSEACK"));
}

namespace {

// Two of our stacks, each with a session to one reference server, and the player's peer session to the
// publisher that the server introduced.
struct IntroducedPair {
    explicit IntroducedPair(const impl::stack_settings& s = quickSettings(), const impl::clock* clk = nullptr)
        : IntroducedPair(s, s, clk) {}
    IntroducedPair(const impl::stack_settings& pub, const impl::stack_settings& play, const impl::clock* clk)
        : publisher(pub, clk), player(play, clk) {
        pubEv.acceptor = [this](rtmfpstack::Session* in) {
            accepted = in;
            in->set_listener(&pubPeerEv);
            return true;
        };
    }
    ~IntroducedPair() {
        for (auto* s : {toPublisher, accepted, pubServer, playServer})
            if (s)
                s->release();
    }
    // Connects both stacks to the server and the player to the publisher.
    void open() {
        ASSERT_GT(server.port, 0);
        pubServer = connectTo(publisher, pubEv, server.port);
        playServer = connectTo(player, playEv, server.port);
        ASSERT_TRUE(stepUntil({&publisher, &player},
                              [&] { return !pubEv.connects.empty() && !playEv.connects.empty(); }));
        ASSERT_EQ(pubEv.connects, std::vector<int32_t>{0});
        ASSERT_EQ(playEv.connects, std::vector<int32_t>{0});
        toPublisher = connectPeer(playPeerEv);
        ASSERT_TRUE(stepUntil({&publisher, &player}, [&] { return !playPeerEv.connects.empty(); }));
        ASSERT_EQ(playPeerEv.connects, std::vector<int32_t>{0});
    }
    rtmfpstack::Session* connectPeer(Events& ev) {
        auto* s = player.stack->create_session();
        s->set_listener(&ev);
        EXPECT_EQ(s->connect_peer(playServer, pubServer->near_peer_id()), 0);
        return s;
    }
    void write(uint64_t flow, const std::string& text, bool first) {
        ASSERT_EQ(writeText(toPublisher, player, flow, text, first), 0);
    }

    Server server;
    Stack publisher, player;
    Events pubEv, playEv, pubPeerEv, playPeerEv;
    rtmfpstack::Session *pubServer = nullptr, *playServer = nullptr, *toPublisher = nullptr,
                        *accepted = nullptr;
};

}  // namespace

TEST(RtmfpStackCore, TwoStacksIntroducedByTheServerCarryMessagesInOrder) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    IntroducedPair p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    EXPECT_EQ(hex(p.toPublisher->far_peer_id(), 32), hex(p.pubServer->near_peer_id(), 32));

    const size_t count = 1000;
    uint64_t flow = p.toPublisher->new_flow();
    for (size_t i = 0; i < count; ++i)
        ASSERT_NO_FATAL_FAILURE(p.write(flow, "message " + std::to_string(i), i == 0));
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return p.pubPeerEv.messages.size() >= count; }));
    ASSERT_NE(p.accepted, nullptr);
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(asText(p.pubPeerEv.messages[i].second), "message " + std::to_string(i));
}

namespace {

// Whether this system lets a UDP socket receive datagrams put together (and so sends them segmented).
bool udpGroOffered() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    bool offered = fd >= 0 && ::setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof on) == 0;
    if (fd >= 0)
        ::close(fd);
    return offered;
}

}  // namespace

// Runs of full datagrams leave as segmented sends and arrive as reads the system put together; cut
// back into datagrams, they carry every byte in order. With the largest packets a run stays within what
// one UDP message may carry.
class RtmfpStackSegments : public testing::TestWithParam<uint32_t> {};

TEST_P(RtmfpStackSegments, LargeMessagesBetweenTwoStacksArriveWhole) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    impl::stack_settings settings = quickSettings();
    settings.packet_size = GetParam();
    IntroducedPair p(settings);
    ASSERT_NO_FATAL_FAILURE(p.open());
    std::vector<std::vector<uint8_t>> sent;
    uint32_t seed = 11;
    for (size_t size : {300000, 1, 250001, 4096}) {
        std::vector<uint8_t> m(size);
        for (auto& b : m) {
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        sent.push_back(std::move(m));
    }
    uint64_t flow = p.toPublisher->new_flow();
    for (size_t i = 0; i < sent.size(); ++i) {
        int32_t kind = 0x82;
        ASSERT_EQ(p.toPublisher->write(flow, p.player.message(sent[i]), i == 0 ? &kind : nullptr), 0);
    }
    ASSERT_TRUE(
        stepUntil({&p.publisher, &p.player}, [&] { return p.pubPeerEv.messages.size() >= sent.size(); }));
    ASSERT_EQ(p.pubPeerEv.messages.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(p.pubPeerEv.messages[i].second == sent[i]) << "message " << i;
    EXPECT_EQ(p.player.counters().datagrams_refused, 0u);
    if (udpGroOffered()) {
        EXPECT_GT(p.player.counters().segmented_sends, 0u);
        EXPECT_GT(p.publisher.counters().coalesced_reads, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(PacketSize, RtmfpStackSegments, testing::Values(1280u, 2000u));

TEST(RtmfpStackCore, ShutdownSendsCloseAckToEveryOpenSession) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    IntroducedPair p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return p.accepted != nullptr; }));
    // The player goes with its two sessions open: the server and the publisher both hear of it.
    for (auto** s : {&p.toPublisher, &p.playServer}) {
        (*s)->release();
        *s = nullptr;
    }
    p.player.stack.reset();
    ASSERT_TRUE(stepUntil({&p.publisher}, [&] { return !p.pubPeerEv.closes.empty(); }));
    EXPECT_EQ(p.pubPeerEv.closes, std::vector<int32_t>{0});
    EXPECT_TRUE(p.pubEv.closes.empty());
    EXPECT_TRUE(readUntil(p.server.peer, "CLOSEACK"));
}

TEST(RtmfpStackCore, ClosedFlowsLingerThenLeaveBothEnds) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    auto settings = quickSettings();
    settings.send_linger = 50;
    settings.recv_linger = 50;
    IntroducedPair p(settings);
    ASSERT_NO_FATAL_FAILURE(p.open());
    uint64_t flow = p.toPublisher->new_flow();
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(p.write(flow, "before the end " + std::to_string(i), i == 0));
    p.toPublisher->close_flow(flow);
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return p.pubPeerEv.messages.size() >= 3; }));
    EXPECT_EQ(asText(p.pubPeerEv.messages.back().second), "before the end 2");
    // The final fragment ends the receive flow too; after their linger both flows are gone, while the
    // sessions themselves stay open.
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] {
        return p.publisher.counters().flows == 0 && p.player.counters().flows == 0;
    }));
    EXPECT_TRUE(p.toPublisher->is_open());
    ASSERT_NE(p.accepted, nullptr);
    EXPECT_TRUE(p.accepted->is_open());
    EXPECT_EQ(p.playPeerEv.written.size(), 3u);
    // The messages were acknowledged after the owner closed the flow: each report of them comes after
    // the flow's own, with no far-end code.
    ASSERT_FALSE(p.playPeerEv.flowClosed.empty());
    for (const auto& closed : p.playPeerEv.flowClosed)
        EXPECT_EQ(closed, std::make_pair(int32_t{0}, flow));
}

TEST(RtmfpStackCore, ASecondPeerSessionToTheSamePeerFailsAsDuplicate) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    IntroducedPair p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    Events againEv;
    auto* again = p.connectPeer(againEv);
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return !againEv.connects.empty(); }));
    EXPECT_EQ(againEv.connects, std::vector<int32_t>{106});
    EXPECT_FALSE(again->is_open());
    // The first session is untouched and still carries data.
    uint64_t flow = p.toPublisher->new_flow();
    ASSERT_NO_FATAL_FAILURE(p.write(flow, "still the first", true));
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return !p.pubPeerEv.messages.empty(); }));
    EXPECT_TRUE(p.toPublisher->is_open());
    again->release();
}

namespace {

// Polls both stacks a few times: what one of them sent the other has taken in and acted on.
void settle(IntroducedPair& p) {
    for (int i = 0; i < 5; ++i)
        for (Stack* s : {&p.publisher, &p.player}) {
            int status = 0;
            s->stack->poll(&status);
        }
}

}  // namespace

TEST(RtmfpStackCore, DataIsAcknowledgedEverySecondPacketOrAfterHalfTheRetransmissionTimeout) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    // Time stands still but where the test moves it, so no timer acknowledges or resends meanwhile.
    impl::manual_clock clock;
    IntroducedPair p(quickSettings(), &clock);
    ASSERT_NO_FATAL_FAILURE(p.open());
    uint64_t flow = p.toPublisher->new_flow();
    auto deliver = [&](const std::string& text, bool first) {
        size_t had = p.pubPeerEv.messages.size();
        ASSERT_NO_FATAL_FAILURE(p.write(flow, text, first));
        ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return p.pubPeerEv.messages.size() > had; }));
        settle(p);
    };
    // A flow's first fragment, with its options, is acknowledged at once.
    ASSERT_NO_FATAL_FAILURE(deliver("one", true));
    EXPECT_EQ(p.playPeerEv.written.size(), 1u);
    // A lone packet waits; the next one is acknowledged at once, together with it.
    ASSERT_NO_FATAL_FAILURE(deliver("two", false));
    EXPECT_EQ(p.playPeerEv.written.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(deliver("three", false));
    EXPECT_EQ(p.playPeerEv.written.size(), 3u);
    // Another lone packet is acknowledged once half the publisher's retransmission time-out (at most
    // 450 ms / 2) has passed, before the player's own retransmission time-out (at least 200 + 150 ms)
    // could have sent it again.
    ASSERT_NO_FATAL_FAILURE(deliver("four", false));
    EXPECT_EQ(p.playPeerEv.written.size(), 3u);
    auto start = clock.now();
    while (p.playPeerEv.written.size() < 4 && clock.now() - start < std::chrono::milliseconds(350)) {
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] {
            return !stack_core::st::timed_work_due(*p.publisher.core) &&
                   !stack_core::st::timed_work_due(*p.player.core);
        }));
        settle(p);
    }
    EXPECT_EQ(p.playPeerEv.written.size(), 4u);
    EXPECT_LE(clock.now() - start, std::chrono::milliseconds(225));
    EXPECT_EQ(p.pubPeerEv.messages.size(), 4u);

    // A lone packet's acknowledgement rides with the next data the other way, without waiting.
    ASSERT_NO_FATAL_FAILURE(deliver("five", false));
    EXPECT_EQ(p.playPeerEv.written.size(), 4u);
    int32_t kind = 0x82;
    ASSERT_EQ(p.accepted->write(p.accepted->new_flow(), p.publisher.message({'r'}), &kind), 0);
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return !p.playPeerEv.messages.empty(); }));
    settle(p);
    EXPECT_EQ(p.playPeerEv.written.size(), 5u);
}

// A receiver that holds the acknowledgement of a lone packet back (here far longer than RFC 7016's
// 200 ms) is asked for it by the sender's probe, after twice the round trip (at least 10 ms), not after
// the retransmission time-out.
TEST(RtmfpStackCore, ALoneAcknowledgementHeldBackIsFetchedByAProbe) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    impl::manual_clock clock;
    impl::stack_settings delaying = quickSettings();
    delaying.delayed_acks = true;
    delaying.delayed_ack_ms = 5000;
    IntroducedPair p(delaying, quickSettings(), &clock);
    ASSERT_NO_FATAL_FAILURE(p.open());
    auto advance = [&](std::chrono::milliseconds by) {
        clock.advance(by);
        ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] {
            return !stack_core::st::timed_work_due(*p.publisher.core) &&
                   !stack_core::st::timed_work_due(*p.player.core);
        }));
        settle(p);
    };
    // A keepalive and its answer give the sender its round trip.
    ASSERT_NO_FATAL_FAILURE(advance(std::chrono::milliseconds(150)));
    uint64_t flow = p.toPublisher->new_flow();
    ASSERT_NO_FATAL_FAILURE(p.write(flow, "lone", true));
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return !p.pubPeerEv.messages.empty(); }));
    settle(p);
    EXPECT_TRUE(p.playPeerEv.written.empty());
    auto start = clock.now();
    while (p.playPeerEv.written.empty() && clock.now() - start < std::chrono::seconds(6))
        ASSERT_NO_FATAL_FAILURE(advance(std::chrono::milliseconds(1)));
    ASSERT_EQ(p.playPeerEv.written.size(), 1u);
    EXPECT_EQ(p.playPeerEv.written.front().second, 0u);
    EXPECT_LE(clock.now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(p.pubPeerEv.messages.size(), 1u);
}

namespace {

bool handleReadable(int handle, int waitMs) {
    pollfd p{handle, POLLIN, 0};
    return ::poll(&p, 1, waitMs) == 1;
}

// Polls until a poll finds nothing to do.
void stepIdle(Stack& st) {
    int status = 0;
    while (st.stack->poll(&status) != 0) {
    }
}

}  // namespace

// A port-unreachable report is no fault of the socket, which reads on at once (the failed receive
// counts as one empty datagram); any other error leaves the socket unread for five seconds, and
// unwatched: what waits in its buffer meanwhile does not wake the owner's loop.
TEST(RtmfpStackCore, AFailedReceiveIsRetriedFiveSecondsLater) {
    struct Case {
        int error;
        bool atOnce;
    };
    for (const Case& c : {Case{ECONNREFUSED, true}, Case{ECONNRESET, true}, Case{EHOSTUNREACH, false},
                          Case{ENOBUFS, false}}) {
        SCOPED_TRACE(c.error);
        impl::manual_clock clock;
        Stack st(quickSettings(), &clock);
        SilentServerSession arena(st);
        ASSERT_TRUE(arena.receiving(st));
        stack_core::st::fail_receive(*st.core, c.error);
        // Too short to be a packet: the stack counts it dropped once it reads it.
        ASSERT_TRUE(UdpSocket().sendTo(st.counters().local_port, "runt", 4));
        if (c.atOnce) {
            ASSERT_TRUE(stepUntil({&st}, [&] { return st.counters().datagrams_dropped >= 2; }));
            EXPECT_EQ(st.counters().datagrams_dropped, 2u);
            continue;
        }
        // The runt already waits in the socket's buffer: a receive posted now would take it.
        stepIdle(st);
        const int handle = st.stack->wait_handle();
        EXPECT_FALSE(handleReadable(handle, 0));
        ASSERT_TRUE(UdpSocket().sendTo(st.counters().local_port, "runt", 4));
        clock.advance(std::chrono::milliseconds(4999));
        stepIdle(st);
        EXPECT_FALSE(handleReadable(handle, 0));
        EXPECT_FALSE(stack_core::st::timed_work_due(*st.core));
        EXPECT_EQ(st.counters().datagrams_dropped, 0u);
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(stepUntil({&st}, [&] { return st.counters().datagrams_dropped >= 2; }));
        EXPECT_EQ(st.counters().datagrams_dropped, 2u);
    }
}

// This stack neither sends nor checks HMACs or session sequence numbers: a server that asks for either
// is refused at the handshake, rather than given a session that would carry nothing.
class RtmfpStackNegotiation : public testing::TestWithParam<const char*> {};

TEST_P(RtmfpStackNegotiation, AServerAskingForWhatTheStackCannotSendIsRefusedAtTheHandshake) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server({GetParam()});
    ASSERT_GT(server.port, 0);
    Stack st;
    Events ev;
    auto* s = connectTo(st, ev, server.port);
    ASSERT_TRUE(stepUntil({&st}, [&] { return !ev.connects.empty(); }));
    EXPECT_EQ(ev.connects, std::vector<int32_t>{14});
    EXPECT_FALSE(s->is_open());
    s->release();
}

INSTANTIATE_TEST_SUITE_P(Options, RtmfpStackNegotiation,
                         testing::Values("--ask-hmac", "--ask-sequence-numbers"));

// The owner's close of a flow the far end opened refuses it on the wire: the far end hears a Flow
// Exception Report, and what it sends on regardless is acknowledged with the report again, never
// delivered.
TEST(RtmfpStackCore, ClosingAFlowTheFarEndOpenedRefusesItOnTheWire) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());
    ReferencePeer initiator(c.initiator(c.address(), {"--after-exception", "sent after the refusal"}));
    ASSERT_GT(initiator.port(), 0);
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.incomingEv.messages.empty(); }));
    ASSERT_NE(c.incoming, nullptr);
    c.incoming->close_flow(c.incomingEv.messages.front().first);
    std::string report;
    ASSERT_TRUE(awaitLine({&c.st}, initiator, "FLOW EXCEPTION ", &report));
    EXPECT_EQ(report, "FLOW EXCEPTION 1 0");
    ASSERT_TRUE(awaitLine({&c.st}, initiator, "FLOW EXCEPTION AGAIN 1 0"));
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return initiator.ended(); }));
    EXPECT_EQ(initiator.wait(), 0);
    // What the last step noted reaches the owner in the next one.
    int status = 0;
    c.st.stack->poll(&status);
    ASSERT_EQ(c.incomingEv.messages.size(), 1u);
    EXPECT_EQ(asText(c.incomingEv.messages.front().second), "echo this back");
}

namespace {

// The bytes the process has allocated and not freed.
int64_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}

}  // namespace

// A tiny fragment numbered far ahead on each of many flows costs the stack about its own size, not room
// for every number before it, and the stack goes on serving the peer at once.
TEST(RtmfpStackCore, FragmentsFarAheadCostOnlyWhatArrived) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());
    int64_t before = allocatedBytes();
    ReferencePeer initiator(c.initiator(c.address(), {"--far-fragments", "200", "--rounds", "4000"}));
    ASSERT_GT(initiator.port(), 0);
    // The far fragments went out ahead of the message, on the same socket.
    ASSERT_NO_FATAL_FAILURE(c.echoTo(initiator));
    EXPECT_LT(allocatedBytes() - before, int64_t(8) << 20);
    EXPECT_GT(c.st.counters().recv_buffered_peak, 200u);
    EXPECT_LT(c.st.counters().recv_buffered_peak, size_t(64) << 10);
}

// A far end holding every receive-flow slot of a session open hears that its next flow is refused, instead
// of sending that flow in vain for ever; the session stays open.
TEST(RtmfpStackCore, AFlowBeyondTheSessionsLimitIsRefusedOnTheWire) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.acceptPeers();
    ASSERT_NO_FATAL_FAILURE(c.open());
    ReferencePeer initiator(c.initiator(
        c.address(), {"--far-fragments", std::to_string(RecvFlows::max_flows), "--rounds", "4000"}));
    ASSERT_GT(initiator.port(), 0);
    std::string report;
    ASSERT_TRUE(awaitLine({&c.st}, initiator, "FLOW EXCEPTION ", &report));
    EXPECT_EQ(report, "FLOW EXCEPTION 1 0") << "the message's flow, after the ones that fill the slots";
    ASSERT_NE(c.incoming, nullptr);
    EXPECT_TRUE(c.incoming->is_open());
    EXPECT_TRUE(c.incomingEv.messages.empty());
}

// A receiver whose buffer holds less than a message advertises no room while it puts the message
// together: the sender probes the closed window with one fragment at a time instead of stalling for good.
TEST(RtmfpStackCore, ALargeMessageReachesAReceiverWithASmallWindow) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Connected c;
    c.server = std::make_unique<Server>(std::vector<std::string>{"--window", "65536", "--no-echo"});
    ASSERT_NO_FATAL_FAILURE(c.open());
    uint64_t flow = c.s->new_flow();
    ASSERT_EQ(c.write(flow, std::string(2u << 20, 'w'), true), 0);
    std::string received;
    ASSERT_TRUE(awaitLine({&c.st}, c.server->peer, "RECEIVED ", &received));
    EXPECT_EQ(received, "RECEIVED 2097152");
    ASSERT_TRUE(stepUntil({&c.st}, [&] { return !c.ev.written.empty(); }));
    EXPECT_EQ(c.ev.written.front().second, 0u);
}

// Through a relay that drops 2% of the datagrams each way, the independent receiver acknowledging as late
// as RFC 7016 lets it (every second packet, a lone one after 200 ms, gaps or not, in both forms) has every
// message acknowledged, as through the same relay without loss. The two speeds are printed, not held:
// how far the loss slows the transfer is a figure of the machine's load as much as of the stack's.
TEST(RtmfpStackCore, TwoPercentLossStillDeliversEveryMessageToADelayedAckReceiver) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server({"--delayed-acks", "--no-echo", "--rounds", "100000000", "--seconds", "120"});
    ASSERT_GT(server.port, 0);
    Stack st;
    const size_t message = 64 * 1024, messages = 32;
    size_t received = 0, expected = 0;
    auto readPeer = [&] {
        std::string l;
        while (server.peer.try_line(l))
            if (l.rfind("RECEIVED ", 0) == 0)
                received += std::stoul(l.substr(9));
    };
    // Seconds until the receiver has acknowledged every message; negative when it did not.
    auto transfer = [&](double loss, uint64_t& dropped) -> double {
        LossyRelay relay(static_cast<uint16_t>(server.port), loss);
        Events ev;
        auto* s = connectTo(st, ev, relay.port());
        if (!stepUntil({&st}, [&] { return !ev.connects.empty(); }) || ev.connects.front() != 0) {
            s->release();
            return -1;
        }
        uint64_t flow = s->new_flow();
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < messages; ++i) {
            int32_t kind = 0x82;
            std::vector<uint8_t> m(message, static_cast<uint8_t>('a' + i % 26));
            EXPECT_EQ(s->write(flow, st.message(m), i == 0 ? &kind : nullptr), 0);
        }
        expected += messages * message;
        bool done = stepUntil({&st}, [&] {
            readPeer();
            return ev.written.size() >= messages;
        });
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (auto& [f, status] : ev.written)
            EXPECT_EQ(status, 0u);
        dropped += relay.dropped();
        s->release();
        return done ? seconds : -1;
    };
    double seconds[2] = {0, 0};
    uint64_t dropped[2] = {0, 0};
    for (int lossy = 0; lossy < 2; ++lossy) {
        seconds[lossy] = transfer(lossy ? 2.0 : 0.0, dropped[lossy]);
        ASSERT_GT(seconds[lossy], 0) << (lossy ? "through the lossy relay" : "without loss");
    }
    ASSERT_TRUE(stepUntil({&st}, [&] {
        readPeer();
        return received >= expected;
    }));
    EXPECT_EQ(received, expected);
    EXPECT_GT(dropped[1], 0u);
    double mb = messages * message / 1048576.0;
    std::printf("delayed-ack receiver: %.2f MB/s without loss, %.2f MB/s at 2%% loss\n", mb / seconds[0],
                mb / seconds[1]);
}

// A step takes the datagrams that wait in the sockets before the timed work that fell due meanwhile: a
// session whose idle deadline passed while its far end's message waited unread is alive, and the
// message arrives, where the time-out taken first would have ended the session and dropped it.
TEST(RtmfpStackCore, ADatagramThatWaitedIsTakenBeforeTheTimersThatFellDueMeanwhile) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    impl::manual_clock clock;
    impl::stack_settings settings = quickSettings();
    settings.idle_timeout = 3000;
    IntroducedPair p(settings, settings, &clock);
    ASSERT_NO_FATAL_FAILURE(p.open());
    ASSERT_TRUE(stepUntil({&p.publisher, &p.player}, [&] { return p.accepted != nullptr; }));
    settle(p);
    stepIdle(p.player);
    const int handle = p.player.stack->wait_handle();
    ASSERT_FALSE(handleReadable(handle, 0));

    // The publisher's message reaches the player's socket; the player does not step meanwhile.
    uint64_t flow = p.accepted->new_flow();
    ASSERT_EQ(writeText(p.accepted, p.publisher, flow, "late but here", true), 0);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!handleReadable(handle, 0) && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (p.publisher.stack->poll(&status) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(handleReadable(handle, 0));

    // Then the player's idle deadline passes before it steps again.
    clock.advance(std::chrono::milliseconds(settings.idle_timeout + 1));
    stepIdle(p.player);
    stepIdle(p.player);
    EXPECT_TRUE(p.playPeerEv.closes.empty());
    EXPECT_TRUE(p.toPublisher->is_open());
    ASSERT_EQ(p.playPeerEv.messages.size(), 1u);
    EXPECT_EQ(asText(p.playPeerEv.messages.front().second), "late but here");
}

// An owner waits on the stack's handle instead of polling on a timer: a datagram on a socket of the
// stack and a task pushed by a session each make it readable, and a step that took them makes it quiet.
TEST(RtmfpStackCore, TheWaitHandleTurnsReadableForADatagramAndForAPushedTask) {
    Stack st;
    const int handle = st.stack->wait_handle();
    ASSERT_GE(handle, 0);
    SilentServerSession silent(st);
    ASSERT_TRUE(silent.receiving(st));
    const auto quiet = [&] {
        int status = 0;
        while (st.stack->poll(&status) > 0) {
        }
        return !handleReadable(handle, 0);
    };
    ASSERT_TRUE(quiet());

    const uint64_t dropped = st.counters().datagrams_dropped;
    const uint8_t junk[16] = {1, 2, 3};
    ASSERT_TRUE(silent.server.sendTo(st.counters().local_port, junk, sizeof junk));
    EXPECT_TRUE(handleReadable(handle, 30000));
    ASSERT_TRUE(stepUntil({&st}, [&] { return st.counters().datagrams_dropped > dropped; }));
    EXPECT_TRUE(quiet());

    Events ev;
    auto* session = connectTo(st, ev, silent.server.port);
    EXPECT_TRUE(handleReadable(handle, 30000));
    session->release();
}

// Answers of 22 fragments, each asked for once the last is acknowledged, over a link of 50 ms each way
// with 5 ms of jitter and 1% loss: every acknowledgement that finds no loss grows the window by two, so
// the occasional loss leaves room for several answers, and each goes in one flight. A window grown by
// the fragments acknowledged and cut to 0.7 settled at about a third of that.
TEST(RtmfpStackCore, AnswersOfTwentyTwoFragmentsFindRoomForSeveralOverALossyLink) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    Server server({"--rounds", "100000000", "--seconds", "120"});
    ASSERT_GT(server.port, 0);
    auto settings = quickSettings();
    settings.answer_host_name_hellos = true;
    Stack sender, receiver(settings);
    Events toServer, fromSender, toReceiver;
    rtmfpstack::Session* accepted = nullptr;
    toServer.acceptor = [&](rtmfpstack::Session* in) {
        accepted = in;
        in->set_listener(&fromSender);
        return true;
    };
    auto* server_session = connectTo(receiver, toServer, server.port);
    ASSERT_TRUE(stepUntil({&receiver}, [&] { return !toServer.connects.empty(); }));
    ASSERT_EQ(toServer.connects, std::vector<int32_t>{0});
    LossyRelay relay(receiver.counters().local_port, 1.0, std::chrono::seconds(120),
                     std::chrono::milliseconds(50), std::chrono::milliseconds(5));
    auto* s = connectTo(sender, toReceiver, relay.port());
    ASSERT_TRUE(stepUntil({&sender, &receiver}, [&] { return !toReceiver.connects.empty(); }));
    ASSERT_EQ(toReceiver.connects, std::vector<int32_t>{0});

    const size_t fragments = 22, answers = 40, warmup = 10;
    const std::vector<uint8_t> answer(fragments * 1100, 'a');
    uint64_t flow = s->new_flow();
    stack_core::st::core_counters before;
    std::vector<double> took;
    for (size_t i = 0; i < answers; ++i) {
        if (i == warmup)
            before = sender.counters();
        int32_t kind = 0x82;
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(s->write(flow, sender.message(answer), i == 0 ? &kind : nullptr), 0);
        ASSERT_TRUE(stepUntil({&sender, &receiver}, [&] {
            if (fromSender.messages.size() > i && took.size() == i)
                took.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            return fromSender.messages.size() > i && toReceiver.written.size() > i;
        }));
    }
    for (auto& [f, status] : toReceiver.written)
        EXPECT_EQ(status, 0u);
    const auto& after = sender.counters();
    const uint64_t bursts = after.bursts - before.bursts;
    ASSERT_GE(bursts, answers - warmup);
    const double credit = double(after.burst_credit_sum - before.burst_credit_sum) / double(bursts);
    EXPECT_GE(credit, 4.0 * fragments)
        << "window " << double(after.burst_window_sum - before.burst_window_sum) / double(bursts) << ", cuts "
        << after.window_cuts - before.window_cuts << ", losses found "
        << after.losses_found - before.losses_found << ", dropped " << relay.dropped();
    std::printf(
        "%.1f credit at the start of an answer, %llu cuts, %llu losses found, %llu resent, %llu "
        "time-outs, %llu duplicates at the receiver, %llu datagrams dropped\n",
        credit, static_cast<unsigned long long>(after.window_cuts - before.window_cuts),
        static_cast<unsigned long long>(after.losses_found - before.losses_found),
        static_cast<unsigned long long>(after.fragments_resent - before.fragments_resent),
        static_cast<unsigned long long>(after.retransmission_timeouts - before.retransmission_timeouts),
        static_cast<unsigned long long>(receiver.counters().duplicates_received),
        static_cast<unsigned long long>(relay.dropped()));
    std::sort(took.begin(), took.end());
    std::printf("answer took %.1f ms median, %.1f ms at 90%%\n", took[took.size() / 2],
                took[took.size() * 9 / 10]);
    s->release();
    if (accepted)
        accepted->release();
    server_session->release();
}
