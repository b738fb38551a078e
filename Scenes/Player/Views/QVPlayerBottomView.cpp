/*
 * Builds the bar's buttons and seek slider once and then switches between two layouts by hiding
 * buttons and re-pinning the slider. Setup adds the subviews, sets the constraints shared by both
 * sizes and ends in the half-size layout. After that the setters change icons, titles and
 * visibility, while playback itself is untouched. A tap on the resolution button travels through a
 * weak reference to the bar, then a check on the player screen, and leaves as a notification.
 */
#include "Scenes/Player/Views/QVPlayerBottomView.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/Views/QVResolutionTitle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/layout/MASConstraint.h"

// The icons are loaded here because setup already reads pauseIcon_, and setPlay and setPause reuse
// the same four images on each change.
QVPlayerBottomView::QVPlayerBottomView(CGRect frame) : UIView(frame) {
    playIcon_ = imageWithName("6-1-2 全屏播放控制栏播放icon");
    playIconH_ = imageWithName("6-1-2 全屏播放控制栏播放高亮icon");
    pauseIcon_ = imageWithName("6-2-4 播放器暂停icon");
    pauseIconH_ = imageWithName("6-2-4 播放器暂停高亮icon");
}

// Creation is in two steps: setup uses shared_from_this, so it can't run inside the constructor
// and has to wait until the shared_ptr exists.
std::shared_ptr<QVPlayerBottomView> QVPlayerBottomView::initWithPlayer(
    const std::shared_ptr<QVPlayerScreenLink>& player) {
    auto bar = std::make_shared<QVPlayerBottomView>(CGRectZero);
    bar->player = player;
    bar->setup();
    return bar;
}

// The player reference stays empty, so showResolutionPopMenu returns without posting until someone
// assigns a player.
std::shared_ptr<QVPlayerBottomView> QVPlayerBottomView::initWithCoder() {
    auto bar = std::make_shared<QVPlayerBottomView>(CGRectMake(0, 0, 375, 44));
    bar->setup();
    return bar;
}

void QVPlayerBottomView::setup() {
    setBackgroundColor(UIColor::clearColor());
    // One plain colour image serves as the pressed background of all five buttons.
    auto pressed = imageWithColor(*UIColor::colorWithHexString("#c5242b"), CGSizeMake(60, 44));

    playPauseButton = UIButton::buttonWithType(UIButtonType::Custom);
    // The bar starts with the pause icon, as if the video were playing; call setPause if it is
    // not.
    playPauseButton->setImage(pauseIcon_, UIControlStateNormal);
    playPauseButton->setImage(pauseIcon_, UIControlStateHighlighted);
    playPauseButton->setBackgroundImage(pressed, UIControlStateHighlighted);
    addSubview(playPauseButton);

    rotateButton = UIButton::buttonWithType(UIButtonType::Custom);
    rotateButton->setImage(imageWithName("6-2-4 播放器全屏icon"), UIControlStateNormal);
    rotateButton->setImage(imageWithName("6-2-4 播放器全屏icon"), UIControlStateHighlighted);
    rotateButton->setBackgroundImage(pressed, UIControlStateHighlighted);
    addSubview(rotateButton);

    nextEpisodeButton = UIButton::buttonWithType(UIButtonType::Custom);
    nextEpisodeButton->setImage(imageWithName("6-1-2 全屏播放控制栏下一集icon"), UIControlStateNormal);
    nextEpisodeButton->setImage(imageWithName("6-1-2 全屏播放控制栏下一集icon"), UIControlStateHighlighted);
    nextEpisodeButton->setImage(imageWithName("6-1-2 全屏播放控制栏下一集不可点icon"),
                                UIControlStateDisabled);
    nextEpisodeButton->setBackgroundImage(pressed, UIControlStateHighlighted);
    addSubview(nextEpisodeButton);
    // This button and the two list buttons belong to the full-size layout; remakeForFullSize
    // reveals them.
    nextEpisodeButton->setHidden(true);

    episodeListButton = UIButton::buttonWithType(UIButtonType::Custom);
    episodeListButton->setTitle("剧集", UIControlStateNormal);
    episodeListButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateNormal);
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateHighlighted);
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateDisabled);
    episodeListButton->setBackgroundImage(pressed, UIControlStateHighlighted);
    addSubview(episodeListButton);
    episodeListButton->setHidden(true);

    resolutionListButton = UIButton::buttonWithType(UIButtonType::Custom);
    // The bar owns the button and the button owns this closure, so capturing a strong pointer
    // would form a cycle and the bar would never be freed.
    std::weak_ptr<QVPlayerBottomView> weak = std::static_pointer_cast<QVPlayerBottomView>(shared_from_this());
    resolutionListButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto bar = weak.lock()) {
                bar->showResolutionPopMenu();
            }
        },
        UIControlEventTouchUpInside, "showResolutionPopMenu:");
    resolutionListButton->setTitle("清晰度", UIControlStateNormal);
    resolutionListButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    resolutionListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateNormal);
    resolutionListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateHighlighted);
    resolutionListButton->setTitleColor(UIColor::colorWithHexString("#c5242b"), UIControlStateSelected);
    resolutionListButton->setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateDisabled);
    resolutionListButton->setBackgroundImage(pressed, UIControlStateHighlighted);
    addSubview(resolutionListButton);

    sliderProgressBar = QVVideoSlideProgressBar::create(CGRectZero);
    sliderProgressBar->setBackgroundColor(UIColor::clearColor());
    addSubview(sliderProgressBar);
    // Zero duration and zero buffering give the slider a defined empty state until real values
    // arrive.
    sliderProgressBar->setVideoDuration(0);
    sliderProgressBar->setBufferingPercent(0);
    sliderProgressBar->setNeedsLayout();

    // The subviews must all be in the bar before this point, since the constraints tie them to the
    // bar and to each other. The half-size step then pins the slider between buttons that the
    // common step has placed.
    makeForCommonSize();
    remakeForHalfSize();
}

