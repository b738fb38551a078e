// Pictures whose header claims more pixels than may be decoded are refused from the header, before a
// pixel is allocated, and pictures up to the bound still decode; pictures read in the background come
// back on the main queue in the order asked.
#include "platform/uikit/draw/ImageDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/foundation/RunLoop.h"
#include "tests/platform/uikit/AllocationWatch.h"
#include "tests/platform/uikit/PictureBytes.h"

namespace {

// Far more than what refusing a header takes, far less than the bitmap the header asks for.
constexpr std::size_t kMostBytesOfARefusal = 1 << 20;

// Writes the most significant byte first, the order PNG uses for chunk lengths, checksums and the
// picture's size. A value of 300 (0x12c) goes out as 00 00 01 2c.
void putBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// The length counts `data` alone, while the checksum covers the type and the data together. An
// empty chunk such as IEND therefore carries a length of 0 and still ends in a checksum of its
// four type letters.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    putBigEndian(chunk, picture_bytes::pngCrc(type + data));
    return chunk;
}

// A PNG of `width` x `height` written here, whatever its colour type: `sample(x, y)` gives the bytes of
// a pixel (of a row of eight for a depth of one bit), the rows go through the seven passes of the
// interlacing when asked, and `extra` chunks (a palette, transparency) come before the data.
std::string pngFile(std::uint32_t width, std::uint32_t height, int depth, int colour, bool interlaced,
                    const std::function<std::string(std::uint32_t, std::uint32_t)>& sample,
                    const std::string& extra = "") {
    std::string raw;
    // Appends the rows of one pass to `raw`: the pass starts at (x0, y0) and takes a pixel every
    // dx columns and a row every dy rows. A picture that is not interlaced is the single pass 0,
    // 0, 1, 1.
    auto addRows = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
        for (std::uint32_t y = y0; y < height; y += dy) {
            // A pass that starts right of the last column has no pixels, and PNG gives it no rows
            // at all. For a width of 1 the pass starting at x = 4 must add nothing: a lone filter
            // byte would shift everything behind it.
            if (x0 >= width) {
                break;
            }
            // Each row opens with its filter type. Zero means unfiltered, so the sample bytes can
            // follow as they are.
            raw.push_back('\0');
            // At a depth of one bit a single byte from `sample` covers eight pixels, so the step
            // is eight times as wide: a row of 8 pixels calls `sample` once, with x = 0.
            for (std::uint32_t x = x0; x < width; x += depth < 8 ? 8 * dx : dx) {
                raw += sample(x, y);
            }
        }
    };
    if (interlaced) {
        // The Adam7 passes as start x, start y, step x, step y, in the order the format requires.
        // In a 5 x 9 picture the first pass holds column 0 of rows 0 and 8, and the second holds
        // column 4 of the same rows.
        const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            addRows(pass[0], pass[1], pass[2], pass[3]);
        }
    } else {
        addRows(0, 0, 1, 1);
    }
    // `compressBound` gives the worst-case size; `compress` then puts the real one in `length`.
    // Without the resize below, the unused tail of zeros would end up inside the IDAT chunk.
    std::string deflated(compressBound(raw.size()), '\0');
    uLongf length = deflated.size();
    compress(reinterpret_cast<Bytef*>(deflated.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    deflated.resize(length);
    std::string header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    // After the size come depth and colour type, then compression method 0 and filter method 0,
    // and last the interlace method, 1 for Adam7.
    header += {static_cast<char>(depth), static_cast<char>(colour), '\0', '\0', interlaced ? '\1' : '\0'};
    // Chunk order matters: IHDR comes first, a palette and its transparency must stand before the
    // pixel data, and IEND closes the file.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + extra +
           pngChunk("IDAT", deflated) + pngChunk("IEND", "");
}

// Keeps the low eight bits of each value, so callers can pass the results of int arithmetic,
// including values over 255.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

}  // namespace

