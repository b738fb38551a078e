#pragma once
// Real picture files for the decoding tests: small PNG and JPEG files of a pattern the platform draws, and
// the same files with the size their header declares changed, as a hostile server may send them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/draw/ViewDrawing.h"

namespace picture_bytes {

// Four coloured quarters, so that a decoded picture shows whether its pixels came through.
inline std::shared_ptr<UIImage> quarters(int width, int height) {
    auto image = UIImage::bitmap(CGSizeMake(width, height), 1);
    auto& pixels = image->pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool right = x >= width / 2;
            bool bottom = y >= height / 2;
            pixels[static_cast<size_t>(y) * width + x] = {
                static_cast<std::uint8_t>(right ? 255 : 0), static_cast<std::uint8_t>(bottom ? 255 : 0),
                static_cast<std::uint8_t>(right && bottom ? 0 : 255), 255};
        }
    }
    return image;
}

inline std::string png(int width, int height) {
    return pngRepresentation(*quarters(width, height));
}

inline std::string jpeg(int width, int height) {
    return UIImageJPEGRepresentation(*quarters(width, height), 0.9);
}

inline std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

inline void putBigEndian(std::string& bytes, size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * (length - 1 - i))) & 0xff);
    }
}

// `bytes`, a PNG or JPEG file, declaring `width` x `height` pixels; the PNG header's checksum is made
// again, so that a decoder trusts the header and reads on.
inline std::string declaring(std::string bytes, std::uint32_t width, std::uint32_t height) {
    if (bytes.size() > 33 && bytes.compare(1, 3, "PNG") == 0) {
        putBigEndian(bytes, 16, width, 4);
        putBigEndian(bytes, 20, height, 4);
        putBigEndian(bytes, 29, pngCrc(bytes.substr(12, 17)), 4);
        return bytes;
    }
    // JPEG: the first start-of-frame segment holds the height, then the width.
    size_t at = 2;
    while (at + 9 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xff) {
        auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            putBigEndian(bytes, at + 5, height, 2);
            putBigEndian(bytes, at + 7, width, 2);
            return bytes;
        }
        at += 2 +
              ((static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
    }
    return {};
}

}  // namespace picture_bytes
