#include "devserver/WebSocketTrackerRoutes.h"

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

// A peer that has not asked for this long has left (an engine asks every few seconds).
constexpr std::chrono::seconds kTrackerForgetAfter{30};

struct TrackedPeer {
    std::string userIp;
    int sharePort = 0;
    std::string innerIp;
    // It said it holds all the peers it may ("op" 1): newcomers are not sent to it.
    bool full = false;
    std::chrono::steady_clock::time_point seen;
};

struct TrackerGroups {
    std::mutex mutex;
    std::mt19937 random{std::random_device{}()};
    // By the server as the peers reached it and the group key, then by peer id in registration order.
    std::map<std::string, std::map<std::string, TrackedPeer>> groups;
};

TrackerGroups& trackerGroups() {
    static TrackerGroups groups;
    return groups;
}

std::string trackerQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

std::string trackerSelectorAnswer(const std::string& host) {
    return "{\"result\":\"success\",\"server\":\"devserver-selector\",\"value\":{"
           "\"rtmfpId\":\"" +
           host + "\",\"proxyId\":\"" + host + "\",\"trackerId\":\"" + host +
           "\",\"maxPeers\":8,\"urgentSize\":2,\"p2pUploadEnabled\":true,\"p2pUploadLimit\":false,"
           "\"hbInterval\":2,\"p2pShareRangeInterval\":2,\"fetchRate\":0.5,"
           "\"protocols\":{\"cdn\":{\"disabled\":false},\"rtmfp\":{\"disabled\":true},"
           "\"websocket\":{\"disabled\":false},\"webrtc\":{\"disabled\":true}}}}";
}

// "33-<peer id>-<share port>-<mapped port>"
bool trackerSplitPid(const std::string& pid, std::string& id, int& port) {
    const size_t first = pid.find('-');
    const size_t second = first == std::string::npos ? first : pid.find('-', first + 1);
    const size_t third = second == std::string::npos ? second : pid.find('-', second + 1);
    if (third == std::string::npos)
        return false;
    id = pid.substr(first + 1, second - first - 1);
    port = std::atoi(pid.substr(second + 1, third - second - 1).c_str());
    return !id.empty() && port > 0;
}

}  // namespace

bool webSocketTrackerReply(const httplib::Request& req, int& status, std::string& body) {
    const std::string host = req.get_header_value("Host");
    if (req.path == "/query") {
        if (req.get_param_value("groupId").rfind("wspeer", 0) != 0)
            return false;
        status = 200;
        body = trackerSelectorAnswer(host);
        return true;
    }
    if (req.path != "/vrn")
        return false;
    status = 200;
    std::string id;
    int port = 0;
    const std::string group = req.get_param_value("ckey");
    if (group.empty() || !trackerSplitPid(req.get_param_value("pid"), id, port)) {
        body = "{\"status\":400}";
        return true;
    }
    TrackedPeer self;
    self.innerIp = req.get_param_value("inip");
    self.userIp = self.innerIp.empty() ? req.remote_addr : self.innerIp;
    self.sharePort = port;
    self.full = req.get_param_value("op") == "1";
    self.seen = std::chrono::steady_clock::now();
    const long expect = std::strtol(req.get_param_value("expect").c_str(), nullptr, 10);
    std::string list;
    {
        auto& tracker = trackerGroups();
        std::lock_guard<std::mutex> lock(tracker.mutex);
        auto& members = tracker.groups[host + "|" + group];
        members[id] = self;
        const auto open =
            devserver::samplePeers(members, id, self.seen, kTrackerForgetAfter, expect, tracker.random);
        for (const auto& it : open) {
            const auto& [otherId, peer] = *it;
            if (!list.empty())
                list += ",";
            list += "{\"peerid\":" + trackerQuoted(otherId) +
                    ",\"protocol\":3,\"weight\":1,\"termid\":2,"
                    "\"userip\":" +
                    trackerQuoted(peer.userIp) + ",\"pport\":" + std::to_string(peer.sharePort) +
                    ",\"inip\":" + trackerQuoted(peer.innerIp) +
                    ",\"inport\":" + std::to_string(peer.sharePort) + "}";
        }
    }
    body = "{\"status\":200,\"server\":\"devserver-tracker\",\"host\":" + trackerQuoted(req.remote_addr) +
           ",\"peerlist\":[" + list + "]}";
    return true;
}
