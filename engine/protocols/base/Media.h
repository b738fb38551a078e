#pragma once
// The interface every stage of a real-time stream implements: the stream's channel list, its
// metadata and per-channel configuration, and its payloads, which travel in pooled byte buffers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace logic::base {

using PayloadBuffer = std::shared_ptr<std::vector<uint8_t>>;

// The sub-streams a stream is split into, as the real-time stream's peers carry them.
struct SubStreamDetails;
// Frames a stage lost, as the media conversion reports them.
struct FrameLoss;

class Media {
  public:
    Media() = default;
    virtual ~Media() = default;
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    virtual bool supportSubStream(int32_t count, const SubStreamDetails* details);
    // True when payload buffers may be released on another thread.
    virtual bool isMultiThreaded() const { return false; }
    // True when the stage takes the buffer form of `pushPayload`.
    virtual bool wantsPayloadBuffer() const { return false; }
    virtual int getChannelCount() const { return static_cast<int>(channels_.size()); }
    // The channel's type code, 0 outside the channel list.
    virtual uint32_t getChannelType(int index) const;
    virtual void setChannels(int count, const uint32_t* codes);
    virtual void setSubStreamCnt(int32_t count, const SubStreamDetails* details);
    virtual void updateMeta(int channelIndex, const uint8_t* bytes, size_t length);
    virtual void updateMeta(const uint8_t* bytes, size_t length);
    virtual PayloadBuffer assignPayLoadBuf();
    virtual void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                             int32_t subStream);
    virtual void pushPayload(const PayloadBuffer& buffer, int channelIndex, int64_t timestamp,
                             int32_t subStream);
    virtual void onQualityWarning(const FrameLoss& loss);
    virtual void stop(int32_t value);

    // "video" below 64, "audio" below 128, "control" below 192, "other" below 256, else "unknown".
    static const char* kindOf(uint32_t code);

  protected:
    std::vector<uint32_t> channels_;
};

}  // namespace logic::base
