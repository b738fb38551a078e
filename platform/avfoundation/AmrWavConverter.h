#pragma once
// Converts voice recordings between 16-bit mono 8 kHz PCM WAV files and AMR-NB files in the RFC 4867
// storage format ("#!AMR\n" and 12.2 kbit/s speech frames, no discontinuous transmission), through the
// opencore AMR-NB codec. Each conversion answers 1 when at least one frame was converted, else 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AmrWavConverter {
  public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kFrameSamples = 160;

    static int wavToAmr(const std::string& wavPath, const std::string& amrPath);
    static int amrToWav(const std::string& amrPath, const std::string& wavPath);

    // The samples of a WAV file's bytes when they are 16-bit mono PCM at 8 kHz.
    static std::optional<std::vector<std::int16_t>> readWav(std::string_view bytes);
    static std::string wavBytes(const std::vector<std::int16_t>& samples, int sampleRate = kSampleRate);
    // The AMR file of the samples (whole frames; a last partial frame is padded with silence).
    static std::string encodeAmr(const std::vector<std::int16_t>& samples);
    // The samples of an AMR file's bytes, frame by frame up to the first one that is cut short or unknown;
    // none when the magic is missing.
    static std::optional<std::vector<std::int16_t>> decodeAmr(std::string_view bytes);
};
