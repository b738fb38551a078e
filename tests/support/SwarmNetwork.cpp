#include "tests/support/SwarmNetwork.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace testing_support {

namespace {

// How long an engine host's uplink buffer holds at the link's rate.
constexpr int kUplinkBufferMs = 250;

std::string vdeFolder(const std::string& prefix) {
    return (std::filesystem::temp_directory_path() / (prefix + "-vde")).string();
}

bool onPath(const char* tool) {
    return swarmCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// Says who made a run's leftovers: the first line is its process's start time, the others are folders
// to remove once that process is gone.
std::string ownerFile(const std::string& prefix) {
    return (std::filesystem::temp_directory_path() / (prefix + "-owner")).string();
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string leftoversScript(const std::string& prefix) {
    // Every process inside the namespaces goes first (switches, filters, engines), and is waited for,
    // then the namespaces, whose going takes their links with them.
    return "all=; for ns in $(ip netns list | awk '{print $1}' | grep '^" + prefix +
           "-'); do all=\"$all $(ip netns pids $ns)\"; done 2>/dev/null; kill -9 $all 2>/dev/null; "
           "n=0; while [ $n -lt 100 ]; do left=; for p in $all; do kill -0 $p 2>/dev/null && left=1; done; "
           "[ -z \"$left\" ] && break; n=$((n + 1)); sleep 0.05; done; "
           "for ns in $(ip netns list | awk '{print $1}' | grep '^" +
           prefix + "-'); do ip netns del $ns; done 2>/dev/null; rm -rf " + vdeFolder(prefix) + " " +
           vdeFolder(prefix) + ".sh; ";
}

// What a run whose process is gone left, its folders included.
std::string abandonedScript(const std::string& prefix) {
    const std::string owner = quoted(ownerFile(prefix));
    return leftoversScript(prefix) + "if [ -f " + owner + " ]; then tail -n +2 " + owner +
           " | while IFS= read -r p; do [ -n \"$p\" ] && rm -rf -- \"$p\"; done; rm -f " + owner +
           "; fi; true";
}

// The start time of a process in clock ticks since boot, or empty when it is gone.
std::string startOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    // The start time is the 22nd field; the state, the 3rd, follows the name.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22)
            return field;
    }
    return {};
}

// Whether the process that made `prefix`'s leftovers still runs: its pid is in use by a process that
// started when the owner file says, and is not this one. Runs of earlier builds wrote no owner file and
// named their namespaces with the pid's last five digits: any running process whose pid ends so may own
// them.
bool ownerRuns(const std::string& prefix, pid_t pid) {
    if (pid == ::getpid())
        return false;
    std::ifstream in(ownerFile(prefix));
    std::string started;
    if (std::getline(in, started))
        return started == startOf(pid);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long other = std::strtol(name.c_str(), nullptr, 10);
        if (other != ::getpid() && (other == pid || (pid < 100000 && other % 100000 == pid)))
            return true;
    }
    return false;
}

// The "pvs<pid>" a swarm's namespace or folder name begins with, and the pid; false for other names.
bool swarmPrefix(const std::string& name, std::string& prefix, pid_t& pid) {
    if (name.rfind("pvs", 0) != 0)
        return false;
    size_t end = 3;
    while (end < name.size() && end < 13 && name[end] >= '0' && name[end] <= '9')
        ++end;
    if (end == 3 || end >= name.size() || name[end] != '-')
        return false;
    prefix = name.substr(0, end);
    pid = static_cast<pid_t>(std::strtol(prefix.c_str() + 3, nullptr, 10));
    return true;
}

// The parent's end of the watchdog's socket, and whether a signal is being handled; for the handler.
std::atomic<int> guardSocket{-1};
std::atomic<bool> guardSignalled{false};
struct sigaction previousInt {};
struct sigaction previousTerm {};

// Kills this process's children: an engine that another thread started while the watchdog was at work
// would outlive the run in a namespace that has no name any more. System calls only, for the handler.
void killChildren() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    const pid_t self = ::getpid();
    alignas(8) char entries[8192];
    for (long got; (got = ::syscall(SYS_getdents64, proc, entries, sizeof(entries))) > 0;) {
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t pid = 0;
            const char* c = entry->d_name;
            for (; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            if (*c != '\0' || pid <= 0)
                continue;
            char path[64] = "/proc/";
            char digits[16];
            int length = 0;
            for (pid_t rest = pid; rest > 0; rest /= 10)
                digits[length++] = static_cast<char>('0' + rest % 10);
            int end = 6;
            while (length > 0)
                path[end++] = digits[--length];
            const char tail[] = "/stat";
            for (char t : tail)
                path[end++] = t;
            const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
            if (stat < 0)
                continue;
            char text[512];
            const ssize_t size = ::read(stat, text, sizeof(text) - 1);
            ::close(stat);
            if (size <= 0)
                continue;
            // "pid (name) state ppid ...": the name may hold anything, so the last ')' ends it.
            ssize_t close = size - 1;
            while (close > 0 && text[close] != ')')
                --close;
            pid_t parent = 0;
            for (ssize_t i = close + 4; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
                parent = parent * 10 + (text[i] - '0');
            if (parent == self)
                ::kill(pid, SIGKILL);
        }
    }
    ::close(proc);
}

