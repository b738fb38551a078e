// The server connection over a real stack against the independent Python reference server on
// 127.0.0.1: a connect the server never answers, or refuses, ends in a reported failure.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "source/client/source/server_connection.h"
#include "source/rtmfpstack/sources/stack_v1.h"
#include "tests/source/rtmfpstack/ReferencePeerProcess.h"

#include "tests/support/MissingTool.h"

using namespace rtmfplib;
using rtmfp_test::ReferencePeer;
using rtmfp_test::referencePeerUsable;

namespace {

struct Outcomes : rtmfplib_client::net_status_event {
    std::vector<int> connections;
    void on_server_connection(int code) override { connections.push_back(code); }
    void on_peer_stream(rtmfplib_client::peer_stream*, int) override {}
    void on_disconnected(rtmfplib_client::client_object_base*, int) override {}
};

struct Case {
    const char* serverOption;
    int code;
    // A refusal needs the server's handshake first, which on a loaded machine can take seconds: its
    // connect time-out leaves room for that, so the refusal and not the time-out is what is reported.
    int connectTimeoutMs;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.serverOption;
}

// A stack bound to the loopback addresses only.
rtmfpstack* loopbackStack() {
    impl::stack_settings settings;
    settings.bind_address_v4 = "127.0.0.1";
    settings.bind_address_v6 = "::1";
    uint32_t version = 1, generation = 1;
    int32_t kind = 0;
    return make_rtmfpstack(&version, &generation, &kind, &settings);
}

class RtmfpServerConnectionFailure : public testing::TestWithParam<Case> {};

TEST_P(RtmfpServerConnectionFailure, IsReportedOnceInsteadOfConnectingForever) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    ReferencePeer server({"--rounds", "4000", "--seconds", "60", GetParam().serverOption});
    int port = server.port();
    ASSERT_GT(port, 0);
    rtmfpstack* stack = loopbackStack();
    ASSERT_NE(stack, nullptr);
    Outcomes outcomes;
    auto* connection = static_cast<rtmfplib_client::server_connection_impl*>(
        rtmfplib_client::create_server_connection(stack));
    connection->set_listener(&outcomes);
    connection->set_connect_timeout(GetParam().connectTimeoutMs);
    auto started = std::chrono::steady_clock::now();
    connection->connect(("rtmfp://127.0.0.1:" + std::to_string(port) + "/app").c_str());
    // The bound is for a stack that went astray; the failure comes within the connect time-out.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (outcomes.connections.empty() && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (stack->poll(&status) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(outcomes.connections, std::vector<int>{GetParam().code});
    EXPECT_FALSE(connection->is_connected());
    // Nothing more is reported, also by a step taken after the time-out of a refused connect was due.
    auto due = started + std::chrono::milliseconds(GetParam().connectTimeoutMs);
    int status = 0;
    do {
        if (stack->poll(&status) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() <= due);
    stack->poll(&status);
    EXPECT_EQ(outcomes.connections.size(), 1u);
    connection->release();
    release_rtmfpstack(stack);
}

// The addresses the device announces with "setPeerInfo" carry the port of the server session's own
// socket, where peers that the server introduces reach this device.
TEST(RtmfpServerConnectionAnnouncement, CarriesTheLocalPortOfTheServerSession) {
    if (!referencePeerUsable())
        SKIP_FOR_MISSING_TOOL() << "python3-cryptography not installed";
    ReferencePeer server({"--rounds", "4000", "--seconds", "60"});
    int port = server.port();
    ASSERT_GT(port, 0);
    rtmfpstack* stack = loopbackStack();
    ASSERT_NE(stack, nullptr);
    Outcomes outcomes;
    auto* connection = rtmfplib_client::create_server_connection(stack);
    connection->set_listener(&outcomes);
    connection->add_address("127.0.0.1");
    connection->add_address("10.1.2.3");
    connection->add_address("127.0.0.1");
    connection->connect(("rtmfp://127.0.0.1:" + std::to_string(port) + "/app").c_str());
    std::string announced, line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (announced.empty() && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (stack->poll(&status) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (server.try_line(line))
            if (line.rfind("PEERINFO ", 0) == 0)
                announced = line;
    }
    EXPECT_EQ(outcomes.connections, std::vector<int>{0});
    // "PEERINFO <announced>... FROM <where the server session's datagrams came from>".
    size_t from = announced.find(" FROM 127.0.0.1:");
    ASSERT_NE(from, std::string::npos) << announced;
    std::string localPort = announced.substr(from + 16);
    EXPECT_EQ(announced.substr(0, from), "PEERINFO 127.0.0.1:" + localPort + " 10.1.2.3:" + localPort);
    EXPECT_NE(localPort, std::to_string(port));
    connection->release();
    release_rtmfpstack(stack);
}

INSTANTIATE_TEST_SUITE_P(Server, RtmfpServerConnectionFailure,
                         testing::Values(Case{"--ignore-connect", 110, 1000},
                                         Case{"--refuse-connect", -1, 5000}));

}  // namespace
