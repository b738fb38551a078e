// Peer sessions, listeners and streams of two devices, each a real stack with its server connection to
// the independent Python reference server on 127.0.0.1, which introduces one device to the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "source/client/source/peer_session.h"
#include "source/client/source/server_connection.h"
#include "source/rtmfpstack/sources/stack_v1.h"
#include "tests/source/rtmfpstack/ReferencePeerProcess.h"

#include "tests/support/MissingTool.h"

using namespace rtmfplib;
using rtmfp_test::ReferencePeer;
using rtmfp_test::referencePeerUsable;

namespace {

// The ends of a closing session wait out their close only briefly, so that a session that has ended
// leaves both stacks within a test's patience.
impl::stack_settings quickCloseSettings() {
    impl::stack_settings s;
    s.keepalive_interval = 200;
    s.close_keepalive_interval = 200;
    s.close_idle_interval = 1000;
    s.far_close_interval = 300;
    s.first_retransmission = 100;
    s.bind_address_v4 = "127.0.0.1";
    s.bind_address_v6 = "::1";
    return s;
}

// One device: a stack, its connection to the server and a listener under `name`.
struct StackDevice : rtmfplib_client::net_status_event {
    StackDevice(int serverPort, const std::string& name) : name_(name) {
        impl::stack_settings settings = quickCloseSettings();
        uint32_t version = 1, generation = 1;
        int32_t kind = 0;
        stack = make_rtmfpstack(&version, &generation, &kind, &settings);
        connection = static_cast<rtmfplib_client::server_connection_impl*>(
            rtmfplib_client::create_server_connection(stack));
        connection->set_listener(this);
        connection->connect(("rtmfp://127.0.0.1:" + std::to_string(serverPort) + "/app").c_str());
    }
    ~StackDevice() override {
        for (auto* s : streams)
            s->release();
        // The streams peers opened to this device are its own to release too.
        for (auto* s : opened) {
            if (std::find(streams.begin(), streams.end(), s) == streams.end())
                s->release();
        }
        if (listener != nullptr)
            listener->release();
        connection->set_listener(nullptr);
        connection->release();
        for (int i = 0; i < 20; ++i)
            step();
        release_rtmfpstack(stack);
    }
    void on_server_connection(int code) override {
        serverCodes.push_back(code);
        if (code != 0)
            return;
        listener = connection->create_listener();
        listener->set_listener(this);
        listener->listen(name_.c_str(), connection);
    }
    void on_peer_stream(rtmfplib_client::peer_stream* s, int code) override {
        if (code == 0)
            opened.push_back(s);
        else
            failed.push_back({s, code});
    }
    void on_disconnected(rtmfplib_client::client_object_base*, int) override {}

    uint32_t step() {
        int status = 0;
        return stack->poll(&status);
    }
    rtmfplib_client::peer_stream* play(const uint8_t* peerId, const char* name) {
        auto* s = connection->create_stream();
        if (s == nullptr)
            return nullptr;
        streams.push_back(s);
        s->set_listener(this);
        s->play(peerId, name, connection);
        return s;
    }
    size_t peerSessions() {
        connection->lock();
        size_t n = connection->peer_sessions.size();
        connection->unlock();
        return n;
    }

    rtmfpstack* stack = nullptr;
    rtmfplib_client::server_connection_impl* connection = nullptr;
    rtmfplib_client::peer_listener* listener = nullptr;
    std::vector<int> serverCodes;
    std::vector<rtmfplib_client::peer_stream*> streams;
    std::vector<rtmfplib_client::peer_stream*> opened;
    std::vector<std::pair<rtmfplib_client::peer_stream*, int>> failed;

  private:
    std::string name_;
};

bool stepBothUntil(StackDevice& a, StackDevice& b, const std::function<bool()>& done,
                   std::chrono::seconds patience = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (a.step() + b.step() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Closes and releases a device's stream: its peer session goes with it when nothing else holds it.
void dropStream(StackDevice& d, rtmfplib_client::peer_stream* s) {
    s->close();
    s->release();
    d.streams.erase(std::find(d.streams.begin(), d.streams.end(), s));
}

}  // namespace

// A peer that opened a session to this device and left it without a stream leaves nothing behind: the
// session goes with its close, and a later play to that peer opens a session of its own instead of
// writing into the one that has ended.
TEST(RtmfpPeerSessions, ASessionAPeerOpenedAndClosedIsNotPlayedThroughLater) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    ReferencePeer server({"--rounds", "400000", "--seconds", "60"});
    int port = server.port();
    ASSERT_GT(port, 0);
    StackDevice a(port, "cam-a"), b(port, "cam-b");
    ASSERT_TRUE(stepBothUntil(a, b, [&] { return !a.serverCodes.empty() && !b.serverCodes.empty(); }));
    ASSERT_EQ(a.serverCodes, std::vector<int>{0});
    ASSERT_EQ(b.serverCodes, std::vector<int>{0});
    std::vector<uint8_t> idA(a.connection->peer_id(), a.connection->peer_id() + 32);
    std::vector<uint8_t> idB(b.connection->peer_id(), b.connection->peer_id() + 32);

    // B asks A for a name A does not listen to: A takes B's session and closes the flow of the request.
    auto* wrong = b.play(idA.data(), "nobody");
    ASSERT_NE(wrong, nullptr);
    ASSERT_TRUE(stepBothUntil(a, b, [&] { return !b.failed.empty(); }));
    EXPECT_EQ(b.failed.front().first, wrong);
    EXPECT_TRUE(b.opened.empty());
    EXPECT_EQ(a.peerSessions(), 1u);

    // B gives its stream up, and with it its session to A: A's side of that session ends with it.
    dropStream(b, wrong);
    ASSERT_TRUE(stepBothUntil(
        a, b, [&] { return a.peerSessions() == 0; }, std::chrono::seconds(10)))
        << "the session B opened and closed is still held by A";

    // A plays B's name: every attempt is answered, and one opens (an attempt that raced the end of the
    // old session in either stack may be refused; a later one is not).
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (a.opened.empty() && std::chrono::steady_clock::now() < end) {
        size_t failures = a.failed.size();
        auto* s = a.play(idB.data(), "cam-b");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(stepBothUntil(a, b, [&] { return !a.opened.empty() || a.failed.size() > failures; }))
            << "a play to a peer that had closed its session to us was never answered";
        if (a.opened.empty())
            dropStream(a, s);
    }
    ASSERT_EQ(a.opened.size(), 1u);
    EXPECT_EQ(a.opened.front()->state(), 3);
    EXPECT_TRUE(stepBothUntil(a, b, [&] { return b.opened.size() == 1; }));
}
