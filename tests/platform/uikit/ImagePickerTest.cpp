// The photo library's page: its bar's cancel button tells the delegate, as the phone's does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewController.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

class Heard : public UIImagePickerControllerDelegate {
  public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController&,
                                                            const UIImagePickerMediaInfo&) override {
        ++picked;
    }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancelled; }
    int picked = 0;
    int cancelled = 0;
};

// Searches depth first, testing `root` before its subviews, and returns the first button whose
// current title equals `title` exactly, or null when none does. `root` itself must not be null.
std::shared_ptr<UIButton> buttonTitled(const UIViewPtr& root, const std::string& title) {
    if (auto button = std::dynamic_pointer_cast<UIButton>(root); button && button->currentTitle() == title) {
        return button;
    }
    for (const auto& subview : root->subviews()) {
        if (auto found = buttonTitled(subview, title)) {
            return found;
        }
    }
    return nullptr;
}

using ImagePicker = WindowTest;

TEST_F(ImagePicker, TheLibrarysCancelButtonCancelsThePick) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto picker = std::make_shared<UIImagePickerController>();
    auto heard = std::make_shared<Heard>();
    picker->delegate = heard;
    // Presented without animation, so the test can look for the button straight away without
    // running the clock.
    root->presentViewController(picker, false);

    auto cancel = buttonTitled(picker->view(), "取消");
    ASSERT_NE(cancel, nullptr);
    // Sends the button's action directly, with no touch or hit test, so the result does not depend
    // on layout.
    cancel->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(heard->cancelled, 1);
    // A cancel must not be reported as a pick as well.
    EXPECT_EQ(heard->picked, 0);
}

}  // namespace
