/*
 * Finds a picture's pixel size from its header bytes alone, trying PNG, then GIF, then JPEG, and
 * makes an image of that size. No pixels are decoded here, so a file cut off after its header
 * still yields an image.
 */
#include "App/View/UIImage+Data.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

std::uint32_t byteAt(const std::string& data, std::size_t index) {
    // Without the unsigned cast a byte such as 0xFF could be sign-extended to 0xFFFFFFFF and spoil
    // the sums built on it.
    return static_cast<unsigned char>(data[index]);
}

// The bytes 00 00 01 2C give 300. The caller must have checked that all the bytes asked for exist.
std::uint32_t bigEndian(const std::string& data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | byteAt(data, at + i);
    }
    return value;
}

std::optional<Size> pngSize(const std::string& data) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (data.size() < 24 || data.compare(0, 8, signature) != 0 || data.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    return Size{bigEndian(data, 16, 4), bigEndian(data, 20, 4)};
}

std::optional<Size> gifSize(const std::string& data) {
    if (data.size() < 10 || (data.compare(0, 6, "GIF87a") != 0 && data.compare(0, 6, "GIF89a") != 0)) {
        return std::nullopt;
    }
    // GIF stores the low byte first: 40 01 (hex) is 320.
    return Size{byteAt(data, 6) | (byteAt(data, 7) << 8), byteAt(data, 8) | (byteAt(data, 9) << 8)};
}

// Walks the JPEG segments up to the first start-of-frame marker, which holds height and width.
std::optional<Size> jpegSize(const std::string& data) {
    if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    // Four bytes cover the marker and the length that follows it.
    while (at + 4 <= data.size()) {
        if (byteAt(data, at) != 0xFF) {
            return std::nullopt;
        }
        std::uint32_t marker = byteAt(data, at + 1);
        // Extra 0xFF bytes may pad the space before a marker; step over one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        std::uint32_t length = bigEndian(data, at + 2, 2);
        // The length counts its own two bytes, so a smaller value cannot be valid.
        if (length < 2) {
            return std::nullopt;
        }
        // C4, C8 and CC lie in the same range but do not start a frame.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > data.size()) {
                return std::nullopt;
            }
            // Height comes first in the file, width second, so they are read in swapped order.
            return Size{bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2)};
        }
        // The marker's two bytes are not part of the length: a segment at 2 with length 16 leads
        // to 20.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

UIImagePtr imageWithData(const std::string& data) {
    std::optional<Size> size = pngSize(data);
    if (!size) {
        size = gifSize(data);
    }
    if (!size) {
        size = jpegSize(data);
    }
    if (!size || size->first == 0 || size->second == 0) {
        return nullptr;
    }
    return std::make_shared<UIImage>(
        CGSize{static_cast<double>(size->first), static_cast<double>(size->second)}, 1.0);
}
