#pragma once
// The layer transition that slides a new screen in like a navigation push, from the right or from the left.
// It is added to a window's layer just before a screen is presented or dismissed without animation.

#include <memory>
#include <string>

#include "platform/uikit/CAAnimation.h"

class PushTransition : public CAAnimation {
  public:
    enum class Subtype { FromRight, FromLeft };

    // The layer key transitions are added under.
    static constexpr const char* kKey = "transition";
    static constexpr double kDuration = 0.3;

    static std::shared_ptr<PushTransition> make(Subtype subtype) {
        auto transition = std::make_shared<PushTransition>();
        transition->keyPath = kKey;
        transition->subtype = subtype;
        transition->duration = kDuration;
        transition->timingFunction =
            CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
        return transition;
    }

    Subtype subtype = Subtype::FromRight;
};
