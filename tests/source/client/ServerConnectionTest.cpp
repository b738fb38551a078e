// The server connection over real interface sessions; the test stands where the stack core will,
// taking the tasks off the I/O service and answering with notifications.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "source/client/source/peer_session.h"
#include "source/client/source/server_connection.h"
#include "source/rtmfpcomm/source/amf_io.h"

using namespace rtmfplib;
using namespace rtmfplib::stack_if;
using namespace rtmfplib_client;
using rtmfplib::stack_if::st::stack_if_message_v1;
using rtmfplib::stack_if::st::stack_if_session_st_v1;

namespace {

// Stands in for the stack without a network. Tasks the client posts end up in `tasks`, and
// notifications the test pushes wait in `notifications` until a poll delivers them. create_session
// also records each session as a raw pointer in creation order, so a test can answer for
// sessions[0] or sessions.back(); responder sessions are not recorded.
class CoreSideStack : public rtmfpstack {
  public:
    boost::asio::io_context io;
    std::vector<std::unique_ptr<stack_async_op_task>> tasks;
    // Declared after `io` and `tasks`, because it is built on `io` and its callback writes into
    // `tasks`. Members are destroyed in reverse order, so the queue goes before both.
    Interface_Task_Queue taskQueue{
        io, [this](std::unique_ptr<stack_async_op_task> t) { tasks.push_back(std::move(t)); }};
    Interface_Notify_Queue notifications;
    std::vector<stack_if_session_st_v1*> sessions;

    Session* create_session() override {
        sessions.push_back(stack_if_session_st_v1::create(&taskQueue));
        return sessions.back();
    }
    Message* create_message() override { return stack_if_message_v1::create(); }
    uint64_t run(int* status) override { return poll(status); }
    uint32_t poll(int* status) override {
        // Notifications go first, since their handlers may post new tasks. The io.poll() below
        // then runs those tasks, so one call shows both a notification and what the client did
        // about it.
        uint32_t n = deliver_notifies(status);
        // An io_context that has run out of work counts as stopped, and poll() on it would return
        // 0 at once. The restart lets tasks posted since the last call run.
        io.restart();
        return n + static_cast<uint32_t>(io.poll());
    }
    void stop() override {}
    void restart() override {}
    bool stopped() const override { return false; }
    uint32_t deliver_notifies(int* status) override {
        *status = 0;
        // The callback turns a session id carried by a notification into a responder session on
        // this stack's task queue. The peer test relies on it when it announces session 7.
        return notifications.deliver(
            [this](uint32_t id) { return stack_if_session_st_v1::open_responder(&taskQueue, id); });
    }
    Session* open_responder_session(uint32_t id) override {
        return stack_if_session_st_v1::open_responder(&taskQueue, id);
    }

