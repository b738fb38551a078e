#pragma once
// The layer that shows a player's picture; a view backed by it hands the player over through the layer.
// It sits with the other layers because it is one; the player it shows sits beneath, with the media.

#include <memory>
#include <optional>
#include <string>

#include "platform/avfoundation/AVPlayer.h"
#include "platform/uikit/CALayer.h"

class AVPlayerLayer : public CALayer {
  public:
    const AVPlayerPtr& player() const { return player_; }
    void setPlayer(AVPlayerPtr player) { player_ = std::move(player); }

    // How the video is placed in the layer's bounds (AVLayerVideoGravity...).
    std::string videoGravity = AVLayerVideoGravityResizeAspect;

    // The picture of the player's current item at its current time for `width` x `height` pixels, decoded
    // now (the drawing asks for it when it paints); empty without one.
    std::optional<AVVideoPicture> currentPicture(int width, int height) const {
        if (!player_ || !player_->currentItem()) {
            return std::nullopt;
        }
        return player_->currentItem()->copyPictureAtCurrentTime(width, height, videoGravity);
    }

  private:
    AVPlayerPtr player_;
};
