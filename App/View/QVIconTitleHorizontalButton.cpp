#include "App/View/QVIconTitleHorizontalButton.h"

void QVIconTitleHorizontalButton::refreshWithIcon(const UIImagePtr& icon, const std::string& title,
                                                  float titleBottomInset) {
    (void)titleBottomInset;
    setTitle(title, UIControlStateNormal);
    setImage(icon, UIControlStateNormal);
    double titleWidth = titleLabel()->sizeThatFits(bounds().size).width;
    double iconHeight = icon ? icon->size().height : 0;
    contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;
    setImageEdgeInsets(UIEdgeInsetsMake(0, 15, 0, 0));
    // The icon's height, not its width, enters here: that is how the rows have always been spaced.
    setTitleEdgeInsets(UIEdgeInsetsMake(0, iconHeight - titleWidth * 0.5 + 15, 0, 0));
    layoutIfNeeded();
}
