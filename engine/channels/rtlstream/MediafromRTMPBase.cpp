#include "engine/channels/rtlstream/MediafromRTMPBase.h"

#include "engine/front/common/Log.h"
#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "engine/front/media/lib/ByteCursor.h"
#include "engine/front/media/lib/adts/Header.h"
#include "engine/front/media/lib/h264/NalLengthReader.h"

namespace logic::rtlstream {

namespace {

constexpr int kVideoInformationFrameType = 5;
constexpr uint32_t kStreamClockHalfRange = 0x7FFFFFFF;

// Whether time `t` comes after `mark` on the 32-bit millisecond clock, which wraps about every 49 days.
bool streamTimeAfter(uint32_t t, uint32_t mark) {
    return mark < t || (mark > t && mark - t > kStreamClockHalfRange);
}

const char kAnnexBLongStartCode[4] = {0, 0, 0, 1};
const char kAnnexBShortStartCode[3] = {0, 0, 1};

}  // namespace

MediafromRTMPBase::MediafromRTMPBase() = default;
MediafromRTMPBase::~MediafromRTMPBase() = default;

void MediafromRTMPBase::updateMeta(const uint8_t* bytes, size_t length) {
    const bool hadVideo = videoMeta_ != nullptr;
    MetadatafromRTMP::updateMeta(bytes, length);
    if (!hadVideo && videoMeta_)
        videoStarted_ = false;
    onMetaUpdated();
    if (!streamInfoReady_)
        streamInfoReady_ = onStreamInfo();
}

void MediafromRTMPBase::pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                                    int32_t subStream) {
    logic::base::Media::pushPayload(bytes, length, channelIndex, timestamp, subStream);
    if (channelIndex < 0 || channelIndex >= getChannelCount() || bytes == nullptr)
        return;
    const uint32_t type = getChannelType(channelIndex);
    const uint32_t t = static_cast<uint32_t>(timestamp);
    if (type < 64)
        pushVideo(bytes, length, t);
    else if (type < 128)
        pushAudio(bytes, length, t);
}

void MediafromRTMPBase::pushVideo(const uint8_t* bytes, size_t length, uint32_t t) {
    core::media::lib::ByteCursor cursor(bytes, length);
    videoHeader_ = core::media::lib::flv::VideoTagHeader();
    if (!videoHeader_.parse(cursor))
        return;
    videoPayload_ = cursor.pos;
    videoPayloadLength_ = cursor.remaining();
    const bool isAvc = videoHeader_.codecId == core::media::lib::flv::VideoTagHeader::kCodecAvc;

    if ((isAvc && videoHeader_.avcPacketType == 0) ||
        (!isAvc && videoHeader_.frameType == kVideoInformationFrameType)) {
        videoInfo_.assign(reinterpret_cast<const char*>(videoPayload_), videoPayloadLength_);
        if (isAvc)
            setVideoConfig(videoPayload_, videoPayloadLength_);
        videoStarted_ = false;
        core::common::Log::info(
            "logic::rtlstream::MediafromRTMPBase(%d)::Stream video information packet updated", __LINE__);
        return;
    }
    if (!videoMeta_ || !streamInfoReady_)
        return;

    if (lossWindowActive_ && streamTimeAfter(t, lossWindowStart_)) {
        if (!streamTimeAfter(t, lossWindowEnd_))
            return;
        core::common::Log::info(
            "logic::rtlstream::MediafromRTMPBase(%d)::Video has passed losting frame region", __LINE__);
        lossWindowActive_ = false;
        videoStarted_ = false;
    }

    accessUnit_.clear();
    if (videoStarted_) {
        videoTime_ = t - baseTime_;
    } else {
        if (videoHeader_.frameType != core::media::lib::flv::VideoTagHeader::kKeyFrame)
            return;
        videoStarted_ = true;
        baseTime_ = t;
        videoTime_ = 0;
        if (isAvc)
            onKeyFrameStart(reinterpret_cast<const uint8_t*>(videoInfo_.data()), videoInfo_.size());
        core::common::Log::info("logic::rtlstream::MediafromRTMPBase(%d)::Video recv first key frame",
                                __LINE__);
    }

    if (isAvc) {
        // Without a record that parsed, the length size is unknown and nothing can be split safely.
        const auto* avc = avcMeta();
        const int lengthSize = avc != nullptr && avc->record.valid ? avc->nalLengthSize() : 0;
        core::media::lib::h264::NalLengthReader reader(videoPayload_, videoPayloadLength_, lengthSize);
        firstNal_ = true;
        while (reader.next()) {
            onAVCVideoUnit(reader.nal, reader.nalLength);
            firstNal_ = false;
        }
    } else {
        accessUnit_.append(reinterpret_cast<const char*>(videoPayload_), videoPayloadLength_);
    }
    onVideoFrame();
}

