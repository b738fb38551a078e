#pragma once
// What a real-time channel knows about its audio stream: codec, AudioSpecificConfig fields and the time
// offset the TS output adds to audio time stamps.

#include <string>

namespace core::media {

class audioMetaData {
  public:
    // The value of `sampleRate` before anything set it.
    static constexpr int kUnsetSampleRate = 16;

    std::string codecName;  // "mp4a" for AAC, else the name of the FLV sound format
    bool isAac = false;
    int objectType = 0;                 // audio object type of the AudioSpecificConfig; 0 when unset
    int sampleRate = kUnsetSampleRate;  // sampling-frequency index 0..15, or a rate in Hz above 16
    int sampleSize = 0;
    int channels = 0;       // channel configuration
    double timeOffset = 0;  // seconds added to every audio time stamp of the TS output
    std::string config;     // AudioSpecificConfig bytes

    // The rate in Hz; 0 when unset or a reserved index.
    int getSampleRate() const;
    // The channel count of the configuration; 0 when it names none.
    int getChannels() const;
    // The sampling-frequency index of a rate in Hz, or -1 when the table has no such rate.
    static int sampleRateIndex(int hz);
};

}  // namespace core::media
