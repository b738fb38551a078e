/*
 * Builds the cover for a playback that timed out, with a message, a retry button below it and a
 * top bar, and registers the builder under the view's nib name. The builder stores the bar in the
 * view as a weak reference, and each layout pass shows or hides it by width. The message and the
 * button are visible at either size.
 */
#include "Scenes/Player/Views/QVPlayerTimeoutView.h"

#include <algorithm>
#include "Scenes/Player/Views/PlayerOverlayTopBar.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"

// The bar shows only when the width equals the longer screen side exactly: on a 375 by 667 screen
// it is hidden at width 375 and shown at 667. Reading the longer side makes the test independent
// of how the screen is turned.
void QVPlayerTimeoutView::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect screen = UIScreen::mainScreen().bounds();
    double longSide = std::max(screen.size.width, screen.size.height);
    if (auto top = topView.lock()) {
        top->setHidden(bounds().size.width != longSide);
    }
}

namespace {

// The file's content: a dark cover with the message and the retry button in the middle and, along the top, a
// bar holding the back button.
std::vector<UIViewPtr> buildPlayerTimeoutView(UINibOwner* owner) {
    auto view = std::make_shared<QVPlayerTimeoutView>(CGRectMake(0, 0, 375, 211));
    view->setBackgroundColor(UIColor::blackColor());
    auto [top, back] = addPlayerOverlayTopBar(view, nullptr);
    auto message = std::make_shared<UILabel>();
    message->setText("视频加载超时，请稍后重试");
    message->setTextColor(UIColor::whiteColor());
    message->setFont(UIFont::systemFontOfSize(15));
    message->textAlignment = NSTextAlignment::Center;
    view->addSubview(message);
    mas_makeConstraints(message,
                        [&](MASConstraintMaker& make) { make.left().right().centerY().equalTo(view); });
    auto replay = UIButton::buttonWithType(UIButtonType::Custom);
    replay->setTitle("重新加载", UIControlStateNormal);
    replay->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    replay->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    replay->layer()->borderColor = UIColor::whiteColor();
    replay->layer()->borderWidth = 1;
    replay->layer()->cornerRadius = 4;
    view->addSubview(replay);
    // The button hangs 10 points below the message, and only the message is centred vertically, so
    // the pair sits slightly below the middle. Both must already be in the view, because the
    // constraint links two siblings.
    mas_makeConstraints(replay, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(view);
        make.top().equalTo(mas_bottom(message)).offset(10);
        make.size().equalTo(CGSizeMake(100, 36));
    });
    view->topView = top;
    view->replayButton = replay;
    // The outlets are optional: without an owner the finished view is still returned.
    if (owner) {
        owner->setOutlet("timeoutView", view);
        owner->setOutlet("timeoutBackButton", back);
    }
    return {view};
}

const UINibRegistration playerTimeoutViewNib(QVPlayerTimeoutView::kNibName, buildPlayerTimeoutView);

}  // namespace
