#include "devserver/PosterPictures.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

namespace {

struct PosterSize {
    int width;
    int height;
};

// RGB rows: from one colour at the top to another at the bottom, a lighter band across.
std::vector<unsigned char> posterPixels(const std::string& path, PosterSize size) {
    std::size_t seed = std::hash<std::string>{}(path);
    auto channel = [&seed](int shift) { return static_cast<int>((seed >> shift) & 0xff); };
    int top[3] = {channel(0), channel(8), channel(16)};
    int bottom[3] = {channel(24) / 2, channel(32) / 2, channel(40) / 2};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(size.width) * size.height * 3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            bool band = std::abs((x + y) % (size.width / 2) - size.width / 4) < size.width / 16;
            for (int c = 0; c < 3; ++c) {
                int value = (top[c] * (size.height - y) + bottom[c] * y) / size.height;
                if (band) {
                    value = (value + 255) / 2;
                }
                rgb[(static_cast<std::size_t>(y) * size.width + x) * 3 + c] =
                    static_cast<unsigned char>(value);
            }
        }
    }
    return rgb;
}

std::string posterJpeg(const std::vector<unsigned char>& rgb, PosterSize size) {
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&compress, &out, &outSize);
    compress.image_width = static_cast<JDIMENSION>(size.width);
    compress.image_height = static_cast<JDIMENSION>(size.height);
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 85, TRUE);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        auto* row = const_cast<JSAMPLE*>(rgb.data() +
                                         static_cast<std::size_t>(compress.next_scanline) * size.width * 3);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    free(out);
    return bytes;
}

void appendPosterWord(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void appendPosterChunk(std::string& out, const char* type, const std::string& data) {
    appendPosterWord(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    appendPosterWord(out,
                     static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                                                      static_cast<uInt>(out.size() - start))));
}

std::string posterPng(const std::vector<unsigned char>& rgb, PosterSize size) {
    std::size_t stride = static_cast<std::size_t>(size.width) * 3;
    std::string raw;
    for (int y = 0; y < size.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(rgb.data() + y * stride), stride);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    std::string header;
    appendPosterWord(header, static_cast<std::uint32_t>(size.width));
    appendPosterWord(header, static_cast<std::uint32_t>(size.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendPosterChunk(png, "IHDR", header);
    appendPosterChunk(png, "IDAT", packed);
    appendPosterChunk(png, "IEND", "");
    return png;
}

}  // namespace

bool posterPictureReply(const std::string& path, std::string& body, std::string& contentType) {
    static const std::regex picture("^/img/([A-Za-z0-9_-]+/)*[A-Za-z0-9_-]+\\.(jpg|png)$");
    std::smatch match;
    // Head pictures are the users' own: only those a test puts in place are there.
    if (!std::regex_match(path, match, picture) || path.rfind("/img/head/", 0) == 0) {
        return false;
    }
    // Posters stand upright; stills, banners and the live hall's pictures are wide; logos are square.
    PosterSize size{320, 180};
    if (path.rfind("/img/logo/", 0) == 0) {
        size = {64, 64};
    } else if (path.find("poster") != std::string::npos) {
        size = {240, 320};
    }
    std::vector<unsigned char> rgb = posterPixels(path, size);
    if (match[2] == "png") {
        contentType = "image/png";
        body = posterPng(rgb, size);
    } else {
        contentType = "image/jpeg";
        body = posterJpeg(rgb, size);
    }
    return true;
}
