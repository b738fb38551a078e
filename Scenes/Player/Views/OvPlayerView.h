#pragma once
// The view that shows a player's picture: backed by a player layer, black behind the video. Its player is
// the layer's.

#include <memory>

#include "platform/uikit/AVPlayerLayer.h"
#include "platform/uikit/UIView.h"

class OvPlayerView : public UIView {
  public:
    explicit OvPlayerView(CGRect frame = CGRectZero);
    std::string className() const override { return "OvPlayerView"; }
    std::shared_ptr<CALayer> layerClass() const override { return std::make_shared<AVPlayerLayer>(); }

    AVPlayerLayer& playerLayer() const { return static_cast<AVPlayerLayer&>(*layer()); }
    AVPlayerPtr player() const { return playerLayer().player(); }
    void setPlayer(AVPlayerPtr player) { playerLayer().setPlayer(std::move(player)); }
};

using OvPlayerViewPtr = std::shared_ptr<OvPlayerView>;
