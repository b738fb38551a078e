/*
 * Drives the owner's side of the session layer in both directions and checks what comes out. Calls
 * on a session end up as task objects, which the fixture collects by polling a real io_context.
 * Events from the core are imitated by pushing notifications and delivering them, and a recording
 * listener turns the resulting callbacks into strings that can be compared. Sessions are used
 * through raw pointers and handed back with release(), so a listener has to be declared before the
 * sessions that use it and stay alive until they are released.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "source/rtmfpstack/sources/stack_if.h"

using namespace rtmfplib;
using namespace rtmfplib::stack_if;
using rtmfplib::stack_if::st::stack_if_message_v1;
using rtmfplib::stack_if::st::stack_if_session_st_v1;

namespace {

struct Recorder : rtmfpstack_events {
    std::vector<std::string> events;
    bool acceptAnswer = true;
    std::vector<rtmfpstack::Session*> accepted;
    // The session is recorded whatever the answer is. After a refusal the last entry must not be
    // dereferenced, because the refused session has been released by then.
    bool on_accept(const stack_address*, const uint8_t*, rtmfpstack::Session* s) override {
        events.push_back("accept");
        accepted.push_back(s);
        return acceptAnswer;
    }
    void on_connect(int32_t code) override { events.push_back("connect " + std::to_string(code)); }
    void on_close(int32_t reason) override { events.push_back("close " + std::to_string(reason)); }
    void on_flow_closed(int32_t code, uint64_t flow) override {
        events.push_back("flow_closed " + std::to_string(code) + " " + std::to_string(flow));
    }
    // The kind arrives by pointer and is read without a check, so these tests rely on it being
    // non-null.
    void on_flow_open(uint64_t flow, const uint32_t* kind) override {
        events.push_back("flow_open " + std::to_string(flow) + " " + std::to_string(*kind));
    }
    // The payload is copied into the event string first, because release() gives up the listener's
    // hold on the message and its data must not be read afterwards.
    void on_message(uint64_t flow, rtmfpstack::Message* m, uint32_t) override {
        events.push_back("message " + std::to_string(flow) + " " +
                         std::string(reinterpret_cast<char*>(m->data()), m->size()));
        m->release();
    }
    void on_written(uint64_t flow, uint32_t status) override {
        events.push_back("written " + std::to_string(flow) + " " + std::to_string(status));
    }
};

// The owner's side with a real I/O service between it and where the core would take the tasks.
struct RtmfpStackInterface : ::testing::Test {
    boost::asio::io_context io;
    std::vector<std::unique_ptr<stack_async_op_task>> tasks;
    // The sink appends to tasks, so that vector is declared earlier: members are destroyed in
    // reverse order, which makes the queue go away before the vector and the io_context it refers
    // to.
    Interface_Task_Queue taskQueue{
        io, [this](std::unique_ptr<stack_async_op_task> t) { tasks.push_back(std::move(t)); }};
    Interface_Notify_Queue notifications;
    std::vector<stack_if_session_st_v1*> opened;

    // Runs the handlers that are ready and hands over what they collected. An io_context that has
    // run out of work stays stopped, so without restart() a second poll() would run nothing.
    // Moving the vector out leaves the member empty, so each call returns only the tasks that
    // arrived since the previous one.
    std::vector<std::unique_ptr<stack_async_op_task>> takeTasks() {
        io.restart();
        io.poll();
        return std::move(tasks);
    }
    // Returns the number of notifications processed. The callback supplies a session for an id
    // that came from the far end, and opened keeps count of how often that was needed.
    uint32_t deliver() {
        return notifications.deliver([this](uint32_t id) {
            auto* s = stack_if_session_st_v1::open_responder(&taskQueue, id);
            opened.push_back(s);
            return s;
        });
    }
    stack_if_session_st_v1* openServer(Recorder& r) {
        auto* s = stack_if_session_st_v1::create(&taskQueue);
        s->set_listener(&r);
        EXPECT_EQ(s->connect("rtmfp://127.0.0.1/app"), 0);
        // Drops the connect task, and anything else still waiting, so that a test's next
        // takeTasks() shows only what the test itself caused.
        takeTasks();
        auto n = std::make_unique<stacknotify_sessconn>();
        n->session = s->reference();
        // Using the session's own id marks this as the outcome of its own connect. A different id
        // on the same notification type announces a far-end session instead.
        n->session_id = s->id();
        n->near_peer_id.assign(32, 'n');
        n->far_peer_id.assign(32, 'f');
        notifications.push(std::move(n));
        deliver();
        return s;
    }
    // Imitates one incoming message. Only the first message of a receive flow carries the
    // associated flow and the kind, so associated is ignored when first is false. The message
    // passes to the notification, and the listener releases it in on_message.
    void readMessage(stack_if_session_st_v1* s, uint64_t recvFlow, int64_t associated,
                     const std::string& text, bool first) {
        auto* m = stack_if_message_v1::create();
        m->bytes().assign(text.begin(), text.end());
        std::unique_ptr<stacknotify_readmsg> n;
        if (first) {
            auto f = std::make_unique<stacknotify_firstreadmsg>();
            f->associated_flow = associated;
            f->flow_kind = 0x81;
            n = std::move(f);
        } else {
            n = std::make_unique<stacknotify_readmsg>();
        }
        n->session = s->reference();
        n->recv_flow_id = recvFlow;
        n->message.reset(m);
        notifications.push(std::move(n));
        deliver();
    }
};

// A type that produces no callback, used to show that deliver() still counts such an entry and
// leaves the listener's events alone.
struct Code107 : stack_async_op_task {
    uint32_t type() const override { return 107; }
};

}  // namespace

TEST_F(RtmfpStackInterface, ConnectingTakesAListenerAndGoesOutAsATask) {
    Recorder r;
    auto* a = stack_if_session_st_v1::create(&taskQueue);
    auto* b = stack_if_session_st_v1::create(&taskQueue);
    // Locally created ids are even and go up by two, which leaves the odd numbers free for
    // sessions opened by the far end.
    EXPECT_EQ(a->id() % 2, 0u);
    EXPECT_EQ(b->id(), a->id() + 2);
    // Refused with 1 because no listener is set yet. The repeated connect below is refused too,
    // and the single collected task shows that neither refusal queued anything.
    EXPECT_EQ(a->connect("rtmfp://x/"), 1);
    EXPECT_EQ(a->set_listener(&r), 0);
    EXPECT_EQ(a->connect("rtmfp://127.0.0.1:1935/app"), 0);
    EXPECT_EQ(a->connect("rtmfp://127.0.0.1:1935/app"), 1);
    EXPECT_STREQ(a->server_url(), "rtmfp://127.0.0.1:1935/app");
    auto t = takeTasks();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0]->type(), 1u);
    auto& conn = static_cast<stacktask_conn&>(*t[0]);
    EXPECT_EQ(conn.url, "rtmfp://127.0.0.1:1935/app");
    EXPECT_EQ(conn.session.lock(), a);
    conn.session.unlock();

    // Closed while connecting: the owner hears the reason through on_connect.
    auto close = std::make_unique<stacknotify_sessclose>();
    close->errcode = 110;
    close->session = a->reference();
    notifications.push(std::move(close));
    EXPECT_EQ(deliver(), 1u);
    EXPECT_EQ(r.events, (std::vector<std::string>{"connect 110"}));
    a->release();
    b->release();
}

TEST_F(RtmfpStackInterface, PeerSessionsWritesAndFlowNumbers) {
    Recorder rs, rp;
    auto* peer = stack_if_session_st_v1::create(&taskQueue);
    peer->set_listener(&rp);
    auto* connecting = stack_if_session_st_v1::create(&taskQueue);
    connecting->set_listener(&rs);
    connecting->connect("rtmfp://127.0.0.1/app");
    std::vector<uint8_t> pid(32, 7);
    // The server session has asked to connect but is not open yet, so the peer connect fails with
    // 14 and queues nothing.
    EXPECT_EQ(peer->connect_peer(connecting, pid.data()), 14);

    auto* server = openServer(rs);
    ASSERT_TRUE(server->is_open());
    EXPECT_EQ(rs.events.back(), "connect 0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(server->near_peer_id()), 32), std::string(32, 'n'));
    EXPECT_EQ(peer->connect_peer(server, pid.data()), 0);
    EXPECT_EQ(std::vector<uint8_t>(peer->far_peer_id(), peer->far_peer_id() + 32), pid);
    // Flow numbers chosen by this side start at 2 here. The unassociated receive flow further down
    // gets 3 from the same sequence.
    EXPECT_EQ(peer->new_flow(), 2u);
    auto t = takeTasks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->type(), 2u);
    EXPECT_EQ(static_cast<stacktask_connpeer&>(*t[0]).server_session_id, server->id());

    auto* m = stack_if_message_v1::create();
    EXPECT_EQ(peer->write(3, m, nullptr), 1);  // not open yet: the caller keeps the message
    EXPECT_TRUE(takeTasks().empty());
    m->release();

    // A non-zero kind goes out as task type 6 and a zero kind as type 5, even though all three
    // writes use flow 1. On this session 0x40 is added to the kind: 2 becomes 0x42, while 66
    // already is 0x42 and stays the same.
    struct Case {
        stack_if_session_st_v1* s;
        int32_t kind;
        uint32_t type;
        int32_t sent;
    } cases[] = {{server, 2, 6, 0x42}, {server, 66, 6, 66}, {server, 0, 5, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.s->write_kind(1, stack_if_message_v1::create(), c.kind), 0);
        auto w = takeTasks();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0]->type(), c.type);
        if (c.type == 6) {
            EXPECT_EQ(static_cast<stacktask_firstwritemsg&>(*w[0]).flow_kind, c.sent);
        }
    }

    auto open = std::make_unique<stacknotify_sessconn>();
    open->session = peer->reference();
    open->session_id = peer->id();
    notifications.push(std::move(open));
    deliver();
    ASSERT_TRUE(peer->is_open());
    ASSERT_EQ(peer->write_kind(2, stack_if_message_v1::create(), 2), 0);
    auto w = takeTasks();
    ASSERT_EQ(w.size(), 1u);
    // A session connected through connect_peer adds 0x80 instead, so kind 2 is sent as 0x82.
    EXPECT_EQ(static_cast<stacktask_firstwritemsg&>(*w[0]).flow_kind, 0x82);

    // Receive flows: one answering our flow 5, one answering nothing.
    readMessage(peer, 40, 5, "answer", true);
    // Flow 40 answers flow 5, so its message is reported under 5 with no flow_open. Flow 41
    // answers nothing, so it is announced as new flow 3 with kind 0x81 (129), and its second
    // message reuses 3. Flow 99 never had a first message, so its text is dropped without an
    // event.
    readMessage(peer, 41, -1, "fresh", true);
    readMessage(peer, 41, -1, "again", false);
    readMessage(peer, 99, -1, "lost", false);
    EXPECT_EQ(rp.events, (std::vector<std::string>{"connect 0", "message 5 answer", "flow_open 3 129",
                                                   "message 3 fresh", "message 3 again"}));
    // close_flow names the receive flow mapped to the number.
    peer->close_flow(5);
    auto cf = takeTasks();
    ASSERT_EQ(cf.size(), 1u);
    EXPECT_EQ(static_cast<stacktask_closeflow&>(*cf[0]).associated_recv_flow, 40);

    auto written = std::make_unique<stacknotify_writemsg>();
    written->session = peer->reference();
    written->flow = 2;
    written->errcode = 4;
    notifications.push(std::move(written));
    auto exc = std::make_unique<stacknotify_flowexc>();
    exc->session = peer->reference();
    exc->flow = 2;
    exc->errcode = 9;
    notifications.push(std::move(exc));
    // All three entries go through one deliver() call in push order, so the two events checked
    // below are the last ones recorded.
    notifications.push(std::make_unique<Code107>());
    EXPECT_EQ(deliver(), 3u);
    EXPECT_EQ(rp.events[rp.events.size() - 2], "written 2 4");
    EXPECT_EQ(rp.events.back(), "flow_closed 9 2");

    // This session is already open, so the listener hears on_close, whereas a session closed while
    // still connecting gets on_connect with the reason.
    auto closed = std::make_unique<stacknotify_sessclose>();
    closed->session = peer->reference();
    notifications.push(std::move(closed));
    deliver();
    EXPECT_EQ(rp.events.back(), "close 0");
    peer->release();
    server->release();
    connecting->release();
    takeTasks();
}

TEST_F(RtmfpStackInterface, FarEndSessionsAreOfferedThroughTheServerSession) {
    Recorder rs;
    auto* server = openServer(rs);
    auto n = std::make_unique<stacknotify_sessconn>();
    n->session = server->reference();
    // 7 is not the server session's own id, so the notification opens a new session, offers it to
    // the server's listener, and queues a type 9 task carrying that id once it is accepted.
    n->session_id = 7;
    n->far_peer_id.assign(32, 'p');
    notifications.push(std::move(n));
    deliver();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(rs.events.back(), "accept");
    ASSERT_EQ(rs.accepted.size(), 1u);
    EXPECT_TRUE(rs.accepted[0]->is_open());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rs.accepted[0]->far_peer_id()), 32),
              std::string(32, 'p'));
    auto t = takeTasks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->type(), 9u);
    EXPECT_EQ(static_cast<stacktask_bindpeer&>(*t[0]).session_id, 7u);

    // A refused one is released: its reference no longer locks.
    rs.acceptAnswer = false;
    auto n2 = std::make_unique<stacknotify_sessconn>();
    n2->session = server->reference();
    n2->session_id = 9;
    notifications.push(std::move(n2));
    deliver();
    auto bind = takeTasks();
    ASSERT_EQ(bind.size(), 2u);  // bindpeer, then the close of the released session
    auto& bp = static_cast<stacktask_bindpeer&>(*bind[0]);
    EXPECT_EQ(bp.session.lock(), nullptr);
    // Only the accepted session is released here; the refused one is already gone.
    rs.accepted[0]->release();
    server->release();
}

// Serial numbers are consecutive only while no other message is created between the two calls. An
// empty message reports null from data() although buffer() already points at storage. That pointer
// is still the same after growing to 10240 bytes, and bytes added by resize() read as zero.
TEST(RtmfpMessages, StorageAndSerials) {
    auto* a = stack_if_message_v1::create();
    auto* b = stack_if_message_v1::create();
    EXPECT_EQ(b->serial(), a->serial() + 1);
    EXPECT_EQ(a->size(), 0u);
    EXPECT_EQ(a->data(), nullptr);
    EXPECT_NE(a->buffer(), nullptr);
    uint8_t* storage = a->buffer();
    a->resize(100);
    EXPECT_EQ(a->size(), 100u);
    EXPECT_EQ(a->data(), a->buffer());
    a->resize(10240);
    EXPECT_EQ(a->buffer(), storage);  // reserved once
    EXPECT_EQ(a->data()[50], 0);
    a->release();
    b->release();
}
