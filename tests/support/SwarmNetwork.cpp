#include "tests/support/SwarmNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testing_support {

namespace {

std::string vdeFolder(const std::string& prefix) {
    return (std::filesystem::temp_directory_path() / (prefix + "-vde")).string();
}

bool onPath(const char* tool) {
    return swarmCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

}  // namespace

int swarmCommand(const std::string& command, std::string* out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        if (out != nullptr)
            out->append(buffer, read);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool LinkProfile::named(const std::string& name, LinkProfile& profile) {
    if (name == "default") {
        profile = LinkProfile{"default", 10, 40, 3, 100};
        return true;
    }
    if (name == "harsh") {
        profile = LinkProfile{"harsh", 30, 100, 10, 300};
        return true;
    }
    return false;
}

SwarmNetwork::SwarmNetwork(std::string prefix) : prefix_(std::move(prefix)), hub_(prefix_ + "-hub") {}

SwarmNetwork::~SwarmNetwork() {
    removeLeftovers(prefix_);
}

std::string SwarmNetwork::unavailable() {
    if (::geteuid() != 0)
        return "a swarm needs root for its network namespaces";
    for (const char* tool : {"ip", "nft", "vde_switch", "wirefilter"}) {
        if (!onPath(tool))
            return std::string(tool) + " is not installed (scripts/deps installs it)";
    }
    return {};
}

std::string SwarmNetwork::addressOf(int host) {
    if (host == kServiceHost)
        return "198.18.0.1";
    if (host == kCdnHost)
        return "198.18.0.2";
    return "198.18.1." + std::to_string(host - 1);
}

std::string SwarmNetwork::namespaceOf(int host) const {
    return prefix_ + "-h" + std::to_string(host);
}

std::string SwarmNetwork::make(int hosts, const LinkProfile& profile, unsigned seed) {
    if (hosts < 2 || hosts > 252)
        return "a swarm has 2 to 252 hosts";
    removeLeftovers(prefix_);
    hosts_ = hosts;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(profile.minDelayMs, profile.maxDelayMs);
    delays_.clear();
    const std::string vde = vdeFolder(prefix_);
    std::ostringstream script;
    script << "set -e\nmkdir -p " << vde << "\nip netns add " << hub_ << "\n"
           << "ip -n " << hub_ << " link set lo up\n"
           << "ip -n " << hub_ << " link add br0 type bridge\n"
           << "ip -n " << hub_
           << " link set br0 up\n"
           // A partition drops what crosses it on the bridge, silently both ways.
           << "ip netns exec " << hub_ << " nft -f - <<'EOF'\n"
           << "table bridge swarm {\n"
           << "  set inside { type ipv4_addr; }\n"
           << "  set outside { type ipv4_addr; }\n"
           << "  chain cut { type filter hook forward priority 0; policy accept;\n"
           << "    ip saddr @inside ip daddr @outside drop\n"
           << "    ip saddr @outside ip daddr @inside drop\n"
           << "  }\n"
           << "}\nEOF\n";
    for (int host = 0; host < hosts; ++host) {
        const std::string ns = namespaceOf(host);
        const std::string id = std::to_string(host);
        const int oneWay = delay(random);
        delays_.push_back(oneWay);
        script << "ip netns add " << ns << "\n"
               << "ip -n " << ns << " link set lo up\n"
               << "ip netns exec " << ns << " sysctl -qw net.ipv6.conf.all.disable_ipv6=1\n"
               << "ip link add eth0 netns " << ns << " type veth peer name v" << id << " netns " << hub_
               << "\n"
               << "ip -n " << ns << " addr add " << addressOf(host) << "/16 dev eth0\n"
               << "ip -n " << ns
               << " link set eth0 up\n"
               // The gateway is an address of the segment that nobody holds: a gateway search (and
               // anything else not for the swarm, which the rules below drop first) finds no router.
               << "ip -n " << ns
               << " route add default via 198.18.0.254 dev eth0\n"
               // The host's link: its veth and one tap on a bridge of their own, the other tap on the
               // hub's bridge, and the wirefilter between the taps.
               << "ip -n " << hub_ << " link add b" << id << " type bridge\n"
               << "ip -n " << hub_ << " link set b" << id << " up\n"
               << "ip -n " << hub_ << " link set v" << id << " master b" << id << " up\n"
               << "ip -n " << hub_ << " tuntap add ta" << id << " mode tap\n"
               << "ip -n " << hub_ << " tuntap add tb" << id << " mode tap\n"
               << "ip -n " << hub_ << " link set ta" << id << " master b" << id << " up\n"
               << "ip -n " << hub_ << " link set tb" << id << " master br0 up\n"
               << "ip netns exec " << hub_ << " vde_switch --daemon --hub --tap ta" << id << " --sock " << vde
               << "/s" << id << " </dev/null >" << vde << "/switch" << id << ".log 2>&1\n";
        // Loss on the way in, where the sender cannot see it, and nothing out but the swarm's own range.
        script << "ip netns exec " << ns << " nft -f - <<'EOF'\n"
               << "table inet swarm {\n"
               << "  chain out { type filter hook output priority 0; policy accept;\n"
               << "    oifname \"lo\" accept\n"
               << "    meta nfproto ipv6 drop\n"
               << "    ip daddr != { 198.18.0.0/16, 224.0.0.0/4 } drop\n"
               << "  }\n"
               << "  chain in { type filter hook input priority 0; policy accept;\n"
               << "    iifname \"eth0\" numgen random mod 10000 < " << profile.lossBasisPoints << " drop\n"
               << "  }\n"
               << "}\nEOF\n";
    }
    // The switches make their sockets as they start; the wirefilters join them once they exist.
    for (int host = 0; host < hosts; ++host) {
        const std::string id = std::to_string(host);
        const int jitter = profile.jitterMs;
        script << "for i in $(seq 100); do [ -e " << vde << "/s" << id
               << "/ctl ] && break; sleep 0.05; done\n"
               << "ip netns exec " << hub_ << " setsid -f sh -c 'sleep infinity | wirefilter -v " << vde
               << "/s" << id << ":tap://tb" << id << " -d " << delays_[static_cast<size_t>(host)] << "+"
               << jitter << "' </dev/null >" << vde << "/filter" << id << ".log 2>&1\n";
    }
    // The service host answers on its swarm address what its servers serve on its loopback.
    const std::string service = namespaceOf(kServiceHost);
    script << "ip netns exec " << service << " sysctl -qw net.ipv4.conf.all.route_localnet=1\n"
           << "ip netns exec " << service << " sysctl -qw net.ipv4.conf.eth0.route_localnet=1\n"
           << "ip netns exec " << service << " nft -f - <<'EOF'\n"
           << "table ip swarmnat {\n"
           << "  chain pre { type nat hook prerouting priority -100; policy accept;\n"
           << "    ip daddr " << addressOf(kServiceHost) << " dnat to 127.0.0.1\n"
           << "  }\n"
           << "}\nEOF\n";
    const std::string path = vde + ".sh";
    {
        FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr)
            return "cannot write " + path;
        const std::string text = script.str();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    std::string out;
    const int status = swarmCommand("bash " + path + " 2>&1", &out);
    std::remove(path.c_str());
    if (status != 0)
        return "the swarm's network could not be made: " + out;
    return {};
}

bool SwarmNetwork::enter(int host) const {
    const int fd = ::open(("/var/run/netns/" + namespaceOf(host)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

bool SwarmNetwork::partition(const std::vector<int>& group, bool cut) {
    const std::string nft = "ip netns exec " + hub_ + " nft ";
    if (!cut)
        return swarmCommand(nft + "flush set bridge swarm inside && " + nft +
                            "flush set bridge swarm outside") == 0;
    std::string inside;
    std::string outside;
    for (int host = 2; host < hosts_; ++host) {
        const bool member = std::find(group.begin(), group.end(), host) != group.end();
        std::string& side = member ? inside : outside;
        side += (side.empty() ? "" : ", ") + addressOf(host);
    }
    if (inside.empty() || outside.empty())
        return true;
    return swarmCommand(nft + "add element bridge swarm inside '{ " + inside + " }' && " + nft +
                        "add element bridge swarm outside '{ " + outside + " }'") == 0;
}

void SwarmNetwork::removeLeftovers(const std::string& prefix) {
    // Every process inside the namespaces goes first (switches, filters, engines), then the
    // namespaces, whose going takes their links with them.
    const std::string script =
        "for ns in $(ip netns list | awk '{print $1}' | grep '^" + prefix +
        "-'); do pids=$(ip netns pids $ns); [ -n \"$pids\" ] && kill -9 $pids; done 2>/dev/null; "
        "for ns in $(ip netns list | awk '{print $1}' | grep '^" +
        prefix + "-'); do ip netns del $ns; done 2>/dev/null; rm -rf " + vdeFolder(prefix) + "; true";
    swarmCommand(script);
}

}  // namespace testing_support
