#pragma once
// The system volume control: a view holding a slider (its UISlider subview) whose moves set the system's
// output volume, and which shows that volume when it comes on screen. Screens often hide the view and
// drive its slider themselves.

#include <memory>

#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIView.h"

class MPVolumeView : public UIView {
  public:
    // Made through here, so that the slider is among the subviews from the start.
    static std::shared_ptr<MPVolumeView> create(CGRect frame = CGRectZero);
    std::string className() const override { return "MPVolumeView"; }

    bool showsVolumeSlider() const { return !slider_->isHidden(); }
    void setShowsVolumeSlider(bool shows) { slider_->setHidden(!shows); }
    bool showsRouteButton = true;

    void layoutSubviews() override;
    void didMoveToWindow() override;

  protected:
    explicit MPVolumeView(CGRect frame);

  private:
    std::shared_ptr<UISlider> slider_;
};

using MPVolumeViewPtr = std::shared_ptr<MPVolumeView>;
