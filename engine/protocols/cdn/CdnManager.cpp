#include "engine/protocols/cdn/CdnManager.h"

#include "engine/front/common/Log.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/cdn/CdnSession.h"
#include "engine/protocols/rtmp/RtlSession.h"
#include "engine/transport/Context.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::cdn {

Manager::Manager(boost::asio::io_context& io, base::Pool& owner, base::EventListener* eventListener)
    : base::Manager(io, &owner, eventListener, base::kProtocolCdn, owner.clock) {}

Manager::~Manager() {
    close();
}

bool Manager::open() {
    close();
    opened = true;
    auto& context = pool->context;
    const bool stream = context.playType == "stream";
    if (stream) {
        // The primary RTMP session plays the channel's own address.
        sessions.push_back(std::make_shared<RtlSession>(this, std::string()));
    } else {
        sessions.push_back(std::make_shared<Session>(this, *pool, std::string(), 0));
        // A download may fetch from several copies of its primary node at once.
        if (context.playType == "download")
            for (int32_t index = 1; index <= context.downloadPrimary; ++index)
                sessions.push_back(std::make_shared<Session>(this, *pool, std::string(), index));
    }
    // The node the playlist came from; the GSLB node list names it with an empty location.
    const std::shared_ptr<base::Session> origin = sessions.empty() ? nullptr : sessions.back();
    auto index = static_cast<int32_t>(sessions.size());
    const json::Value& reply = context.gslbResponse;
    const json::Value& nodes =
        reply.isObject() && reply.isMember("nodelist") ? reply["nodelist"] : json::Value::null;
    for (json::Value::ArrayIndex i = 0; nodes.isArray() && i < nodes.size(); ++i) {
        const json::Value& node = nodes[i];
        if (!node.isObject())
            continue;
        const std::string name = node.isMember("name") ? node["name"].asString() : std::string();
        const std::string location = node.isMember("location") ? node["location"].asString() : std::string();
        if (location.empty() || location == pool->metaData.metaUrl) {
            if (origin)
                origin->description = name;
            continue;
        }
        if (!context.cdnMultiRequest || static_cast<int32_t>(sessions.size()) >= context.cdnMultiMaxHost)
            continue;
        if (stream)
            sessions.push_back(std::make_shared<RtlSession>(this, location));
        else
            sessions.push_back(std::make_shared<Session>(this, *pool, location, index++));
        sessions.back()->description = name;
    }
    // Opening may report to the channel, which may close this manager: walk a copy.
    const auto opening = sessions;
    for (const auto& session : opening)
        session->open();
    pool->context.cdnTotalNodeCount = static_cast<int32_t>(sessions.size());
    core::common::Log::info("protocol::cdn::Manager(%d)::Intialize total %d session(s) for channel(%s)",
                            __LINE__, static_cast<int>(sessions.size()), pool->metaData.channelName.c_str());
    return true;
}

void Manager::wakeIdleSessions() {
    for (const auto& session : sessions) {
        auto node = std::dynamic_pointer_cast<Session>(session);
        if (node && !node->isConnected())
            node->activate();
    }
}

bool Manager::segmentGivenUp(int64_t segmentId) const {
    bool any = false;
    for (const auto& session : sessions) {
        auto node = std::dynamic_pointer_cast<Session>(session);
        // A node that never loaded its playlist is asked for nothing: waiting for it to give the
        // segment up would hold the players for good.
        if (!node || !node->isConnected())
            continue;
        if (!node->segmentFailed(segmentId))
            return false;
        any = true;
    }
    return any;
}

bool Manager::close() {
    opened = false;
    closeSessions();
    return true;
}

}  // namespace protocol::cdn
