#pragma once
// The movie player's seek toast: a small dark box in the middle of the video with a forward or backward
// icon, the target time, the duration and a thin progress line, shown while a drag across the video seeks.

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

class UIImageView;
class UILabel;
class UISlider;

class QVMoviePlayerProgressLayer : public QVMoviePlayerLayer {
  public:
    QVMoviePlayerProgressLayer();

    UIImagePtr forwardsImage;
    UIImagePtr backwordsImage;
    std::shared_ptr<UIImageView> speedImageView;
    std::shared_ptr<UILabel> timeLabel;
    std::shared_ptr<UILabel> durationLabel;
    std::shared_ptr<UISlider> progressSlider;

    void setup() override;
    // The forward icon when true, the backward one otherwise.
    void setFastforwards(bool forwards);
};
