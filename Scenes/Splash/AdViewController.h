#pragma once
// The start screen, the window's root at every launch. It shows the server's launch picture when one is
// active (fading in over 2 s), else the bundle's looping start video, with the start picture view on top.
// On the first start on an installation that view carries the interest survey and the screen waits for
// the user; otherwise it closes after 1 s (launch picture) or 3 s (video). Closing fades the window over to
// the side-menu container, hands on a URL that arrived meanwhile and, after the fade, a stored shortcut.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Splash/QVInterestsurveyRequest.h"
#include "Scenes/Splash/View/QVStartPictureView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mediaplayer/MPMoviePlayerController.h"
#include "platform/uikit/CAAnimationDelegate.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

class Notification;
class Timer;

class AdViewController : public UIViewController, public CAAnimationDelegate {
  public:
    static constexpr double kPictureDelaySeconds = 1.0;
    static constexpr double kVideoDelaySeconds = 3.0;
    static constexpr double kFadeInSeconds = 2.0;
    static constexpr double kFadeSeconds = 1.5;
    static constexpr const char* kFadeInKey = "ss";
    static constexpr const char* kInterestPageId = "00S002000_2";
    static constexpr const char* kInterestAcode = "3";
    static constexpr const char* kInterestMobPage = "Mob_interest";

    ~AdViewController() override;
    std::string className() const override { return "AdViewController"; }

    MPMoviePlayerControllerPtr moviePlayer;
    QVStartPictureViewPtr aboveMovieView;
    UIImageViewPtr ueStartImgV;
    std::shared_ptr<QVInterestsurveyRequest> interestRequest;
    std::optional<std::string> bucket;
    std::optional<std::string> reid;
    std::shared_ptr<QVSetinterestsurveyRequest> choosingRequest;

    void viewDidLoad() override;
    // Video mode; without the bundle's start video there is nothing to play and the view shows alone.
    void addMoviePlayer();
    void addAboveView();
    void setUEStartImg();
    void playbackStateChanged(const Notification& notification);
    void closeLaunchView();
    void animationDidStop(CAAnimation& animation, bool finished) override;
    void removeMoviePlayer();

  private:
    std::weak_ptr<AdViewController> weakSelf();
    void surveyReplied(const std::any& model, const std::shared_ptr<Error>& error);
    void surveyCompleted(const std::optional<std::vector<QVInterestsurveyItemModelPtr>>& chosen);
    void sendChoice(const std::vector<QVInterestsurveyItemModelPtr>& chosen);

    std::vector<NotificationCenter::Token> observers_;
    std::shared_ptr<Timer> timer_;
    bool closed_ = false;
};
