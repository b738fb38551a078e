#pragma once
// The CDN protocol manager: the sessions that fetch a channel's pieces from CDN nodes as HTTP byte
// ranges, or, for real-time streams, the RTMP sessions that play the stream.

#include "engine/protocols/base/Manager.h"

namespace protocol::cdn {

class Manager : public base::Manager {
  public:
    Manager(boost::asio::io_context& ioService, base::Pool& pool, base::EventListener* listener);
    ~Manager() override;

    bool open() override;
    bool close() override;
    // Lets every node still waiting to load its playlist load it now.
    void wakeIdleSessions();
    // Whether every connected CDN node has given the segment up.
    bool segmentGivenUp(int64_t segmentId) const;

    bool opened = false;
};

}  // namespace protocol::cdn
