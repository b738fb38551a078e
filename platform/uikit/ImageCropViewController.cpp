/*
 * Builds the crop screen when its view loads and turns its two buttons into delegate calls. The
 * crop is computed from the original picture alone, so neither the layout nor cropMode affects the
 * result. Closing the screen is left to the delegate.
 */
#include "platform/uikit/ImageCropViewController.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"

std::shared_ptr<UIImage> ImageCropViewController::centredSquare(const UIImage& image) {
    double side = std::min(image.size().width, image.size().height);
    // A picture without pixels still yields a square of the right size in points.
    if (!image.hasPixels()) {
        return std::make_shared<UIImage>(CGSize{side, side}, image.scale());
    }
    auto square = UIImage::bitmap({side, side}, image.scale());
    // Bounded by the new bitmap as well as the source, so rounding points to pixels cannot push a
    // read or write out of range. A 300 by 200 source at scale 1 gives 200 pixels, with left 50
    // and top 0.
    int pixels = std::min(square->pixelWidth(), std::min(image.pixelWidth(), image.pixelHeight()));
    int left = (image.pixelWidth() - pixels) / 2;
    int top = (image.pixelHeight() - pixels) / 2;
    for (int y = 0; y < pixels && y < square->pixelHeight(); ++y) {
        for (int x = 0; x < pixels; ++x) {
            square->pixels()[static_cast<size_t>(y) * square->pixelWidth() + x] =
                image.pixelAt(left + x, top + y);
        }
    }
    return square;
}

void ImageCropViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(UIColor::blackColor());
    auto bounds = root->bounds();
    imageView = std::make_shared<UIImageView>();
    imageView->setImage(originalImage);
    imageView->setFrame(bounds);
    imageView->contentMode = UIViewContentMode::ScaleAspectFit;
    root->addSubview(imageView);

    // The controller owns the buttons, so their actions hold it weakly; a strong capture would
    // form a cycle.
    std::weak_ptr<ImageCropViewController> weak =
        std::static_pointer_cast<ImageCropViewController>(shared_from_this());
    auto button = [&](const std::string& title, double x, void (ImageCropViewController::*action)()) {
        auto made = UIButton::buttonWithType(UIButtonType::Custom);
        made->setTitle(title, UIControlStateNormal);
        made->setFrame({x, bounds.size.height - 60, 80, 44});
        made->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) {
                    ((*self).*action)();
                }
            },
            UIControlEventTouchUpInside);
        root->addSubview(made);
        return made;
    };
    cancelButton = button("取消", 15, &ImageCropViewController::cancelCrop);
    chooseButton = button("选取", bounds.size.width - 95, &ImageCropViewController::cropImage);
}

void ImageCropViewController::cropImage() {
    // The locked pointer keeps the delegate alive during the call. Without a delegate or a picture
    // nothing is reported.
    auto listener = delegate.lock();
    if (!listener || !originalImage) {
        return;
    }
    listener->imageCropViewControllerDidCropImage(*this, centredSquare(*originalImage));
}

void ImageCropViewController::cancelCrop() {
    if (auto listener = delegate.lock()) {
        listener->imageCropViewControllerDidCancelCrop(*this);
    }
}
