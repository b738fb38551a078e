#pragma once
// The movie player's full cover: black with a centred panel holding a two-line message and an outlined play
// button (a cellular warning, or a no-network message without the button).

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

class UILabel;

class QVMoviePlayerWarningLayer : public QVMoviePlayerLayer {
  public:
    std::shared_ptr<UIView> panelView;
    std::shared_ptr<UILabel> messageLabel;
    std::shared_ptr<UIButton> playButton;

    void setup() override;
    // Covers `frame` and keeps the panel in its middle.
    void updateFrame(const CGRect& frame) override;
};
