#pragma once
// The layer that shows a player's picture; a view backed by it hands the player over through the layer.
// Only views use it, so it lives in its header alone.

#include <memory>

#include "platform/avfoundation/AVPlayer.h"
#include "platform/uikit/CALayer.h"

class AVPlayerLayer : public CALayer {
  public:
    const AVPlayerPtr& player() const { return player_; }
    void setPlayer(AVPlayerPtr player) { player_ = std::move(player); }

  private:
    AVPlayerPtr player_;
};
