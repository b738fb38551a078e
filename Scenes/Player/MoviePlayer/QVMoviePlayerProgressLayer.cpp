/*
 * Assembles a fixed 150 by 66 box from an icon, two labels side by side and a slider used as a
 * progress line. Both direction icons are loaded in the constructor, so setup can size the image
 * view from one and setFastforwards can swap them without loading again. The labels and the slider
 * start with placeholder contents and are public, to be filled from outside during a seek.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerProgressLayer.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"

namespace {
constexpr double kToastWidth = 150;
constexpr double kToastHeight = 66;
}  // namespace

QVMoviePlayerProgressLayer::QVMoviePlayerProgressLayer()
    : forwardsImage(imageWithName("3-3 全屏播放快进toast快进icon")),
      backwordsImage(imageWithName("3-3 全屏播放快进toast快退icon")) {}

void QVMoviePlayerProgressLayer::setup() {
    layerView->setFrame(CGRectMake(0, 0, kToastWidth, kToastHeight));
    layerView->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    layerView->layer()->cornerRadius = 5;

    speedImageView = std::make_shared<UIImageView>(forwardsImage);
    CGSize icon = forwardsImage->size();
    // Centres the icon across the box: 30 points wide, it starts at x = 60.
    speedImageView->setFrame(CGRectMake((kToastWidth - icon.width) / 2, 10, icon.width, icon.height));
    addSubview(speedImageView);

    auto font = UIFont::systemFontOfSize(12);
    // Gives 70, where the right-aligned time ends. The duration starts at 73 and is 150 - 70 - 5 =
    // 75 wide, ending at 148, so the two read as one text around the middle.
    double half = kToastWidth / 2 - 5;
    timeLabel = std::make_shared<UILabel>(CGRectMake(0, kToastHeight / 2 + 5, half, font->lineHeight()));
    timeLabel->setTextColor(tintColor());
    timeLabel->setFont(font);
    timeLabel->setText("00:00:00");
    timeLabel->textAlignment = NSTextAlignment::Right;
    addSubview(timeLabel);

    durationLabel = std::make_shared<UILabel>(
        CGRectMake(half + 3, kToastHeight / 2 + 5, kToastWidth - half - 5, font->lineHeight()));
    durationLabel->setTextColor(UIColor::whiteColor());
    durationLabel->setFont(font);
    durationLabel->setText("/ 00:00:00");
    addSubview(durationLabel);

    // Hangs below the labels: with a line height of 14 they span y 38 to 52, and the line runs
    // from 57 to 59 inside the 66-point box. A larger font pushes it towards the bottom edge.
    progressSlider = std::make_shared<UISlider>(
        CGRectMake((kToastWidth - 130) / 2, CGRectGetMaxY(durationLabel->frame()) + 5, 130, 2));
    // A clear thumb hides the knob, which leaves just the two coloured tracks visible.
    progressSlider->setThumbImage(imageWithColor(*UIColor::clearColor(), CGSizeMake(2, 2)),
                                  UIControlStateNormal);
    progressSlider->setMaximumTrackImage(imageWithColor(*UIColor::colorWithWhite(1, 0.2), CGSizeMake(2, 2)),
                                         UIControlStateNormal);
    progressSlider->setMinimumTrackImage(imageWithColor(*tintColor(), CGSizeMake(2, 2)),
                                         UIControlStateNormal);
    addSubview(progressSlider);
}

void QVMoviePlayerProgressLayer::setFastforwards(bool forwards) {
    // The image view keeps the frame taken from the forward icon, so both icons should have the
    // same size.
    speedImageView->setImage(forwards ? forwardsImage : backwordsImage);
}
