#include "devserver/RtmfpTrackerRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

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
        // Every peer asking gets its own random sample of the peers with room, so that the first
        // peers of a group are not the ones everybody tries.
        std::vector<std::string> open;
        for (auto it = members.begin(); it != members.end();) {
            if (now - it->second.seen > kGatherForgetAfter) {
                it = members.erase(it);
                continue;
            }
            if (it->first != peer && !it->second.full)
                open.push_back(it->first);
            ++it;
        }
        std::shuffle(open.begin(), open.end(), gather.random);
        if (!asks)
            open.clear();
        else if (expect > 0 && open.size() > static_cast<size_t>(expect))
            open.resize(static_cast<size_t>(expect));
        for (const auto& other : open)
            list += (list.empty() ? "\"" : ",\"") + other + "\"";
        if (!peer.empty())
            members[peer] = GatheredPeer{!asks, now};
    }
    body = "{\"result\":\"success\",\"value\":[" + list + "]}";
    return true;
}
