/*
 * Stacks a button's title and icon by shifting the title with edge insets worked out from the
 * measured sizes.
 */
#include "App/View/QVIconTitleVerticalButton.h"

void QVIconTitleVerticalButton::refreshWithIcon(const UIImagePtr& icon, const std::string& title,
                                                float titleBottomInset) {
    setTitle(title, UIControlStateNormal);
    setImage(icon, UIControlStateNormal);
    CGSize box = bounds().size;
    CGSize iconSize = icon ? icon->size() : CGSize{};
    double titleHeight = titleLabel()->sizeThatFits(box).height;
    double margin = (box.height - iconSize.height) * 0.5;
    // The negative left inset takes back the icon's width; top and bottom add up to the box height
    // less the title height.
    setTitleEdgeInsets(UIEdgeInsetsMake(box.height - titleHeight - titleBottomInset - margin, -iconSize.width,
                                        titleBottomInset + (box.height - margin - iconSize.height), 0));
    layoutIfNeeded();
}
