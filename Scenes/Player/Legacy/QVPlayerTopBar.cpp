#include "Scenes/Player/Legacy/QVPlayerTopBar.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"

std::shared_ptr<QVPlayerTopBar> QVPlayerTopBar::create(CGRect frame) {
    std::shared_ptr<QVPlayerTopBar> bar(new QVPlayerTopBar(frame));
    bar->setup();
    return bar;
}

void QVPlayerTopBar::setup() {
    setBackgroundColor(UIColor::clearColor());
    addSubview(bgImageView);
    addSubview(backButton);
    titleLabel->setTextColor(UIColor::whiteColor());
    addSubview(titleLabel);
    addSubview(moreButton);
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮icon"), UIControlStateNormal);
    moreButton->setImage(imageWithName("1-2 播放页全屏标题栏更多按钮开启icon"), UIControlStateSelected);
    makeForCommonSize();
}

QVPlayerTitleBarParts QVPlayerTopBar::titleBarParts() {
    return {shared_from_this(), bgImageView, backButton, titleLabel, moreButton};
}

void QVPlayerTopBar::makeForCommonSize() {
    player_title_bar::makeCommon(titleBarParts());
}

void QVPlayerTopBar::remakeForHalfSize() {
    player_title_bar::remakeForHalfSize(titleBarParts(), 0);
}

void QVPlayerTopBar::remakeForFullSize() {
    player_title_bar::remakeForFullSize(titleBarParts());
}
