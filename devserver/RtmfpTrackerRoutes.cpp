#include "devserver/RtmfpTrackerRoutes.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <set>

namespace {

std::mutex& trackerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::set<std::string>>& trackerGroups() {
    static std::map<std::string, std::set<std::string>> groups;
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
    std::string list;
    {
        std::lock_guard<std::mutex> lock(trackerMutex());
        auto& members = trackerGroups()[group];
        for (const auto& other : members) {
            if (other == peer)
                continue;
            list += (list.empty() ? "\"" : ",\"") + other + "\"";
        }
        if (!peer.empty())
            members.insert(peer);
    }
    body = "{\"result\":\"success\",\"value\":[" + list + "]}";
    return true;
}
