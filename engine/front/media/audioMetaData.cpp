#include "engine/front/media/audioMetaData.h"

namespace core::media {

namespace {

constexpr int kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};
constexpr int kSampleRateCount = sizeof(kSampleRates) / sizeof(kSampleRates[0]);

}  // namespace

int audioMetaData::getSampleRate() const {
    if (sampleRate > kUnsetSampleRate) {
        return sampleRate;
    }
    if (sampleRate >= 0 && sampleRate < kSampleRateCount) {
        return kSampleRates[sampleRate];
    }
    return 0;
}

int audioMetaData::getChannels() const {
    if (channels >= 1 && channels <= 6) {
        return channels;
    }
    return channels == 7 ? 8 : 0;
}

int audioMetaData::sampleRateIndex(int hz) {
    for (int i = 0; i < kSampleRateCount; ++i) {
        if (kSampleRates[i] == hz) {
            return i;
        }
    }
    return -1;
}

}  // namespace core::media
