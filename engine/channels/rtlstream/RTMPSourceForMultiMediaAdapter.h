#pragma once
// Hands one real-time stream to any number of outputs that join and leave while it runs. It keeps the
// channel list, the metadata and the codec sequence headers, so an output that joins late is primed
// with a complete description before its first media message.

#include <cstddef>
#include <cstdint>
#include <map>

#include "engine/channels/rtlstream/FrameLoss.h"
#include "engine/protocols/base/Media.h"

namespace logic::rtlstream {

class RTMPSourceForMultiMediaAdapter : public logic::base::Media {
  public:
    // What an output has already been given.
    enum OutputFlag : int32_t {
        kHasMetadata = 0x01,
        kHasVideoHeader = 0x02,
        kHasAudioHeader = 0x04,
        kPrimed = 0x08,
        kHasChannels = 0x10,
    };

    RTMPSourceForMultiMediaAdapter() = default;
    // The outputs belong to whoever made them: they are forgotten, not touched.
    ~RTMPSourceForMultiMediaAdapter() override;

    // Gives a new output the channel list and metadata now; its sequence headers come with the next
    // message. An output already present keeps its state.
    void addOutput(logic::base::Media* output);
    // Nothing when the output is not present.
    void removeOutput(logic::base::Media* output);
    size_t outputCount() const { return outputs_.size(); }
    bool hasOutput(logic::base::Media* output) const { return outputs_.count(output) != 0; }

    void setChannels(int count, const uint32_t* codes) override;
    void setSubStreamCnt(int32_t count, const logic::base::SubStreamDetails* details) override;
    using logic::base::Media::updateMeta;
    void updateMeta(const uint8_t* bytes, size_t length) override;
    using logic::base::Media::pushPayload;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;
    void onQualityWarning(const logic::base::FrameLoss& loss) override;
    void stop(int32_t value) override;

    // The last "onMetaData" value, AVC sequence header (or video information body) and AAC sequence
    // header; null until one arrived.
    const logic::base::PayloadBuffer& metadata() const { return metadata_; }
    const logic::base::PayloadBuffer& videoHeader() const { return videoHeader_; }
    const logic::base::PayloadBuffer& audioHeader() const { return audioHeader_; }

  protected:
    std::map<logic::base::Media*, int32_t> outputs_;
    logic::base::PayloadBuffer metadata_;
    logic::base::PayloadBuffer videoHeader_;
    logic::base::PayloadBuffer audioHeader_;

  private:
    logic::base::PayloadBuffer copyOf(const uint8_t* bytes, size_t length);
    void primeDescription(logic::base::Media* output, int32_t& flags);
    void primeHeaders(logic::base::Media* output, int32_t& flags, int64_t timestamp);
};

}  // namespace logic::rtlstream