    // One round of the exchange: deliver what was pushed, run the posted work, and hand the
    // collected tasks to the caller. The move leaves `tasks` empty, so each step returns just what
    // was produced since the step before it.
    std::vector<std::unique_ptr<stack_async_op_task>> step() {
        int status;
        poll(&status);
        return std::move(tasks);
    }
    void opened(stack_if_session_st_v1* s, uint16_t localPort) {
        auto n = std::make_unique<stacknotify_sessconn>();
        n->session = s->reference();
        n->session_id = s->id();
        n->address = stack_address::ipv4(0x7F000001, localPort);
        // These 32 bytes are what peer_id() gives back after the connection succeeds, which is why
        // the tests look for 'N'.
        n->near_peer_id.assign(32, 'N');
        notifications.push(std::move(n));
    }
    // Queues a message as if it had arrived on recvFlow. The first message of a receive flow must
    // use `first`, as only that kind of notification names the sending flow it answers. The
    // defaults answer flow 1, where the connect command goes out; a request that answers nothing
    // passes -1.
    void message(stack_if_session_st_v1* s, const flow_message& m, bool first, uint64_t recvFlow = 4,
                 int64_t associated = 1) {
        auto* msg = stack_if_message_v1::create();
        msg->bytes() = m.data;
        std::unique_ptr<stacknotify_readmsg> n;
        if (first) {
            // The associated flow exists only in the derived type, so it is set before the pointer
            // is moved into the base one.
            auto f = std::make_unique<stacknotify_firstreadmsg>();
            f->associated_flow = associated;
            n = std::move(f);
        } else {
            n = std::make_unique<stacknotify_readmsg>();
        }
        n->session = s->reference();
        n->recv_flow_id = recvFlow;
        n->message.reset(msg);
        notifications.push(std::move(n));
    }
    // Queues the end of a session with a reason code. The client's reaction depends on how far the
    // connection had come, as the failure test shows.
    void closed(stack_if_session_st_v1* s, int32_t reason) {
        auto n = std::make_unique<stacknotify_sessclose>();
        n->session = s->reference();
        n->errcode = reason;
        notifications.push(std::move(n));
    }
};

// Turns each callback into a short text such as "server 0", so that one vector comparison checks
// kind, code, order and number of events.
struct Status : net_status_event {
    std::vector<std::string> events;
    void on_server_connection(int code) override { events.push_back("server " + std::to_string(code)); }
    void on_peer_stream(peer_stream*, int code) override {
        events.push_back("stream " + std::to_string(code));
    }
    void on_disconnected(client_object_base*, int reason) override {
        events.push_back("disconnected " + std::to_string(reason));
    }
};

// Counts lock calls instead of locking. A depth of 0 at the end shows that each lock had its
// unlock, and `taken` above 0 shows that the lock was used at all, which depth alone could not
// tell.
struct Counting : lock_object {
    int depth = 0, taken = 0;
    void lock() override {
        ++depth;
        ++taken;
    }
    void unlock() override { --depth; }
};

// A command handler with one string parameter: assign_param supplies the object to decode into,
// and call() then reads the text from it. The cast in call() holds because assign_param gives out
// nothing but amf_string.
struct Relay : farpeer_invoke_handler {
    std::vector<std::string> got;
    amf::amf_serialize_runtime* last = nullptr;
    std::unique_ptr<amf::amf_string> slot;
    int param_count() override { return 1; }
    amf::amf_type_base* assign_param(int, amf::amf_serialize_runtime* rt) override {
        // The slot owns the string, so the returned pointer stays valid until the next
        // assign_param replaces it.
        slot = std::make_unique<amf::amf_string>(rt, false);
        return slot.get();
    }
    void call(int, amf::amf_type_base** v) override {
        got.push_back(static_cast<amf::amf_string*>(v[0])->str());
    }
};

// Builds the server's answer to the connect command: the header with "_result", a null, then an
// object holding the status code. The client's success or failure hangs on that code.
flow_message connectReply(const std::string& code) {
    flow_message m;
    amf_message::rtmfp_message_stream_adapt out(&m);
    amf_message::amf_msg_type20 h;
    h.name = "_result";
    h.write(&out);
    amf::amf_null nul;
    nul.amf0_write(&out);
    amf::amf_serialize_runtime rt;
    amf::amf_object o(&rt, true);
    o.set_string("code", code);
    o.amf0_write(&out);
    // The adapter lets its buffer grow beyond what was written; finish() cuts it to the real
    // length. Without it the message could end in surplus bytes.
    out.finish();
    return m;
}

// Copies the bytes out, so the result stays usable after the task that owns the message is gone.
flow_message bytesOf(stacktask_writemsg& t) {
    auto* m = static_cast<stack_if_message_v1*>(t.message.get());
    flow_message f;
    f.data = m->bytes();
    return f;
}

}  // namespace

