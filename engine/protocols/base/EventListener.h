#pragma once
// How the node pool, the protocol managers and their sessions report to their channel.

#include <cstdint>
#include <memory>

namespace core::tarnel {
class HttpDownloader;
}

namespace protocol::base {

class Manager;
class Message;
class Session;
struct StreamControlEvent;

class EventListener {
  public:
    virtual void onProtocolSelectorOpen(int32_t, const std::shared_ptr<core::tarnel::HttpDownloader>&) {}
    virtual void onProtocolManagerOpen(const std::shared_ptr<Manager>&, int32_t) {}
    virtual void onProtocolPortMapped(const std::shared_ptr<Manager>&, int32_t) {}
    virtual void onProtocolManagerClose(const std::shared_ptr<Manager>&) {}
    virtual void onProtocolSessionOpen(const std::shared_ptr<Session>& session) = 0;
    // Sent by sessions that end for their own reasons; CDN sessions never end that way.
    virtual void onProtocolSessionClose(const std::shared_ptr<Session>& session) = 0;
    virtual void onProtocolSessionMessage(const std::shared_ptr<Session>& session,
                                          const Message& message) = 0;
    // Sent by sessions that carry a real-time stream; other channels have no use for it.
    virtual void onProtocolSessionStreamStatus(const std::shared_ptr<Session>&, const StreamControlEvent&) {}
    // A CDN range answer delivered pieces (completed false) or its request ended (completed true).
    virtual void onProtocolSessionHttp(const std::shared_ptr<Session>& session,
                                       const std::shared_ptr<core::tarnel::HttpDownloader>& downloader,
                                       bool completed) = 0;
    // No node can deliver the segment now: every CDN node gave it up after bad answers (`answered`),
    // or a node's request for it had no answer in time.
    virtual void onProtocolSegmentFailed(const std::shared_ptr<Session>&, int64_t, bool) {}
    virtual void onProtocolServerConnected(const std::shared_ptr<Manager>&, int32_t) {}
    virtual void onProtocolTrackerRegistered(const std::shared_ptr<Manager>&, int32_t,
                                             const std::shared_ptr<core::tarnel::HttpDownloader>&) {}

  protected:
    ~EventListener() = default;
};

}  // namespace protocol::base
