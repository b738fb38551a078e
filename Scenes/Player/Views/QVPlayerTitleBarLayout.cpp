/*
 * Lays out a video title bar from a set of parts, with no state of its own. makeCommon places the
 * background and the two buttons once; the two remake functions then switch pictures, font, title
 * constraints and button visibility. They can be called in any order and repeatedly, since each
 * replaces the title's constraints and sets what the other changed.
 */
#include "Scenes/Player/Views/QVPlayerTitleBarLayout.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace player_title_bar {

// Adds constraints without removing earlier ones, so a second call on the same parts would pile up
// duplicates. The parts must already be subviews of the bar.
void makeCommon(const QVPlayerTitleBarParts& parts) {
    const auto& self = parts.bar;
    mas_makeConstraints(parts.background, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });
    mas_makeConstraints(parts.backButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.bottom().equalTo(mas_bottom(self));
        make.height().equalTo(44.0);
        make.width().equalTo(44.0).priority(900);
    });
    mas_makeConstraints(parts.moreButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(self));
        // In a bar 64 points high this gives a button 44 high, from 20 to 64. The lower priority
        // lets the top edge give way when a required constraint conflicts, while the bottom stays
        // pinned.
        make.top().equalTo(mas_top(self)).offset(20).priority(800);
        make.bottom().equalTo(mas_bottom(self));
        make.width().equalTo(44.0).priority(900);
    });
}

void remakeForHalfSize(const QVPlayerTitleBarParts& parts, double titleGap) {
    parts.background->setImage(imageWithName("6-2-4 播放器半屏播放导航背景"));
    parts.backButton->setImage(imageWithName("6-2-4 播放器半屏返回icon"), UIControlStateNormal);
    parts.backButton->setImage(imageWithName("6-2-4 播放器半屏返回点击icon"), UIControlStateHighlighted);
    parts.titleLabel->setFont(UIFont::systemFontOfSize(15));
    const auto& self = parts.bar;
    const auto& back = parts.backButton;
    mas_remakeConstraints(parts.titleLabel, [&](MASConstraintMaker& make) {
        // The hidden back button still takes part in layout: it is 44 wide, so with a gap of 5 the
        // title starts at 49.
        make.left().equalTo(mas_right(back)).offset(titleGap).priority(900);
        make.top().equalTo(mas_top(back)).priority(800);
        make.bottom().equalTo(mas_bottom(back));
        make.right().equalTo(mas_right(self)).offset(-20).priority(900);
    });
    parts.backButton->setHidden(true);
    parts.moreButton->setHidden(true);
    // Clears the open state, so the button does not come back lit in the full-screen look.
    parts.moreButton->setSelected(false);
}

void remakeForFullSize(const QVPlayerTitleBarParts& parts) {
    parts.background->setImage(
        imageWithColor(*UIColor::colorWithHexString("#000000", 0.7), CGSizeMake(1, 1)));
    parts.backButton->setImage(imageWithName("1-2 播放页全屏标题栏返回按钮"), UIControlStateNormal);
    // Removes the half-size pressed picture, which would otherwise still appear on touch.
    parts.backButton->setImage(nullptr, UIControlStateHighlighted);
    parts.titleLabel->setFont(UIFont::systemFontOfSize(16));
    const auto& self = parts.bar;
    const auto& back = parts.backButton;
    mas_remakeConstraints(parts.titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(back)).priority(900);
        // Only the top moves up, so the title is 3 points taller than the button and its centre
        // lies 1.5 points higher.
        make.top().equalTo(mas_top(back)).offset(-3);
        make.bottom().equalTo(mas_bottom(back));
        make.right().equalTo(mas_right(self)).offset(-20).priority(900);
    });
    parts.backButton->setHidden(false);
    parts.moreButton->setHidden(false);
}

}  // namespace player_title_bar
