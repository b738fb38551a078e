#pragma once
// Turns the FLV-style message bodies of an RTMP stream into whole frames for an output: H.264 access
// units in Annex B form and ADTS-framed AAC, timed from the first key frame. Video waits for a key
// frame after every change of configuration and after a stretch of lost frames. The frame hooks are
// the outputs' to fill.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/channels/rtlstream/FrameLoss.h"
#include "engine/channels/rtlstream/MetadatafromRTMP.h"
#include "engine/front/media/lib/flv/AudioTagHeader.h"
#include "engine/front/media/lib/flv/VideoTagHeader.h"
#include "engine/protocols/base/Media.h"

namespace logic::rtlstream {

class MediafromRTMPBase : public logic::base::Media, public MetadatafromRTMP {
  public:
    // How long a frame-loss window lasts when its end is not announced.
    static constexpr uint32_t kLossWindow = 5000;

    MediafromRTMPBase();
    ~MediafromRTMPBase() override;

    using logic::base::Media::updateMeta;
    void updateMeta(const uint8_t* bytes, size_t length) override;
    using logic::base::Media::pushPayload;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;
    void onQualityWarning(const logic::base::FrameLoss& loss) override;

    bool streamInfoReady() const { return streamInfoReady_; }
    bool videoStarted() const { return videoStarted_; }

  protected:
    // The first metadata arrived: true when the output can carry the stream as described.
    virtual bool onStreamInfo() = 0;
    // `audioFrame_` holds a frame at `audioTime_`.
    virtual void onAudioFrame() = 0;
    // `accessUnit_` holds a frame at `videoTime_`.
    virtual void onVideoFrame() = 0;
    virtual void onMetaUpdated() {}
    // One raw AAC frame: by default framed with an ADTS header into `audioFrame_`.
    virtual void onAACFrame(const uint8_t* bytes, size_t length);
    // The first key frame: by default its access unit starts with the parameter sets.
    virtual void onKeyFrameStart(const uint8_t* bytes, size_t length);
    // One NAL unit of the current frame: by default appended to `accessUnit_` behind a start code.
    virtual void onAVCVideoUnit(const uint8_t* bytes, size_t length);

    // The last video information body (for AVC the decoder configuration record).
    std::string videoInfo_;
    // The last whole AAC sequence-header body.
    std::string audioSequenceHeader_;
    bool streamInfoReady_ = false;
    bool videoStarted_ = true;
    bool lossWindowActive_ = false;
    uint32_t lossWindowStart_ = 0;
    uint32_t lossWindowEnd_ = 0;
    // Source time of the first key frame (or of the AAC sequence header of a stream without video).
    uint32_t baseTime_ = 0;

    core::media::lib::flv::VideoTagHeader videoHeader_;
    const uint8_t* videoPayload_ = nullptr;
    size_t videoPayloadLength_ = 0;
    uint32_t videoTime_ = 0;
    bool firstNal_ = false;
    std::string accessUnit_;

    core::media::lib::flv::AudioTagHeader audioHeader_;
    const uint8_t* audioPayload_ = nullptr;
    size_t audioPayloadLength_ = 0;
    uint32_t audioTime_ = 0;
    std::string audioFrame_;

  private:
    void pushVideo(const uint8_t* bytes, size_t length, uint32_t t);
    void pushAudio(const uint8_t* bytes, size_t length, uint32_t t);
};

}  // namespace logic::rtlstream
