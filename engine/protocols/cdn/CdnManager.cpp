#include "engine/protocols/cdn/CdnManager.h"

#include "engine/front/common/Log.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/cdn/CdnSession.h"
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
    sessions.push_back(std::make_shared<Session>(this, *pool, 0));
    for (const auto& session : sessions)
        session->open();
    pool->context.cdnTotalNodeCount = static_cast<int32_t>(sessions.size());
    core::common::Log::info("protocol::cdn::Manager(%d)::Intialize total %d session(s) for channel(%s)",
                            __LINE__, static_cast<int>(sessions.size()), pool->metaData.channelName.c_str());
    return true;
}

bool Manager::close() {
    opened = false;
    closeSessions();
    return true;
}

}  // namespace protocol::cdn
