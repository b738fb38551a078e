#pragma once
// The view over the video once the album's last episode has finished: a tip and a replay button, with a
// top bar (holding a back button) that shows only in landscape. Made from the interface file
// "QVPlayerReplayView", which connects the owner's "playerReplayView" and "replayViewBackButton".

#include <memory>

#include "platform/uikit/UIButton.h"

class QVPlayerReplayView : public UIView {
  public:
    static constexpr const char* kNibName = "QVPlayerReplayView";

    explicit QVPlayerReplayView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "QVPlayerReplayView"; }

    std::weak_ptr<UIView> topView;
    std::weak_ptr<UIView> bigTipView;
    std::weak_ptr<UIButton> replayButton;
};
