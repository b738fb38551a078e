#pragma once
// The control bar along the lower edge of the video: play/pause, rotate, next episode, episode list,
// resolution list and the seek bar, in a half-screen and a full-screen layout. It owns no playback logic:
// the player screen attaches its actions; the bar's own action asks the screen (by notification) to show
// its resolution list.

#include <memory>
#include <optional>

#include "App/API/QVEnumerations.h"
#include "Scenes/Player/Views/QVPlayerScreenLink.h"
#include "Scenes/Player/Views/QVPlayerSizeProtocols.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/uikit/UIButton.h"

inline constexpr const char* kShowResolutionListNotification = "com.Tovik.showResolutionListNotify";

class QVPlayerBottomView : public UIView,
                           public QVPlayerCommonSize,
                           public QVPlayerHalfSize,
                           public QVPlayerFullSize {
  public:
    // The bar of a player screen (held weakly), in its half-screen layout.
    static std::shared_ptr<QVPlayerBottomView> initWithPlayer(
        const std::shared_ptr<QVPlayerScreenLink>& player);
    // A bar built from an archive: 375 x 44, without a player screen.
    static std::shared_ptr<QVPlayerBottomView> initWithCoder();
    explicit QVPlayerBottomView(CGRect frame);
    std::string className() const override { return "QVPlayerBottomView"; }

    UIButtonPtr playPauseButton;
    UIButtonPtr rotateButton;
    UIImagePtr playIcon() const { return playIcon_; }
    UIImagePtr playIconH() const { return playIconH_; }
    UIImagePtr pauseIcon() const { return pauseIcon_; }
    UIImagePtr pauseIconH() const { return pauseIconH_; }
    UIButtonPtr nextEpisodeButton;
    UIButtonPtr resolutionListButton;
    UIButtonPtr episodeListButton;
    QVVideoSlideProgressBarPtr sliderProgressBar;
    bool isFullscreen() const { return isFullscreen_; }
    void setIsFullscreen(bool fullscreen);
    std::weak_ptr<QVPlayerScreenLink> player;
    const std::optional<QVResolution>& currentResolution() const { return currentResolution_; }
    void setCurrentResolution(std::optional<QVResolution> resolution);

    void setup();
    void drawRect(const CGRect& rect) override;
    // The video plays: a tap pauses.
    void setPlay();
    // The video is paused: a tap plays.
    void setPause();
    void showResolutionPopMenu();

    void makeForCommonSize() override;
    void remakeForHalfSize() override;
    void remakeForFullSize() override;

  private:
    UIImagePtr playIcon_;
    UIImagePtr playIconH_;
    UIImagePtr pauseIcon_;
    UIImagePtr pauseIconH_;
    bool isFullscreen_ = false;
    std::optional<QVResolution> currentResolution_;
};

using QVPlayerBottomViewPtr = std::shared_ptr<QVPlayerBottomView>;
