/*
 * Keeps the one edit menu that the program shares and runs the action of the item picked from it.
 */
#include "platform/uikit/UIMenuController.h"

#include <algorithm>

#include "platform/uikit/UIView.h"

UIMenuController& UIMenuController::sharedMenuController() {
    static UIMenuController menu;
    return menu;
}

void UIMenuController::setTargetRect(const CGRect& rect, const std::shared_ptr<UIView>& view) {
    targetRect_ = rect;
    // Held weakly: the menu does not keep the view alive, and targetView returns null once it is
    // gone.
    targetView_ = view;
}

void UIMenuController::setMenuVisible(bool visible, bool animated) {
    (void)animated;
    visible_ = visible && !menuItems.empty() && targetView();
}

bool UIMenuController::chooseItem(const std::string& title) {
    if (!visible_) {
        return false;
    }
    // With two items of the same title, the first is taken.
    auto item = std::find_if(menuItems.begin(), menuItems.end(),
                             [&title](const UIMenuItem& candidate) { return candidate.title == title; });
    if (item == menuItems.end()) {
        return false;
    }
    // Hidden before the action runs, so an action that shows the menu again is not undone.
    visible_ = false;
    // The action may change the items.
    auto handler = item->handler;
    if (handler) {
        handler();
    }
    return true;
}

void UIMenuController::reset() {
    menuItems.clear();
    targetRect_ = CGRectZero;
    targetView_.reset();
    visible_ = false;
}