// Follows one connection from connect() to close. Each step() is needed to move work across the
// queues; a check made before it would still see the old state.
TEST(RtmfpServerConnection, ConnectAnnounceAndRunCommands) {
    CoreSideStack stack;
    Status status;
    Counting lk;
    auto* conn = create_server_connection(&stack);
    conn->set_listener(&status);
    conn->set_lock(&lk);
    conn->add_address("10.0.0.2");
    conn->add_address("192.168.1.9");
    // The repeated address must be announced once, which is checked further down by comparing find
    // with rfind.
    conn->add_address("192.168.1.9");
    conn->connect("rtmfp://127.0.0.1:1935/app");
    // A second connect while the first is under way has no effect: there is still one session, one
    // task and the first URL.
    conn->connect("rtmfp://127.0.0.1:1935/other");
    ASSERT_EQ(stack.sessions.size(), 1u);
    auto t = stack.step();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(static_cast<stacktask_conn&>(*t[0]).url, "rtmfp://127.0.0.1:1935/app");
    EXPECT_EQ(conn->peer_id(), nullptr);

    // Session open: the connect command goes out on flow 1 with kind 66.
    stack.opened(stack.sessions[0], 51000);
    t = stack.step();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0]->type(), 6u);
    auto& first = static_cast<stacktask_firstwritemsg&>(*t[0]);
    EXPECT_EQ(first.flow, 1u);
    EXPECT_EQ(first.flow_kind, 66);
    flow_message cmd = bytesOf(first);
    // The command is decoded again from its own bytes, so the header is checked by reading and not
    // by comparing a fixed vector.
    parse::byte_reader r(cmd.data.data(), static_cast<uint32_t>(cmd.data.size()));
    amf_message::amf_msg_type20 h;
    h.read(r);
    EXPECT_EQ(h.name, "connect");

    // The server's success: setPeerInfo with both addresses and the local port, then the listener.
    stack.message(stack.sessions[0], connectReply("NetConnection.Connect.Success"), true);
    // Handling the reply posts setPeerInfo and calls the listener within the same step. The task
    // is of type 5, a plain write, because flow 1 was already opened by the connect command.
    t = stack.step();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0]->type(), 5u);
    flow_message info = bytesOf(static_cast<stacktask_writemsg&>(*t[0]));
    std::string text(info.data.begin(), info.data.end());
    EXPECT_NE(text.find("setPeerInfo"), std::string::npos);
    EXPECT_NE(text.find("10.0.0.2:51000"), std::string::npos);
    EXPECT_NE(text.find("192.168.1.9:51000"), std::string::npos);
    // The first and last occurrence coincide only if the text appears once, so this shows that the
    // duplicate address was dropped.
    EXPECT_EQ(text.find("192.168.1.9:51000"), text.rfind("192.168.1.9:51000"));
    EXPECT_EQ(status.events, (std::vector<std::string>{"server 0"}));
    EXPECT_TRUE(conn->is_connected());
    ASSERT_NE(conn->peer_id(), nullptr);
    EXPECT_EQ(conn->peer_id()[0], 'N');

    // A server command runs the first handler registered under its name.
    Relay relay, second;
    conn->register_handler("relay", &relay);
    // A later registration under the same name does not replace the earlier one, so `second` must
    // stay empty after the command.
    conn->register_handler("relay", &second);
    amf::amf0_string arg("from server", 11);
    amf::amf_type_base* args[] = {&arg};
    flow_message command;
    write_command(command, "relay", 1, args);
    // This continues receive flow 4, which the connect reply opened, hence `first` is false.
    stack.message(stack.sessions[0], command, false);
    stack.step();
    EXPECT_EQ(relay.got, (std::vector<std::string>{"from server"}));
    EXPECT_TRUE(second.got.empty());

    conn->send("relay", 1, args);
    t = stack.step();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->type(), 5u);
    EXPECT_EQ(lk.depth, 0);
    EXPECT_GT(lk.taken, 0);

    // After a successful connect, a close arrives as on_disconnected; before it, the listener gets
    // on_server_connection instead.
    stack.closed(stack.sessions[0], 0);
    stack.step();
    EXPECT_EQ(status.events.back(), "disconnected 0");
    conn->release();
}

