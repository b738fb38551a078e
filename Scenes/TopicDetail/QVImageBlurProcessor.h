#pragma once
// Blurs one picture off the main thread: a box blur of a radius, repeated a number of times, whose result
// (or a failure code) reaches the delegate on the main thread while both still exist. A picture without
// pixels cannot be blurred and fails.

#include <memory>

#include "platform/uikit/UIImage.h"

class QVImageBlurProcessorDelegate {
  public:
    virtual ~QVImageBlurProcessorDelegate() = default;
    virtual void imageBlurProcessorDidFinish(const UIImagePtr& blurred) = 0;
    virtual void imageBlurProcessorDidFail(int code) = 0;
};

class QVImageBlurProcessor : public std::enable_shared_from_this<QVImageBlurProcessor> {
  public:
    static constexpr int kNoPixels = 1;

    explicit QVImageBlurProcessor(UIImagePtr image) : image_(std::move(image)) {}
    const UIImagePtr& image() const { return image_; }
    std::weak_ptr<QVImageBlurProcessorDelegate> delegate;

    void blur(int radius, int iterations);
    // The blur itself, on any thread: the pixels of `image` averaged over (2r + 1) squares, `iterations`
    // times; none when the image has no pixels.
    static UIImagePtr blurredImage(const UIImage& image, int radius, int iterations);

  private:
    UIImagePtr image_;
};
