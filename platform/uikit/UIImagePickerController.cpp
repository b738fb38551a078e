#include "platform/uikit/UIImagePickerController.h"

#include <atomic>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {

std::atomic<bool> cameraPresent{false};

}  // namespace

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    return type != UIImagePickerControllerSourceType::Camera || cameraPresent.load();
}

void UIImagePickerController::setCameraAvailable(bool available) {
    cameraPresent.store(available);
}

void UIImagePickerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (sourceType == UIImagePickerControllerSourceType::Camera) {
        view()->setBackgroundColor(UIColor::blackColor());
        return;
    }
    // The library as the phone opens it: a white page under a bar with its title and the cancel button,
    // listing the camera roll (the library itself), or the camera roll's grid with its own title.
    view()->setBackgroundColor(UIColor::whiteColor());
    const double width = view()->bounds().size.width;
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, width, 64));
    bar->setBackgroundColor(UIColor::colorWithWhite(0.97, 1.0));
    bar->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    auto title = std::make_shared<UILabel>();
    title->setFrame(CGRectMake(80, 20, width - 160, 44));
    title->setText(sourceType == UIImagePickerControllerSourceType::PhotoLibrary ? "照片" : "相机胶卷");
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextColor(UIColor::blackColor());
    title->textAlignment = NSTextAlignment::Center;
    bar->addSubview(title);
    auto cancelButton = UIButton::buttonWithType(UIButtonType::System);
    cancelButton->setFrame(CGRectMake(width - 60, 20, 52, 44));
    cancelButton->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin;
    cancelButton->setTitle("取消", UIControlStateNormal);
    cancelButton->setTitleColor(UIColor::colorWithRed(0, 122 / 255.0, 1, 1), UIControlStateNormal);
    cancelButton->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    cancelButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = std::static_pointer_cast<UIImagePickerController>(weak.lock())) {
                self->cancel();
            }
        },
        UIControlEventTouchUpInside, "cancel");
    bar->addSubview(cancelButton);
    auto hairline = std::make_shared<UIView>(CGRectMake(0, 63.5, width, 0.5));
    hairline->setBackgroundColor(UIColor::colorWithWhite(0.7, 1.0));
    hairline->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    bar->addSubview(hairline);
    view()->addSubview(bar);
    if (sourceType != UIImagePickerControllerSourceType::PhotoLibrary) {
        return;
    }
    // The one album a headless device has, with a blank cover picture.
    auto album = std::make_shared<UIView>(CGRectMake(0, 64, width, 86));
    album->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    auto cover = std::make_shared<UIView>(CGRectMake(8, 8, 70, 70));
    cover->setBackgroundColor(UIColor::colorWithWhite(0.9, 1.0));
    album->addSubview(cover);
    auto name = std::make_shared<UILabel>(CGRectMake(92, 0, width - 120, 86));
    name->setText("相机胶卷");
    name->setFont(UIFont::systemFontOfSize(17));
    name->setTextColor(UIColor::blackColor());
    album->addSubview(name);
    auto separator = std::make_shared<UIView>(CGRectMake(92, 85.5, width - 92, 0.5));
    separator->setBackgroundColor(UIColor::colorWithWhite(0.8, 1.0));
    separator->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    album->addSubview(separator);
    view()->addSubview(album);
}

bool UIImagePickerController::pickImage(const std::shared_ptr<UIImage>& image) {
    auto listener = delegate.lock();
    if (!image || !presentingViewController() || !listener) {
        return false;
    }
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    if (allowsEditing) {
        info.editedImage = image;
    }
    listener->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

bool UIImagePickerController::cancel() {
    auto listener = delegate.lock();
    if (!presentingViewController() || !listener) {
        return false;
    }
    listener->imagePickerControllerDidCancel(*this);
    return true;
}
