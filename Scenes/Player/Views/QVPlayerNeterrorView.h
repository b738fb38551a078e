#pragma once
// The panel over the video when the network is down or the video cannot be played: a one-line tip in
// the half-screen player, a big tip with a top band (holding the back button) at full-screen width when
// allowed. Made from the interface file "QVPlayerNeterrorView", which connects the owner's
// "playerNeterrorView" and "netErrorBackButton"; the labels tagged 110 and 111 take the message.

#include <memory>

#include "platform/uikit/UILabel.h"

class QVPlayerNeterrorView : public UIView {
  public:
    static constexpr const char* kNibName = "QVPlayerNeterrorView";
    static constexpr long kSmallMessageTag = 110;
    static constexpr long kBigMessageTag = 111;

    explicit QVPlayerNeterrorView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "QVPlayerNeterrorView"; }

    std::weak_ptr<UIView> topView;
    std::weak_ptr<UILabel> smallTipView;
    std::weak_ptr<UIView> bigTipView;
    bool showIcon = true;

    void layoutSubviews() override;
};
