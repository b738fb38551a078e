#pragma once
// What a view controller shows in the navigation bar while it is on top: title or title view, and the
// items on the left and right.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIBarButtonItem.h"

class UINavigationItem {
  public:
    std::string title;
    UIViewPtr titleView;
    std::vector<UIBarButtonItemPtr> leftBarButtonItems;
    std::vector<UIBarButtonItemPtr> rightBarButtonItems;
    UIBarButtonItemPtr backBarButtonItem;
    bool hidesBackButton = false;

    UIBarButtonItemPtr leftBarButtonItem() const {
        return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
    }
    void setLeftBarButtonItem(UIBarButtonItemPtr item) {
        leftBarButtonItems.clear();
        if (item) {
            leftBarButtonItems.push_back(std::move(item));
        }
    }
    UIBarButtonItemPtr rightBarButtonItem() const {
        return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
    }
    void setRightBarButtonItem(UIBarButtonItemPtr item) {
        rightBarButtonItems.clear();
        if (item) {
            rightBarButtonItems.push_back(std::move(item));
        }
    }
};

using UINavigationItemPtr = std::shared_ptr<UINavigationItem>;
