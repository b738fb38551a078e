// Port mapping against miniupnpd, run by the test in network namespaces of its own: a gateway
// namespace (LAN side 192.168.77.1, WAN side a veth pair with no way out) and a client namespace
// (192.168.77.2) in which the engine's clients run. Searches and NAT-PMP never leave these namespaces.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/tools/port-mapping/MapService.h"
#include "tests/support/TestSupport.h"

using namespace tools::upnp;

namespace {

struct Collected : MapEventListener {
    void onMapResult(const MapInfo& info, bool success) override {
        if (success || info.status == MapInfo::kNoGateway || info.status >= MapInfo::kGatewayUnusable) {
            finals.push_back(info);
            successes.push_back(success);
        }
    }
    std::vector<MapInfo> finals;
    std::vector<bool> successes;
};

class Miniupnpd : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"ip", "nft", "miniupnpd", "upnpc"}) {
            if (testing_support::findTool(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed: port mapping against miniupnpd is not tested";
            }
        }
        const std::string id = std::to_string(getpid());
        gw_ = "pvgw" + id;
        cl_ = "pvcl" + id;
        if (testing_support::runCommand("ip netns add " + gw_ + " 2>/dev/null") != 0) {
            GTEST_SKIP() << "network namespaces cannot be made here (root and CAP_SYS_ADMIN needed)";
        }
        made_ = true;
        // The engine speaks to version 1 gateways (force_igd_desc_v1 below). The gateway's WAN side is a veth
        // pair inside its own namespace: nothing can leave it. miniupnpd refuses private and documentation
        // addresses as external ones, so it gets a public-looking one.
        const std::string script =
            "set -e; ip netns add " + cl_ + "; ip -n " + gw_ + " link set lo up; ip -n " + cl_ +
            " link set lo up; ip link add pvl" + id + " netns " + gw_ + " type veth peer name pvc" + id +
            " netns " + cl_ + "; ip -n " + gw_ + " addr add 192.168.77.1/24 dev pvl" + id + "; ip -n " + gw_ +
            " link set pvl" + id + " up; ip -n " + cl_ + " addr add 192.168.77.2/24 dev pvc" + id +
            "; ip -n " + cl_ + " link set pvc" + id + " up; ip -n " + cl_ +
            " route add default via 192.168.77.1; ip -n " + gw_ +
            " link add wan0 type veth peer name wanp0; ip -n " + gw_ + " link set wanp0 up; ip -n " + gw_ +
            " addr add 11.22.33.44/24 dev wan0; ip -n " + gw_ + " link set wan0 up; ip -n " + gw_ +
            " route add default via 11.22.33.1 dev wan0";
        ASSERT_EQ(testing_support::runCommand(script), 0) << script;
        const auto rules = home_.path() / "rules.nft";
        testing_support::writeFile(
            rules,
            "table inet filter {\n"
            "  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }\n"
            "  chain miniupnpd { }\n"
            "  chain prerouting { type nat hook prerouting priority -100; policy accept; jump "
            "prerouting_miniupnpd; }\n"
            "  chain postrouting { type nat hook postrouting priority 100; policy accept; jump "
            "postrouting_miniupnpd; }\n"
            "  chain prerouting_miniupnpd { }\n"
            "  chain postrouting_miniupnpd { }\n"
            "}\n");
        ASSERT_EQ(testing_support::runCommand("ip netns exec " + gw_ + " nft -f " + rules.string()), 0);
        const auto conf = home_.path() / "miniupnpd.conf";
        testing_support::writeFile(
            conf, "ext_ifname=wan0\nlistening_ip=pvl" + id +
                      "\nenable_natpmp=yes\nenable_upnp=yes\nsecure_mode=yes\nforce_igd_desc_v1=yes\n"
                      "system_uptime=yes\nupnp_table_name=filter\nupnp_nat_table_name=filter\n"
                      "upnp_forward_chain=miniupnpd\nupnp_nat_chain=prerouting_miniupnpd\n"
                      "upnp_nat_postrouting_chain=postrouting_miniupnpd\n"
                      "uuid=0b2c3e04-22de-420a-91b0-75425ee10a55\n"
                      "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                      "deny 0-65535 0.0.0.0/0 0-65535\n");
        pidFile_ = (home_.path() / "miniupnpd.pid").string();
        ASSERT_EQ(testing_support::runCommand("ip netns exec " + gw_ + " miniupnpd -f " + conf.string() +
                                              " -P " + pidFile_ + " > " +
                                              (home_.path() / "miniupnpd.log").string() + " 2>&1"),
                  0);
        ASSERT_TRUE(waitForPidFile());
    }

