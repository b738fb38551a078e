#pragma once
// The root of a view tree shown on the screen, with its root screen. A window starts hidden; showing it
// makes its root screen appear. Views learn their window through it.

#include "platform/uikit/UIView.h"

class UIViewController;
class UIImage;
enum class UIDeviceOrientation;
enum class UIInterfaceOrientation;

class UIWindow : public UIView {
  public:
    explicit UIWindow(CGRect frame = CGRectZero);
    ~UIWindow() override;
    std::string className() const override { return "UIWindow"; }

    double windowLevel = 0;
    bool isKeyWindow() const { return key_; }
    // Makes this the key window (the previous key window resigns) and shows it.
    void makeKeyAndVisible();
    void makeKeyWindow();
    static std::shared_ptr<UIWindow> keyWindow();
    // Windows that have been shown and are still alive, in the order they were first shown.
    static std::vector<std::shared_ptr<UIWindow>> windows();

    void setHidden(bool hidden) override;

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    // Replaces the root screen: the old one disappears and the new one's view fills the window.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

    // Turns the shown windows' interfaces to follow the device, where the topmost screen allows it: the
    // window and the screen take the rotated size, the screens hear the size transition first, and the status
    // bar takes the new orientation. The device calls it when its orientation changes.
    static void rotateToDeviceOrientation(UIDeviceOrientation deviceOrientation);
    // The same turn to an interface orientation, as a presentation or dismissal that requires one asks for
    // it: the topmost screen must support it, whether or not it turns with the device.
    static void rotateInterfaceToOrientation(UIInterfaceOrientation orientation);
    // Turns back to the orientation a presentation turned the interface from, as its dismissal begins (the
    // leaving screen turns with the window while it goes).
    static void restoreInterfaceOrientation(UIInterfaceOrientation orientation);
    // Turns the interface to the device's orientation once a new topmost screen allows it: a pop from a
    // screen that held the interface against the device's turn lets the screen below follow the device.
    static void attemptRotationToDeviceOrientation();

    // A picture of the window: a bitmap of its size at the screen scale, filled with the background colours
    // of the visible views from back to front (text and images are not rendered).
    std::shared_ptr<UIImage> snapshot();

  private:
    static void turnInterface(UIInterfaceOrientation interface, bool followingDevice, bool restoring = false);

    bool key_ = false;
    std::shared_ptr<UIViewController> root_;
};
