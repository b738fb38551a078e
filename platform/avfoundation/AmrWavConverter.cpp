/*
 * Converts speech between 16-bit mono WAV and AMR-NB through opencore-amrnb. The two file methods
 * read the whole input into memory, turn it into samples and write the other format; they return 1
 * on success and 0 when the input can't be read, has the wrong format or yields no samples, or
 * when writing fails. Parsing and building work on bytes in memory and need no files. WAV numbers
 * go through the little-endian helpers.
 */
#include "platform/avfoundation/AmrWavConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::string_view kAmrMagic = "#!AMR\n";
// Speech bytes after the header byte, by frame type; 0 for types that carry nothing we can decode.
constexpr int kAmrFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr unsigned kNoDataFrameType = 15;

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Starts at the most significant byte, so the result doesn't depend on the machine's byte order:
// the bytes 40 1F give 0x1F40, which is 8000. The caller checks the bounds.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

void putLittleEndian(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

}  // namespace

std::optional<std::vector<std::int16_t>> AmrWavConverter::readWav(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        return std::nullopt;
    }
    bool formatOk = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        auto id = bytes.substr(at, 4);
        std::size_t size = littleEndian(bytes, at + 4, 4);
        std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            // Only PCM (1), one channel, kSampleRate and 16 bits pass, since nothing here
            // resamples or mixes down. The format chunk must come before the data chunk.
            formatOk = littleEndian(bytes, body, 2) == 1 && littleEndian(bytes, body + 2, 2) == 1 &&
                       littleEndian(bytes, body + 4, 4) == kSampleRate &&
                       littleEndian(bytes, body + 14, 2) == 16;
        } else if (id == "data") {
            if (!formatOk) {
                return std::nullopt;
            }
            // A length beyond the file (as a recorder still writing leaves it) stops at the file's end.
            std::size_t length = std::min(size, bytes.size() - body) / 2;
            std::vector<std::int16_t> samples(length);
            for (std::size_t i = 0; i < length; ++i) {
                samples[i] = static_cast<std::int16_t>(littleEndian(bytes, body + 2 * i, 2));
            }
            return samples;
        }
        // A chunk claiming more than what is left ends the search. The subtraction can't wrap, as
        // the loop condition keeps body within the input.
        if (size > bytes.size() - body) {
            break;
        }
        // RIFF chunks are padded to an even length: a 5-byte chunk with its body at 44 puts the
        // next chunk at 50.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::string AmrWavConverter::wavBytes(const std::vector<std::int16_t>& samples, int sampleRate) {
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // Besides the samples, 36 bytes follow this field: WAVE (4), the format chunk (8 + 16) and the
    // data chunk's header (8). 160 samples make 320 data bytes, so 356 is written.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
    // A mono 16-bit sample takes 2 bytes, so the byte rate is twice the sample rate: 16000 for
    // 8000.
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
    putLittleEndian(out, 2, 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (auto sample : samples) {
        putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
    }
    return out;
}

std::string AmrWavConverter::encodeAmr(const std::vector<std::int16_t>& samples) {
    std::string out(kAmrMagic);
    void* encoder = Encoder_Interface_init(0);
    if (!encoder) {
        return out;
    }
    for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
        // Zeroed for each frame, so a last piece shorter than kFrameSamples is padded with
        // silence.
        short frame[kFrameSamples] = {};
        std::size_t count = std::min<std::size_t>(kFrameSamples, samples.size() - at);
        std::memcpy(frame, samples.data() + at, count * sizeof(short));
        unsigned char encoded[64];
        int size = Encoder_Interface_Encode(encoder, MR122, frame, encoded, 0);
        if (size > 0) {
            out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
        }
    }
    Encoder_Interface_exit(encoder);
    return out;
}

std::optional<std::vector<std::int16_t>> AmrWavConverter::decodeAmr(std::string_view bytes) {
    if (bytes.substr(0, kAmrMagic.size()) != kAmrMagic) {
        return std::nullopt;
    }
    void* decoder = Decoder_Interface_init();
    if (!decoder) {
        return std::nullopt;
    }
    std::vector<std::int16_t> samples;
    std::size_t at = kAmrMagic.size();
    while (at < bytes.size()) {
        // Bits 3 to 6 of the header byte hold the frame type: 0x3C gives 7, so 31 speech bytes
        // follow.
        auto type = (static_cast<unsigned char>(bytes[at]) >> 3) & 0x0f;
        // A frame without data (no speech sent for that moment) is its header byte alone: the speech after
        // it still counts.
        if (type == kNoDataFrameType) {
            ++at;
            continue;
        }
        int size = kAmrFrameBytes[type];
        // A type without a known size, or a frame cut off by the end of the input, stops the
        // decoding; the samples so far are kept.
        if (size == 0 || at + 1 + static_cast<std::size_t>(size) > bytes.size()) {
            break;
        }
        // Room for the largest frame in the table: 1 header byte and 31 of speech.
        unsigned char frame[32] = {};
        std::memcpy(frame, bytes.data() + at, 1 + static_cast<std::size_t>(size));
        short decoded[kFrameSamples];
        Decoder_Interface_Decode(decoder, frame, decoded, 0);
        samples.insert(samples.end(), decoded, decoded + kFrameSamples);
        at += 1 + static_cast<std::size_t>(size);
    }
    Decoder_Interface_exit(decoder);
    return samples;
}

int AmrWavConverter::wavToAmr(const std::string& wavPath, const std::string& amrPath) {
    auto bytes = readWholeFile(wavPath);
    auto samples = bytes ? readWav(*bytes) : std::nullopt;
    if (!samples || samples->empty()) {
        return 0;
    }
    auto amr = encodeAmr(*samples);
    // encodeAmr returns the magic even when no encoder could be made, so only a longer result is
    // written.
    return amr.size() > kAmrMagic.size() && writeWholeFile(amrPath, amr) ? 1 : 0;
}

int AmrWavConverter::amrToWav(const std::string& amrPath, const std::string& wavPath) {
    auto bytes = readWholeFile(amrPath);
    auto samples = bytes ? decodeAmr(*bytes) : std::nullopt;
    if (!samples || samples->empty()) {
        return 0;
    }
    return writeWholeFile(wavPath, wavBytes(*samples)) ? 1 : 0;
}
