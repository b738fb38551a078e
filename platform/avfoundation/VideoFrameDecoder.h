#pragma once
// Decodes the video of one media address only when a picture of it is asked for: the picture shown at a
// time, found from the key frame before it and kept with the one decoded after it, so that a later time
// decodes on from there instead of from the key frame again; scaled with libswscale under a video gravity.
// Every request is bounded in time; the media is opened through MediaInput, and the decoder is given no
// packet past mediaPacketWithinBounds. Used on one thread (the main one, where pictures are drawn).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a layer places the video in its bounds: inside them with black bars, covering them (cut at the
// sides), or stretched to them.
inline constexpr const char* AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

// A picture in opaque 32-bit pixels (0xffRRGGBB in native byte order), row after row.
struct AVVideoPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class VideoFrameDecoder {
  public:
    explicit VideoFrameDecoder(std::string url);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    // The picture shown at `seconds` from the start of the media, scaled for an area of `width` x `height`
    // pixels under `gravity`: the picture's own size is the part of the area the video covers (larger than
    // the area for aspect fill, to be centred over it). When the time is not reached within `budget`
    // seconds the last picture decoded before it is given. Empty, with the reason in `failure`, when there
    // is no picture; after a failure other than the deadline the decoder gives none again.
    std::optional<AVVideoPicture> pictureAt(double seconds, int width, int height, std::string_view gravity,
                                            double budget, std::string& failure);

    // How far past the last picture decoded a later time is still decoded on to rather than sought.
    static constexpr double kDecodeOnLimit = 3;
    // The largest side of a picture given, and of a video decoded.
    static constexpr int kLargestSide = 8192;
    // The most pixels of a video's pictures: a 4K video's (4096 x 2304). A larger one, whatever its
    // header or its stream says, is refused before it is decoded: a picture of 16384 x 16000 costs the
    // decoder most of a gigabyte and seconds.
    static constexpr std::int64_t kMostPixels = 4096 * 2304;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