TEST(ImageDecoding, PngOfEveryColourTypeDecodesToItsPixels) {
    struct Case {
        const char* what;
        std::string file;
        int width;
        int height;
        std::function<RGBA(int, int)> expected;
    };
    // `rgb` writes the file's pixels and `rgbPixel` gives the expected ones, so the two formulas
    // must change together. Both wrap in the same way: row 8 of the 5 x 9 picture has green 480,
    // which becomes 224 on either side.
    auto rgb = [](std::uint32_t x, std::uint32_t y) { return bytes({int(x * 40), int(y * 60), 200}); };
    auto rgbPixel = [](int x, int y) { return RGBA{std::uint8_t(x * 40), std::uint8_t(y * 60), 200, 255}; };
    const std::vector<Case> cases{
        {"grey", pngFile(3, 2, 8, 0, false, [](auto x, auto y) { return bytes({int(x * 50 + y)}); }), 3, 2,
         [](int x, int y) {
             auto v = std::uint8_t(x * 50 + y);
             return RGBA{v, v, v, 255};
         }},
        {"grey of one bit", pngFile(8, 1, 1, 0, false, [](auto, auto) { return bytes({0xa5}); }), 8, 1,
         [](int x, int) {
             // The leftmost pixel is the highest bit. 0xa5 is 10100101, so pixels 0, 2, 5 and 7
             // are white and the others black.
             std::uint8_t v = (0xa5 >> (7 - x)) & 1 ? 255 : 0;
             return RGBA{v, v, v, 255};
         }},
        {"grey with alpha",
         pngFile(2, 2, 8, 4, false,
                 [](auto x, auto) {
                     return bytes({90, int(x * 255)});
                 }),
         2, 2,
         [](int x, int) {
             // With an alpha of zero the colour is expected to vanish too: the file stores grey 90
             // at x = 0, yet the pixel reads as four zeros.
             return x ? RGBA{90, 90, 90, 255} : RGBA{0, 0, 0, 0};
         }},
        {"sixteen bits a sample",
         pngFile(2, 1, 16, 2, false,
                 [](auto x, auto) {
                     return bytes({int(x * 100), 7, 30, 7, 250, 7});
                 }),
         2, 1,
         [](int x, int) {
             // Each sample is two bytes, high byte first, and the high byte alone is expected.
             // Blue tells this apart from rounding: 250, 7 is 64007, which scaled to eight bits
             // would give 249, not 250.
             return RGBA{std::uint8_t(x * 100), 30, 250, 255};
         }},
        {"palette with a transparent entry",
         pngFile(
             2, 2, 8, 3, false, [](auto x, auto y) { return bytes({int((x + y) % 2)}); },
             pngChunk("PLTE", bytes({10, 20, 30, 255, 0, 0})) + pngChunk("tRNS", bytes({0}))),
         2, 2,
         [](int x, int y) {
             // The transparency chunk has one entry, so index 0 is clear and index 1, which it
             // does not mention, stays opaque red.
             return (x + y) % 2 ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 0};
         }},
        {"interlaced", pngFile(5, 9, 8, 2, true, rgb), 5, 9, rgbPixel},
        {"interlaced of one row", pngFile(3, 1, 8, 2, true, rgb), 3, 1, rgbPixel},
        {"interlaced of one column", pngFile(1, 4, 8, 2, true, rgb), 1, 4, rgbPixel},
    };
    for (const auto& c : cases) {
        auto image = decodeImageData(c.file, 1);
        // These three checks stop the test before `pixelAt` is called on a missing picture or
        // outside a smaller one.
        ASSERT_TRUE(image) << c.what;
        ASSERT_EQ(image->pixelWidth(), c.width) << c.what;
        ASSERT_EQ(image->pixelHeight(), c.height) << c.what;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                RGBA want = c.expected(x, y);
                RGBA got = image->pixelAt(x, y);
                EXPECT_EQ(got, want) << c.what << " at " << x << "," << y << ": " << int(got.r) << " "
                                     << int(got.g) << " " << int(got.b) << " " << int(got.a);
            }
        }
    }
    // Cut short before its last row: no picture, rather than one with rows made up.
    std::string whole = pngFile(4, 64, 8, 2, false, rgb);
    // `data` points at the chunk's type, so the cut keeps those 4 letters and 16 bytes of
    // compressed data. Signature and header stay whole, which leaves the missing rows as the
    // reason for the refusal.
    size_t data = whole.find("IDAT");
    EXPECT_FALSE(decodeImageData(whole.substr(0, data + 20), 1));
}

