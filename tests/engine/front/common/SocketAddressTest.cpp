// Parsing and testing IPv4 socket addresses, and using one with a real socket.

#include "engine/front/common/SocketAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace core::common {
namespace {

TEST(SocketAddressTest, ParsesHostAndPortText) {
    struct Case {
        const char* text;
        const char* ip;
        uint16_t port;
        bool none;
        bool any;
    };
    const Case cases[] = {
        {"192.168.1.20:8080", "192.168.1.20", 8080, false, false},
        {"10.0.0.1", "10.0.0.1", 0, false, false},
        {":8080", "255.255.255.255", 8080, true, false},
        {"", "0.0.0.0", 0, false, true},
        {"example.com:80", "255.255.255.255", 80, true, false},
        {"1.2.3.4:x", "1.2.3.4", 0, false, false},
        {"1.2.3.4:81:82", "1.2.3.4", 81, false, false},
    };
    for (const auto& c : cases) {
        SocketAddress address(std::string(c.text));
        EXPECT_EQ(address.getIp(), c.ip) << c.text;
        EXPECT_EQ(address.getPort(), c.port) << c.text;
        EXPECT_EQ(address.isNone(), c.none) << c.text;
        EXPECT_EQ(address.isAny(), c.any) << c.text;
    }
}

TEST(SocketAddressTest, LoopbackIsExactly127001) {
    EXPECT_TRUE(SocketAddress::loopback().isLoopback());
    EXPECT_EQ(SocketAddress::loopback().getPort(), 0);
    EXPECT_FALSE(SocketAddress("127.0.0.2", 0).isLoopback());
    EXPECT_TRUE(SocketAddress("127.0.0.1", 6990).isLoopback());
    EXPECT_TRUE(SocketAddress().isAny());
}

TEST(SocketAddressTest, WorksWithSocketCallsAndCopies) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    SocketAddress bindTo = SocketAddress::loopback();
    ASSERT_EQ(::bind(fd, bindTo.sockaddr(), bindTo.size()), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    ::close(fd);

    SocketAddress actual(bound);
    SocketAddress copy = actual;
    EXPECT_EQ(copy, actual);
    EXPECT_TRUE(copy.isLoopback());
    EXPECT_NE(copy.getPort(), 0);
    EXPECT_EQ(copy.size(), 16u);
}

}  // namespace
}  // namespace core::common
