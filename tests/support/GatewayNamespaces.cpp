#include "tests/support/GatewayNamespaces.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testing_support {

GatewayNamespaces::GatewayNamespaces() : id_(std::to_string(getpid())) {
    gateway_ = "pvgw" + id_;
    client_ = "pvcl" + id_;
}

GatewayNamespaces::~GatewayNamespaces() {
    if (!pidFile_.empty()) {
        const std::string pid = readFile(pidFile_);
        if (!pid.empty()) {
            runCommand("kill " + std::to_string(std::stoi(pid)));
        }
    }
    if (made_) {
        runCommand("ip netns del " + gateway_ + " 2>/dev/null; ip netns del " + client_ + " 2>/dev/null");
    }
}

std::string GatewayNamespaces::missingTool() {
    for (const char* tool : {"ip", "nft", "miniupnpd", "upnpc"}) {
        if (findTool(tool).empty())
            return tool;
    }
    return {};
}

std::string GatewayNamespaces::make() {
    if (const std::string tool = missingTool(); !tool.empty())
        return tool + " is not installed: port mapping against miniupnpd is not tested";
    if (runCommand("ip netns add " + gateway_ + " 2>/dev/null") != 0) {
        return "network namespaces cannot be made here (root and CAP_SYS_ADMIN needed)";
    }
    made_ = true;
    const std::string& id = id_;
    const std::string gw = "ip -n " + gateway_ + " ";
    const std::string cl = "ip -n " + client_ + " ";
    // The gateway's WAN side is a veth pair inside its own namespace: nothing can leave it. miniupnpd
    // refuses private and documentation addresses as external ones, so it gets a public-looking one.
    const std::string script =
        "set -e; ip netns add " + client_ + "; " + gw + "link set lo up; " + cl +
        "link set lo up; ip link add pvl" + id + " netns " + gateway_ + " type veth peer name pvc" + id +
        " netns " + client_ + "; " + gw + "addr add " + kGatewayLan + "/24 dev pvl" + id + "; " + gw +
        "link set pvl" + id + " up; " + cl + "addr add " + kClientAddress + "/24 dev pvc" + id + "; " + cl +
        "link set pvc" + id + " up; " + cl + "route add default via " + kGatewayLan + "; " + gw +
        "link add wan0 type veth peer name wanp0; " + gw + "link set wanp0 up; " + gw + "addr add " +
        kExternalAddress + "/24 dev wan0; " + gw + "link set wan0 up; " + gw +
        "route add default via 11.22.33.1 dev wan0";
    EXPECT_EQ(runCommand(script), 0) << script;
    return {};
}

bool GatewayNamespaces::startMiniupnpd() {
    const auto rules = home_.path() / "rules.nft";
    writeFile(rules,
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
    if (runCommand("ip netns exec " + gateway_ + " nft -f " + rules.string()) != 0) {
        ADD_FAILURE() << "nft rules could not be loaded in the gateway namespace";
        return false;
    }
    // The engine speaks to version 1 gateways (force_igd_desc_v1).
    const auto conf = home_.path() / "miniupnpd.conf";
    writeFile(conf, "ext_ifname=wan0\nlistening_ip=pvl" + id_ +
                        "\nenable_natpmp=yes\nenable_upnp=yes\nsecure_mode=yes\nforce_igd_desc_v1=yes\n"
                        "system_uptime=yes\nupnp_table_name=filter\nupnp_nat_table_name=filter\n"
                        "upnp_forward_chain=miniupnpd\nupnp_nat_chain=prerouting_miniupnpd\n"
                        "upnp_nat_postrouting_chain=postrouting_miniupnpd\n"
                        "uuid=0b2c3e04-22de-420a-91b0-75425ee10a55\n"
                        "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                        "deny 0-65535 0.0.0.0/0 0-65535\n");
    pidFile_ = (home_.path() / "miniupnpd.pid").string();
    if (runCommand("ip netns exec " + gateway_ + " miniupnpd -f " + conf.string() + " -P " + pidFile_ +
                   " > " + (home_.path() / "miniupnpd.log").string() + " 2>&1") != 0) {
        ADD_FAILURE() << "miniupnpd did not start: " << readFile(home_.path() / "miniupnpd.log");
        return false;
    }
    if (!waitForPidFile()) {
        ADD_FAILURE() << "miniupnpd wrote no pid file";
        return false;
    }
    return true;
}

bool GatewayNamespaces::waitForPidFile() const {
    return pollUntil([this] { return !readFile(pidFile_).empty(); }, std::chrono::seconds(30));
}

void GatewayNamespaces::runInClient(const std::function<void()>& work) const {
    // What runs there reaches only the namespaces made here, whose addresses are not loopback: the
    // loopback guard of test runs stands aside meanwhile, and is back once the work has ended.
    const char* guard = std::getenv("PALVUE_LOOPBACK_ONLY");
    const std::string guardValue = guard ? guard : "";
    ::unsetenv("PALVUE_LOOPBACK_ONLY");
    std::thread worker([&] {
        const int fd = open(("/var/run/netns/" + client_).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
        close(fd);
        work();
    });
    worker.join();
    if (guard)
        ::setenv("PALVUE_LOOPBACK_ONLY", guardValue.c_str(), 1);
}

std::string GatewayNamespaces::listMappings() const {
    std::string out;
    runCommand("ip netns exec " + client_ + " upnpc -l 2>&1", &out);
    return out;
}

}  // namespace testing_support
