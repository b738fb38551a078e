#include "platform/uikit/draw/ImageDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <png.h>
// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

#include "platform/foundation/DispatchQueue.h"

namespace {

std::uint32_t pngHeaderField(const std::string& data, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    }
    return value;
}

// What the PNG reader's callbacks fill in: the picture, made once the header is read, and whether its last
// row has come.
struct PngReading {
    double scale;
    UIImage* image = nullptr;
    std::shared_ptr<UIImage>* made;
    int width = 0;
    int height = 0;
    int lastPass = 0;
    bool complete = false;
    bool hasAlpha = false;
};

void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// Rows as RGBA bytes whatever the file holds, which is the layout of the picture's own pixels.
void pngHeaderRead(png_structp png, png_infop info) {
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!isDecodableSize(width, height)) {
        png_error(png, "too large");
    }
    int depth = png_get_bit_depth(png, info);
    int colour = png_get_color_type(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    reading->hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (depth < 8) {
        png_set_packing(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    reading->lastPass = png_set_interlace_handling(png) - 1;
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        png_error(png, "not RGBA rows");
    }
    reading->width = static_cast<int>(width);
    reading->height = static_cast<int>(height);
    *reading->made =
        UIImage::bitmap(CGSizeMake(width / reading->scale, height / reading->scale), reading->scale);
    reading->image = reading->made->get();
    if (reading->image->pixelWidth() != reading->width || reading->image->pixelHeight() != reading->height) {
        png_error(png, "a size the scale does not keep");
    }
}

void pngRowRead(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    if (!reading->image || number >= static_cast<png_uint_32>(reading->height)) {
        return;
    }
    RGBA* into = reading->image->pixels().data() + static_cast<size_t>(number) * reading->width;
    if (row) {
        png_progressive_combine_row(png, reinterpret_cast<png_bytep>(into), row);
    }
    if (pass == reading->lastPass && number + 1 == static_cast<png_uint_32>(reading->height)) {
        reading->complete = true;
    }
    // Pixels that do not show are clear, whatever colour the file gave them.
    if (reading->hasAlpha && pass == reading->lastPass) {
        for (int x = 0; x < reading->width; ++x) {
            if (into[x].a == 0) {
                into[x] = RGBA{};
            }
        }
    }
}

// The end of the file. An interlaced picture of one row has no row in the last pass: its rows have all
// come by now.
void pngEnded(png_structp png, png_infop) {
    auto* reading = static_cast<PngReading*>(png_get_progressive_ptr(png));
    reading->complete = reading->image && (reading->complete || reading->height < 2);
}

// Plain C state only between setjmp and longjmp: the picture lives in the caller's frame.
bool readPng(const std::string& data, PngReading& reading) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        // A fault after the last row (a damaged end, data past the rows) leaves the picture whole.
        return reading.complete;
    }
    png_set_progressive_read_fn(png, &reading, pngHeaderRead, pngRowRead, pngEnded);
    // Fed a slice at a time, so that the reading ends with the last row: the compressed stream may go on
    // for gigabytes of nothing after it.
    constexpr size_t kSlice = 64 * 1024;
    for (size_t at = 0; at < data.size() && !reading.complete; at += kSlice) {
        size_t length = std::min(kSlice, data.size() - at);
        png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(data.data() + at)), length);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return reading.complete;
}

// Straight into the picture's pixels, row by row: no other bitmap of its size is made.
std::shared_ptr<UIImage> decodePng(const std::string& data, double scale) {
    // The size is checked before the reader allocates anything for it. The header chunk must come first in
    // every PNG; bytes without one are damaged anyway.
    if (data.size() < 24 || data.compare(12, 4, "IHDR") != 0 ||
        !isDecodableSize(pngHeaderField(data, 16), pngHeaderField(data, 20))) {
        return nullptr;
    }
    std::shared_ptr<UIImage> image;
    PngReading reading{scale, nullptr, &image};
    if (!readPng(data, reading)) {
        return nullptr;
    }
    return image;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// A progressive picture is decoded over again for each of its scans: a few hundred bytes a scan make a
// large picture take minutes. Encoders write ten or so; a picture with more is refused.
constexpr int kMostJpegScans = 100;

void jpegProgressed(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostJpegScans) {
        jpegFailed(info);
    }
}

// What the picture is made of once the header gives its size.
struct JpegReading {
    double scale;
    std::shared_ptr<UIImage>* made;
};

RGBA* makeJpegPicture(JpegReading& reading, int width, int height) {
    *reading.made = UIImage::bitmap(CGSizeMake(width / reading.scale, height / reading.scale), reading.scale);
    UIImage& image = **reading.made;
    return image.pixelWidth() == width && image.pixelHeight() == height ? image.pixels().data() : nullptr;
}

// Plain C state only between setjmp and longjmp: no object with a destructor lives in this frame.
// The rows are decoded straight into the picture's RGBA pixels.
bool decodeJpegRows(const std::string& data, JpegReading& reading) {
    jpeg_decompress_struct decompress{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    decompress.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    jpeg_create_decompress(&decompress);
    progress.progress_monitor = jpegProgressed;
    decompress.progress = &progress;
    jpeg_mem_src(&decompress, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decompress, TRUE);
    // The size the decoder itself read, before it allocates anything of that size.
    if (!isDecodableSize(decompress.image_width, decompress.image_height)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    decompress.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&decompress);
    int width = static_cast<int>(decompress.output_width);
    int height = static_cast<int>(decompress.output_height);
    RGBA* pixels = width > 0 && height > 0 && decompress.output_components == 4
                       ? makeJpegPicture(reading, width, height)
                       : nullptr;
    if (!pixels) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(decompress.output_scanline) * width);
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return true;
}

