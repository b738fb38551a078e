#include "engine/protocols/rtmp/RtlSession.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/front/common/Log.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "engine/protocols/rtmp/RTMPSource.h"
#include "engine/transport/playlist/MetaData.h"

namespace protocol::cdn {

using base::StreamControlRequest;
using core::common::Log;

namespace {

// The stream's location: the one the GSLB service named, or the play address itself when there was no
// GSLB query (a debug link). The play address may be the GSLB service's own, which speaks no RTMP.
std::string channelUrlOf(base::Manager* manager) {
    if (manager == nullptr || manager->pool == nullptr)
        return std::string();
    const auto& meta = manager->pool->metaData;
    return meta.metaUrl.empty() ? meta.sourceUrl : meta.metaUrl;
}

}  // namespace

RtlSession::RtlSession(base::Manager* owner, const std::string& sessionUrl)
    : base::Session(owner, sessionUrl),
      timer(owner->ioService, owner->clock),
      primary(sessionUrl.empty()),
      url(primary ? channelUrlOf(owner) : sessionUrl) {}

RtlSession::~RtlSession() {
    RtlSession::close();
}

bool RtlSession::open() {
    if (!base::Session::open())
        return false;
    Log::info("protocol::cdn::RtlSession(%d)::%s Session open for url %s", __LINE__,
              primary ? "Primary" : "General", url.c_str());
    auto self = shared_from_this();
    boost::asio::post(manager->ioService, [self] {
        if (self->manager->listener != nullptr)
            self->manager->listener->onProtocolSessionOpen(self);
    });
    return true;
}

bool RtlSession::close() {
    if (opened && source) {
        Log::info("protocol::cdn::RtlSession(%d)::Session closed", __LINE__);
        source->setMedia(nullptr);
        timer.cancel();
    }
    return base::Session::close();
}

bool RtlSession::sendMessage(const base::Message&) {
    Log::error("protocol::cdn::RtlSession(%d)::Unexpected send is called", __LINE__);
    return false;
}

bool RtlSession::sendStreamControl(const StreamControlRequest& request) {
    if (!source && request.type != StreamControlRequest::Play) {
        Log::error("protocol::cdn::RtlSession(%d)::Unexpected send is called", __LINE__);
        return false;
    }
    switch (request.type) {
        case StreamControlRequest::Play:
            break;
        case StreamControlRequest::SetOutput:
            source->setMedia(request.media);
            return true;
        case StreamControlRequest::Pause:
            if (request.subStreamOnly)
                source->setSubStreamMask(request.subStream, true);
            else
                source->pause(true);
            return true;
        case StreamControlRequest::DropOutput:
            source->setMedia(nullptr);
            return true;
        default:
            return true;
    }
    if (request.media == nullptr) {
        Log::error("protocol::cdn::RtlSession(%d)::Invalid output in request", __LINE__);
        return false;
    }
    if (source) {
        if (request.subStreamOnly)
            source->setSubStreamMask(request.subStream, false);
        else
            source->pause(false);
        return true;
    }
    source = std::make_shared<RTMPSource>(manager->ioService);
    if (!source->init(request.media, url)) {
        source.reset();
        return false;
    }
    armTimer(0, timer, kLivenessMilliseconds);
    return true;
}

void RtlSession::onTimer(int32_t timerId, base::Timer& expired, int error) {
    if (error != 0 || !opened)
        return;
    if (!source || source->isAlive()) {
        armTimer(timerId, expired, kLivenessMilliseconds);
        return;
    }
    if (manager->listener != nullptr)
        manager->listener->onProtocolSessionClose(shared_from_this());
}

}  // namespace protocol::cdn
