// The interface list and traffic counters of this machine's real network interfaces.

#include "engine/front/common/NetworkHelper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

namespace core::common {
namespace {

// (name, address) of every IPv4 address on an interface that is up, as getifaddrs lists them.
std::multiset<std::pair<std::string, std::string>> upIpv4Addresses() {
    std::multiset<std::pair<std::string, std::string>> result;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return result;
    }
    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP)) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                      sizeof(text));
            result.emplace(entry->ifa_name, text);
        }
    }
    freeifaddrs(list);
    return result;
}

TEST(NetworkHelperTest, ListsTheUpIpv4InterfacesWithLoopback) {
    std::vector<NetworkInterface> interfaces;
    ASSERT_TRUE(NetworkHelper::getInterfaces(interfaces));
    std::multiset<std::pair<std::string, std::string>> listed;
    for (const auto& record : interfaces) {
        ASSERT_EQ(record.address.size(), 1u);
        listed.emplace(record.name, record.address[0].getIp());
        EXPECT_TRUE(record.enabled);
        EXPECT_EQ(record.displayName, record.name);
        EXPECT_EQ(record.index, static_cast<int32_t>(if_nametoindex(record.name.c_str())));
    }
    EXPECT_EQ(listed, upIpv4Addresses());

    auto lo = std::find_if(interfaces.begin(), interfaces.end(),
                           [](const NetworkInterface& i) { return i.address[0].isLoopback(); });
    ASSERT_NE(lo, interfaces.end());
    EXPECT_EQ(lo->physicalAddress, "00-00-00-00-00-00");
    EXPECT_EQ(lo->family, AF_PACKET);
}

TEST(NetworkHelperTest, AppendsToTheList) {
    std::vector<NetworkInterface> interfaces(1);
    ASSERT_TRUE(NetworkHelper::getInterfaces(interfaces));
    EXPECT_GE(interfaces.size(), 2u);
    EXPECT_TRUE(interfaces[0].name.empty());
}

TEST(NetworkHelperTest, StatisticsCountLoopbackTraffic) {
    std::vector<NetworkInterface> interfaces;
    ASSERT_TRUE(NetworkHelper::getInterfaces(interfaces));
    auto lo = std::find_if(interfaces.begin(), interfaces.end(),
                           [](const NetworkInterface& i) { return i.address[0].isLoopback(); });
    ASSERT_NE(lo, interfaces.end());
    ASSERT_TRUE(NetworkHelper::updateStatistics(*lo));
    EXPECT_TRUE(lo->operational);
    const int64_t before = lo->sentBytes;

    // Send a datagram to ourselves over loopback; the counters must move by at least its size.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    SocketAddress target = SocketAddress::loopback();
    ASSERT_EQ(bind(fd, target.sockaddr(), target.size()), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const std::string payload(1000, 'x');
    ASSERT_EQ(sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&bound), length),
              static_cast<ssize_t>(payload.size()));
    close(fd);

    ASSERT_TRUE(NetworkHelper::updateStatistics(*lo));
    EXPECT_GE(lo->sentBytes - before, static_cast<int64_t>(payload.size()));
    EXPECT_GT(lo->recvPackets, 0);
}

TEST(NetworkHelperTest, UnknownOrPathLikeNamesLeaveTheRecordAsItWas) {
    for (const char* name : {"no-such-if0", "../../../etc", "lo/..", "", "."}) {
        NetworkInterface record;
        record.name = name;
        record.sentBytes = 7;
        EXPECT_TRUE(NetworkHelper::updateStatistics(record)) << name;
        EXPECT_FALSE(record.operational);
        EXPECT_EQ(record.sentBytes, 7);
    }
}

}  // namespace
}  // namespace core::common