// Changes the flag and the rotate button, not the layout; remakeForHalfSize or remakeForFullSize
// has to be called as well. In the full layout the rotate button would otherwise overlap the
// episode button, as both are pinned to the right edge.
void QVPlayerBottomView::setIsFullscreen(bool fullscreen) {
    isFullscreen_ = fullscreen;
    rotateButton->setHidden(fullscreen);
}

// An empty optional is accepted and passed on, so QVResolutionTitle chooses the text for "no
// resolution" too. Only the normal title is set, which UIKit also uses for states that have no
// title of their own.
void QVPlayerBottomView::setCurrentResolution(std::optional<QVResolution> resolution) {
    currentResolution_ = resolution;
    resolutionListButton->setTitle(QVResolutionTitle(resolution), UIControlStateNormal);
}

// Paints the translucent backdrop, needed because the view's background is clear. The line is
// centred on y = 0.5 with width 1, so it fills exactly the top point of the bar.
void QVPlayerBottomView::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setFillColor(UIColor(0, 0, 0, 0.7));
    context->fillRect(rect);
    context->setLineWidth(1);
    context->setStrokeColor(*UIColor::colorWithHexString("#222222", 0.8));
    context->strokeLine(CGPointMake(0, 0.5), CGPointMake(rect.size.width, 0.5));
}

// Sets both states together; changing just one would make the icon flip to the opposite meaning
// while the button is pressed.
void QVPlayerBottomView::setPlay() {
    playPauseButton->setImage(pauseIcon_, UIControlStateNormal);
    playPauseButton->setImage(pauseIconH_, UIControlStateHighlighted);
}

void QVPlayerBottomView::setPause() {
    playPauseButton->setImage(playIcon_, UIControlStateNormal);
    playPauseButton->setImage(playIconH_, UIControlStateHighlighted);
}

// Posts only while the player screen is alive and has a resolution fetcher; otherwise the tap does
// nothing. The bar passes just the notification's name, so a listener must find the resolutions
// itself.
void QVPlayerBottomView::showResolutionPopMenu() {
    auto screen = player.lock();
    if (!screen || !screen->hasResolutionFetcher()) {
        return;
    }
    NotificationCenter::defaultCenter().postNotificationName(kShowResolutionListNotification);
}

// Run once, from setup: mas_makeConstraints adds to the existing constraints, so a second call
// would install duplicates. The size-dependent slider is left out for that reason and handled with
// mas_remakeConstraints.
void QVPlayerBottomView::makeForCommonSize() {
    auto self = shared_from_this();
    mas_makeConstraints(playPauseButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.left().equalTo(mas_left(self));
        make.width().equalTo(44.0);
        make.height().equalTo(44.0);
    });
    mas_makeConstraints(rotateButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.right().equalTo(mas_right(self));
        make.width().equalTo(44.0);
        make.height().equalTo(44.0);
    });
    mas_makeConstraints(nextEpisodeButton, [&](MASConstraintMaker& make) {
        // Shifting the centre by one button width puts this button directly beside play: play
        // covers x 0 to 44, this one 44 to 88.
        make.center().equalTo(playPauseButton).centerOffset(CGPointMake(44, 0));
        make.size().equalTo(playPauseButton);
    });
    mas_makeConstraints(episodeListButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(self));
        make.top().equalTo(mas_top(self));
        make.width().equalTo(60.0);
        make.height().equalTo(44.0);
    });
    mas_makeConstraints(resolutionListButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_left(episodeListButton));
        make.top().equalTo(mas_top(self));
        make.width().equalTo(60.0);
        make.height().equalTo(44.0);
    });
}

// Remaking drops the slider's earlier constraints first; keeping both sets would tie its edges to
// two different neighbours. In a bar 375 wide the slider runs from 46 to 329.
void QVPlayerBottomView::remakeForHalfSize() {
    nextEpisodeButton->setHidden(true);
    episodeListButton->setHidden(true);
    resolutionListButton->setHidden(true);
    auto self = shared_from_this();
    mas_remakeConstraints(sliderProgressBar, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.bottom().equalTo(mas_bottom(self));
        make.left().equalTo(mas_right(playPauseButton)).offset(2);
        make.right().equalTo(mas_left(rotateButton)).offset(-2);
    });
}

// In a bar 667 wide the episode button starts at 607 and the resolution button at 547, so the
// slider runs from 90 to 545.
void QVPlayerBottomView::remakeForFullSize() {
    nextEpisodeButton->setHidden(false);
    episodeListButton->setHidden(false);
    resolutionListButton->setHidden(false);
    auto self = shared_from_this();
    mas_remakeConstraints(sliderProgressBar, [&](MASConstraintMaker& make) {
        // Starts one point down, below the line that drawRect paints along the top.
        make.top().equalTo(mas_top(self)).offset(1);
        make.bottom().equalTo(mas_bottom(self));
        make.left().equalTo(mas_right(nextEpisodeButton)).offset(2);
        make.right().equalTo(mas_left(resolutionListButton)).offset(-2);
    });
}
