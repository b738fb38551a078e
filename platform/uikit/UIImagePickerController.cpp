#include "platform/uikit/UIImagePickerController.h"

#include <atomic>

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
    view()->setBackgroundColor(UIColor::blackColor());
    if (sourceType == UIImagePickerControllerSourceType::Camera) {
        return;
    }
    // The library's bar with its title, over the (here empty) grid of pictures.
    const double width = view()->bounds().size.width;
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, width, 64));
    bar->setBackgroundColor(UIColor::colorWithWhite(0.97, 1.0));
    auto title = std::make_shared<UILabel>();
    title->setFrame(CGRectMake(0, 20, width, 44));
    title->setText(sourceType == UIImagePickerControllerSourceType::PhotoLibrary ? "照片" : "相机胶卷");
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextColor(UIColor::blackColor());
    title->textAlignment = NSTextAlignment::Center;
    bar->addSubview(title);
    view()->addSubview(bar);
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
