/*
 * Ties a slider to the shared audio session's output volume in both directions. Slider changes are
 * written through at once, but this code reads the volume back only on construction and on
 * entering a window.
 */
#include "platform/uikit/MPVolumeView.h"

#include "platform/avfoundation/AVAudioSession.h"

MPVolumeView::MPVolumeView(CGRect frame) : UIView(frame), slider_(std::make_shared<UISlider>()) {
    slider_->setValue(AVAudioSession::sharedInstance().outputVolume());
    slider_->addAction(
        [](UIControl& sender) {
            AVAudioSession::sharedInstance().setOutputVolume(static_cast<UISlider&>(sender).value());
        },
        UIControlEventValueChanged);
}

std::shared_ptr<MPVolumeView> MPVolumeView::create(CGRect frame) {
    std::shared_ptr<MPVolumeView> view(new MPVolumeView(frame));
    view->addSubview(view->slider_);
    view->setNeedsLayout();
    return view;
}

void MPVolumeView::layoutSubviews() {
    slider_->setFrame(CGRectMake(0, 0, bounds().size.width, UISlider::kHeight));
}

void MPVolumeView::didMoveToWindow() {
    // A null window means the view has left the screen, so there is nothing to bring up to date.
    if (window()) {
        slider_->setValue(AVAudioSession::sharedInstance().outputVolume());
    }
}
