#pragma once
// A short H.264 + AAC clip made by ffmpeg as FLV, split into its tags: the same audio and video
// messages a real-time channel receives from an RTMP source. Also runs ffprobe over written files.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace core::media::testing {

struct FlvTag {
    uint8_t type = 0;  // 8 audio, 9 video, 18 script
    uint32_t timestamp = 0;
    std::string body;
};

// Makes the clip in `dir`; empty when ffmpeg is missing or fails.
inline std::vector<FlvTag> makeFlvClip(const std::filesystem::path& dir) {
    if (testing_support::findTool("ffmpeg").empty()) {
        return {};
    }
    const auto file = dir / "source.flv";
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi "
        "-i sine=frequency=440:sample_rate=44100 -t 2 -c:v libx264 -pix_fmt yuv420p -g 25 -bf 2 "
        "-c:a aac -b:a 64k -ac 2 -f flv " +
        file.string() + " 2>&1";
    if (testing_support::runCommand(command) != 0) {
        return {};
    }
    const std::string data = testing_support::readFile(file);
    std::vector<FlvTag> tags;
    if (data.size() < 13 || data.compare(0, 3, "FLV") != 0) {
        return tags;
    }
    auto u8 = [&data](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
    size_t at = (u8(5) << 24 | u8(6) << 16 | u8(7) << 8 | u8(8)) + 4;
    while (at + 11 <= data.size()) {
        FlvTag tag;
        tag.type = static_cast<uint8_t>(u8(at) & 0x1F);
        size_t size = u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3);
        tag.timestamp = u8(at + 7) << 24 | u8(at + 4) << 16 | u8(at + 5) << 8 | u8(at + 6);
        if (at + 11 + size > data.size()) {
            break;
        }
        tag.body = data.substr(at + 11, size);
        tags.push_back(std::move(tag));
        at += 11 + size + 4;
    }
    return tags;
}

// ffprobe's streams and packets of a file as JSON; null when ffprobe fails.
inline nlohmann::json probe(const std::filesystem::path& file) {
    std::string out;
    if (testing_support::runCommand("ffprobe -v error -show_streams -show_packets -of json " + file.string(),
                                    &out) != 0) {
        return nullptr;
    }
    return nlohmann::json::parse(out, nullptr, false);
}

// What ffmpeg complains about while decoding the whole file; empty for a clean file.
inline std::string decodeErrors(const std::filesystem::path& file) {
    std::string out;
    int status =
        testing_support::runCommand("ffmpeg -nostdin -v error -i " + file.string() + " -f null - 2>&1", &out);
    return status == 0 ? out : "exit status " + std::to_string(status) + ": " + out;
}

}  // namespace core::media::testing
