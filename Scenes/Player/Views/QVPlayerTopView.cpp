/*
 * Assembles the player's title bar and hands all layout to the shared title bar functions. create
 * makes the parts and then runs setup, which adds them, applies the common constraints and ends in
 * the half-screen look.
 */
#include "Scenes/Player/Views/QVPlayerTopView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"

// setup needs a shared owner, because titleBarParts calls shared_from_this; that is why it runs
// here and not in the constructor.
std::shared_ptr<QVPlayerTopView> QVPlayerTopView::create(CGRect frame) {
    auto view = std::make_shared<QVPlayerTopView>(frame);
    view->bgImageView = std::make_shared<UIImageView>();
    view->backButton = UIButton::buttonWithType(UIButtonType::Custom);
    view->titleLabel = std::make_shared<UILabel>();
    view->moreButton = UIButton::buttonWithType(UIButtonType::Custom);
    view->setup();
    return view;
}

void QVPlayerTopView::setup() {
    setBackgroundColor(UIColor::clearColor());
    // The background goes in first so that it lies behind the rest, and the constraints come only
    // after all parts are subviews.
    addSubview(bgImageView);
    addSubview(backButton);
    addSubview(titleLabel);
    titleLabel->setTextColor(UIColor::whiteColor());
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮icon"), UIControlStateNormal);
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮开启icon"), UIControlStateSelected);
    addSubview(moreButton);
    makeForCommonSize();
    remakeForHalfSize();
}

QVPlayerTitleBarParts QVPlayerTopView::titleBarParts() {
    return {shared_from_this(), bgImageView, backButton, titleLabel, moreButton};
}

void QVPlayerTopView::makeForCommonSize() {
    player_title_bar::makeCommon(titleBarParts());
}

void QVPlayerTopView::remakeForHalfSize() {
    player_title_bar::remakeForHalfSize(titleBarParts(), 5);
}

void QVPlayerTopView::remakeForFullSize() {
    player_title_bar::remakeForFullSize(titleBarParts());
}
