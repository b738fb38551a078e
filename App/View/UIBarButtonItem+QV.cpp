/*
 * Builds ready-made groups of navigation-bar items, each a custom button preceded by a spacer. The
 * caller's target and action go to the button itself and fire when a touch is lifted inside it;
 * the returned items go into the bar in the order given.
 */
#include "App/View/UIBarButtonItem+QV.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIButton.h"

namespace {

UIBarButtonItemPtr fixedSpace(double width) {
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->width = width;
    return space;
}

}  // namespace

std::vector<UIBarButtonItemPtr> navigationBackButtonItems(const std::weak_ptr<void>& target,
                                                          UIControl::Action action,
                                                          const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // imageWithName never returns null, so the icon's size can be read below without a test; a
    // missing picture yields the size of an empty image.
    auto icon = imageWithName("返回icon");
    button->setImage(icon, UIControlStateNormal);
    button->setImage(imageWithName("点击返回icon"), UIControlStateHighlighted);
    button->setFrame(CGRectMake(0, 0, icon->size().width, icon->size().height));
    // The action is moved into the button and must not be used after this line.
    button->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    if (!title.empty()) {
        button->setTitle(title, UIControlStateNormal);
        // The title has a fixed room beside the icon, so a long one ends in an ellipsis and does
        // not widen the button.
        button->titleLabel()->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
        button->setTitleColor(UIColor::colorWithHexString("444444"), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        // Content is centred by default, which in the wider button would push the icon away from
        // the left edge.
        button->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;
        // Replaces the icon-sized frame set above: an icon 20 wide gives a button 140 wide.
        button->setFrame(CGRectMake(0, 0, icon->size().width + 120, icon->size().height));
    }
    return {fixedSpace(-7), UIBarButtonItem::withCustomView(button)};
}

std::vector<UIBarButtonItemPtr> navigationCacheEditButtonItems(const std::weak_ptr<void>& target,
                                                               UIControl::Action action) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 64, 30));
    button->setTitle("缓存管理", UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString("666666"), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    return {fixedSpace(-8), UIBarButtonItem::withCustomView(button)};
}
