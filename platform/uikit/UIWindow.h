#pragma once
// The root of a view tree shown on the screen. Views learn their window through it.

#include "platform/uikit/UIView.h"

class UIWindow : public UIView {
  public:
    explicit UIWindow(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "UIWindow"; }

    double windowLevel = 0;
    bool isKeyWindow() const { return key_; }
    // Makes this the key window (the previous key window resigns) and shows it.
    void makeKeyAndVisible();
    void makeKeyWindow();
    static std::shared_ptr<UIWindow> keyWindow();

  private:
    bool key_ = false;
};