// Three ways for a connect to fail, each reported once through on_server_connection. A rejecting
// reply gives -1, a close after opening but before the reply gives 111, and a close before opening
// passes on its own reason, 110.
TEST(RtmfpServerConnection, FailuresReachTheListener) {
    {
        CoreSideStack stack;
        Status status;
        auto* conn = create_server_connection(&stack);
        conn->set_listener(&status);
        conn->add_address("10.0.0.2");
        conn->connect("rtmfp://127.0.0.1/app");
        stack.step();
        stack.opened(stack.sessions[0], 51000);
        stack.step();
        stack.message(stack.sessions[0], connectReply("NetConnection.Connect.Rejected"), true);
        auto t = stack.step();
        // An address was added, so setPeerInfo would have had something to send; its absence comes
        // from the rejection.
        EXPECT_TRUE(t.empty());  // no setPeerInfo
        EXPECT_EQ(status.events, (std::vector<std::string>{"server -1"}));
        EXPECT_FALSE(conn->is_connected());
        conn->release();
    }
    {
        CoreSideStack stack;
        Status status;
        auto* conn = create_server_connection(&stack);
        conn->set_listener(&status);
        conn->connect("rtmfp://127.0.0.1/app");
        stack.step();
        stack.opened(stack.sessions[0], 51000);
        stack.step();
        // The close reason is 0, but "server 0" is what success looks like, so the listener is
        // told 111 here.
        stack.closed(stack.sessions[0], 0);
        stack.step();
        EXPECT_EQ(status.events, (std::vector<std::string>{"server 111"}));
        conn->release();
    }
    {
        CoreSideStack stack;
        Status status;
        auto* conn = create_server_connection(&stack);
        conn->set_listener(&status);
        conn->connect("rtmfp://127.0.0.1/app");
        stack.step();
        stack.closed(stack.sessions[0], 110);
        stack.step();
        EXPECT_EQ(status.events, (std::vector<std::string>{"server 110"}));
        conn->release();
    }
}

namespace {

// Like Status, but it also keeps the stream pointers it is given. They are not owned.
struct StreamStatus : net_status_event {
    std::vector<std::string> events;
    std::vector<peer_stream*> streams;
    void on_server_connection(int code) override { events.push_back("server " + std::to_string(code)); }
    void on_peer_stream(peer_stream* s, int code) override {
        streams.push_back(s);
        events.push_back("stream " + std::to_string(code));
    }
    void on_disconnected(client_object_base*, int reason) override {
        events.push_back("disconnected " + std::to_string(reason));
    }
};

// Writes each raw message as type@time:bytes, so type 9 at time 77 with the bytes "fr" becomes
// "9@77:fr". The length is passed on because the bytes carry no terminating zero.
struct RawSink : rawmessage_handler {
    std::vector<std::string> got;
    void on_raw_message(uint32_t ts, uint8_t type, uint32_t length, const uint8_t* bytes) override {
        got.push_back(std::to_string(type) + "@" + std::to_string(ts) + ":" +
                      std::string(reinterpret_cast<const char*>(bytes), length));
    }
};

// One device: its stack seen from the core's side, and a connected server connection.
struct Device {
    CoreSideStack stack;
    Status status;
    server_connection* conn = nullptr;
    // Goes through the whole handshake in the order the client needs: the task for connect, the
    // open session, then the success reply, with a step after each. The connect and setPeerInfo
    // tasks that the steps return are dropped, so a test starts with an empty task list.
    Device() {
        conn = create_server_connection(&stack);
        conn->set_listener(&status);
        conn->connect("rtmfp://127.0.0.1/app");
        stack.step();
        stack.opened(stack.sessions[0], 40000);
        stack.step();
        stack.message(stack.sessions[0], connectReply("NetConnection.Connect.Success"), true);
        stack.step();
    }
    // The destructor body runs before the members are destroyed, so the stack and the listener
    // still exist while the connection is released.
    ~Device() { conn->release(); }
    const uint8_t* id() { return conn->peer_id(); }
};

// The writes a step produced, as (flow, bytes, kind or -1).
struct Write {
    uint64_t flow;
    flow_message m;
    int32_t kind;
};
// Picks the writes out of a step's tasks; type 6 opens a flow and carries a kind, type 5 continues
// one and gets -1. Other tasks are skipped. It takes an lvalue, which is why callers write `t =
// stack.step()` inside the argument.
std::vector<Write> writesOf(std::vector<std::unique_ptr<stack_async_op_task>>& tasks) {
    std::vector<Write> out;
    for (auto& t : tasks) {
        if (t->type() == 6) {
            auto& w = static_cast<stacktask_firstwritemsg&>(*t);
            out.push_back({w.flow, bytesOf(w), w.flow_kind});
        } else if (t->type() == 5) {
            auto& w = static_cast<stacktask_writemsg&>(*t);
            out.push_back({w.flow, bytesOf(w), -1});
        }
    }
    return out;
}

}  // namespace

