#pragma once
// The MPEG-TS form of a converted RTMP stream: stream tables at the first metadata, then one PES per
// frame, written to the sink the concrete output gives.

#include <memory>

#include "engine/channels/rtlstream/MediafromRTMPBase.h"

namespace core::media::lib {
class ByteSink;
namespace ts {
class Muxer;
}
}  // namespace core::media::lib

namespace logic::rtlstream {

class TSfromRTMPBase : public MediafromRTMPBase {
  public:
    TSfromRTMPBase();
    ~TSfromRTMPBase() override;

  protected:
    // Where the packets go; the concrete output gives it once it is constructed. Nothing is written
    // before.
    void setSink(core::media::lib::ByteSink& sink);

    bool onStreamInfo() override;
    void onAudioFrame() override;
    void onVideoFrame() override;

    std::unique_ptr<core::media::lib::ts::Muxer> muxer_;
};

}  // namespace logic::rtlstream
