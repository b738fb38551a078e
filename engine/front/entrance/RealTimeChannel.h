#pragma once
// What the RTSP front needs of a real-time channel beside the channel face: RTP outputs made on the
// service thread and attached to or detached from the channel, and progressive HTTP outputs.

#include <memory>

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class HttpConnection;
}

namespace core::entrance {

namespace rtl {
class RTPSession;
}

class RealTimeChannel {
  public:
    // A new RTP output, not yet attached.
    virtual std::shared_ptr<rtl::RTPSession> createRtpOutput(boost::asio::io_context& ioService) = 0;
    virtual void attachOutput(const std::shared_ptr<rtl::RTPSession>& output, bool detach) = 0;
    // Streams the channel as one MPEG-TS (or FLV) body on the connection until it ends; false when the
    // channel cannot.
    virtual bool attachHttpOutput(bool transportStream,
                                  const std::shared_ptr<core::tarnel::HttpConnection>& connection) = 0;

  protected:
    ~RealTimeChannel() = default;
};

}  // namespace core::entrance
