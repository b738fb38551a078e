#pragma once
// The error view laid over the picture when playback stops on the wrapper's "time out", with a button that
// tries again: its upper part
// shows only while the view is as wide as the screen's longer side (full size in landscape). Made from
// the interface file "QVPlayerTimeoutView", which connects the owner's "timeoutView" and
// "timeoutBackButton".

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class QVPlayerTimeoutView : public UIView {
  public:
    static constexpr const char* kNibName = "QVPlayerTimeoutView";

    explicit QVPlayerTimeoutView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "QVPlayerTimeoutView"; }

    std::weak_ptr<UIView> topView;
    // Asks for the episode again.
    std::weak_ptr<UIButton> replayButton;
    void layoutSubviews() override;
};
