/*
 * Interpolates each component from the origin to toValue by elapsed time. The base class fixes the
 * origin at the start, step turns the time into a fraction of the duration, and ease bends that
 * fraction along the chosen curve. With no property set, the animation still runs its time and
 * ends, but writes nothing.
 */
#include "platform/uikit/pop/POPBasicAnimation.h"

#include <algorithm>

std::shared_ptr<POPBasicAnimation> POPBasicAnimation::animationWithPropertyNamed(const std::string& name) {
    auto animation = std::make_shared<POPBasicAnimation>();
    animation->property = POPAnimatableProperty::propertyWithName(name);
    return animation;
}

std::shared_ptr<POPBasicAnimation> POPBasicAnimation::defaultAnimation() {
    return std::make_shared<POPBasicAnimation>();
}

std::shared_ptr<POPBasicAnimation> POPBasicAnimation::linearAnimation() {
    auto animation = std::make_shared<POPBasicAnimation>();
    animation->timingFunction = POPTimingFunction::Linear;
    return animation;
}

void POPBasicAnimation::start(UIView& view, double time) {
    POPPropertyAnimation::start(view, time);
    startTime_ = time;
}

namespace {
// Maps 0 to 0 and 1 to 1 on every curve. At t = 0.5 EaseIn gives 0.25 and EaseOut 0.75.
double ease(POPTimingFunction function, double t) {
    switch (function) {
        case POPTimingFunction::Linear:
            return t;
        case POPTimingFunction::EaseIn:
            return t * t;
        case POPTimingFunction::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case POPTimingFunction::Default:
        case POPTimingFunction::EaseInEaseOut:
            break;
    }
    // Two parabolas that meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}
}  // namespace

bool POPBasicAnimation::step(UIView& view, double time) {
    // A duration of zero or less ends on the first step. With 0.4 s, a step 0.1 s after the start
    // has t = 0.25.
    double t = duration > 0 ? std::clamp((time - startTime_) / duration, 0.0, 1.0) : 1;
    // The frame that lands on the end, give or take rounding, is the last one.
    if (t > 1 - 1e-9) {
        t = 1;
    }
    double f = ease(timingFunction, t);
    // Copied for its component count; the loop overwrites the numbers.
    POPValue value = toValue;
    for (size_t i = 0; i < toValue.count(); ++i) {
        value[i] = origin()[i] + (toValue[i] - origin()[i]) * f;
    }
    if (property) {
        property->write(view, value);
    }
    return t >= 1;
}
