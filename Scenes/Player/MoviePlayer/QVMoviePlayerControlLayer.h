#pragma once
// The movie player's bottom bar: play or pause, next episode, episodes, full-screen or normal-screen, and the
// time slider with the current time and the duration. It connects no actions: the movie player does.

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

class UILabel;
class QVTimeSlider;

class QVMoviePlayerControlLayer : public QVMoviePlayerLayer {
  public:
    const UIColorPtr& disableTitleColor() const { return disableTitleColor_; }
    const UIColorPtr& trackColor() const { return trackColor_; }

    std::shared_ptr<UIView> topLine;
    std::shared_ptr<UIButton> playButton;
    std::shared_ptr<UIButton> pauseButton;
    std::shared_ptr<UIButton> nextButton;
    std::shared_ptr<UIButton> episoButton;
    std::shared_ptr<UIButton> fullscreenButton;
    std::shared_ptr<UIButton> normalscreenButton;
    std::shared_ptr<UILabel> playbackTimeLabel;
    std::shared_ptr<UILabel> durationLabel;
    std::shared_ptr<QVTimeSlider> playbackTimeSlider;

    void setup() override;
    void updateFrame(const CGRect& frame) override;
    // Playing shows the pause button, otherwise the play button.
    void setPlayingState(bool playing);
    // Full screen shows next, episodes and normal-screen; half size the full-screen button.
    void setFullscreen(bool full);
    // Enables the episodes button.
    void setCanPlayNext(bool can);

  private:
    UIColorPtr disableTitleColor_ = UIColor::colorWithHexString("#666666");
    UIColorPtr trackColor_ = UIColor::colorWithWhite(1, 0.2);
};
