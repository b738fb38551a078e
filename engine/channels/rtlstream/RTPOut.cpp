#include "engine/channels/rtlstream/RTPOut.h"

#include <boost/asio/buffer.hpp>
#include <cstdio>
#include <cstring>

#include "engine/front/common/Hex.h"
#include "engine/front/common/Log.h"
#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"

namespace logic::stream {

using core::common::Log;
using core::entrance::rtl::RTPStream;

namespace {

// Units of processing complexity per channel at 48 kHz, by MPEG-4 audio object type (1 to 6).
double rtpOutComplexityUnits(int objectType) {
    switch (objectType) {
        case 1:
            return 5;
        case 2:
            return 3;
        case 3:
        case 4:
            return 4;
        case 5:
            return 4.5;
        case 6:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

bool buildVideoSdp(const core::media::videoMetaData* video, std::string& out, int payloadType) {
    if (video == nullptr || !video->isAvc)
        return false;
    const int type = payloadType >= 96 ? payloadType : RTPOut::kVideoPayloadType;
    std::string profile;
    std::string parameters;
    const auto* avc = dynamic_cast<const core::media::avcMetaData*>(video);
    if (avc != nullptr && avc->record.valid) {
        char level[32];
        std::snprintf(level, sizeof(level), "profile-level-id=%02X%02X%02X", avc->record.profile,
                      avc->record.profileCompatibility, avc->record.level);
        profile = level;
        parameters = "sprop-parameter-sets=";
        avc->record.toSpropParameterSets(parameters);
    }
    char head[160];
    std::snprintf(head, sizeof(head),
                  "m=video 0 RTP/AVP %d\r\na=rtpmap:%d H264/90000\r\na=fmtp:%d packetization-mode=1; ", type,
                  type, type);
    out = head + profile + "; " + parameters + "\r\n";
    return true;
}

bool buildAudioSdp(const core::media::audioMetaData* audio, std::string& out, int payloadType) {
    if (audio == nullptr || !audio->isAac)
        return false;
    const int type = payloadType >= 96 ? payloadType : RTPOut::kAudioPayloadType;
    const std::string config =
        audio->config.empty() ? std::string("\"\"")
                              : core::common::hexEncode(audio->config.data(), audio->config.size(), true);
    const int rate = audio->getSampleRate();
    const int channels = audio->getChannels();
    const int objectType = audio->objectType;
    const auto complexity = static_cast<int64_t>(rtpOutComplexityUnits(objectType) * channels *
                                                 static_cast<double>(rate) / 48000);
    int profileLevel = 0;
    switch (objectType) {
        case 2:
        case 4:
        case 6:
            if (channels <= 2 && complexity <= 4 && rate < 23000)
                profileLevel = 14;
            else if (complexity <= 9 && channels <= 2)
                profileLevel = 15;
            else
                profileLevel = complexity < 25 ? 16 : 17;
            break;
        case 1:
        case 3:
            profileLevel = complexity < 40 ? 1 : complexity < 80 ? 2 : complexity < 160 ? 3 : 4;
            break;
        case 5:
            if (channels <= 2)
                profileLevel = complexity < 9 ? 44 : 45;
            else
                profileLevel = complexity < 25 ? 46 : 47;
            break;
        case 17:
        case 19:
        case 20:
        case 23:
        case 39:
            Log::warning("core::entrance::RTPOut(%d)::Unrecognized AAC object type: %d", __LINE__,
                         objectType);
            profileLevel = 254;
            break;
        default:
            Log::error("core::entrance::RTPOut(%d)::Not an AAC object type: %d", __LINE__, objectType);
            return false;
    }
    char text[512];
    std::snprintf(
        text, sizeof(text),
        "m=audio 0 RTP/AVP %d\r\na=rtpmap:%d %s/%d/%d\r\na=fmtp:%d streamType=5; profile-level-id=%d;"
        "mode=AAC-hbr;config=%s;sizeLength=13; indexLength=3; indexDeltaLength=3; \r\n",
        type, type, "mpeg4-generic", rate, channels, type, profileLevel, config.c_str());
    out = text;
    return true;
}

RTPOut::RTPOut(boost::asio::io_context& ioService) : RTPSession(ioService) {}

RTPOut::~RTPOut() = default;

RTPStream* RTPOut::track(int32_t index) {
    auto& list = streams();
    if (index < 0 || index == kNoTrack || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

bool RTPOut::onStreamInfo() {
    const int count = getChannelCount();
    setTrackCount(static_cast<size_t>(count));
    reportTime_ = 0;
    wraps_ = 0;
    audioTrack_ = kNoTrack;
    videoTrack_ = kNoTrack;
    for (int i = 0; i < count; ++i) {
        const uint32_t type = getChannelType(i);
        RTPStream& stream = streams()[static_cast<size_t>(i)];
        if (type < 64) {
            videoTrack_ = i;
            stream.payloadType = kVideoPayloadType;
            stream.rtpTime = 0;
        } else if (type < 128) {
            audioTrack_ = i;
            stream.payloadType = kAudioPayloadType;
            stream.rtpTime = 0;
        }
    }
    return true;
}

uint32_t RTPOut::audioRtpTime(uint32_t streamTime) const {
    const int rate = audioMeta() ? audioMeta()->getSampleRate() : 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(streamTime) * static_cast<uint64_t>(rate) / 1000);
}

void RTPOut::onAVCVideoUnit(const uint8_t* bytes, size_t length) {
    RTPStream* stream = track(videoTrack_);
    if (stream == nullptr || !stream->playing || length == 0)
        return;
    const uint32_t time =
        (videoTime_ + static_cast<uint32_t>(videoHeader_.compositionTime) + kTimeOffset) * 90u;
    if (length <= maxPayload + 1) {
        auto packet = std::make_shared<std::vector<uint8_t>>(headerSize + length);
        writeRtpHeader(*stream, time, packet->data());
        std::memcpy(packet->data() + headerSize, bytes, length);
        queueVideoPacket(*stream, std::move(packet));
        return;
    }
    const uint8_t indicator = static_cast<uint8_t>((bytes[0] & 0xE0) | 28);
    const uint8_t nalType = static_cast<uint8_t>(bytes[0] & 0x1F);
    size_t offset = 1;
    while (offset < length) {
        const size_t fragment = std::min(maxPayload, length - offset);
        uint8_t header = nalType;
        if (offset == 1)
            header |= 0x80;
        if (offset + fragment == length)
            header |= 0x40;
        auto packet = std::make_shared<std::vector<uint8_t>>(headerSize + 2 + fragment);
        writeRtpHeader(*stream, time, packet->data());
        (*packet)[headerSize] = indicator;
        (*packet)[headerSize + 1] = header;
        std::memcpy(packet->data() + headerSize + 2, bytes + offset, fragment);
        queueVideoPacket(*stream, std::move(packet));
        offset += fragment;
    }
}

void RTPOut::queueVideoPacket(RTPStream& stream, Packet packet) {
    // The sequence number is spent either way, so a player sees the dropped packet as a gap.
    countPacket(stream, packet->size());
    if (videoQueue_.size() >= kMaxQueuedPackets) {
        Log::trace(
            "core::entrance::RTPOut(%d)::Write buffer is too large, we drop current packet for %d bytes",
            __LINE__, static_cast<int>(packet->size()));
        return;
    }
    videoQueue_.push_back(std::move(packet));
}

void RTPOut::onVideoFrame() {
    RTPStream* stream = track(videoTrack_);
    if (stream == nullptr)
        return;
    stream->rtpTime = (videoTime_ + kTimeOffset) * 90u;
    checkReport(videoTime_ + kTimeOffset);
    if (!videoQueue_.empty())
        (*videoQueue_.back())[1] |= 0x80;
    if (!sending_)
        sendNextVideoPacket();
}

void RTPOut::sendNextVideoPacket() {
    RTPStream* stream = track(videoTrack_);
    // A closed session sends nothing more: what waits goes now rather than with the output.
    if (videoQueue_.empty() || stream == nullptr || !rtpSocket().is_open()) {
        videoQueue_.clear();
        sending_ = false;
        return;
    }
    sending_ = true;
    Packet packet = videoQueue_.front();
    auto self = std::static_pointer_cast<RTPOut>(shared_from_this());
    rtpSocket().async_send_to(boost::asio::buffer(*packet), stream->rtpDestination,
                              [self, packet](const boost::system::error_code& error, size_t) {
                                  if (error)
                                      Log::trace(
                                          "core::entrance::RTPOut(%d)::AVC RTP channel dispatch fail: %s",
                                          __LINE__, error.message().c_str());
                                  if (!self->tracksInitialised()) {
                                      self->sending_ = false;
                                      return;
                                  }
                                  self->videoQueue_.pop_front();
                                  self->sendNextVideoPacket();
                              });
}

void RTPOut::onAACFrame(const uint8_t* bytes, size_t length) {
    RTPStream* stream = track(audioTrack_);
    if (stream == nullptr || !stream->playing)
        return;
    auto packet = std::make_shared<std::vector<uint8_t>>(headerSize + 4 + length);
    uint8_t* data = packet->data();
    writeRtpHeader(*stream, audioRtpTime(audioTime_ + kTimeOffset), data);
    data[1] |= 0x80;
    // One AU header of 16 bits: a 13-bit size and a 3-bit index.
    data[headerSize] = 0;
    data[headerSize + 1] = 16;
    const auto size = static_cast<uint16_t>((length & 0x1FFF) << 3);
    data[headerSize + 2] = static_cast<uint8_t>(size >> 8);
    data[headerSize + 3] = static_cast<uint8_t>(size);
    if (length > 0)
        std::memcpy(data + headerSize + 4, bytes, length);
    rtpSocket().async_send_to(boost::asio::buffer(*packet), stream->rtpDestination,
                              [packet](const boost::system::error_code& error, size_t) {
                                  if (error)
                                      Log::trace("core::entrance::RTPOut(%d)::RTP audio dispatch fail: %s",
                                                 __LINE__, error.message().c_str());
                              });
    countPacket(*stream, packet->size());
}

void RTPOut::onAudioFrame() {
    RTPStream* stream = track(audioTrack_);
    if (stream == nullptr)
        return;
    stream->rtpTime = audioRtpTime(audioTime_ + kTimeOffset);
    checkReport(audioTime_ + kTimeOffset);
}

void RTPOut::checkReport(uint32_t streamTime) {
    if (streamTime < reportTime_ && reportTime_ - streamTime > 2147483648u) {
        Log::trace("core::entrance::RTPOut(%d)::RTMP timestamp has been wrapped from %d to %d", __LINE__,
                   static_cast<int>(reportTime_), static_cast<int>(streamTime));
        wraps_ += 1;
        reportTime_ = streamTime;
        return;
    }
    if (streamTime < reportTime_ || streamTime - reportTime_ < kReportInterval)
        return;
    reportTime_ = streamTime;
    for (RTPStream& stream : streams()) {
        if (!stream.playing)
            continue;
        uint32_t time = 0;
        if (stream.payloadType == kVideoPayloadType)
            time = streamTime * 90u;
        else if (stream.payloadType == kAudioPayloadType && audioMeta())
            time = audioRtpTime(streamTime);
        if (time == 0)
            continue;
        auto packet = std::make_shared<std::vector<uint8_t>>(senderReportSize + sdesSize);
        writeSenderReport(stream, time, packet->data());
        writeSdes(stream, packet->data() + senderReportSize);
        rtcpSocket().async_send_to(boost::asio::buffer(*packet), stream.rtcpDestination,
                                   [packet](const boost::system::error_code& error, size_t) {
                                       if (error)
                                           Log::trace("core::entrance::RTPOut(%d)::RTCP dispatch fail: %s",
                                                      __LINE__, error.message().c_str());
                                   });
    }
}

void RTPOut::reportTime(uint32_t& seconds, uint32_t& fraction) {
    const uint64_t total = static_cast<uint64_t>(wraps_) * 4294967296ULL + reportTime_;
    seconds = static_cast<uint32_t>(total / 1000);
    fraction = (reportTime_ % 1000) * 4294967u;
}

}  // namespace logic::stream