void MediafromRTMPBase::pushAudio(const uint8_t* bytes, size_t length, uint32_t t) {
    core::media::lib::ByteCursor cursor(bytes, length);
    audioHeader_ = core::media::lib::flv::AudioTagHeader();
    if (!audioHeader_.parse(cursor))
        return;
    audioPayload_ = cursor.pos;
    audioPayloadLength_ = cursor.remaining();
    const bool isAac = audioHeader_.soundFormat == core::media::lib::flv::AudioTagHeader::kSoundFormatAac;

    if (isAac && audioHeader_.aacPacketType == 0) {
        setAudioConfig(audioPayload_, audioPayloadLength_);
        audioSequenceHeader_.assign(reinterpret_cast<const char*>(bytes), length);
        if (!videoMeta_)
            baseTime_ = t;
        return;
    }
    if (!audioMeta_ || !streamInfoReady_ || !videoStarted_)
        return;
    // Tracks are interleaved only roughly: audio stamped before the key frame that set the base time
    // would get a time about 49 days ahead, so it is dropped like the audio before that key frame.
    if (t != baseTime_ && !streamTimeAfter(t, baseTime_))
        return;

    audioTime_ = t - baseTime_;
    if (isAac) {
        onAACFrame(audioPayload_, audioPayloadLength_);
    } else {
        audioFrame_.assign(reinterpret_cast<const char*>(audioPayload_), audioPayloadLength_);
    }
    onAudioFrame();
}

void MediafromRTMPBase::onQualityWarning(const logic::base::FrameLoss& loss) {
    logic::base::Media::onQualityWarning(loss);
    if (loss.channelIndex != -1 && (loss.channelIndex < 0 || loss.channelIndex >= getChannelCount() ||
                                    getChannelType(loss.channelIndex) >= 64)) {
        core::common::Log::warning("logic::rtlstream::MediafromRTMPBase(%d)::Get unrecognized desc",
                                   __LINE__);
        return;
    }
    const uint32_t t = loss.timestamp;
    if (loss.kind == logic::base::FrameLoss::kLossStarts) {
        if (!lossWindowActive_) {
            lossWindowActive_ = true;
            lossWindowStart_ = t;
            lossWindowEnd_ = t + kLossWindow;
            core::common::Log::info("logic::rtlstream::MediafromRTMPBase(%d)::Set frame lost window from %d",
                                    __LINE__, static_cast<int>(t));
        } else if (streamTimeAfter(lossWindowStart_, t)) {
            lossWindowStart_ = t;
            core::common::Log::info(
                "logic::rtlstream::MediafromRTMPBase(%d)::Update frame lost window to start from %d",
                __LINE__, static_cast<int>(t));
        }
    } else if (loss.kind == logic::base::FrameLoss::kLossEnds && lossWindowActive_) {
        lossWindowEnd_ = t;
        core::common::Log::info(
            "logic::rtlstream::MediafromRTMPBase(%d)::Update frame lost window to end after %d", __LINE__,
            static_cast<int>(t));
    }
}

void MediafromRTMPBase::onAACFrame(const uint8_t* bytes, size_t length) {
    audioFrame_.clear();
    core::media::audioMetaData meta = audioMeta_ ? *audioMeta_ : core::media::audioMetaData();
    // What the configuration left open, the FLV audio header tells.
    if (meta.getSampleRate() == 0) {
        static const int kFlvRates[] = {5500, 11025, 22050, 44100};
        meta.sampleRate = kFlvRates[audioHeader_.soundRate & 3];
    }
    if (meta.channels == 0)
        meta.channels = audioHeader_.soundType == 1 ? 2 : 1;
    if (meta.sampleSize == 0)
        meta.sampleSize = audioHeader_.soundSize == 1 ? 16 : 8;
    const auto header = core::media::lib::adts::buildHeader(meta, length);
    uint8_t adts[7];
    // A frame too long for the header's length field cannot be framed and is left out.
    if (!core::media::lib::adts::writeHeader(header, adts, sizeof(adts)))
        return;
    audioFrame_.reserve(sizeof(adts) + length);
    audioFrame_.append(reinterpret_cast<const char*>(adts), sizeof(adts));
    audioFrame_.append(reinterpret_cast<const char*>(bytes), length);
}

void MediafromRTMPBase::onKeyFrameStart(const uint8_t*, size_t) {
    if (const auto* avc = avcMeta())
        avc->record.toAnnexB(accessUnit_);
}

void MediafromRTMPBase::onAVCVideoUnit(const uint8_t* bytes, size_t length) {
    if (firstNal_)
        accessUnit_.append(kAnnexBLongStartCode, sizeof(kAnnexBLongStartCode));
    else
        accessUnit_.append(kAnnexBShortStartCode, sizeof(kAnnexBShortStartCode));
    accessUnit_.append(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace logic::rtlstream