// Plays a stream between two devices, with the test carrying the bytes from one stack to the
// other. On the player's side state() goes from 0 before the peer session opens, to 2 once "play"
// is sent, 3 when the answer arrives and 4 after the close.
TEST(RtmfpPeerStreams, PlayThroughAnIntroducedSession) {
    Device player, publisher;
    // Both devices received the same 32 'N' bytes from opened(), so the copy is altered below to
    // tell the publisher from the player.
    std::vector<uint8_t> publisherId(publisher.id(), publisher.id() + 32);
    // Different devices, different ids in a real exchange; here the core side decides them.
    publisherId[0] = 'Q';

    auto* listener = static_cast<peer_listener*>(publisher.conn->create_listener());
    ASSERT_NE(listener, nullptr);
    listener->listen("cam", publisher.conn);

    StreamStatus playerStatus;
    auto* stream = peer_stream_cast(player.conn->create_stream());
    stream->set_listener(&playerStatus);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->far_peer_id())), "UNKNOWN");
    stream->play(publisherId.data(), "cam", player.conn);
    auto t = player.stack.step();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0]->type(), 2u);  // connect to the peer through the server session
    // sessions[0] is the server session, so the last entry is the one that play() has just
    // created.
    auto* playerPeer = player.stack.sessions.back();
    EXPECT_EQ(stream->state(), 0);

    // The player's peer session opens: "play" goes out on a new flow with kind 129.
    auto open = std::make_unique<stacknotify_sessconn>();
    open->session = playerPeer->reference();
    open->session_id = playerPeer->id();
    open->far_peer_id.assign(publisherId.begin(), publisherId.end());
    open->address = stack_address::ipv4(0x7F000001, 40001);
    player.stack.notifications.push(std::move(open));
    t = player.stack.step();
    auto w = writesOf(t);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].kind, 129);
    EXPECT_EQ(stream->state(), 2);
    // The number is kept because the publisher's answer must name this flow to find its stream.
    uint64_t playFlow = w[0].flow;
    ASSERT_NE(stream->statistics(), nullptr);
    EXPECT_STREQ(stream->statistics()->address(), "127.0.0.1:40001");

    // The publisher's stack offers the far end's session and hands it the play request.
    auto incoming = std::make_unique<stacknotify_sessconn>();
    // The far end's session arrives by way of the publisher's server session, while session_id 7
    // names the new one. The bind task must then carry a session with that id.
    incoming->session = publisher.stack.sessions[0]->reference();
    incoming->session_id = 7;
    incoming->far_peer_id.assign(32, 'P');
    publisher.stack.notifications.push(std::move(incoming));
    t = publisher.stack.step();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->type(), 9u);  // bound
    ASSERT_EQ(static_cast<stacktask_bindpeer&>(*t[0]).session.lock()->id(), 7u);
    auto* publisherPeer = static_cast<stacktask_bindpeer&>(*t[0]).session.lock();
    // The player's own bytes are delivered unchanged on receive flow 100. The -1 says that this
    // flow answers none of the publisher's.
    publisher.stack.message(publisherPeer, w[0].m, true, 100, -1);
    t = publisher.stack.step();
    auto answer = writesOf(t);
    ASSERT_EQ(answer.size(), 3u);  // sample access, stream begin, play status, on one flow
    EXPECT_EQ(answer[0].kind, 129);
    EXPECT_EQ(answer[0].m.data[0], 0x0F);
    EXPECT_EQ(answer[1].m.data, (std::vector<uint8_t>{0x04, 0, 0, 0, 0, 0, 0, 0x00, 0x1E, 0x84, 0x80}));
    EXPECT_EQ(answer[2].m.data[0], 0x11);
    EXPECT_EQ(answer[0].flow, answer[2].flow);
    auto* published = peer_stream_cast(listener->accept());
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->state(), 3);
    // accept() hands out each incoming stream once. With a single play request the second call
    // finds nothing.
    EXPECT_EQ(listener->accept(), nullptr);

    // The answer reaches the player: the stream starts.
    player.stack.message(playerPeer, answer[0].m, true, 200, static_cast<int64_t>(playFlow));
    player.stack.step();
    EXPECT_EQ(stream->state(), 3);
    EXPECT_EQ(playerStatus.events, (std::vector<std::string>{"stream 0"}));

    // Data messages by name, raw messages to the raw handler.
    Relay chat;
    published->register_handler("chat", &chat);
    amf::amf0_string hello("hello", 5);
    amf::amf_type_base* args[] = {&hello};
    stream->send("chat", 1, args);
    // Later sends go on the flow that "play" opened, so the publisher gets them on flow 100 with
    // `first` false.
    auto sent = writesOf(t = player.stack.step());
    ASSERT_EQ(sent.size(), 1u);
    publisher.stack.message(publisherPeer, sent[0].m, false, 100);
    publisher.stack.step();
    EXPECT_EQ(chat.got, (std::vector<std::string>{"hello"}));

    RawSink raw;
    stream->set_raw_handler(&raw);
    const uint8_t frame[] = {'f', 'r'};
    published->send_raw(77, 0x09, 2, frame);
    sent = writesOf(t = publisher.stack.step());
    ASSERT_EQ(sent.size(), 1u);
    player.stack.message(playerPeer, sent[0].m, false, 200);
    player.stack.step();
    EXPECT_EQ(raw.got, (std::vector<std::string>{"9@77:fr"}));

    // A second play of the same name shares the session and is told so.
    StreamStatus secondStatus;
    auto* second = peer_stream_cast(player.conn->create_stream());
    second->set_listener(&secondStatus);
    second->play(publisherId.data(), "cam", player.conn);
    auto again = writesOf(t = player.stack.step());
    ASSERT_EQ(again.size(), 1u);  // play at once, no new peer session
    EXPECT_NE(again[0].flow, playFlow);
    // The same answer bytes come on a new receive flow, 201, tied to the second play's flow. Only
    // that association leads them to the second stream, whose listener hears -1 where the first
    // heard 0.
    player.stack.message(playerPeer, answer[0].m, true, 201, static_cast<int64_t>(again[0].flow));
    player.stack.step();
    EXPECT_EQ(secondStatus.events, (std::vector<std::string>{"stream -1"}));

    // A play for a name nobody listens to closes the requester's flow.
    flow_message nobody;
    write_play_request(nobody, "nobody", 0);
    // A new request needs a receive flow of its own, so it uses 101; flow 100 belongs to the
    // stream that is already running.
    publisher.stack.message(publisherPeer, nobody, true, 101, -1);
    t = publisher.stack.step();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]->type(), 8u);

    // The peer session closes: started streams hear it as a disconnection.
    auto closed = std::make_unique<stacknotify_sessclose>();
    closed->session = playerPeer->reference();
    player.stack.notifications.push(std::move(closed));
    player.stack.step();
    EXPECT_EQ(playerStatus.events.back(), "disconnected 0");
    EXPECT_EQ(stream->state(), 4);
    // Closing a stream whose session has already ended changes nothing: the state stays 4.
    stream->close();
    EXPECT_EQ(stream->state(), 4);

    stream->release();
    second->release();
    published->release();
    listener->release();
    // The releases may post work of their own. These steps run it while both stacks still exist,
    // since the devices end with the scope.
    player.stack.step();
    publisher.stack.step();
}
