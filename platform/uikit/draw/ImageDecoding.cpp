#include "platform/uikit/draw/ImageDecoding.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <cairo.h>
#include <gif_lib.h>
// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

#include "platform/foundation/DispatchQueue.h"

namespace {

struct PngSource {
    const std::string* data;
    size_t offset = 0;
};

cairo_status_t readPngBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    if (source->data->size() - source->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, source->data->data() + source->offset, length);
    source->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

std::uint32_t pngHeaderField(const std::string& data, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    }
    return value;
}

std::shared_ptr<UIImage> decodePng(const std::string& data, double scale) {
    // The reader allocates the whole surface as soon as it has read the header, so the size is checked
    // here first. The header chunk must come first in every PNG; bytes without one are damaged anyway.
    if (data.size() < 24 || data.compare(12, 4, "IHDR") != 0 ||
        !isDecodableSize(pngHeaderField(data, 16), pngHeaderField(data, 20))) {
        return nullptr;
    }
    PngSource source{&data};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPngBytes, &source);
    std::shared_ptr<UIImage> image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* bytes = cairo_image_surface_get_data(surface);
        image = UIImage::bitmap(CGSizeMake(width / scale, height / scale), scale);
        if (image->pixelWidth() == width && image->pixelHeight() == height) {
            auto& pixels = image->pixels();
            for (int y = 0; y < height; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(bytes + static_cast<size_t>(y) * stride);
                for (int x = 0; x < width; ++x) {
                    // Cairo keeps premultiplied native-endian ARGB.
                    std::uint32_t argb = row[x];
                    std::uint8_t a = argb >> 24;
                    auto unpremultiply = [a](std::uint32_t v) {
                        return static_cast<std::uint8_t>(a == 0 ? 0 : (v * 255 + a / 2) / a);
                    };
                    pixels[static_cast<size_t>(y) * width + x] = {unpremultiply((argb >> 16) & 0xff),
                                                                  unpremultiply((argb >> 8) & 0xff),
                                                                  unpremultiply(argb & 0xff), a};
                }
            }
        } else {
            image.reset();
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Plain C state only between setjmp and longjmp: no object with a destructor lives in this frame.
bool decodeJpegRows(const std::string& data, std::vector<unsigned char>& rgb, int& width, int& height) {
    jpeg_decompress_struct decompress{};
    JpegErrors errors{};
    decompress.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decompress, TRUE);
    // The size the decoder itself read, before it allocates anything of that size.
    if (!isDecodableSize(decompress.image_width, decompress.image_height)) {
        jpeg_destroy_decompress(&decompress);
        return false;
    }
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    width = static_cast<int>(decompress.output_width);
    height = static_cast<int>(decompress.output_height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW row = rgb.data() + static_cast<size_t>(decompress.output_scanline) * width * 3;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return true;
}

std::shared_ptr<UIImage> decodeJpeg(const std::string& data, double scale) {
    std::vector<unsigned char> rgb;
    int width = 0;
    int height = 0;
    if (!decodeJpegRows(data, rgb, width, height) || width <= 0 || height <= 0) {
        return nullptr;
    }
    auto image = UIImage::bitmap(CGSizeMake(width / scale, height / scale), scale);
    if (image->pixelWidth() != width || image->pixelHeight() != height) {
        return nullptr;
    }
    auto& pixels = image->pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255};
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
