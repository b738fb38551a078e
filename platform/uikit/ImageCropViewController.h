#pragma once
// The picture crop screen pushed after a pick: it shows the picture under a circular (or square) mask and
// answers the delegate with the cropped picture or a cancel. Headless, the crop area is the largest
// centred square, the area a person sees before moving the picture; "选取" (choose) crops, "取消" cancels:
// the phone's own crop view speaks the language of the phone, which for this app's users is Chinese.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

enum class ImageCropMode { Circle, Square };

class ImageCropViewController;

class ImageCropViewControllerDelegate {
  public:
    virtual ~ImageCropViewControllerDelegate() = default;
    virtual void imageCropViewControllerDidCancelCrop(ImageCropViewController& controller) = 0;
    virtual void imageCropViewControllerDidCropImage(ImageCropViewController& controller,
                                                     const std::shared_ptr<UIImage>& croppedImage) = 0;
};

class ImageCropViewController : public UIViewController {
  public:
    ImageCropViewController(std::shared_ptr<UIImage> image, ImageCropMode mode)
        : originalImage(std::move(image)), cropMode(mode) {}
    std::string className() const override { return "ImageCropViewController"; }

    const std::shared_ptr<UIImage> originalImage;
    const ImageCropMode cropMode;
    std::weak_ptr<ImageCropViewControllerDelegate> delegate;
    std::shared_ptr<UIImageView> imageView;
    std::shared_ptr<UIButton> cancelButton;
    std::shared_ptr<UIButton> chooseButton;

    // The centred square of the picture, pixels included when it has them.
    static std::shared_ptr<UIImage> centredSquare(const UIImage& image);

    void viewDidLoad() override;
    void cropImage();
    void cancelCrop();
};
