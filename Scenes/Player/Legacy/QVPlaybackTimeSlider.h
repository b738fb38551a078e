#pragma once
// The component player's play-progress slider: the played part in the accent red, the rest in faint white.

#include <memory>

#include "platform/uikit/UISlider.h"

class QVPlaybackTimeSlider : public UISlider {
  public:
    explicit QVPlaybackTimeSlider(CGRect frame = CGRectZero);
    std::string className() const override { return "QVPlaybackTimeSlider"; }

    const UIColorPtr& maxTrackColor() const { return maxTrackColor_; }
    const UIColorPtr& minTrackColor() const { return minTrackColor_; }
    CGSize trackSize() const { return CGSizeMake(10, 4); }

  private:
    UIColorPtr maxTrackColor_ = UIColor::colorWithWhite(1, 0.2);
    UIColorPtr minTrackColor_ = UIColor::colorWithHexString("#c5242b");
};
