#pragma once
// The older movie-player controller: a platform movie player holding one overlay layer of each kind and
// the hooks its layers and a host would call. It is a skeleton the system keeps but no screen creates: every
// hook, and its own play, pause and stop, does nothing.

#include <memory>
#include <string>

#include "platform/mediaplayer/MPMoviePlayerController.h"
#include "platform/uikit/Geometry.h"

class QVPlayerNavigationLayer;
class QVPlayerControlLayer;
class QVPlayerLoadingLayer;
class QVPlayerGestureLayer;
class QVPlayerLockLayer;
class QVPlayerAdditionalLayer;
class QVPlayerIndicatorLayer;
class QVPlayerWarningLayer;
class QVPlayerErrorLayer;
class QVPlayerFinishedLayer;
class QVPlayerEpisodesLayer;

class QVPlayerController : public MPMoviePlayerController {
  public:
    static std::shared_ptr<QVPlayerController> initWithContentURL(const std::string& url);
    static std::shared_ptr<QVPlayerController> init() { return initWithContentURL(std::string()); }

    void updatePlayerFrame(const CGRect&) {}
    void setTitle(const std::string&) {}
    void playURLWithVideoURL(const std::string&) {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    void playNext() {}
    void seekTo(double) {}
    void navigationPressed() {}
    void additionalPressed() {}
    void episodesPressed() {}
    void episodePressed(long) {}
    void fullscreen() {}
    void inlinescreen() {}
    void screenTaped() {}
    void willSetBrightness() {}
    void didSetBrightness() {}
    void willSetVolume() {}
    void didSetVolume() {}
    void willSetPlayhead() {}
    void didSetPlayhead() {}
    void lockPressed() {}
    void unlockPressed() {}
    void warningPlayPressed() {}
    void replayPressed() {}
    void sharePressed() {}

  protected:
    using MPMoviePlayerController::MPMoviePlayerController;

  private:
    std::shared_ptr<QVPlayerNavigationLayer> navigationLayer_;
    std::shared_ptr<QVPlayerControlLayer> controlLayer_;
    std::shared_ptr<QVPlayerLoadingLayer> loadingLayer_;
    std::shared_ptr<QVPlayerGestureLayer> gestureLayer_;
    std::shared_ptr<QVPlayerLockLayer> lockLayer_;
    std::shared_ptr<QVPlayerAdditionalLayer> additionalLayer_;
    std::shared_ptr<QVPlayerIndicatorLayer> indicatorLayer_;
    std::shared_ptr<QVPlayerWarningLayer> warningLayer_;
    std::shared_ptr<QVPlayerErrorLayer> errorLayer_;
    std::shared_ptr<QVPlayerFinishedLayer> finishedLayer_;
    std::shared_ptr<QVPlayerEpisodesLayer> episodesLayer_;
};
