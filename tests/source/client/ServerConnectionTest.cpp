// The server connection over real interface sessions; the test stands where the stack core will,
// taking the tasks off the I/O service and answering with notifications.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "source/client/source/server_connection.h"
#include "source/rtmfpcomm/source/amf_io.h"

using namespace rtmfplib;
using namespace rtmfplib::stack_if;
using namespace rtmfplib_client;
using rtmfplib::stack_if::st::stack_if_message_v1;
using rtmfplib::stack_if::st::stack_if_session_st_v1;

namespace {

class CoreSideStack : public rtmfpstack {
  public:
    boost::asio::io_context io;
    std::vector<std::unique_ptr<stack_async_op_task>> tasks;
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
        uint32_t n = deliver_notifies(status);
        io.restart();
        return n + static_cast<uint32_t>(io.poll());
    }
    void stop() override {}
    void restart() override {}
    bool stopped() const override { return false; }
    uint32_t deliver_notifies(int* status) override {
        *status = 0;
        return notifications.deliver(
            [this](uint32_t id) { return stack_if_session_st_v1::open_responder(&taskQueue, id); });
    }
    Session* open_responder_session(uint32_t id) override {
        return stack_if_session_st_v1::open_responder(&taskQueue, id);
    }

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
        n->near_peer_id.assign(32, 'N');
        notifications.push(std::move(n));
    }
    void message(stack_if_session_st_v1* s, const flow_message& m, bool first) {
        auto* msg = stack_if_message_v1::create();
        msg->bytes() = m.data;
        std::unique_ptr<stacknotify_readmsg> n;
        if (first) {
            auto f = std::make_unique<stacknotify_firstreadmsg>();
            f->associated_flow = 1;
            n = std::move(f);
        } else {
            n = std::make_unique<stacknotify_readmsg>();
        }
        n->session = s->reference();
        n->recv_flow_id = 4;
        n->message.reset(msg);
        notifications.push(std::move(n));
    }
    void closed(stack_if_session_st_v1* s, int32_t reason) {
        auto n = std::make_unique<stacknotify_sessclose>();
        n->session = s->reference();
        n->errcode = reason;
        notifications.push(std::move(n));
    }
};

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

struct Counting : lock_object {
    int depth = 0, taken = 0;
    void lock() override {
        ++depth;
        ++taken;
    }
    void unlock() override { --depth; }
};

struct Relay : farpeer_invoke_handler {
    std::vector<std::string> got;
    amf::amf_serialize_runtime* last = nullptr;
    std::unique_ptr<amf::amf_string> slot;
    int param_count() override { return 1; }
    amf::amf_type_base* assign_param(int, amf::amf_serialize_runtime* rt) override {
        slot = std::make_unique<amf::amf_string>(rt, false);
        return slot.get();
    }
    void call(int, amf::amf_type_base** v) override {
        got.push_back(static_cast<amf::amf_string*>(v[0])->str());
    }
};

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
    out.finish();
    return m;
}

flow_message bytesOf(stacktask_writemsg& t) {
    auto* m = static_cast<stack_if_message_v1*>(t.message.get());
    flow_message f;
    f.data = m->bytes();
    return f;
}

}  // namespace

TEST(RtmfpServerConnection, ConnectAnnounceAndRunCommands) {
    CoreSideStack stack;
    Status status;
    Counting lk;
    auto* conn = create_server_connection(&stack);
    conn->set_listener(&status);
    conn->set_lock(&lk);
    conn->add_address("10.0.0.2");
    conn->add_address("192.168.1.9");
    conn->add_address("192.168.1.9");
    conn->connect("rtmfp://127.0.0.1:1935/app");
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
    parse::byte_reader r(cmd.data.data(), static_cast<uint32_t>(cmd.data.size()));
    amf_message::amf_msg_type20 h;
    h.read(r);
    EXPECT_EQ(h.name, "connect");

    // The server's success: setPeerInfo with both addresses and the local port, then the listener.
    stack.message(stack.sessions[0], connectReply("NetConnection.Connect.Success"), true);
    t = stack.step();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0]->type(), 5u);
    flow_message info = bytesOf(static_cast<stacktask_writemsg&>(*t[0]));
    std::string text(info.data.begin(), info.data.end());
    EXPECT_NE(text.find("setPeerInfo"), std::string::npos);
    EXPECT_NE(text.find("10.0.0.2:51000"), std::string::npos);
    EXPECT_NE(text.find("192.168.1.9:51000"), std::string::npos);
    EXPECT_EQ(text.find("192.168.1.9:51000"), text.rfind("192.168.1.9:51000"));
    EXPECT_EQ(status.events, (std::vector<std::string>{"server 0"}));
    EXPECT_TRUE(conn->is_connected());
    ASSERT_NE(conn->peer_id(), nullptr);
    EXPECT_EQ(conn->peer_id()[0], 'N');

    // A server command runs the first handler registered under its name.
    Relay relay, second;
    conn->register_handler("relay", &relay);
    conn->register_handler("relay", &second);
    amf::amf0_string arg("from server", 11);
    amf::amf_type_base* args[] = {&arg};
    flow_message command;
    write_command(command, "relay", 1, args);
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

    stack.closed(stack.sessions[0], 0);
    stack.step();
    EXPECT_EQ(status.events.back(), "disconnected 0");
    conn->release();
}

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
