// The video of a playing item as the player inspects it and its pictures are decoded, from media bytes as a
// server sends them: the inspection and a picture asked for each cost about their budget at most (the
// replay's bounds per input hold them to that), both end before the input's run does, and a picture that
// comes lies within its area and holds its size's pixels.
// Input: one option byte (the time asked for, in tenths of a second; 255 asks for a time far past any
// media, as a stored position may), then the media's bytes, read as a file.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/avfoundation/MediaReader.h"
#include "platform/avfoundation/VideoFrameDecoder.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

constexpr int kAreaWidth = 96;
constexpr int kAreaHeight = 54;
constexpr double kBudget = 1;

void checkPicture(VideoFrameDecoder& decoder, double seconds) {
    std::string failure;
    auto picture = decoder.pictureAt(seconds, kAreaWidth, kAreaHeight, AVLayerVideoGravityResizeAspect,
                                     kBudget, failure);
    if (!picture) {
        fuzz::require(!failure.empty(), "no picture says why");
        return;
    }
    fuzz::require(picture->width >= 1 && picture->width <= kAreaWidth && picture->height >= 1 &&
                      picture->height <= kAreaHeight,
                  "a picture lies within its area");
    fuzz::require(picture->pixels.size() == static_cast<size_t>(picture->width) * picture->height,
                  "every pixel is there");
}

}  // namespace

PALVUE_FUZZ_TARGET(video_decoder) {
    fuzz::FuzzInput input(data, size);
    uint8_t option = input.byte();
    double seconds = option == 255 ? 1e13 : option / 10.0;
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("palvue-fuzz-video-" + std::to_string(getpid()) + ".media"))
                                        .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string_view media = input.rest();
        out.write(media.data(), static_cast<std::streamsize>(media.size()));
    }
    // The player's look at the address before it plays it.
    MediaReader::Probe probe = MediaReader::probe(path);
    fuzz::require(probe.opened || !probe.failure.empty(), "an address that does not open says why");
    VideoFrameDecoder decoder(path);
    checkPicture(decoder, seconds);
    // On from there, as a playing item asks next.
    checkPicture(decoder, seconds + 1);
    std::filesystem::remove(path);
    return 0;
}