    void TearDown() override {
        if (!pidFile_.empty()) {
            const std::string pid = testing_support::readFile(pidFile_);
            if (!pid.empty()) {
                testing_support::runCommand("kill " + std::to_string(std::stoi(pid)));
            }
        }
        if (made_) {
            testing_support::runCommand("ip netns del " + gw_ + " 2>/dev/null; ip netns del " + cl_ +
                                        " 2>/dev/null");
        }
    }

    bool waitForPidFile() {
        for (int i = 0; i < 600; ++i) {
            if (!testing_support::readFile(pidFile_).empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Runs a mapping request in the client namespace, on a thread of its own, until a final result.
    Collected mapInClientNamespace(const MapSettings& settings, const MapInfo& request) {
        Collected collected;
        std::thread worker([&] {
            const int fd = open(("/var/run/netns/" + cl_).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
            close(fd);
            boost::asio::io_context io;
            auto service = std::make_shared<MapService>(io, &collected, settings);
            service->map(request);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (collected.finals.empty() && std::chrono::steady_clock::now() < deadline) {
                io.restart();
                io.run_for(std::chrono::milliseconds(20));
            }
            service->stop();
        });
        worker.join();
        return collected;
    }

    std::string listMappings() {
        std::string out;
        testing_support::runCommand("ip netns exec " + cl_ + " upnpc -l 2>&1", &out);
        return out;
    }

    testing_support::TempHome home_{false};
    std::string gw_;
    std::string cl_;
    std::string pidFile_;
    bool made_ = false;
};

MapInfo request(uint16_t port) {
    MapInfo info;
    info.internalPort = port;
    info.externalPort = port;
    info.leaseDuration = 43200;
    return info;
}

}  // namespace

TEST_F(Miniupnpd, UpnpMappingIsListedByTheGateway) {
    MapSettings settings;
    settings.gatewayAddress = "192.168.77.1";
    const Collected result = mapInClientNamespace(settings, request(45678));
    ASSERT_EQ(result.finals.size(), 1u);
    EXPECT_TRUE(result.successes[0]) << "status " << result.finals[0].status;
    const MapInfo& info = result.finals[0];
    EXPECT_EQ(info.description, "VRN-UPNP");
    EXPECT_EQ(info.externalPort, 45678);
    EXPECT_EQ(info.internalClient, "192.168.77.2");
    EXPECT_EQ(info.externalAddress, "11.22.33.44");
    const std::string listing = listMappings();
    EXPECT_NE(listing.find("TCP 45678->192.168.77.2:45678 'VRN-UPNP'"), std::string::npos) << listing;

    // Asking again finds the gateway's entry instead of adding one.
    const Collected again = mapInClientNamespace(settings, request(45678));
    ASSERT_EQ(again.finals.size(), 1u);
    EXPECT_TRUE(again.successes[0]);
    EXPECT_EQ(again.finals[0].externalPort, 45678);
}

TEST_F(Miniupnpd, NatPmpTakesOverWhenNoUpnpGatewayAnswers) {
    MapSettings settings;
    // Searches go to a port where nothing answers, so UPnP gives up and NAT-PMP is asked.
    settings.ssdpAddress = "192.168.77.1";
    settings.ssdpPort = 1;
    settings.natPmpGateway = "192.168.77.1";
    const Collected result = mapInClientNamespace(settings, request(46789));
    ASSERT_EQ(result.finals.size(), 1u);
    EXPECT_TRUE(result.successes[0]);
    EXPECT_EQ(result.finals[0].description, "VRN-NAT-PMP");
    EXPECT_EQ(result.finals[0].externalAddress, "11.22.33.44");
    const std::string listing = listMappings();
    EXPECT_NE(listing.find("46789->192.168.77.2:46789"), std::string::npos) << listing;
}
