#pragma once
// The shared edit menu: its items, the rectangle (in a view) it points at, and whether it shows. It shows
// only with at least one item and a target rectangle in a view; choosing an item hides it and runs the
// item's action.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIMenuItem.h"

class UIView;

class UIMenuController {
  public:
    static UIMenuController& sharedMenuController();

    std::vector<UIMenuItem> menuItems;

    void setTargetRect(const CGRect& rect, const std::shared_ptr<UIView>& view);
    CGRect targetRect() const { return targetRect_; }
    std::shared_ptr<UIView> targetView() const { return targetView_.lock(); }

    bool isMenuVisible() const { return visible_; }
    void setMenuVisible(bool visible, bool animated);

    // The user picks the shown item with this title; false when the menu is hidden or has no such item.
    bool chooseItem(const std::string& title);
    // Hidden, with no items and no target (between tests).
    void reset();

  private:
    CGRect targetRect_ = CGRectZero;
    std::weak_ptr<UIView> targetView_;
    bool visible_ = false;
};
