#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

#include "platform/uikit/UIImage.h"

namespace {

// Blends over white, as a picture without an alpha channel shows a transparent pixel.
std::uint8_t overWhite(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

}  // namespace

std::string UIImageJPEGRepresentation(const UIImage& image, double quality) {
    if (!image.hasPixels() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return {};
    }
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&compress, &buffer, &length);
    compress.image_width = static_cast<JDIMENSION>(image.pixelWidth());
    compress.image_height = static_cast<JDIMENSION>(image.pixelHeight());
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    int scaled = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    jpeg_set_quality(&compress, std::max(1, scaled), TRUE);
    jpeg_start_compress(&compress, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.pixelWidth()) * 3);
    const auto& pixels = image.pixels();
    while (compress.next_scanline < compress.image_height) {
        size_t start = static_cast<size_t>(compress.next_scanline) * image.pixelWidth();
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const RGBA& pixel = pixels[start + x];
            row[x * 3] = overWhite(pixel.r, pixel.a);
            row[x * 3 + 1] = overWhite(pixel.g, pixel.a);
            row[x * 3 + 2] = overWhite(pixel.b, pixel.a);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compress, rows, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::string bytes(reinterpret_cast<const char*>(buffer), length);
    std::free(buffer);
    return bytes;
}
