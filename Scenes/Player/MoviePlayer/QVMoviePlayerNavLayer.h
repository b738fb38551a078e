#pragma once
// The movie player's title bar: back button, title, more button and a thin line along its bottom edge;
// shown only in full screen. The movie player connects what the buttons do.

#include "Scenes/Player/MoviePlayer/QVMoviePlayerLayer.h"

class UILabel;

class QVMoviePlayerNavLayer : public QVMoviePlayerLayer {
  public:
    std::shared_ptr<UIView> bottomLine;
    std::shared_ptr<UIButton> navButton;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UIButton> moreButton;

    void setup() override;
    void updateFrame(const CGRect& frame) override;
    // The more button shows the open-menu icon while true.
    void setShowmoreState(bool shown);
};
