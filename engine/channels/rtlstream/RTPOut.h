#pragma once
// The RTP output of one RTSP session: packs the stream's H.264 units (single NAL unit and FU-A
// packets) and AAC frames (AAC-hbr) into RTP on the session's UDP sockets and sends RTCP sender
// reports on stream time. Also builds the SDP media descriptions the channel answers DESCRIBE with.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels/rtlstream/MediafromRTMPBase.h"
#include "engine/channels/rtlstream/RTPSession.h"

namespace core::media {
class audioMetaData;
class videoMetaData;
}  // namespace core::media

namespace logic::stream {

// The SDP media description of an AAC stream; false when the stream is no AAC the SDP can name.
// A payload type below 96 selects 97.
bool buildAudioSdp(const core::media::audioMetaData* audio, std::string& out, int payloadType);
// The SDP media description of an AVC stream; false when the stream is not AVC. A payload type below
// 96 selects 96.
bool buildVideoSdp(const core::media::videoMetaData* video, std::string& out, int payloadType);

class RTPOut : public logic::rtlstream::MediafromRTMPBase, public core::entrance::rtl::RTPSession {
  public:
    static constexpr int32_t kNoTrack = 128;
    static constexpr uint8_t kVideoPayloadType = 96;
    static constexpr uint8_t kAudioPayloadType = 97;
    // Added to every frame time, so that stream time never starts at 0.
    static constexpr uint32_t kTimeOffset = 8192;
    static constexpr uint32_t kReportInterval = 5000;
    // Video packets waiting beyond this are dropped. A packet leaves the queue once it is sent, so the
    // queue holds only what still waits.
    static constexpr size_t kMaxQueuedPackets = 1001;

    explicit RTPOut(boost::asio::io_context& ioService);
    ~RTPOut() override;

    // NTP time of the last report, on stream time.
    void reportTime(uint32_t& seconds, uint32_t& fraction) override;

    int32_t audioTrack() const { return audioTrack_; }
    int32_t videoTrack() const { return videoTrack_; }
    size_t queuedVideoPackets() const { return videoQueue_.size(); }

  protected:
    bool onStreamInfo() override;
    void onAudioFrame() override;
    void onVideoFrame() override;
    void onAACFrame(const uint8_t* bytes, size_t length) override;
    void onAVCVideoUnit(const uint8_t* bytes, size_t length) override;

  private:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;

    core::entrance::rtl::RTPStream* track(int32_t index);
    uint32_t audioRtpTime(uint32_t streamTime) const;
    void queueVideoPacket(core::entrance::rtl::RTPStream& stream, Packet packet);
    void sendNextVideoPacket();
    void checkReport(uint32_t streamTime);

    int32_t audioTrack_ = kNoTrack;
    int32_t videoTrack_ = kNoTrack;
    uint32_t reportTime_ = 0;
    uint32_t wraps_ = 0;
    // The front packet is the one in flight while `sending_`.
    std::deque<Packet> videoQueue_;
    bool sending_ = false;
};

}  // namespace logic::stream
