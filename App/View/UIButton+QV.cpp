/*
 * Colours buttons through background images, because a button takes a background per state as an
 * image, not as a colour.
 */
#include "App/View/UIButton+QV.h"

#include "App/View/UIImage+QV.h"

void setBackgroundColor(UIButton& button, const UIColor& colour, unsigned state) {
    // One point is enough as the image is stretched, so this works before the button has its size.
    button.setBackgroundImage(imageWithColor(colour, CGSizeMake(1, 1)), state);
}

void setHighlightBackgroundColor(UIButton& button, const UIColor& colour) {
    // The size is read once, at this call; a later change of the bounds does not remake the image,
    // so set the frame first.
    button.setBackgroundImage(imageWithColor(colour, button.bounds().size), UIControlStateHighlighted);
}

UIButtonPtr buttonWithIcon(const UIImagePtr& icon, const UIColor& colour) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setImage(icon, UIControlStateNormal);
    button->setImage(icon, UIControlStateHighlighted);
    setHighlightBackgroundColor(*button, colour);
    return button;
}

UIButtonPtr navigationEditBtn() {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 50, 30));
    button->setTitleColor(UIColor::colorWithHexString("444444"), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString("FF1E27"), UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}
