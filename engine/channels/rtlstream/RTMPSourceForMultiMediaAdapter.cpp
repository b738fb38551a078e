#include "engine/channels/rtlstream/RTMPSourceForMultiMediaAdapter.h"

namespace logic::rtlstream {

namespace {

constexpr int kFanOutVideoChannel = 0;
constexpr int kFanOutAudioChannel = 1;

bool fanOutAvcHeader(const uint8_t* bytes, size_t length) {
    return length > 1 && (bytes[0] & 0x0F) == 7 && bytes[1] == 0;
}

bool fanOutVideoInformation(const uint8_t* bytes, size_t length) {
    return length > 0 && (bytes[0] >> 4) == 5;
}

bool fanOutAacHeader(const uint8_t* bytes, size_t length) {
    return length > 1 && (bytes[0] >> 4) == 10 && bytes[1] == 0;
}

}  // namespace

RTMPSourceForMultiMediaAdapter::~RTMPSourceForMultiMediaAdapter() {
    outputs_.clear();
}

logic::base::PayloadBuffer RTMPSourceForMultiMediaAdapter::copyOf(const uint8_t* bytes, size_t length) {
    auto buffer = assignPayLoadBuf();
    if (length > 0)
        buffer->assign(bytes, bytes + length);
    return buffer;
}

void RTMPSourceForMultiMediaAdapter::primeDescription(logic::base::Media* output, int32_t& flags) {
    if (!channels_.empty() && !(flags & kHasChannels)) {
        output->setChannels(static_cast<int>(channels_.size()), channels_.data());
        flags |= kHasChannels;
    }
    if (metadata_ && !(flags & kHasMetadata)) {
        output->setChannels(static_cast<int>(channels_.size()), channels_.data());
        output->updateMeta(metadata_->data(), metadata_->size());
        flags |= kHasMetadata;
    }
}

void RTMPSourceForMultiMediaAdapter::primeHeaders(logic::base::Media* output, int32_t& flags,
                                                  int64_t timestamp) {
    primeDescription(output, flags);
    if (audioHeader_ && !(flags & kHasAudioHeader)) {
        output->pushPayload(audioHeader_->data(), audioHeader_->size(), kFanOutAudioChannel, timestamp, -1);
        flags |= kHasAudioHeader;
    }
    if (videoHeader_ && !(flags & kHasVideoHeader)) {
        output->pushPayload(videoHeader_->data(), videoHeader_->size(), kFanOutVideoChannel, timestamp, -1);
        flags |= kHasVideoHeader;
    }
}

void RTMPSourceForMultiMediaAdapter::addOutput(logic::base::Media* output) {
    if (output == nullptr || outputs_.count(output) != 0)
        return;
    int32_t flags = 0;
    primeDescription(output, flags);
    outputs_.emplace(output, flags);
}

void RTMPSourceForMultiMediaAdapter::removeOutput(logic::base::Media* output) {
    outputs_.erase(output);
}

void RTMPSourceForMultiMediaAdapter::setChannels(int count, const uint32_t* codes) {
    logic::base::Media::setChannels(count, codes);
    for (auto& [output, flags] : outputs_) {
        output->setChannels(static_cast<int>(channels_.size()), channels_.data());
        flags |= kHasChannels;
    }
}

void RTMPSourceForMultiMediaAdapter::setSubStreamCnt(int32_t count,
                                                     const logic::base::SubStreamDetails* details) {
    logic::base::Media::setSubStreamCnt(count, details);
}

void RTMPSourceForMultiMediaAdapter::updateMeta(const uint8_t* bytes, size_t length) {
    metadata_ = copyOf(bytes, length);
    for (auto& [output, flags] : outputs_) {
        output->setChannels(static_cast<int>(channels_.size()), channels_.data());
        output->updateMeta(metadata_->data(), metadata_->size());
        flags |= kHasMetadata;
    }
}

void RTMPSourceForMultiMediaAdapter::pushPayload(const uint8_t* bytes, size_t length, int channelIndex,
                                                 int64_t timestamp, int32_t subStream) {
    logic::base::Media::pushPayload(bytes, length, channelIndex, timestamp, subStream);
    const bool known = channelIndex >= 0 && channelIndex < getChannelCount() && bytes != nullptr;
    if (known) {
        const uint32_t type = getChannelType(channelIndex);
        if (type < 64 && (fanOutAvcHeader(bytes, length) || fanOutVideoInformation(bytes, length))) {
            videoHeader_ = copyOf(bytes, length);
            for (auto& entry : outputs_)
                entry.second |= kHasVideoHeader;
        } else if (type >= 64 && type < 128 && fanOutAacHeader(bytes, length)) {
            audioHeader_ = copyOf(bytes, length);
            for (auto& entry : outputs_)
                entry.second |= kHasAudioHeader;
        }
    }
    for (auto& [output, flags] : outputs_) {
        if (!(flags & kPrimed)) {
            primeHeaders(output, flags, timestamp);
            flags |= kPrimed;
        }
        output->pushPayload(bytes, length, channelIndex, timestamp, subStream);
    }
}

void RTMPSourceForMultiMediaAdapter::onQualityWarning(const logic::base::FrameLoss& loss) {
    for (auto& entry : outputs_)
        entry.first->onQualityWarning(loss);
}

void RTMPSourceForMultiMediaAdapter::stop(int32_t value) {
    for (auto& entry : outputs_)
        entry.first->stop(value);
}

}  // namespace logic::rtlstream
