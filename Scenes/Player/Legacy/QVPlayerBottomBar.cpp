#include "Scenes/Player/Legacy/QVPlayerBottomBar.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {
constexpr double kBarButtonSide = 44;
constexpr double kEpisodeListWidth = 60;

void setBothImages(UIButton& button, const UIImagePtr& image) {
    button.setImage(image, UIControlStateNormal);
    button.setImage(image, UIControlStateHighlighted);
}
}  // namespace

QVPlayerBottomBar::QVPlayerBottomBar(CGRect frame)
    : QVBaseComponent(frame),
      playIcon_(imageWithName("6-1-2 全屏播放控制栏播放icon")),
      pauseIcon_(imageWithName("6-2-4 播放器暂停icon")) {}

std::shared_ptr<QVPlayerBottomBar> QVPlayerBottomBar::create(CGRect frame) {
    std::shared_ptr<QVPlayerBottomBar> bar(new QVPlayerBottomBar(frame));
    bar->setup();
    return bar;
}

std::shared_ptr<QVPlayerBottomBar> QVPlayerBottomBar::createFromArchive() {
    return create(CGRectMake(0, 0, 375, 44));
}

void QVPlayerBottomBar::setup() {
    auto highlight = imageWithColor(*UIColor::colorWithHexString("#c5242b"), CGSizeMake(60, 44));
    auto button = [&] {
        auto made = UIButton::buttonWithType(UIButtonType::Custom);
        made->setBackgroundImage(highlight, UIControlStateHighlighted);
        return made;
    };
    playPauseButton = button();
    setBothImages(*playPauseButton, pauseIcon_);
    addSubview(playPauseButton);

    rotateButton = button();
    setBothImages(*rotateButton, imageWithName("6-2-4 播放器全屏icon"));
    addSubview(rotateButton);

    nextEpisodeButton = button();
    setBothImages(*nextEpisodeButton, imageWithName("6-1-2 全屏播放控制栏下一集icon"));
    nextEpisodeButton->setImage(imageWithName("6-1-2 全屏播放控制栏下一集不可点icon"),
                                UIControlStateDisabled);
    addSubview(nextEpisodeButton);
    nextEpisodeButton->setHidden(true);

    episodeListButton = button();
    episodeListButton->setTitle("剧集", UIControlStateNormal);
    episodeListButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateNormal);
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateHighlighted);
    episodeListButton->setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateDisabled);
    addSubview(episodeListButton);
    episodeListButton->setHidden(true);

    sliderProgressBar = QVVideoSlideProgressBar::create(CGRectZero);
    sliderProgressBar->setBackgroundColor(UIColor::clearColor());
    addSubview(sliderProgressBar);
    sliderProgressBar->setVideoDuration(0);
    sliderProgressBar->setBufferingPercent(0);
}

void QVPlayerBottomBar::makeForCommonSize() {
    auto self = shared_from_this();
    mas_makeConstraints(playPauseButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.left().equalTo(mas_left(self));
        make.width().equalTo(kBarButtonSide);
        make.height().equalTo(kBarButtonSide);
    });
    mas_makeConstraints(rotateButton, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self));
        make.right().equalTo(mas_right(self));
        make.width().equalTo(kBarButtonSide);
        make.height().equalTo(kBarButtonSide);
    });
    mas_makeConstraints(nextEpisodeButton, [&](MASConstraintMaker& make) {
        make.center().equalTo(playPauseButton).centerOffset(CGPointMake(kBarButtonSide, 0));
        make.size().equalTo(playPauseButton);
    });
    mas_makeConstraints(episodeListButton, [&](MASConstraintMaker& make) {
        make.center().equalTo(rotateButton).centerOffset(CGPointMake(-kBarButtonSide, 0));
        make.width().equalTo(kEpisodeListWidth);
        make.height().equalTo(kBarButtonSide);
    });
}

void QVPlayerBottomBar::setIsFullscreen(bool fullscreen) {
    isFullscreen_ = fullscreen;
    setBothImages(*rotateButton,
                  imageWithName(fullscreen ? "6-1-2 全屏播放控制栏半屏icon" : "6-2-4 播放器全屏icon"));
}

void QVPlayerBottomBar::setPlay() {
    setBothImages(*playPauseButton, pauseIcon_);
}

void QVPlayerBottomBar::setPause() {
    setBothImages(*playPauseButton, playIcon_);
}

void QVPlayerBottomBar::remakeForHalfSize() {
    nextEpisodeButton->setHidden(true);
}

void QVPlayerBottomBar::remakeForFullSize() {
    nextEpisodeButton->setHidden(false);
    episodeListButton->setHidden(false);
    auto self = shared_from_this();
    mas_remakeConstraints(sliderProgressBar, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self)).offset(1).priorityLow();
        make.height().equalTo(kBarButtonSide);
        make.left().equalTo(mas_right(nextEpisodeButton)).offset(2);
        make.right().equalTo(mas_left(episodeListButton)).offset(-2);
    });
}

void QVPlayerBottomBar::drawRect(const CGRect& rect) {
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
