#pragma once
// One delivery of one frame to the collector: connect, send the 7-byte header and the payload, read the
// one-byte acknowledgement. Every step has a deadline (PALVUE_TRACKER_IO_TIMEOUT_MS), so a collector that
// accepts and never answers, or drips, cannot hold a processing queue.

#include <cstdint>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace orlis {

// The frame buffer's size: the payload may take at most this minus the 7 header bytes.
inline constexpr size_t kFrameLimit = 20000;
inline constexpr size_t kFrameHeader = 7;

// The frame for a payload: type, 1, the low byte of ext, the big-endian length, the payload. Empty when
// the payload does not fit the frame limit.
std::string buildFrame(uint8_t type, int ext, const std::string& payload);

class MsgSender {
  public:
    // Resolves the configured collection host now; an unresolved host only makes ConSvr fail.
    MsgSender();
    MsgSender(const std::string& host, int port);
    ~MsgSender();
    MsgSender(const MsgSender&) = delete;
    MsgSender& operator=(const MsgSender&) = delete;

    bool ConSvr();
    // The message serialized into the frame buffer behind its header and the frame written whole; false
    // (socket closed) when it does not fit, on error or deadline.
    bool SendMsg(uint8_t type, int ext, const google::protobuf::MessageLite& message);
    // The first reply byte as a signed number, or -1 when nothing could be read; always closes.
    int RcvRsp();

  private:
    void closeSocket();
    // Writes the first `size` bytes of frame_.
    bool writeFrame(size_t size);

    std::string name_ = "MsgSender";
    std::string host_;
    int port_ = 80;
    bool resolved_ = false;
    uint32_t address_ = 0;
    int sock_ = -1;
    int timeoutMs_ = 10000;
    // The one buffer a frame is assembled in; only the part a frame takes is ever written.
    char frame_[kFrameLimit];
};

}  // namespace orlis
