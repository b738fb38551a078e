#pragma once
// The component player view: the picture of a player wrapper with a top bar and a bottom bar over it,
// passing the full-size and half-size requests to the bars (top bar first).

#include <memory>

#include "Scenes/Player/Legacy/QVPlayerComposite.h"

class OvPlayer;
class QVPlayerBottomBar;
class QVPlayerTopBar;
class URL;

class QVPlayerView : public QVPlayerComposite {
  public:
    static std::shared_ptr<QVPlayerView> create(CGRect frame = CGRectZero);
    std::string className() const override { return "QVPlayerView"; }

    std::shared_ptr<OvPlayer> player;
    const std::shared_ptr<QVPlayerTopBar>& topBar() const { return topBar_; }
    const std::shared_ptr<QVPlayerBottomBar>& bottomBar() const { return bottomBar_; }

    // Adds and places the bars.
    void setupUI();
    // A new player for the address, its picture added in front of everything, playing.
    void playURL(const URL& url);

  protected:
    explicit QVPlayerView(CGRect frame);

  private:
    std::shared_ptr<QVPlayerTopBar> topBar_;
    std::shared_ptr<QVPlayerBottomBar> bottomBar_;
};
