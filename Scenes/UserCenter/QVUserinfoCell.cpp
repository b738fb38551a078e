/*
 * Lays out one cell that can serve as any row kind, by stacking the subviews of all kinds in the
 * content view. Positions are worked out from the content view's size at construction, and the
 * autoresizing masks adapt them when the cell is resized later.
 */
#include "Scenes/UserCenter/QVUserinfoCell.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

QVUserinfoCell::QVUserinfoCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    double width = content->bounds().size.width;
    double height = content->bounds().size.height;
    // The offset that centres a view of the given size: in a height of 44, the 41-point button
    // starts at 1.5. Flexible top and bottom margins then keep it centred when the row grows to
    // 80.
    auto middle = [&](double size) { return (height - size) / 2; };

    nextImageView = std::make_shared<UIImageView>(imageWithName("15-11 用户信息更多指向箭头"));
    nextImageView->setFrame({width - 44, middle(44), 44, 44});
    nextImageView->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin |
                                      UIViewAutoresizingFlexibleTopMargin |
                                      UIViewAutoresizingFlexibleBottomMargin;
    content->addSubview(nextImageView);

    titleLabel = std::make_shared<UILabel>(CGRect{15, 0, 100, height});
    titleLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    titleLabel->setFont(UIFont::boldSystemFontOfSize(15));
    titleLabel->setText("名字");
    titleLabel->autoresizingMask = UIViewAutoresizingFlexibleHeight;
    content->addSubview(titleLabel);

    // Ends 35 points short of the right edge, as the head button does: at a width of 320 it spans
    // 70 to 285. The title spans 15 to 115, so right alignment is what keeps a short value clear
    // of it.
    contentLabel = std::make_shared<UILabel>(CGRect{width - 35 - 215, 0, 215, height});
    contentLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    contentLabel->setFont(UIFont::systemFontOfSize(15));
    contentLabel->setText("我言即法则");
    contentLabel->textAlignment = NSTextAlignment::Right;
    contentLabel->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight;
    content->addSubview(contentLabel);

    userHeaderButton = UIButton::buttonWithType(UIButtonType::Custom);
    userHeaderButton->setBackgroundImage(imageWithName("5-1 菜单头像区默认未登录"), UIControlStateNormal);
    // Rounds the 41-point button almost to a circle; the picture is cut to that shape only because
    // clipping is switched on.
    userHeaderButton->layer()->cornerRadius = 20;
    userHeaderButton->setClipsToBounds(true);
    userHeaderButton->setFrame({width - 35 - 41, middle(41), 41, 41});
    userHeaderButton->autoresizingMask = UIViewAutoresizingFlexibleLeftMargin |
                                         UIViewAutoresizingFlexibleTopMargin |
                                         UIViewAutoresizingFlexibleBottomMargin;
    content->addSubview(userHeaderButton);

    logoutLabel = std::make_shared<UILabel>(CGRect{0, 0, width, height});
    logoutLabel->setText("退出登录");
    logoutLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    logoutLabel->textAlignment = NSTextAlignment::Center;
    logoutLabel->setFont(UIFont::boldSystemFontOfSize(15));
    logoutLabel->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    content->addSubview(logoutLabel);

    // Takes the place of the table's own separators, which the page turns off; the flexible top
    // margin holds it at the bottom edge.
    auto line = std::make_shared<UIView>(CGRect{0, height - 1, width, 1});
    line->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    line->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin;
    content->addSubview(line);
}
