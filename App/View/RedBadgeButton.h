#pragma once
// A plain button carrying a red dot whose size and place the caller chooses (the menu button's news dot).

#include "platform/uikit/UIButton.h"

class RedBadgeButton : public UIButton {
  public:
    using UIButton::UIButton;
    std::string className() const override { return "RedBadgeButton"; }

    // The dot: red, clipped to its bounds, not touchable; made on first use.
    const UIViewPtr& badge();
    bool isBadgeShowed = false;

    // Puts the dot, round, of `size` at `offset` on the button.
    void showBadge(float size, const CGPoint& offset);
    void hideBadge();

  private:
    UIViewPtr badge_;
};
