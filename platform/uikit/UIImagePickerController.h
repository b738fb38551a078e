#pragma once
// The system picture picker. Headless there is no photo grid or camera view: the person or script
// "picking" hands the picker a picture (`pickImage`) or cancels (`cancel`), and the delegate hears it as
// it would from the phone. Whether the device has a camera is the device's setting.

#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

enum class UIImagePickerControllerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
enum class UIImagePickerControllerQualityType { High, Medium, Low };

// What a finished pick hands over.
struct UIImagePickerMediaInfo {
    std::shared_ptr<UIImage> originalImage;
    // Only when editing was on.
    std::shared_ptr<UIImage> editedImage;
};

class UIImagePickerController;

class UIImagePickerControllerDelegate {
  public:
    virtual ~UIImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                    const UIImagePickerMediaInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker) = 0;
};

class UIImagePickerController : public UIViewController {
  public:
    std::string className() const override { return "UIImagePickerController"; }

    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
    // The device's camera; headless devices have none unless set.
    static void setCameraAvailable(bool available);

    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
    bool allowsEditing = false;
    UIImagePickerControllerQualityType videoQuality = UIImagePickerControllerQualityType::Medium;
    std::weak_ptr<UIImagePickerControllerDelegate> delegate;

    // The person chose `image`; false when the picker is not on screen or the image is null.
    bool pickImage(const std::shared_ptr<UIImage>& image);
    // The person cancelled; false when the picker is not on screen.
    bool cancel();

    void viewDidLoad() override;
};
