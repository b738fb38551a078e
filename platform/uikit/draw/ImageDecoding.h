#pragma once
// Pixels of picture bytes, so that image views and buttons can draw what a downloaded or shipped picture
// shows rather than only its size, and the background queue downloaded pictures are read on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"

// The most pixels a picture is decoded with (64 MiB of bitmap). A header may claim any size: a few hundred
// bytes saying 20000 x 20000 would otherwise take gigabytes and minutes to decode.
inline constexpr std::uint64_t kMostDecodedPixels = 4096ull * 4096ull;

// Whether a picture of this many pixels may be decoded at all.
constexpr bool isDecodableSize(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMostDecodedPixels && height <= kMostDecodedPixels &&
           width * height <= kMostDecodedPixels;
}

// A bitmap of PNG, JPEG or GIF bytes (its first frame) at `scale`; null for other formats, damaged data
// or a size beyond kMostDecodedPixels, which is refused from the header before any pixel is allocated.
std::shared_ptr<UIImage> decodeImageData(const std::string& data, double scale);

// Reads `data` as UIImage::imageWithData does at scale 1, on a background queue of its own, one picture at a
// time in the order asked, and hands the picture (null when there is none) to `done` on the main queue:
// a large picture then never holds the main thread.
void imageWithDataInBackground(std::string data, std::function<void(std::shared_ptr<UIImage>)> done);
