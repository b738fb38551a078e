#include "platform/uikit/CADisplayLink.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

std::shared_ptr<CADisplayLink> CADisplayLink::displayLinkWithTarget(const std::weak_ptr<void>& target,
                                                                    Action action) {
    return std::shared_ptr<CADisplayLink>(new CADisplayLink(target, std::move(action)));
}

CADisplayLink::~CADisplayLink() = default;

void CADisplayLink::addToRunLoop(RunLoop& loop) {
    if (!timer_.expired() || invalidated_) {
        return;
    }
    // The run loop's timer holds the link, as the phone's run loop retains it, until invalidate().
    auto self = shared_from_this();
    timer_ = loop.scheduleTimer(duration(), true, [self](Timer&) { self->frame(); });
}

void CADisplayLink::invalidate() {
    invalidated_ = true;
    if (auto timer = timer_.lock()) {
        timer->invalidate();
    }
}

void CADisplayLink::frame() {
    if (invalidated_) {
        return;
    }
    if (target_.expired()) {
        invalidate();
        return;
    }
    ++refreshes_;
    long every = 1;
    if (preferredFramesPerSecond > 0 && preferredFramesPerSecond < kRefreshRate) {
        every = std::lround(kRefreshRate / static_cast<double>(preferredFramesPerSecond));
    }
    if (paused_ || refreshes_ % every != 0) {
        return;
    }
    timestamp_ = RunLoop::main().now();
    auto keepAlive = shared_from_this();
    action_(*this);
}
