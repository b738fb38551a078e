#pragma once
// The component player's bottom bar: play/pause, next episode, episode list, rotate, and the slide progress
// bar between them; it wires no actions, its owner does.

#include "Scenes/Player/Legacy/QVBaseComponent.h"
#include "platform/uikit/UIButton.h"

class QVVideoSlideProgressBar;

class QVPlayerBottomBar : public QVBaseComponent {
  public:
    static std::shared_ptr<QVPlayerBottomBar> create(CGRect frame = CGRectZero);
    // A bar as an archive gives it: 375 x 44, reading nothing from the archive.
    static std::shared_ptr<QVPlayerBottomBar> createFromArchive();
    std::string className() const override { return "QVPlayerBottomBar"; }

    std::shared_ptr<UIButton> playPauseButton;
    std::shared_ptr<UIButton> rotateButton;
    const UIImagePtr& playIcon() const { return playIcon_; }
    const UIImagePtr& pauseIcon() const { return pauseIcon_; }
    std::shared_ptr<UIButton> nextEpisodeButton;
    std::shared_ptr<UIButton> episodeListButton;
    std::shared_ptr<QVVideoSlideProgressBar> sliderProgressBar;
    bool isFullscreen() const { return isFullscreen_; }
    // Shows the rotate button's picture for returning to half size (true) or for going full screen.
    void setIsFullscreen(bool fullscreen);

    void setup();
    void setupUI() { makeForCommonSize(); }
    void drawRect(const CGRect& rect) override;
    // While playing, the button offers pause.
    void setPlay();
    void setPause();
    void makeForCommonSize();
    void remakeForFullSize() override;
    void remakeForHalfSize() override;

  protected:
    explicit QVPlayerBottomBar(CGRect frame);

  private:
    UIImagePtr playIcon_;
    UIImagePtr pauseIcon_;
    bool isFullscreen_ = false;
};
