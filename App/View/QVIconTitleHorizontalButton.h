#pragma once
// A button showing its icon and then its title in one row, from the left edge.

#include <string>

#include "platform/uikit/UIButton.h"

class QVIconTitleHorizontalButton : public UIButton {
  public:
    using UIButton::UIButton;
    std::string className() const override { return "QVIconTitleHorizontalButton"; }

    // Sets the normal title and icon, aligns the content left with the icon 15 points in and lays the
    // button out at once; the inset is not used by this arrangement.
    void refreshWithIcon(const UIImagePtr& icon, const std::string& title, float titleBottomInset);
};
