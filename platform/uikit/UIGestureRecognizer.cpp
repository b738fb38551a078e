/*
 * Drives the state machine of a gesture and calls its actions. A change from Possible to Began or
 * Ended passes several gates in setState: first the recognizers that must fail, then the shared
 * environment or, without one, the delegate; after that the state is stored and announced. While a
 * requirement is undecided the wanted state is parked in pendingState_, and when that requirement
 * decides, tellDependents calls requirementDecided here, which replays the parked state or fails.
 * Recognizers must be owned by a shared_ptr, because setState takes shared_from_this.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIView.h"

void UIGestureRecognizer::addTarget(const std::weak_ptr<void>& target, Action action) {
    targets_.push_back({target, true, std::move(action)});
}

void UIGestureRecognizer::addTarget(Action action) {
    targets_.push_back({{}, false, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* target) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [target](const Target& entry) {
                                      // Untargeted entries survive even a null `target`, thanks to
                                      // the flag; entries whose target has died lock to null, so a
                                      // null `target` sweeps those out.
                                      return entry.targeted && entry.target.lock().get() == target;
                                  }),
                   targets_.end());
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    return view ? view->convertPointFromView(lastLocation_, nullptr) : lastLocation_;
}

void UIGestureRecognizer::rememberLocation() {
    // With no fingers left the last centroid stays readable for the final actions, and the
    // division below never sees a zero count.
    if (touches_.empty()) {
        return;
    }
    CGPoint sum;
    for (const auto& touch : touches_) {
        sum.x += touch->rootLocation().x;
        sum.y += touch->rootLocation().y;
    }
    lastLocation_ = {sum.x / touches_.size(), sum.y / touches_.size()};
}

void UIGestureRecognizer::reset() {
    state_ = UIGestureRecognizerState::Possible;
    pendingState_.reset();
}

double UIGestureRecognizer::now() {
    return RunLoop::main().now();
}

namespace {
bool hasRecognized(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed ||
           state == UIGestureRecognizerState::Ended;
}
}  // namespace

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    if (!other || other.get() == this) {
        return;
    }
    // Both directions are weak, so recognizers that refer to each other do not keep each other
    // alive.
    failureRequirements_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

bool UIGestureRecognizer::isUndecided() const {
    // Possible alone is not undecided: an idle recognizer with no touches, no environment and
    // nothing parked must not hold the others back.
    return state_ == UIGestureRecognizerState::Possible &&
           (pendingState_ || !touches_.empty() || !environment_.expired() || awaitsFurtherTouches());
}

void UIGestureRecognizer::fail() {
    pendingState_.reset();
    // The state is settled before the dependents hear of it, since they read it through
    // isUndecided.
    state_ = UIGestureRecognizerState::Failed;
    tellDependents();
}

void UIGestureRecognizer::tellDependents() {
    // Walks a copy, because a dependent that goes ahead runs actions, and those may register
    // further dependents.
    for (const auto& weak : std::vector(dependents_)) {
        if (auto dependent = weak.lock()) {
            dependent->requirementDecided();
        }
    }
}

void UIGestureRecognizer::requirementDecided() {
    if (!pendingState_) {
        return;
    }
    auto keepAlive = shared_from_this();
    bool blocked = false;
    for (const auto& weak : failureRequirements_) {
        auto requirement = weak.lock();
        // One recognized requirement settles the matter, while an undecided one only blocks: the
        // loop goes on, as a later one may have recognized.
        if (requirement && hasRecognized(requirement->state_)) {
            fail();
            break;
        }
        blocked = blocked || (requirement && requirement->isUndecided());
    }
    if (pendingState_ && !blocked) {
        auto state = *pendingState_;
        pendingState_.reset();
        setState(state);
    }
    // Decided after its own touches are gone, nobody else will put it back to Possible.
    bool over = state_ == UIGestureRecognizerState::Ended || state_ == UIGestureRecognizerState::Failed ||
                state_ == UIGestureRecognizerState::Cancelled;
    if (over && touches_.empty() && environment_.expired()) {
        reset();
    }
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    using S = UIGestureRecognizerState;
    auto keepAlive = shared_from_this();
    rememberLocation();
    if (state == S::Failed) {
        fail();
        return;
    }
    if (state_ == S::Possible && (state == S::Began || state == S::Ended)) {
        for (const auto& weak : failureRequirements_) {
            auto requirement = weak.lock();
            if (requirement && hasRecognized(requirement->state_)) {
                fail();
                return;
            }
            if (requirement && requirement->isUndecided()) {
                // state_ stays Possible meanwhile, so a later Ended replaces a parked Began and
                // only Ended is replayed.
                pendingState_ = state;
                return;
            }
        }
        pendingState_.reset();
        auto environment = environment_.lock();
        bool allowed;
        if (environment) {
            allowed = environment->mayBegin(*this);
        } else {
            auto answer = delegate.lock();
            allowed = !answer || answer->gestureRecognizerShouldBegin(*this);
        }
        if (!allowed) {
            fail();
            return;
        }
        state_ = state;
        if (environment) {
            environment->didBegin(*this);
        }
        // Told before the actions run, so a recognizer parked behind this one has already failed
        // when an action looks at it.
        tellDependents();
        sendActions();
        return;
    }
    state_ = state;
    if (state == S::Began || state == S::Changed || state == S::Ended || state == S::Cancelled) {
        sendActions();
    }
}

void UIGestureRecognizer::sendActions() {
    // An action may add or remove targets, hence the copy; an entry removed during the round is
    // still called if its target lives.
    for (const auto& entry : std::vector<Target>(targets_)) {
        if (entry.targeted && entry.target.expired()) {
            continue;
        }
        entry.action(*this);
    }
}
