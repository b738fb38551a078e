/*
 * Builds the cover shown when a video cannot be played and picks its tip by width. The builder at
 * the end hangs a small tip, a big tip and a top band under one black view, and stores weak
 * references to them in it. Each layout pass then shows either the small tip alone or the big tip
 * with the band, so the choice follows a rotation without any call from outside.
 */
#include "Scenes/Player/Views/QVPlayerNeterrorView.h"

#include <algorithm>
#include "Scenes/Player/Views/PlayerOverlayTopBar.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"

// Runs on every layout pass and compares the view's own width with the longer screen side. On a
// 375 by 667 screen, a width of 375 leaves the small tip and a width of 667 brings the big tip and
// the band.
void QVPlayerNeterrorView::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect screen = UIScreen::mainScreen().bounds();
    double longSide = std::max(screen.size.width, screen.size.height);
    // The match is exact, so a view even slightly narrower than the long side keeps the small tip.
    // With showIcon false the small tip stays at full width too, and the band with its back button
    // stays hidden.
    bool full = bounds().size.width == longSide && showIcon;
    if (auto big = bigTipView.lock()) {
        big->setHidden(!full);
    }
    if (auto top = topView.lock()) {
        top->setHidden(!full);
    }
    if (auto small = smallTipView.lock()) {
        small->setHidden(full);
    }
}

namespace {

UILabelPtr neterrorMessageLabel(long tag) {
    auto label = std::make_shared<UILabel>();
    label->tag = tag;
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(15));
    label->textAlignment = NSTextAlignment::Center;
    return label;
}

// The file's content: a black cover; the small tip centred; the big tip (icon over the message)
// centred; the top band with the back button.
std::vector<UIViewPtr> buildPlayerNeterrorView(UINibOwner* owner) {
    auto view = std::make_shared<QVPlayerNeterrorView>(CGRectMake(0, 0, 375, 211));
    view->setBackgroundColor(UIColor::blackColor());

    auto small = neterrorMessageLabel(QVPlayerNeterrorView::kSmallMessageTag);
    view->addSubview(small);
    mas_makeConstraints(small,
                        [&](MASConstraintMaker& make) { make.left().right().centerY().equalTo(view); });

    auto big = std::make_shared<UIView>();
    view->addSubview(big);
    mas_makeConstraints(big, [&](MASConstraintMaker& make) {
        make.center().equalTo(view);
        make.width().equalTo(mas_width(view));
        make.height().equalTo(120.0);
    });
    auto icon = std::make_shared<UIImageView>(imageWithName("13-5 无网络无网络"));
    big->addSubview(icon);
    mas_makeConstraints(icon, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(big);
        make.top().equalTo(big);
        make.size().equalTo(CGSizeMake(80, 80));
    });
    auto bigMessage = neterrorMessageLabel(QVPlayerNeterrorView::kBigMessageTag);
    big->addSubview(bigMessage);
    mas_makeConstraints(bigMessage, [&](MASConstraintMaker& make) {
        make.left().right().bottom().equalTo(big);
        make.height().equalTo(30.0);
    });

    auto [top, back] = addPlayerOverlayTopBar(view, "1-2 播放页全屏标题栏返回按钮");

    // The view keeps weak references because its subview tree owns these views; layoutSubviews
    // locks each one and skips any that is gone.
    view->topView = top;
    view->smallTipView = small;
    view->bigTipView = big;
    if (owner) {
        owner->setOutlet("playerNeterrorView", view);
        owner->setOutlet("netErrorBackButton", back);
    }
    return {view};
}

const UINibRegistration playerNeterrorViewNib(QVPlayerNeterrorView::kNibName, buildPlayerNeterrorView);

}  // namespace
