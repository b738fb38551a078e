/*
 * Blurs a picture by repeated box averages: each iteration runs a horizontal pass and then a
 * vertical one, which together average a square around each pixel. The passes work on a bitmap of
 * their own, so the source image is not written to. blur() computes on the global queue and then
 * hops to the main queue to answer. It holds the picture strongly but the processor weakly, so a
 * result whose processor or delegate has gone is dropped.
 */
#include "Scenes/TopicDetail/QVImageBlurProcessor.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

namespace {

// One horizontal or vertical pass of a box average with clamped edges.
void boxBlurPass(std::vector<RGBA>& pixels, int width, int height, int radius, bool horizontal) {
    // Results go to a separate buffer, since later windows on the same line still read the
    // unaveraged pixels.
    std::vector<RGBA> out(pixels.size());
    int lines = horizontal ? height : width;
    int length = horizontal ? width : height;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> const RGBA& {
            // Positions past an end repeat the edge pixel, so each window has 2 * radius + 1
            // samples: with radius 2, pixel 0 averages pixels 0, 0, 0, 1, 2.
            i = std::clamp(i, 0, length - 1);
            return horizontal ? pixels[static_cast<size_t>(line) * width + i]
                              : pixels[static_cast<size_t>(i) * width + line];
        };
        // A running sum over the window, so each pixel costs the same whatever the radius.
        unsigned r = 0, g = 0, b = 0, a = 0;
        for (int k = -radius; k <= radius; ++k) {
            const RGBA& p = at(k);
            r += p.r;
            g += p.g;
            b += p.b;
            a += p.a;
        }
        unsigned n = static_cast<unsigned>(2 * radius + 1);
        for (int i = 0; i < length; ++i) {
            RGBA& target = horizontal ? out[static_cast<size_t>(line) * width + i]
                                      : out[static_cast<size_t>(i) * width + line];
            target = RGBA{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                          static_cast<std::uint8_t>(b / n), static_cast<std::uint8_t>(a / n)};
            // The window slides by one: with radius 1, going from pixel 4 to 5 drops pixel 3 and
            // takes in pixel 6.
            const RGBA& leaving = at(i - radius);
            const RGBA& entering = at(i + radius + 1);
            r = r + entering.r - leaving.r;
            g = g + entering.g - leaving.g;
            b = b + entering.b - leaving.b;
            a = a + entering.a - leaving.a;
        }
    }
    pixels.swap(out);
}

}  // namespace

UIImagePtr QVImageBlurProcessor::blurredImage(const UIImage& image, int radius, int iterations) {
    if (!image.hasPixels()) {
        return nullptr;
    }
    auto blurred = UIImage::bitmap(image.size(), image.scale());
    // The passes index by the new bitmap's width and height, so it must match the source's pixel
    // grid exactly.
    if (blurred->pixelWidth() != image.pixelWidth() || blurred->pixelHeight() != image.pixelHeight()) {
        return nullptr;
    }
    blurred->pixels() = image.pixels();
    // Wider than the picture averages nothing new.
    radius = std::clamp(radius, 0, std::max(image.pixelWidth(), image.pixelHeight()));
    // A radius or iteration count of 0 or less leaves a plain copy, not a failure.
    for (int pass = 0; radius > 0 && pass < iterations; ++pass) {
        boxBlurPass(blurred->pixels(), blurred->pixelWidth(), blurred->pixelHeight(), radius, true);
        boxBlurPass(blurred->pixels(), blurred->pixelWidth(), blurred->pixelHeight(), radius, false);
    }
    return blurred;
}

void QVImageBlurProcessor::blur(int radius, int iterations) {
    std::weak_ptr<QVImageBlurProcessor> weak = weak_from_this();
    auto image = image_;
    DispatchQueue::global().async([weak, image, radius, iterations] {
        auto blurred = image ? blurredImage(*image, radius, iterations) : nullptr;
        DispatchQueue::main().async([weak, blurred] {
            auto self = weak.lock();
            auto delegate = self ? self->delegate.lock() : nullptr;
            if (!delegate) {
                return;
            }
            if (blurred) {
                delegate->imageBlurProcessorDidFinish(blurred);
            } else {
                delegate->imageBlurProcessorDidFail(kNoPixels);
            }
        });
    });
}