// Tells the watchdog to remove everything, waits until it has, and ends the process as the signal would
// have. Only calls that are safe in a signal handler.
void onStopSignal(int number) {
    const int sock = guardSocket.load();
    if (sock >= 0) {
        killChildren();
        if (!guardSignalled.exchange(true))
            ::shutdown(sock, SHUT_WR);
        char byte = 0;
        for (;;) {
            const ssize_t got = ::read(sock, &byte, 1);
            if (got > 0 || (got < 0 && errno == EINTR))
                continue;
            break;
        }
        killChildren();
    }
    ::signal(number, SIG_DFL);
    ::raise(number);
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
        profile = LinkProfile{"default", 10, 40, 3, 100, 2000};
        return true;
    }
    if (name == "harsh") {
        profile = LinkProfile{"harsh", 30, 100, 10, 300, 1000};
        return true;
    }
    return false;
}

SwarmNetwork::SwarmNetwork() : prefix_("pvs" + std::to_string(::getpid())), hub_(prefix_ + "-hub") {}

SwarmNetwork::~SwarmNetwork() {
    removeLeftovers(prefix_);
    unguard();
}

std::string SwarmNetwork::guard(const std::filesystem::path& work) {
    namespace fs = std::filesystem;
    if (guardSocket.load() >= 0)
        return "a swarm is guarded already";
    std::set<std::pair<std::string, pid_t>> earlier;
    std::error_code error;
    for (const auto& folder : {fs::path("/var/run/netns"), fs::temp_directory_path()}) {
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string prefix;
            pid_t pid = 0;
            if (swarmPrefix(entry.path().filename().string(), prefix, pid))
                earlier.insert({prefix, pid});
        }
        error.clear();
    }
    for (const auto& [prefix, pid] : earlier) {
        if (!ownerRuns(prefix, pid))
            swarmCommand(abandonedScript(prefix) + " >/dev/null 2>&1");
    }
    {
        std::ofstream owner(ownerFile(prefix_), std::ios::trunc);
        owner << startOf(::getpid()) << "\n";
        if (!work.empty())
            owner << fs::absolute(work, error).string() << "\n";
        if (!owner)
            return "cannot write " + ownerFile(prefix_);
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return "no socket for the swarm's watchdog";
    // The watchdog waits for its end of the socket to close: a "done" first means the run cleaned up
    // after itself. It lives in a session of its own, out of the reach of the terminal's signals and of
    // a test driver that kills the process tree, and ignores the stop signals.
    const std::string script =
        "trap '' INT TERM HUP; read -r word; [ \"$word\" = done ] && exit 0; " + abandonedScript(prefix_);
    const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        ::dup2(ends[1], 0);
        ::dup2(ends[1], 1);
        ::dup2(quiet, 2);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    ::close(quiet);
    int status = 0;
    if (first < 0 || ::waitpid(first, &status, 0) != first || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ::close(ends[0]);
        return "the swarm's watchdog did not start";
    }
    guardSignalled = false;
    guardSocket = ends[0];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    return {};
}

void SwarmNetwork::unguard() {
    const int sock = guardSocket.load();
    if (sock < 0 || guardSignalled.load())
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    guardSocket = -1;
    ::send(sock, "done\n", 5, MSG_NOSIGNAL);
    ::close(sock);
    std::remove(ownerFile(prefix_).c_str());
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
        // Left to right is from the host's own switch to the hub: the host's way up.
        std::string upload;
        // Without a channel buffer wirefilter queues whatever the host sends faster than its bandwidth,
        // without bound, where a phone's uplink buffer is bounded and drops what overflows it (measured
        // here: a train at twice the rate queued seconds deep and lost nothing). The buffer holds about
        // a quarter second of the link's rate, drop-tail.
        if (host > kCdnHost && profile.uploadKbit > 0) {
            const int bytesPerSecond = profile.uploadKbit * 1000 / 8;
            upload = " -b LR" + std::to_string(bytesPerSecond) + " -c LR" +
                     std::to_string(bytesPerSecond * kUplinkBufferMs / 1000);
        }
        script << "for i in $(seq 100); do [ -e " << vde << "/s" << id
               << "/ctl ] && break; sleep 0.05; done\n"
               << "ip netns exec " << hub_ << " setsid -f sh -c 'sleep infinity | wirefilter -v " << vde
               << "/s" << id << ":tap://tb" << id << " -d " << delays_[static_cast<size_t>(host)] << "+"
               << jitter << upload << "' </dev/null >" << vde << "/filter" << id << ".log 2>&1\n";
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
    swarmCommand(leftoversScript(prefix) + "true");
}

}  // namespace testing_support
