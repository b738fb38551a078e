/*
 * Lays a row of title tabs over a horizontal paging scroll view and keeps the two in step through
 * one index. loadView builds the whole hierarchy from the frame and options given at construction,
 * with a tab and a page at the same position in menuItems and controllers_. A tab touch goes
 * through moveToPage, which sets the page offset and then the tab; a swipe comes back through the
 * scroll delegate, which sets the tab alone. Both end in selectTab, where the current index, the
 * tab colours and the indicator change together.
 */
#include "Scenes/Feed/FallPageMenu.h"

#include <algorithm>

#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

FallPageMenu::FallPageMenu(std::vector<UIViewControllerPtr> controllers, CGRect frame,
                           FallPageMenuOptions options)
    : controllers_(std::move(controllers)), frame_(frame), options_(std::move(options)) {}

void FallPageMenu::loadView() {
    auto root = std::make_shared<UIView>(frame_);
    setView(root);
    double width = frame_.size.width;
    double menuHeight = options_.menuHeight;
    menuScrollView = std::make_shared<UIScrollView>(CGRect{0, 0, width, menuHeight});
    menuScrollView->setBackgroundColor(options_.scrollMenuBackgroundColor);
    menuScrollView->bounces = options_.scrollMenuBounces;
    menuScrollView->alwaysBounceHorizontal = options_.scrollMenuBounces;
    root->addSubview(menuScrollView);
    menuHairline = std::make_shared<UIView>(CGRect{0, menuHeight, width, 0.5});
    menuHairline->setBackgroundColor(options_.bottomMenuHairlineColor);
    root->addSubview(menuHairline);

    // A frame shorter than the tab row gives pages of height 0 instead of a negative height.
    double pageHeight = std::max(0.0, frame_.size.height - menuHeight);
    controllerScrollView = std::make_shared<UIScrollView>(CGRect{0, menuHeight, width, pageHeight});
    controllerScrollView->pagingEnabled = true;
    controllerScrollView->setBackgroundColor(options_.viewBackgroundColor);
    // The content is one frame width per page, so five pages at width 375 scroll over 1875 points,
    // and paging stops at multiples of 375.
    controllerScrollView->setContentSize(
        CGSize{width * static_cast<double>(controllers_.size()), pageHeight});
    root->addSubview(controllerScrollView);

    // This needs the menu to be owned by a shared_ptr already, so the view cannot be loaded from
    // the constructor.
    auto self = std::static_pointer_cast<FallPageMenu>(shared_from_this());
    // The aliasing shared_ptr points at the delegate base but shares the menu's ownership count,
    // so the weak delegate stays valid exactly as long as the menu lives and creates no ownership
    // cycle.
    controllerScrollView->delegate =
        std::weak_ptr<UIScrollViewDelegate>(std::shared_ptr<UIScrollViewDelegate>(self, this));
    std::weak_ptr<FallPageMenu> weak = self;
    for (size_t i = 0; i < controllers_.size(); ++i) {
        auto& page = controllers_[i];
        addChildViewController(page);
        // Asking for the page's view here loads every page up front, not when it is first scrolled
        // to.
        page->view()->setFrame(CGRect{width * static_cast<double>(i), 0, width, pageHeight});
        controllerScrollView->addSubview(page->view());

        auto tab = UIButton::buttonWithType(UIButtonType::Custom);
        tab->setTitle(page->title(), UIControlStateNormal);
        tab->titleLabel()->setFont(options_.menuItemFont);
        tab->setTitleColor(options_.unselectedMenuItemLabelColor, UIControlStateNormal);
        // The tag carries the page index to the touch handler, which receives just the sender.
        tab->tag = static_cast<long>(i);
        // The menu owns its tabs, so a strong capture in their action would keep the menu alive
        // through itself.
        tab->addAction(
            [weak](UIControl& sender) {
                if (auto menu = weak.lock()) {
                    menu->moveToPage(sender.tag);
                }
            },
            UIControlEventTouchUpInside);
        menuScrollView->addSubview(tab);
        menuItems.push_back(tab);
    }
    selectionIndicatorView = std::make_shared<UIView>();
    selectionIndicatorView->setBackgroundColor(options_.selectionIndicatorColor);
    menuScrollView->addSubview(selectionIndicatorView);
    // The tabs need their frames before selectTab copies one for the indicator. With no
    // controllers selectTab returns at once and the indicator stays without a size.
    layoutMenu();
    selectTab(0);
}

