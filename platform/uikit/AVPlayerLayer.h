#pragma once
// The layer that shows a player's picture; a view backed by it hands the player over through the layer.
// It sits with the other layers because it is one; the player it shows sits beneath, with the media.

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
