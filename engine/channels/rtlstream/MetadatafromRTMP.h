#pragma once
// The description of an RTMP stream (video and audio codec parameters) as its "onMetaData" value and its
// AVC and AAC sequence headers give it; the outputs build their stream tables and SDP from it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace core::media {
class audioMetaData;
class avcMetaData;
class videoMetaData;
}  // namespace core::media

namespace logic::rtlstream {

class MetadatafromRTMP {
  public:
    MetadatafromRTMP();
    ~MetadatafromRTMP();
    MetadatafromRTMP(const MetadatafromRTMP&) = delete;
    MetadatafromRTMP& operator=(const MetadatafromRTMP&) = delete;

    // A fresh video description, AVC or plain.
    void resetVideoMeta(bool isAvc);
    // A fresh audio description with no sample rate.
    void resetAudioMeta();
    // Reads the AMF0 value that followed the "onMetaData" name into both descriptions.
    void updateMeta(const uint8_t* bytes, size_t length);
    // Parses an AVCDecoderConfigurationRecord; the video description becomes AVC.
    void setVideoConfig(const uint8_t* bytes, size_t length);
    // Parses an AudioSpecificConfig; the audio description becomes AAC.
    void setAudioConfig(const uint8_t* bytes, size_t length);
    // Milliseconds per video frame, 0 when the frame rate is unknown.
    uint32_t videoFrameDuration() const;
    // Milliseconds per 1024-sample AAC frame, 0 when the sample rate is unknown.
    uint32_t audioFrameDuration() const;
    // The configuration record inside an FLV-style AAC (isAudio) or AVC sequence header body, with its
    // length; null when the body is no such header.
    static const uint8_t* sequenceHeaderPayload(const uint8_t* bytes, size_t length, bool isAudio,
                                                size_t& payloadLength);

    const std::shared_ptr<core::media::videoMetaData>& videoMeta() const { return videoMeta_; }
    const std::shared_ptr<core::media::audioMetaData>& audioMeta() const { return audioMeta_; }
    // The video description when it is AVC, else null.
    core::media::avcMetaData* avcMeta() const;

  protected:
    // Makes the video description AVC, keeping the figures a plain one already had.
    void promoteToAvc();

    std::shared_ptr<core::media::videoMetaData> videoMeta_;
    std::shared_ptr<core::media::audioMetaData> audioMeta_;
};

}  // namespace logic::rtlstream
