#pragma once
// The RTMFP manager and its sessions as the tests drive them: a recording listener in place of the
// channel, and a fixture that runs the engine's service beside the Python RTMFP server and a test peer.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "engine/protocols/rtmfp/RtmfpManager.h"
#include "engine/protocols/rtmfp/RtmfpManagerImpl.h"
#include "engine/protocols/rtmfp/RtmfpSession.h"
#include "engine/protocols/rtmfp/RtmfpStack.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/protocols/SilentListener.h"
#include "tests/engine/protocols/rtmfp/RtmfpTestPeer.h"

namespace rtmfp_peer_test {

using protocol::rtmfp::Manager;
using protocol::rtmfp::ManagerImplv2;

class Recorder : public protocol_testing::SilentListener {
  public:
    void onProtocolManagerOpen(const std::shared_ptr<protocol::base::Manager>&, int32_t code) override {
        managerOpens.push_back(code);
    }
    void onProtocolManagerClose(const std::shared_ptr<protocol::base::Manager>&) override {
        managerCloses += 1;
    }
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override {
        opened.push_back(session);
    }
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) override {
        closed.push_back(session);
    }
    void onProtocolSessionMessage(const std::shared_ptr<protocol::base::Session>&,
                                  const protocol::base::Message& message) override {
        messages.push_back(message);
    }
    void onProtocolSessionStreamStatus(const std::shared_ptr<protocol::base::Session>&,
                                       const protocol::base::StreamControlEvent& event) override {
        streamEvents.push_back(event);
    }

    std::vector<int32_t> managerOpens;
    int managerCloses = 0;
    std::vector<std::shared_ptr<protocol::base::Session>> opened, closed;
    std::vector<protocol::base::Message> messages;
    std::vector<protocol::base::StreamControlEvent> streamEvents;
};

class RtmfpManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        group = "rtmfp-group-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        meta.channelName = "rtmfp-test";
        meta.p2pGroupId = group;
        context.moduleVersion = "VRN-1.0.22";
        context.playType = "vod";
        context.deviceType = "box";
        enviroment.peerListenAddress = "127.0.0.1";
        pool = std::make_shared<protocol::base::Pool>(enviroment, context, meta, io, &listener, clock);
    }
    void TearDown() override {
        if (manager)
            manager->close();
        manager.reset();
        peer.reset();
        others.clear();
        // Lets the posted releases and cancelled waits run.
        io.restart();
        io.poll();
        pool.reset();
    }
    // Runs the engine's service and steps the test peer until `done` holds; the bound only stops a hang.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            io.restart();
            io.run_for(std::chrono::milliseconds(2));
            if (peer)
                while (peer->step() > 0) {
                }
            for (auto& other : others)
                while (other->step() > 0) {
                }
        }
        return true;
    }
    void advance(int64_t microseconds) {
        clock.advance(microseconds);
        io.restart();
        io.poll();
    }
    void startPeer() {
        ASSERT_GT(server->port, 0);
        peer = std::make_unique<TestPeer>(server->port, group);
        ASSERT_TRUE(runUntil([&] { return peer->serverCode != -999; }));
        ASSERT_EQ(peer->serverCode, 0);
    }
    std::string serverAddress() const { return "127.0.0.1:" + std::to_string(server->port); }
    std::shared_ptr<protocol::rtmfp::Session> onlySession() {
        return listener.opened.empty()
                   ? nullptr
                   : std::static_pointer_cast<protocol::rtmfp::Session>(listener.opened.front());
    }
    // The engine has offered itself through the tracker: waits for the stream, the engine's first
    // message, and then identifies the test peer with an honest message.
    void identifyPeer() {
        ASSERT_TRUE(runUntil([&] { return !peer->streams.empty() && !peer->received.empty(); }));
        EXPECT_EQ(peer->received.front().clientType, "box/VRN-1.0.22");
        EXPECT_EQ(peer->received.front().playType, "VOD");
        Pipe hello;
        hello.clientType = "PC/3.1";
        hello.playType = "VOD";
        hello.hasTn = true;
        hello.tn = {{0, 9}};
        hello.requests = {{"TN", "3"}};
        peer->send(hello);
        ASSERT_TRUE(runUntil([&] { return !listener.opened.empty() && !listener.messages.empty(); }));
    }
    // A peer's first message: a known client type and the pieces it holds.
    static Pipe helloPipe() {
        Pipe hello;
        hello.clientType = "PC/3.1";
        hello.playType = "VOD";
        hello.hasTn = true;
        hello.tn = {{0, 9}};
        return hello;
    }
    // A further peer of the group, connected to the server and listening.
    TestPeer& addOther() {
        others.push_back(std::make_unique<TestPeer>(server->port, group));
        TestPeer& other = *others.back();
        EXPECT_TRUE(runUntil([&] { return other.serverCode != -999; }));
        EXPECT_EQ(other.serverCode, 0);
        return other;
    }
    // The whole road of the exchange over the server: both registered, the engine asks for peers and
    // opens a stream to the test peer, which identifies itself.
    void connectOverServer(bool identify = true) {
        ASSERT_TRUE(rtmfp_peer_test::pythonServerUsable());
        server = std::make_unique<ServerProcess>();
        startPeer();
        peer->registerWithServer();
        ASSERT_TRUE(runUntil([&] { return server->saw("REGISTERED " + peer->peerIdHex()); }));
        context.rtmfpServerHost = serverAddress();
        context.selectorResponse["rtmfpVersion"] = 2;
        manager = std::make_shared<Manager>(io, *pool, &listener);
        ASSERT_TRUE(manager->open());
        ASSERT_NE(dynamic_cast<ManagerImplv2*>(manager->impl()), nullptr);
        EXPECT_EQ(manager->state, Manager::kConnecting);
        ASSERT_TRUE(runUntil([&] { return !listener.managerOpens.empty(); }));
        ASSERT_EQ(listener.managerOpens, std::vector<int32_t>{0});
        EXPECT_EQ(manager->state, Manager::kConnected);
        ASSERT_EQ(manager->peerId.size(), 64u);
        ASSERT_TRUE(runUntil([&] { return server->saw("REGISTERED " + manager->peerId); }));
        // The first request for peers follows the registration after a second.
        auto* v2 = static_cast<ManagerImplv2*>(manager->impl());
        EXPECT_EQ(v2->lastInterval(), 1000);
        advance(1000 * 1000);
        ASSERT_TRUE(runUntil([&] { return server->saw("PEERLIST 1"); }));
        if (identify)
            identifyPeer();
        else
            ASSERT_TRUE(runUntil([&] { return !peer->streams.empty() && !peer->received.empty(); }));
    }

    std::string group;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Enviroment enviroment;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    Recorder listener;
    std::shared_ptr<protocol::base::Pool> pool;
    std::shared_ptr<Manager> manager;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TestPeer> peer;
    // Further peers of the group, stepped beside `peer`.
    std::vector<std::unique_ptr<TestPeer>> others;
};

}  // namespace rtmfp_peer_test
