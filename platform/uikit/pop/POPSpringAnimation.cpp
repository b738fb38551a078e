/*
 * Integrates a damped spring for each component, carrying position and speed from one frame to the
 * next. Start must come before step, since it sets the origin, the initial speed and the clock.
 */
#include "platform/uikit/pop/POPSpringAnimation.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<POPSpringAnimation> POPSpringAnimation::animationWithPropertyNamed(const std::string& name) {
    auto animation = std::make_shared<POPSpringAnimation>();
    animation->property = POPAnimatableProperty::propertyWithName(name);
    return animation;
}

void POPSpringAnimation::start(UIView& view, double time) {
    POPPropertyAnimation::start(view, time);
    position_ = origin();
    speed_ = velocity ? *velocity : POPValue();
    startTime_ = lastTime_ = time;
}

bool POPSpringAnimation::step(UIView& view, double time) {
    double bounciness = std::clamp(springBounciness, 0.0, 20.0);
    double stiffness = std::clamp(springSpeed, 0.0, 20.0);
    // Runs from 1 (no overshoot from rest) down to 0.1. The defaults, bounciness 4 and speed 12,
    // give damping 0.82 and omega 18.
    double damping = 1 - bounciness / 20 * 0.9;
    double omega = 6 + stiffness;
    // Small fixed steps keep the integration stable whatever the frame interval.
    constexpr double kStep = 1.0 / 600;
    for (double t = lastTime_; t < time; t += kStep) {
        // The last step is cut short so that the integration ends exactly at the frame's time.
        double dt = std::min(kStep, time - t);
        for (size_t i = 0; i < toValue.count(); ++i) {
            double accel = -omega * omega * (position_[i] - toValue[i]) - 2 * damping * omega * speed_[i];
            // Speed is updated before position, which then uses the new speed; this order keeps
            // the oscillation from gaining energy.
            speed_[i] += accel * dt;
            position_[i] += speed_[i] * dt;
        }
    }
    lastTime_ = std::max(lastTime_, time);
    double threshold = property ? property->threshold() : 0.01;
    bool resting = true;
    for (size_t i = 0; i < toValue.count(); ++i) {
        // Both tests are needed: a spring swinging through its target is close to it but still
        // fast.
        if (std::fabs(position_[i] - toValue[i]) > threshold || std::fabs(speed_[i]) > threshold * 10) {
            resting = false;
        }
    }
    bool done = resting || time - startTime_ >= kMaximumDuration;
    if (property) {
        // The final write is the exact target, not a position merely within the threshold.
        property->write(view, done ? toValue : position_);
    }
    return done;
}
