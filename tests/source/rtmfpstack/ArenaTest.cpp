#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "source/rtmfpstack/sources/arena.h"

using namespace rtmfplib;
using namespace rtmfplib::impl;

TEST(RtmfpArena, StackAddressConversions) {
    stack_address a;
    to_stack_address(boost::asio::ip::udp::endpoint(boost::asio::ip::make_address("10.0.0.1"), 1935), a);
    EXPECT_EQ(a.ipv6, 0);
    EXPECT_EQ(a.ipv4_value(), 0x0A000001u);
    EXPECT_EQ(a.port, 1935);
    EXPECT_EQ(to_endpoint(a).address().to_string(), "10.0.0.1");
    EXPECT_EQ(to_endpoint(a).port(), 1935);
    EXPECT_EQ(stack_address_string(a), "10.0.0.1:1935");

    stack_address v6;
    to_stack_address(boost::asio::ip::udp::endpoint(boost::asio::ip::make_address("::1"), 5), v6);
    EXPECT_EQ(v6.ipv6, 1);
    EXPECT_EQ(v6.address[15], 1);
    EXPECT_EQ(to_endpoint(v6).address().to_string(), "::1");
}

TEST(RtmfpArena, FirstSessionBindsOnePortLastOneClosesOnce) {
    boost::asio::io_context io;
    stack_env env;
    env.settings.bind_address_v4 = "127.0.0.1";
    env.settings.bind_address_v6 = "::1";
    Arena arena(env, io);
    arena::add_session(arena);
    EXPECT_EQ(arena.session_cnt, 1u);
    stack_address local;
    arena.p_netmanager->local_address(local);
    ASSERT_NE(local.port, 0);
    ASSERT_TRUE(arena.p_netio->is_open() || arena.p_netio6->is_open());
    if (arena.p_netio->is_open()) {
        EXPECT_EQ(local.ipv4_value(), 0x7F000001u);
        // The IPv6 socket, when the host has one, shares the port.
        if (arena.p_netio6->is_open()) {
            stack_address l6;
            arena.p_netio6->local_address(l6);
            EXPECT_EQ(l6.port, local.port);
        }
    }
    arena::add_session(arena);
    EXPECT_EQ(arena.session_cnt, 2u);
    arena::remove_session(arena);
    EXPECT_FALSE(arena.closing);
    arena::remove_session(arena);
    EXPECT_TRUE(arena.closing);
    EXPECT_FALSE(arena.p_netio->is_open());
    EXPECT_FALSE(arena.p_netio6->is_open());
    arena::stop_netio(arena);
    EXPECT_TRUE(arena.closing);
}

TEST(RtmfpArena, ABindFailureClosesTheSocket) {
    boost::asio::io_context io;
    stack_env env;
    asio_netimpl first(io, "127.0.0.1"), second(io, "127.0.0.1");
    first.open(true);
    ASSERT_TRUE(first.bind_any(0));
    second.open(true);
    EXPECT_FALSE(second.bind_like(first));  // the port is taken
    EXPECT_FALSE(second.is_open());
    asio_netimpl closed(io, "127.0.0.1");
    EXPECT_FALSE(closed.bind_like(closed));
}

namespace {

int receiveBufferOf(int fd) {
    int size = 0;
    socklen_t length = sizeof size;
    return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 ? size : -1;
}

}  // namespace

// A socket gets a receive buffer of 512 KiB when the system gives less, within what the system lets a
// process set; a system default at or above that is left as it is.
TEST(RtmfpArena, TheReceiveBufferIsRaisedToHalfAMebibyteOnly) {
    int fresh = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fresh, 0);
    const int systemDefault = receiveBufferOf(fresh);
    ::close(fresh);
    long allowed = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> allowed;
    ASSERT_GT(allowed, 0);
    const int target = 524288;
    // Linux keeps twice the size set, for its bookkeeping, and reports that.
    const int expected =
        systemDefault >= target ? systemDefault : 2 * static_cast<int>(std::min<long>(target, allowed));

    boost::asio::io_context io;
    asio_netimpl net(io, "127.0.0.1");
    net.open(true);
    ASSERT_TRUE(net.is_open());
    EXPECT_EQ(receiveBufferOf(net.socket().native_handle()), expected)
        << "default " << systemDefault << ", allowed " << allowed;
}
