#include "platform/uikit/UIImagePickerController.h"

#include <atomic>

#include "platform/uikit/UIColor.h"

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
