#include "Scenes/Player/MoviePlayer/QVMoviePlayerControlLayer.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/MoviePlayer/QVTimeSlider.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace {
constexpr double kControlGap = 10;

std::shared_ptr<UILabel> controlTimeLabel(NSTextAlignment alignment) {
    auto font = UIFont::systemFontOfSize(11);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 4.5, 50, font->lineHeight()));
    label->setText("00:00");
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->textAlignment = alignment;
    return label;
}

void moveX(UIView& view, double x) {
    auto frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}
}  // namespace

void QVMoviePlayerControlLayer::setup() {
    layerView->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    topLine = std::make_shared<UIView>(CGRectMake(0, 0, 1, 1));
    topLine->setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
    addSubview(topLine);

    playButton = createHighlightBackgroundButton(imageWithName("6-1-2 全屏播放控制栏播放icon"));
    addSubview(playButton);
    layerView->setFrame(playButton->frame());
    double height = playButton->frame().size.height;

    pauseButton = createHighlightBackgroundButton(imageWithName("6-2-4 播放器暂停icon"));
    addSubview(pauseButton);

    nextButton = createHighlightBackgroundButton(imageWithName("6-1-2 全屏播放控制栏下一集icon"));
    nextButton->setImage(imageWithName("6-1-2 全屏播放控制栏下一集不可点icon"), UIControlStateDisabled);
    moveX(*nextButton, playButton->frame().size.width);
    addSubview(nextButton);

    episoButton = UIButton::buttonWithType(UIButtonType::Custom);
    episoButton->setFrame(CGRectMake(0, 0, 60, height));
    episoButton->setTitle("剧集", UIControlStateNormal);
    episoButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    episoButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    episoButton->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    episoButton->setTitleColor(disableTitleColor_, UIControlStateDisabled);
    episoButton->setBackgroundImage(imageWithColor(*tintColor(), CGSizeMake(60, height)),
                                    UIControlStateHighlighted);
    addSubview(episoButton);

    fullscreenButton = createHighlightBackgroundButton(imageWithName("6-2-4 播放器全屏icon"));
    addSubview(fullscreenButton);
    normalscreenButton = createHighlightBackgroundButton(imageWithName("6-1-2 全屏播放控制栏半屏icon"));
    addSubview(normalscreenButton);

    playbackTimeSlider = std::make_shared<QVTimeSlider>(CGRectMake(0, 0, 100, height));
    playbackTimeSlider->setThumbImage(imageWithName("滑块"), UIControlStateNormal);
    playbackTimeSlider->setThumbImage(imageWithName("滑块点击态"), UIControlStateHighlighted);
    playbackTimeSlider->setMaximumTrackImage(imageWithColor(*trackColor_, CGSizeMake(10, 4)),
                                             UIControlStateNormal);
    playbackTimeSlider->setMinimumTrackImage(imageWithColor(*tintColor(), CGSizeMake(10, 4)),
                                             UIControlStateNormal);
    addSubview(playbackTimeSlider);

    playbackTimeLabel = controlTimeLabel(NSTextAlignment::Left);
    addSubview(playbackTimeLabel);
    durationLabel = controlTimeLabel(NSTextAlignment::Right);
    addSubview(durationLabel);
}

void QVMoviePlayerControlLayer::updateFrame(const CGRect& r) {
    layerView->setFrame(r);
    auto line = topLine->frame();
    line.size.width = r.size.width;
    topLine->setFrame(line);

    double s = r.size.width - fullscreenButton->frame().size.width;
    moveX(*fullscreenButton, s);
    normalscreenButton->setFrame(fullscreenButton->frame());
    moveX(*episoButton, s - episoButton->frame().size.width);

    double left =
        CGRectGetMaxX(nextButton->isHidden() ? playButton->frame() : nextButton->frame()) + kControlGap;
    double right = (episoButton->isHidden() ? s : s - episoButton->frame().size.width) - kControlGap;
    double width = right - left;
    if (fullscreenButton->isHidden() && normalscreenButton->isHidden()) {
        width += fullscreenButton->frame().size.width;
    }
    auto slider = playbackTimeSlider->frame();
    slider.origin.x = left;
    slider.size.width = width;
    playbackTimeSlider->setFrame(slider);
    moveX(*playbackTimeLabel, left);
    moveX(*durationLabel, CGRectGetMaxX(slider) - durationLabel->frame().size.width);
}

void QVMoviePlayerControlLayer::setPlayingState(bool playing) {
    pauseButton->setHidden(!playing);
    playButton->setHidden(playing);
}

void QVMoviePlayerControlLayer::setFullscreen(bool full) {
    nextButton->setHidden(!full);
    episoButton->setHidden(!full);
    normalscreenButton->setHidden(!full);
    fullscreenButton->setHidden(full);
    updateFrame(layerView->frame());
}

void QVMoviePlayerControlLayer::setCanPlayNext(bool can) {
    episoButton->setEnabled(can);
}
