/*
 * Creates the title bar's controls at heights taken from the back button's image, then spreads
 * them across whatever width the movie player gives. setup leaves provisional widths and
 * positions, so updateFrame has to run before the bar looks right. Later frames change horizontal
 * places and widths, while the vertical layout stays as built.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerNavLayer.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {
constexpr double kNavBackDrop = 10;
constexpr double kNavTitleGap = 15;
}  // namespace

void QVMoviePlayerNavLayer::setup() {
    layerView->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    navButton = createHighlightBackgroundButton(imageWithName("1-2 播放页全屏标题栏返回按钮"));
    addSubview(navButton);
    CGSize back = navButton->frame().size;
    // The extra 10 points lie above the button, which is moved down by the same amount.
    layerView->setFrame(CGRectMake(0, 0, back.width, back.height + kNavBackDrop));
    navButton->setFrame(CGRectMake(0, kNavBackDrop, back.width, back.height));

    double height = layerView->frame().size.height;
    bottomLine = std::make_shared<UIView>(CGRectMake(0, height - 1, 1, 1));
    bottomLine->setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
    addSubview(bottomLine);

    auto font = UIFont::systemFontOfSize(16);
    // Centres the text line on the back button: with a button 44 high and a line height of 20, y
    // is 12 + 10 = 22.
    titleLabel = std::make_shared<UILabel>(CGRectMake(
        back.width, (back.height - font->lineHeight()) / 2 + kNavBackDrop, back.width, font->lineHeight()));
    titleLabel->setFont(font);
    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setText("我的野蛮女友");
    addSubview(titleLabel);

    moreButton = UIButton::buttonWithType(UIButtonType::Custom);
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮icon"), UIControlStateNormal);
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮开启icon"), UIControlStateSelected);
    // Starts exactly on top of the back button; updateFrame moves it to the right end.
    moreButton->setFrame(navButton->frame());
    addSubview(moreButton);
}

void QVMoviePlayerNavLayer::updateFrame(const CGRect& r) {
    layerView->setFrame(r);
    auto line = bottomLine->frame();
    line.size.width = r.size.width;
    bottomLine->setFrame(line);
    auto more = moreButton->frame();
    more.origin.x = r.size.width - more.size.width;
    moreButton->setFrame(more);
    auto title = titleLabel->frame();
    // Uses the more button's new x, so that button must be placed first. With a width of 568 and
    // 44-point buttons, more starts at 524 and the title is 524 - 44 - 15 = 465 wide, ending 15
    // points before it.
    title.size.width = more.origin.x - CGRectGetMaxX(navButton->frame()) - kNavTitleGap;
    titleLabel->setFrame(title);
}

void QVMoviePlayerNavLayer::setShowmoreState(bool shown) {
    moreButton->setSelected(shown);
}