std::shared_ptr<UIImage> decodeJpeg(const std::string& data, double scale) {
    std::shared_ptr<UIImage> image;
    JpegReading reading{scale, &image};
    if (!decodeJpegRows(data, reading)) {
        return nullptr;
    }
    return image;
}

struct GifSource {
    const std::string* data;
    size_t offset = 0;
};

int readGifBytes(GifFileType* file, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(file->UserData);
    size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->data->size() - source->offset);
    std::memcpy(out, source->data->data() + source->offset, count);
    source->offset += count;
    return static_cast<int>(count);
}

// The colour indices of the first frame, read row by row (interlaced frames in their four passes), and
// the transparent index its graphic control block names (-1 for none). False for damaged data.
bool readFirstGifFrame(GifFileType* file, std::vector<GifPixelType>& indices, int& transparent) {
    transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(file, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) != GIF_OK) {
                return false;
            }
            // The graphic control block: flags, delay (2 bytes), transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) {
                transparent = block[4];
            }
            while (block) {
                if (DGifGetExtensionNext(file, &block) != GIF_OK) {
                    return false;
                }
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(file) != GIF_OK) {
                return false;
            }
            const GifImageDesc& place = file->Image;
            if (place.Width <= 0 || place.Height <= 0 ||
                !isDecodableSize(static_cast<std::uint64_t>(place.Width),
                                 static_cast<std::uint64_t>(place.Height))) {
                return false;
            }
            indices.assign(static_cast<size_t>(place.Width) * place.Height, 0);
            auto readRow = [&](int row) {
                return DGifGetLine(file, indices.data() + static_cast<size_t>(row) * place.Width,
                                   place.Width) == GIF_OK;
            };
            if (place.Interlace) {
                for (auto [first, step] :
                     {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
                    for (int row = first; row < place.Height; row += step) {
                        if (!readRow(row)) {
                            return false;
                        }
                    }
                }
            } else {
                for (int row = 0; row < place.Height; ++row) {
                    if (!readRow(row)) {
                        return false;
                    }
                }
            }
            return true;
        }
    }
    return false;
}

// The first frame over the picture's whole area; what the frame leaves uncovered, and its transparent
// colour, stay clear.
std::shared_ptr<UIImage> decodeGif(const std::string& data, double scale) {
    GifSource source{&data};
    int error = 0;
    GifFileType* file = DGifOpen(&source, readGifBytes, &error);
    if (!file) {
        return nullptr;
    }
    std::shared_ptr<UIImage> image;
    std::vector<GifPixelType> indices;
    int transparent = -1;
    int width = file->SWidth;
    int height = file->SHeight;
    if (width > 0 && height > 0 &&
        isDecodableSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) &&
        readFirstGifFrame(file, indices, transparent)) {
        const GifImageDesc& place = file->Image;
        const ColorMapObject* colours = place.ColorMap ? place.ColorMap : file->SColorMap;
        image = UIImage::bitmap(CGSizeMake(width / scale, height / scale), scale);
        if (!colours || image->pixelWidth() != width || image->pixelHeight() != height) {
            image.reset();
        } else {
            auto& pixels = image->pixels();
            std::fill(pixels.begin(), pixels.end(), RGBA{0, 0, 0, 0});
            for (int y = 0; y < place.Height; ++y) {
                int row = place.Top + y;
                for (int x = 0; x < place.Width; ++x) {
                    int column = place.Left + x;
                    int index = indices[static_cast<size_t>(y) * place.Width + x];
                    if (row < 0 || row >= height || column < 0 || column >= width || index == transparent ||
                        index >= colours->ColorCount) {
                        continue;
                    }
                    const GifColorType& colour = colours->Colors[index];
                    pixels[static_cast<size_t>(row) * width + column] = {colour.Red, colour.Green,
                                                                         colour.Blue, 255};
                }
            }
        }
    }
    DGifCloseFile(file, &error);
    return image;
}

}  // namespace

std::shared_ptr<UIImage> decodeImageData(const std::string& data, double scale) {
    if (scale <= 0) {
        return nullptr;
    }
    if (data.size() > 8 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        return decodePng(data, scale);
    }
    if (data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xff &&
        static_cast<unsigned char>(data[1]) == 0xd8) {
        return decodeJpeg(data, scale);
    }
    if (data.size() > 6 && (data.compare(0, 6, "GIF87a") == 0 || data.compare(0, 6, "GIF89a") == 0)) {
        return decodeGif(data, scale);
    }
    return nullptr;
}

void imageWithDataInBackground(std::string data, std::function<void(std::shared_ptr<UIImage>)> done) {
    // Serial, so that answers keep the order of the questions, as they did on the main queue.
    static DispatchQueue queue("picture decoding");
    queue.async([data = std::move(data), done = std::move(done)]() mutable {
        auto image = UIImage::imageWithData(data);
        DispatchQueue::main().async([image = std::move(image), done = std::move(done)] {
            if (done) {
                done(image);
            }
        });
    });
}
