#pragma once
// A simulated network of hosts for engine swarms: each host a network namespace of its own, all on one
// bridge that lives in a hub namespace, every link delayed (a vde wirefilter per host) and lossy (an
// nftables rule per host), with partitions cut and mended on demand. Nothing in it can reach an address
// outside 198.18.0.0/16 (the range set aside for benchmark networks) but multicast on its own segment,
// and everything it made goes with the object, processes included; once guarded, also when its process
// dies. One at a time per process.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

struct LinkProfile {
    std::string name;
    // One-way delay of one host's link, in milliseconds: two hosts see the sum of theirs.
    int minDelayMs = 10;
    int maxDelayMs = 40;
    // Spread around a link's delay, in milliseconds.
    int jitterMs = 3;
    // Share of the datagrams each host's link drops on the way out, in hundredths of a percent.
    int lossBasisPoints = 100;
    // What an engine host's link carries up, in kilobits a second (a phone's uplink), through a
    // drop-tail buffer of a quarter second at that rate; 0: no limit. The way down, and the service and
    // CDN hosts, are not limited.
    int uploadKbit = 0;

    // "default": 20-80 ms between two hosts, 5 ms jitter, 1% loss, 2 Mbit/s up; "harsh": 60-200 ms,
    // 20 ms, 3%, 1 Mbit/s up.
    static bool named(const std::string& name, LinkProfile& profile);
};

class SwarmNetwork {
  public:
    // Host 0 and 1 are the service and CDN hosts; engines are 2 and up.
    static constexpr int kServiceHost = 0;
    static constexpr int kCdnHost = 1;

    // The namespaces and the folder of the vde sockets are named after the process ("pvs<pid>-"), so that
    // a later run can tell what belongs to a process that is gone.
    SwarmNetwork();
    ~SwarmNetwork();
    SwarmNetwork(const SwarmNetwork&) = delete;
    SwarmNetwork& operator=(const SwarmNetwork&) = delete;

    // Why a swarm cannot run here (not root, tools missing), or empty.
    static std::string unavailable();

    // From now on what the network makes, and `work` unless it is empty, goes also when the process dies
    // first: on SIGINT or SIGTERM before the process ends, on any other death (SIGKILL included) soon
    // after, from a watchdog process of its own, and at the latest when a later swarm is guarded. Also
    // removes what earlier swarms whose process is gone left. Call it before make(); an error text, or
    // empty.
    std::string guard(const std::filesystem::path& work);

    // Makes the hub and `hosts` hosts (at most 252) with links of `profile`, the upload limit on the engine
    // hosts' links; an error text, or empty.
    std::string make(int hosts, const LinkProfile& profile, unsigned seed);

    // "198.18.0.1" for the service host, "198.18.0.2" for the CDN, "198.18.1.<n>" for engines.
    static std::string addressOf(int host);
    std::string namespaceOf(int host) const;
    const std::string& prefix() const { return prefix_; }
    int hosts() const { return hosts_; }
    // One-way delay of the host's link, in milliseconds.
    int delayOf(int host) const { return delays_.at(static_cast<size_t>(host)); }

    // Moves the calling thread into the host's namespace: sockets it opens and processes it starts
    // from then on live there. False when that failed.
    bool enter(int host) const;

    // Cuts `group` off from every other engine host (the service and CDN hosts stay reachable), or
    // mends the cut.
    bool partition(const std::vector<int>& group, bool cut);

    // Removes everything a run with `prefix` left: its processes, namespaces and socket folders.
    static void removeLeftovers(const std::string& prefix);

  private:
    void unguard();

    std::string prefix_;
    std::string hub_;
    int hosts_ = 0;
    std::vector<int> delays_;
};

// Runs a shell command with its output sent to `out` (when given); the exit status.
int swarmCommand(const std::string& command, std::string* out = nullptr);

}  // namespace testing_support
