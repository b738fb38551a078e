/*
 * Builds the cover shown after playback has finished, with a fixed middle box and a top bar, and
 * registers the builder under the view's nib name. The view itself has no behaviour: the builder
 * only fills its weak references and the owner's outlets. Taps on the buttons and the visibility
 * of the bar are therefore left to whoever holds the view.
 */
#include "Scenes/Player/Views/QVPlayerReplayView.h"

#include "Scenes/Player/Views/PlayerOverlayTopBar.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// The file's content: a black cover with the tip and the replay button in the middle, and the top bar
// with the back button.
std::vector<UIViewPtr> buildPlayerReplayView(UINibOwner* owner) {
    auto view = std::make_shared<QVPlayerReplayView>(CGRectMake(0, 0, 375, 211));
    view->setBackgroundColor(UIColor::blackColor());

    auto tip = std::make_shared<UIView>();
    view->addSubview(tip);
    // The box stays 200 by 80 whatever the size of the cover. The text takes the top 30 points and
    // the button the bottom 36, which leaves a gap of 14 between them; a taller text or button has
    // to fit in that gap.
    mas_makeConstraints(tip, [&](MASConstraintMaker& make) {
        make.center().equalTo(view);
        make.size().equalTo(CGSizeMake(200, 80));
    });
    auto text = std::make_shared<UILabel>();
    text->setText("已播放完毕");
    text->setTextColor(UIColor::whiteColor());
    text->setFont(UIFont::systemFontOfSize(15));
    text->textAlignment = NSTextAlignment::Center;
    tip->addSubview(text);
    mas_makeConstraints(text, [&](MASConstraintMaker& make) {
        make.left().right().top().equalTo(tip);
        make.height().equalTo(30.0);
    });
    auto replay = UIButton::buttonWithType(UIButtonType::Custom);
    replay->setTitle("重新播放", UIControlStateNormal);
    replay->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    replay->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    replay->layer()->borderColor = UIColor::whiteColor();
    replay->layer()->borderWidth = 1;
    replay->layer()->cornerRadius = 4;
    tip->addSubview(replay);
    mas_makeConstraints(replay, [&](MASConstraintMaker& make) {
        make.centerX().bottom().equalTo(tip);
        make.size().equalTo(CGSizeMake(100, 36));
    });

    auto [top, back] = addPlayerOverlayTopBar(view, "1-2 播放页全屏标题栏返回按钮");

    // The subview tree owns these parts, so the references are weak and must be locked before use.
    view->topView = top;
    view->bigTipView = tip;
    view->replayButton = replay;
    // Without an owner the view is still built and returned; only the outlets are left
    // unconnected.
    if (owner) {
        owner->setOutlet("playerReplayView", view);
        owner->setOutlet("replayViewBackButton", back);
    }
    return {view};
}

const UINibRegistration playerReplayViewNib(QVPlayerReplayView::kNibName, buildPlayerReplayView);

}  // namespace