void FallPageMenu::layoutMenu() {
    double x = options_.menuMargin;
    std::vector<double> widths;
    for (size_t i = 0; i < menuItems.size(); ++i) {
        double width = options_.menuItemWidth;
        if (options_.menuItemWidthBasedOnTitleTextWidth) {
            NSTextAttributes attributes;
            attributes.font = options_.menuItemFont;
            width = sizeWithAttributes(controllers_[i]->title(), attributes).width;
        }
        widths.push_back(width);
    }
    // The total counts a margin before the first tab and one after each tab. Widths 32, 32 and 64
    // with margin 31 give 31 + 63 + 63 + 95 = 252.
    double total = options_.menuMargin;
    for (double width : widths) {
        total += width + options_.menuMargin;
    }
    double rowWidth = frame_.size.width;
    // A row narrower than the frame is centred by half the spare width: for 252 in 375, x becomes
    // 31 + 61.5 = 92.5. A wider row starts at the margin and scrolls.
    if (options_.centerMenuItems && total < rowWidth) {
        x += (rowWidth - total) / 2;
    }
    for (size_t i = 0; i < menuItems.size(); ++i) {
        // The shift moves the drawn frame but not the running x, so it does not add up from tab to
        // tab: with -17 the tabs above start at 75.5 and 138.5.
        menuItems[i]->setFrame(CGRect{x + options_.menuItemShift, 0, widths[i], options_.menuHeight});
        x += widths[i] + options_.menuMargin;
    }
    menuScrollView->setContentSize(CGSize{std::max(total, rowWidth), options_.menuHeight});
}

void FallPageMenu::selectTab(long index) {
    if (index < 0 || index >= static_cast<long>(menuItems.size())) {
        return;
    }
    currentPage_ = index;
    // Recolouring the whole row means the previously selected tab needs no separate reset.
    for (size_t i = 0; i < menuItems.size(); ++i) {
        menuItems[i]->setTitleColor(static_cast<long>(i) == index ? options_.selectedMenuItemLabelColor
                                                                  : options_.unselectedMenuItemLabelColor,
                                    UIControlStateNormal);
    }
    auto tab = menuItems[static_cast<size_t>(index)]->frame();
    // The indicator sits inside the row at its lower edge: a 39-point menu with a 1-point
    // indicator puts it at y 38.
    selectionIndicatorView->setFrame(CGRect{tab.origin.x,
                                            options_.menuHeight - options_.selectionIndicatorHeight,
                                            tab.size.width, options_.selectionIndicatorHeight});
}

void FallPageMenu::moveToPage(long index) {
    if (index < 0 || index >= static_cast<long>(controllers_.size())) {
        return;
    }
    // The jump is not animated, and the tab is selected directly because the deceleration callback
    // follows a user's drag, not an offset set in code.
    controllerScrollView->setContentOffset(CGPoint{frame_.size.width * static_cast<double>(index), 0}, false);
    selectTab(index);
}

void FallPageMenu::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    double width = frame_.size.width;
    if (width > 0) {
        // Adding a half rounds to the nearest page: an offset of 749.6 at width 375 gives 2.49 and
        // so page 2, where plain truncation would give 1. A result past the last tab is ignored by
        // selectTab.
        selectTab(static_cast<long>(scrollView.contentOffset().x / width + 0.5));
    }
}
