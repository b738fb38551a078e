#include "Scenes/Player/Legacy/QVPlaybackTimeSlider.h"

#include "App/View/UIImage+QV.h"

QVPlaybackTimeSlider::QVPlaybackTimeSlider(CGRect frame) : UISlider(frame) {
    setThumbImage(imageWithName("滑块"), UIControlStateNormal);
    setThumbImage(imageWithName("滑块点击态"), UIControlStateHighlighted);
    setMaximumTrackImage(imageWithColor(*maxTrackColor_, trackSize()), UIControlStateNormal);
    setMinimumTrackImage(imageWithColor(*minTrackColor_, trackSize()), UIControlStateNormal);
}
