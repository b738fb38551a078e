#pragma once
// The title bar over a video, as both player families lay it out: background, back button, title and more
// button, in the half-size look (no buttons) or the full-screen look. The two families differ only in how
// far the half-size title stands from the back button.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

struct QVPlayerTitleBarParts {
    std::shared_ptr<UIView> bar;
    std::shared_ptr<UIImageView> background;
    std::shared_ptr<UIButton> backButton;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UIButton> moreButton;
};

namespace player_title_bar {

// The constraints both looks share; once, when the bar is made.
void makeCommon(const QVPlayerTitleBarParts& parts);
void remakeForHalfSize(const QVPlayerTitleBarParts& parts, double titleGap);
void remakeForFullSize(const QVPlayerTitleBarParts& parts);

}  // namespace player_title_bar