// The last two cases sit right at the edge: 4096 x 4097 is 16,781,312 pixels, 4,096 more than the
// 4096 x 4096 that the next test expects to decode.
TEST(ImageDecoding, AHeaderClaimingTooManyPixelsIsRefusedWithoutAllocatingThem) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"png of 20000 x 20000", picture_bytes::declaring(picture_bytes::png(4, 4), 20000, 20000)},
        {"jpeg of 20000 x 20000", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 20000, 20000)},
        {"png one row past the bound", picture_bytes::declaring(picture_bytes::png(4, 4), 4096, 4097)},
        {"jpeg one column past the bound", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 4097, 4096)},
    };
    for (const auto& c : cases) {
        // Empty bytes would be refused as well, and the case would pass without a header ever
        // being read.
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        // A fresh watch for each case, started after the file's bytes exist, keeps one case's
        // allocations out of the next one's figures.
        AllocationWatch watch;
        EXPECT_FALSE(decodeImageData(c.bytes, 1)) << c.what;
        EXPECT_FALSE(UIImage::imageWithData(c.bytes, 1)) << c.what << ": no picture rather than an empty one";
        if (watch.watching())
            EXPECT_LT(watch.largest(), kMostBytesOfARefusal) << c.what;
    }
}

TEST(ImageDecoding, PicturesUpToTheBoundStillDecode) {
    struct Case {
        const char* what;
        std::string bytes;
        int width;
        int height;
    };
    const std::vector<Case> cases{
        {"png", picture_bytes::png(40, 30), 40, 30},
        {"jpeg", picture_bytes::jpeg(40, 30), 40, 30},
        // The decoder makes up the rows the file lacks: the declared size is what counts.
        {"jpeg declaring exactly the bound", picture_bytes::declaring(picture_bytes::jpeg(8, 8), 4096, 4096),
         4096, 4096},
    };
    for (const auto& c : cases) {
        auto image = decodeImageData(c.bytes, 1);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.what;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.what;
        // The size could be known from the header alone, so the presence of pixels is checked
        // separately.
        ASSERT_TRUE(image->hasPixels()) << c.what;
    }
    auto small = decodeImageData(picture_bytes::png(40, 30), 1);
    ASSERT_TRUE(small);
    // Two points near opposite corners, blue and yellow, would show a picture that is flipped, or
    // one whose red and blue are swapped.
    EXPECT_EQ(small->pixelAt(5, 5), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(small->pixelAt(35, 25), (RGBA{255, 255, 0, 255}));
}

TEST(ImageDecoding, APictureAtTheBoundIsDecodedStraightIntoItsBitmap) {
    // With four bytes a pixel this is 64 MiB. The limit below adds a quarter, 80 MiB in all: room
    // for the decoder's working memory, but not for a second bitmap, which would bring the total
    // to 128 MiB.
    constexpr std::size_t kBitmap = 4096ull * 4096 * sizeof(RGBA);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"png", picture_bytes::png(4096, 4096)},
        {"jpeg", picture_bytes::jpeg(4096, 4096)},
    };
    for (const auto& c : cases) {
        AllocationWatch watch;
        auto image = decodeImageData(c.bytes, 1);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->pixelWidth(), 4096) << c.what;
        // The bitmap and the decoder's rows and tables: no second bitmap of the picture's size.
        if (watch.watching())
            EXPECT_LT(watch.peakGrowth(), kBitmap + kBitmap / 4) << c.what;
    }
}

TEST(ImageDecoding, PicturesReadInTheBackgroundComeBackOnTheMainQueueInOrder) {
    // The test thread has to act as the main one: `runUntil` below runs the loop here, and each
    // callback compares its own thread with the one bound.
    RunLoop::main().bindToCurrentThread();
    // The largest picture is asked for first, so smaller ones that finish decoding sooner would
    // overtake it if order were not kept. The entry that is no picture must still be answered, in
    // its place, with a null image.
    const std::vector<std::string> files{picture_bytes::png(300, 200), "not a picture",
                                         picture_bytes::jpeg(2, 3), picture_bytes::png(1, 1)};
    struct Answer {
        UIImagePtr image;
        bool onMain;
    };
    std::vector<Answer> answers;
    for (const auto& file : files) {
        // The callbacks hold `answers` by reference, so it has to outlive them; the wait below
        // does not succeed until all four have run.
        imageWithDataInBackground(file, [&answers](UIImagePtr image) {
            answers.push_back({image, RunLoop::main().isCurrentThread()});
        });
    }
    EXPECT_TRUE(answers.empty()) << "never answered before the main loop runs";
    // Stopping here on a timeout keeps the loop below from indexing answers that never came.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answers.size() == files.size(); }, 30));
    const std::vector<int> widths{300, 0, 2, 1};
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(answers[i].onMain) << i;
        EXPECT_EQ(answers[i].image ? answers[i].image->pixelWidth() : 0, widths[i]) << i;
    }
}
