#include "devserver/RtmfpTrackerRoutes.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "devserver/PeerSample.h"

namespace {

// A peer that has not beaten for this long has left (an engine beats every few seconds).
constexpr std::chrono::seconds kGatherForgetAfter{30};

struct GatheredPeer {
    // Its last heartbeat asked for no peers ("query" 0): it holds all it may, so newcomers are not
    // sent to it.
    bool full = false;
    std::chrono::steady_clock::time_point seen;
};

struct GatherGroups {
    std::mutex mutex;
    std::mt19937 random{std::random_device{}()};
    std::map<std::string, std::map<std::string, GatheredPeer>> groups;
};

GatherGroups& gatherGroups() {
    static GatherGroups groups;
    return groups;
}

}  // namespace

bool rtmfpTrackerReply(const httplib::Request& req, int& status, std::string& body) {
    if (req.path != "/heartBeat")
        return false;
    const std::string group = req.get_param_value("groupId");
    const std::string peer = req.get_param_value("peerId");
    status = 200;
    if (group.empty()) {
        body = "{\"result\":\"failed\"}";
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool asks = req.get_param_value("query") != "0";
    const long expect = std::strtol(req.get_param_value("expect").c_str(), nullptr, 10);
    std::string list;
    {
        auto& gather = gatherGroups();
        std::lock_guard<std::mutex> lock(gather.mutex);
        auto& members = gather.groups[group];
        const auto open =
            devserver::samplePeers(members, peer, now, kGatherForgetAfter, expect, gather.random);
        // Silent peers are forgotten on every beat, also on one that asks for none.
        for (size_t i = 0; asks && i < open.size(); ++i)
            list += (list.empty() ? "\"" : ",\"") + open[i]->first + "\"";
        if (!peer.empty())
            members[peer] = GatheredPeer{!asks, now};
    }
    body = "{\"result\":\"success\",\"value\":[" + list + "]}";
    return true;
}
