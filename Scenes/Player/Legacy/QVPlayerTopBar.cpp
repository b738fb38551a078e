#include "Scenes/Player/Legacy/QVPlayerTopBar.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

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

void QVPlayerTopBar::makeForCommonSize() {
    auto self = shared_from_this();
    mas_makeConstraints(bgImageView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });
    mas_makeConstraints(backButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.bottom().equalTo(mas_bottom(self));
        make.height().equalTo(44.0);
        make.width().equalTo(44.0).priority(900);
    });
    mas_makeConstraints(moreButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(self));
        make.top().equalTo(mas_top(self)).offset(20).priority(800);
        make.bottom().equalTo(mas_bottom(self));
        make.width().equalTo(44.0).priority(900);
    });
}

void QVPlayerTopBar::remakeForHalfSize() {
    bgImageView->setImage(imageWithName("6-2-4 播放器半屏播放导航背景"));
    backButton->setImage(imageWithName("6-2-4 播放器半屏返回icon"), UIControlStateNormal);
    backButton->setImage(imageWithName("6-2-4 播放器半屏返回点击icon"), UIControlStateHighlighted);
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    auto self = shared_from_this();
    mas_remakeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(backButton)).priority(900);
        make.top().equalTo(mas_top(backButton)).priority(800);
        make.bottom().equalTo(mas_bottom(backButton));
        make.right().equalTo(mas_right(self)).offset(-20).priority(900);
    });
    backButton->setHidden(true);
    moreButton->setHidden(true);
    moreButton->setSelected(false);
}

void QVPlayerTopBar::remakeForFullSize() {
    bgImageView->setImage(imageWithColor(*UIColor::colorWithHexString("#000000", 0.7), CGSizeMake(1, 1)));
    backButton->setImage(imageWithName("1-2 播放页全屏标题栏返回按钮"), UIControlStateNormal);
    backButton->setImage(nullptr, UIControlStateHighlighted);
    titleLabel->setFont(UIFont::systemFontOfSize(16));
    auto self = shared_from_this();
    mas_remakeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(backButton)).priority(900);
        make.top().equalTo(mas_top(backButton)).offset(-3);
        make.bottom().equalTo(mas_bottom(backButton));
        make.right().equalTo(mas_right(self)).offset(-20).priority(900);
    });
    backButton->setHidden(false);
    moreButton->setHidden(false);
}
