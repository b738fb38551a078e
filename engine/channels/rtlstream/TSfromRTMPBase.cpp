/*
 * Passes the base's converted audio and video buffers to a muxer that exists only after setSink;
 * until then, onStreamInfo reports false while frames are dropped silently.
 */
#include "engine/channels/rtlstream/TSfromRTMPBase.h"

#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/lib/ts/Muxer.h"
#include "engine/front/media/videoMetaData.h"

namespace logic::rtlstream {

// Defined here, where Muxer is a complete type, because the header only forward-declares it and
// unique_ptr must be able to delete it.
TSfromRTMPBase::TSfromRTMPBase() = default;
TSfromRTMPBase::~TSfromRTMPBase() = default;

void TSfromRTMPBase::setSink(core::media::lib::ByteSink& sink) {
    muxer_ = std::make_unique<core::media::lib::ts::Muxer>(sink);
}

bool TSfromRTMPBase::onStreamInfo() {
    if (!muxer_ || (!videoMeta_ && !audioMeta_))
        return false;
    // One track is enough: the metadata of a missing one goes in as a null pointer.
    return muxer_->writeTables(videoMeta_.get(), audioMeta_.get());
}

void TSfromRTMPBase::onAudioFrame() {
    // A frame the conversion could not frame leaves nothing to write.
    if (!muxer_ || audioFrame_.empty())
        return;
    core::media::lib::ts::Muxer::Frame frame;
    frame.payload = reinterpret_cast<const uint8_t*>(audioFrame_.data());
    frame.length = audioFrame_.size();
    muxer_->writeAudioFrame(audioTime_, frame);
}

void TSfromRTMPBase::onVideoFrame() {
    if (!muxer_ || accessUnit_.empty())
        return;
    core::media::lib::ts::Muxer::Frame frame;
    frame.frameType = videoHeader_.frameType;
    frame.compositionTime = videoHeader_.compositionTime;
    // Borrowed from accessUnit_, not copied here, so the buffer must stay unchanged until
    // writeVideoFrame returns.
    frame.payload = reinterpret_cast<const uint8_t*>(accessUnit_.data());
    frame.length = accessUnit_.size();
    muxer_->writeVideoFrame(videoTime_, frame);
}

}  // namespace logic::rtlstream
