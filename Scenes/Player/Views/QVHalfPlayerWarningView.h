#pragma once
// The view over the video when the network turns cellular: a line that says play will cost mobile data, a
// button that plays on anyway, and a back button on a top bar that shows only while the view is as wide as
// the screen's longer side (full size in landscape; the half-size page has its own). Made from the interface
// file "QVHalfPlayerWarningView", which connects the owner's "playerWarningView", "warningLabel" and
// "warningBackButton".

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class QVHalfPlayerWarningView : public UIView {
  public:
    static constexpr const char* kNibName = "QVHalfPlayerWarningView";

    explicit QVHalfPlayerWarningView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override;

    std::weak_ptr<UIView> topView;
    std::weak_ptr<UILabel> warningLabel;
    std::weak_ptr<UIButton> playButton;
    void layoutSubviews() override;
};
