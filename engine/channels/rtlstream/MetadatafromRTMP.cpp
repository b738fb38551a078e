#include "engine/channels/rtlstream/MetadatafromRTMP.h"

#include <exception>
#include <string>

#include "engine/front/common/Log.h"
#include "engine/front/media/audioMetaData.h"
#include "engine/front/media/avcMetaData.h"
#include "engine/front/media/videoMetaData.h"
#include "source/rtmfpcomm/source/amf_io.h"
#include "source/rtmfpcomm/source/amf_values.h"

namespace logic::rtlstream {

namespace {

namespace amf = rtmfplib::amf;

constexpr int64_t kMetaAvcCodecId = 7;
constexpr int64_t kMetaAacSoundFormat = 10;
constexpr int kMetaEscapeObjectType = 31;
constexpr int kMetaExplicitFrequency = 15;

const char* flvVideoCodecName(int64_t id) {
    static const char* const kNames[] = {"Invalid ID 0", "Invalid ID 1", "H263",     "Screen",
                                         "VP6",          "VP6+Alpha",    "Screen v2"};
    if (id >= 0 && id < kMetaAvcCodecId)
        return kNames[id];
    return "avc1";
}

const char* flvAudioCodecName(int64_t id) {
    switch (id) {
        case 0:
            return "PCM";
        case 1:
            return "ADPCM";
        case 2:
            return "MP3";
        case 3:
            return "PCM-le";
        case 4:
            return "Nelly16khzMono";
        case 5:
            return "Nelly8khzMono";
        case 6:
            return "Nellymoser";
        case 7:
            return "G771A";
        case 8:
            return "G771mu";
        case 9:
            return "Invalid ID 9";
        case kMetaAacSoundFormat:
            return "mp4a";
        case 11:
            return "Speex";
        case 14:
            return "MP3-8khz";
        case 15:
            return "DSS";
        default:
            return "Invalid";
    }
}

// Metadata figures are doubles on the wire; the descriptions keep ints.
int metadataInt(int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

}  // namespace

MetadatafromRTMP::MetadatafromRTMP() = default;
MetadatafromRTMP::~MetadatafromRTMP() = default;

void MetadatafromRTMP::resetVideoMeta(bool isAvc) {
    if (isAvc)
        videoMeta_ = std::make_shared<core::media::avcMetaData>();
    else
        videoMeta_ = std::make_shared<core::media::videoMetaData>();
    videoMeta_->isAvc = isAvc;
}

void MetadatafromRTMP::resetAudioMeta() {
    audioMeta_ = std::make_shared<core::media::audioMetaData>();
}

core::media::avcMetaData* MetadatafromRTMP::avcMeta() const {
    return dynamic_cast<core::media::avcMetaData*>(videoMeta_.get());
}

void MetadatafromRTMP::promoteToAvc() {
    if (!videoMeta_) {
        resetVideoMeta(true);
        return;
    }
    if (avcMeta() != nullptr)
        return;
    auto avc = std::make_shared<core::media::avcMetaData>();
    avc->codecName = videoMeta_->codecName;
    avc->width = videoMeta_->width;
    avc->height = videoMeta_->height;
    avc->frameRate = videoMeta_->frameRate;
    avc->dataRate = videoMeta_->dataRate;
    avc->isAvc = true;
    videoMeta_ = std::move(avc);
}

void MetadatafromRTMP::updateMeta(const uint8_t* bytes, size_t length) {
    amf::amf_serialize_runtime runtime;
    amf::amf_object object(&runtime, false);
    bool decoded = false;
    if (bytes != nullptr && length > 0) {
        try {
            amf::amf_reader reader(bytes, bytes + length);
            reader.set_version(0);
            reader.read(object);
            decoded = object.valid();
        } catch (const std::exception&) {
            decoded = false;
        }
    }
    if (!decoded) {
        core::common::Log::warning("logic::rtlstream::MetadatafromRTMP(%d)::meta data decode fail", __LINE__);
        return;
    }

    const int64_t videoCodecId = object.get_number("videocodecid", 0);
    if (videoCodecId > 0) {
        if (!videoMeta_)
            resetVideoMeta(videoCodecId == kMetaAvcCodecId);
        else if (videoCodecId == kMetaAvcCodecId)
            promoteToAvc();
        core::common::Log::info(
            "logic::rtlstream::MetadatafromRTMP(%d)::Recv flv metadata for video codec %lld", __LINE__,
            static_cast<long long>(videoCodecId));
        videoMeta_->codecName = flvVideoCodecName(videoCodecId);
        videoMeta_->height = metadataInt(object.get_number("height", 0));
        videoMeta_->width = metadataInt(object.get_number("width", 0));
        videoMeta_->dataRate = metadataInt(object.get_number("videodatarate", 0));
    }

    std::string videoCodec;
    object.get_string("videocodecid", videoCodec);
    if (!videoCodec.empty()) {
        core::common::Log::info(
            "logic::rtlstream::MetadatafromRTMP(%d)::Recv f4v metadata for video codec %s", __LINE__,
            videoCodec.c_str());
        if (videoCodec == "avc1") {
            promoteToAvc();
            videoMeta_->isAvc = true;
            videoMeta_->codecName = "avc1";
            videoMeta_->height = metadataInt(object.get_number("height", 0));
            videoMeta_->width = metadataInt(object.get_number("width", 0));
        } else if (!videoMeta_) {
            resetVideoMeta(false);
        }
    }

    std::string audioCodec;
    object.get_string("audiocodecid", audioCodec);
    if (!audioCodec.empty()) {
        if (!audioMeta_)
            resetAudioMeta();
        core::common::Log::info(
            "logic::rtlstream::MetadatafromRTMP(%d)::Recv f4v metadata for audio codec %s", __LINE__,
            audioCodec.c_str());
        audioMeta_->codecName = audioCodec;
        if (audioCodec == "mp4a")
            audioMeta_->isAac = true;
    }

    const int64_t audioCodecId = object.get_number("audiocodecid", 0);
    if (audioCodecId > 0) {
        if (!audioMeta_)
            resetAudioMeta();
        core::common::Log::info(
            "logic::rtlstream::MetadatafromRTMP(%d)::Recv flv metadata for audio codec %lld", __LINE__,
            static_cast<long long>(audioCodecId));
        audioMeta_->codecName = flvAudioCodecName(audioCodecId);
        if (audioCodecId == kMetaAacSoundFormat)
            audioMeta_->isAac = true;
        audioMeta_->channels = object.get_bool("stereo", true) ? 2 : 1;
        audioMeta_->sampleRate =
            metadataInt(object.get_number("audiosamplerate", core::media::audioMetaData::kUnsetSampleRate));
        audioMeta_->sampleSize = metadataInt(object.get_number("audiosamplesize", 0));
    }
}

void MetadatafromRTMP::setVideoConfig(const uint8_t* bytes, size_t length) {
    promoteToAvc();
    if (!avcMeta()->parse(bytes, length))
        core::common::Log::error("logic::rtlstream::MediafromRTMPBase(%d)::AVC stream head parse failure",
                                 __LINE__);
}

void MetadatafromRTMP::setAudioConfig(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 2)
        return;
    if (!audioMeta_)
        resetAudioMeta();
    audioMeta_->codecName = "mp4a";
    audioMeta_->isAac = true;
    audioMeta_->config.assign(reinterpret_cast<const char*>(bytes), length);
    int objectType = bytes[0] >> 3;
    int index = ((bytes[0] & 0x07) << 1) | (bytes[1] >> 7);
    if (objectType == kMetaEscapeObjectType) {
        audioMeta_->objectType = objectType;
        if (length < 3) {
            core::common::Log::info(
                "logic::rtlstream::MetadatafromRTMP(%d)::Invalid Audio Specific Config: 31 objtype but only "
                "4 "
                "bytes",
                __LINE__);
            return;
        }
        objectType = 32 + (((bytes[0] & 0x07) << 3) | (bytes[1] >> 5));
        index = (bytes[1] >> 1) & 0x0F;
    }
    audioMeta_->objectType = objectType;
    if (index != kMetaExplicitFrequency)
        audioMeta_->sampleRate = index;
}

uint32_t MetadatafromRTMP::videoFrameDuration() const {
    if (!videoMeta_ || !(videoMeta_->frameRate > 0))
        return 0;
    return static_cast<uint32_t>(1000.0 / videoMeta_->frameRate);
}

uint32_t MetadatafromRTMP::audioFrameDuration() const {
    if (!audioMeta_)
        return 0;
    const int rate = audioMeta_->getSampleRate();
    return rate > 0 ? static_cast<uint32_t>(1024000 / rate) : 0;
}

const uint8_t* MetadatafromRTMP::sequenceHeaderPayload(const uint8_t* bytes, size_t length, bool isAudio,
                                                       size_t& payloadLength) {
    payloadLength = 0;
    if (bytes == nullptr)
        return nullptr;
    if (isAudio) {
        if (length < 2 || (bytes[0] >> 4) != kMetaAacSoundFormat || bytes[1] != 0)
            return nullptr;
        payloadLength = length - 2;
        return bytes + 2;
    }
    if (length < 5 || (bytes[0] & 0x0F) != kMetaAvcCodecId || bytes[1] != 0)
        return nullptr;
    payloadLength = length - 5;
    return bytes + 5;
}

}  // namespace logic::rtlstream
