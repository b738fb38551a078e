#pragma once
// A button showing its icon above its title, the title a given distance above the bottom (side-bar user
// header buttons, swipe-cell buttons).

#include <string>

#include "platform/uikit/UIButton.h"

class QVIconTitleVerticalButton : public UIButton {
  public:
    using UIButton::UIButton;
    std::string className() const override { return "QVIconTitleVerticalButton"; }

    // Sets the normal title and icon, moves the title under the icon `titleBottomInset` points above the
    // bottom and lays the button out at once.
    void refreshWithIcon(const UIImagePtr& icon, const std::string& title, float titleBottomInset);
};
