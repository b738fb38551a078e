#pragma once
// A row of tabs over horizontally paged view controllers, one tab per controller titled with the
// controller's title. The owner picks the colours, sizes and tab spacing; a tab touch or a page swipe
// moves the selection indicator and the pages together.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

struct FallPageMenuOptions {
    UIColorPtr scrollMenuBackgroundColor;
    UIColorPtr viewBackgroundColor;
    UIColorPtr selectionIndicatorColor;
    double selectionIndicatorHeight = 3;
    UIColorPtr bottomMenuHairlineColor;
    UIColorPtr selectedMenuItemLabelColor;
    UIColorPtr unselectedMenuItemLabelColor;
    UIFontPtr menuItemFont;
    double menuHeight = 34;
    double menuItemWidth = 111;
    bool menuItemWidthBasedOnTitleTextWidth = false;
    double menuMargin = 15;
    // Added to the x origin of every tab.
    double menuItemShift = 0;
    bool centerMenuItems = false;
    bool scrollMenuBounces = true;
};

class FallPageMenu : public UIViewController, public UIScrollViewDelegate {
  public:
    FallPageMenu(std::vector<UIViewControllerPtr> controllers, CGRect frame, FallPageMenuOptions options);
    std::string className() const override { return "FallPageMenu"; }

    const std::vector<UIViewControllerPtr>& controllerArray() const { return controllers_; }
    const FallPageMenuOptions& options() const { return options_; }
    std::shared_ptr<UIScrollView> menuScrollView;
    std::shared_ptr<UIScrollView> controllerScrollView;
    UIViewPtr selectionIndicatorView;
    UIViewPtr menuHairline;
    std::vector<UIButtonPtr> menuItems;
    long currentPageIndex() const { return currentPage_; }

    void loadView() override;
    void moveToPage(long index);
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;

  private:
    void layoutMenu();
    void selectTab(long index);

    std::vector<UIViewControllerPtr> controllers_;
    CGRect frame_;
    FallPageMenuOptions options_;
    long currentPage_ = 0;
};
