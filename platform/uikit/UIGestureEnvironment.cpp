/*
 * Runs one touch sequence for the gesture recognizers of the touched views and their ancestors. A
 * touch enrols the recognizers that accept it as participants, and later phases go only to those
 * holding that touch. mayBegin decides whether a recognizer may claim the sequence, and didBegin
 * records the claim and fails its rivals. finish detaches the participants and readies them for
 * the next sequence.
 */
#include "platform/uikit/UIGestureEnvironment.h"

#include <algorithm>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace {
bool isOver(UIGestureRecognizerState state) {
    return state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled ||
           state == UIGestureRecognizerState::Failed;
}
}  // namespace

void UIGestureEnvironment::touchBegan(const UITouchPtr& touch) {
    // Recognizers are gathered first, innermost view first, and get the touch only after all of
    // them are enrolled. That way, one that begins on this very touch finds its rivals among the
    // participants.
    std::vector<std::shared_ptr<UIGestureRecognizer>> joining;
    for (auto view = touch->view(); view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            // One that waits for another to fail has seen all it needs.
            if (!recognizer->enabled || isOver(recognizer->state()) || recognizer->pendingState_) {
                continue;
            }
            auto delegate = recognizer->delegate.lock();
            if (delegate && !delegate->gestureRecognizerShouldReceiveTouch(*recognizer, *touch)) {
                continue;
            }
            joining.push_back(recognizer);
        }
    }
    auto self = shared_from_this();
    for (const auto& recognizer : joining) {
        // A second finger on the same recognizer adds a touch, not a second entry.
        if (std::find(participants_.begin(), participants_.end(), recognizer) == participants_.end()) {
            participants_.push_back(recognizer);
        }
        recognizer->environment_ = self;
        recognizer->touches_.push_back(touch);
        recognizer->rememberLocation();
    }
    for (const auto& recognizer : joining) {
        // Checked again because a recognizer earlier in this loop may have begun and failed this
        // one.
        if (!isOver(recognizer->state())) {
            recognizer->touchesBegan({touch});
        }
    }
}

void UIGestureEnvironment::touchMoved(const UITouchPtr& touch) {
    deliver(touch, Phase::Moved);
}

void UIGestureEnvironment::touchEnded(const UITouchPtr& touch) {
    deliver(touch, Phase::Ended);
}

void UIGestureEnvironment::touchCancelled(const UITouchPtr& touch) {
    deliver(touch, Phase::Cancelled);
}

void UIGestureEnvironment::deliver(const UITouchPtr& touch, Phase phase) {
    // Iterates over a copy, which also keeps the recognizers alive while their handlers run
    // outside code.
    for (const auto& recognizer : std::vector(participants_)) {
        auto& own = recognizer->touches_;
        if (std::find(own.begin(), own.end(), touch) == own.end()) {
            continue;
        }
        auto state = recognizer->state();
        // A recognizer disabled in mid-sequence is closed here instead of getting the touch:
        // cancelled if its gesture is under way, failed if it had not begun.
        if (!recognizer->enabled && !isOver(state)) {
            if (isGestureActive(state)) {
                recognizer->setState(UIGestureRecognizerState::Cancelled);
            } else {
                recognizer->fail();
            }
        } else if (!isOver(state)) {
            recognizer->rememberLocation();
            switch (phase) {
                case Phase::Moved:
                    recognizer->touchesMoved({touch});
                    break;
                case Phase::Ended:
                    recognizer->touchesEnded({touch});
                    break;
                case Phase::Cancelled:
                    recognizer->touchesCancelled({touch});
                    break;
            }
        }
        // Runs for recognizers that are already over as well, so a lifted or cancelled touch does
        // not linger in their lists. The location is remembered before the touch is erased from
        // the list.
        if (phase != Phase::Moved) {
            recognizer->rememberLocation();
            own.erase(std::remove(own.begin(), own.end(), touch), own.end());
        }
    }
}

void UIGestureEnvironment::finish() {
    // The list is moved out first, so code called from here finds no participants or claims from
    // the old sequence. The local copy keeps the recognizers alive through both loops.
    auto participants = std::move(participants_);
    participants_.clear();
    recognized_.clear();
    for (const auto& recognizer : participants) {
        recognizer->touches_.clear();
        recognizer->environment_.reset();
        if (isGestureActive(recognizer->state())) {
            recognizer->setState(UIGestureRecognizerState::Cancelled);
        }
        // Reads the state anew, so a gesture cancelled just above is reset too. One still
        // undecided is not reset here.
        if (isOver(recognizer->state())) {
            recognizer->reset();
        }
    }
    // Out of the sequence, a recognizer that never decided no longer holds up those waiting for it.
    for (const auto& recognizer : participants) {
        recognizer->tellDependents();
    }
}

// One consent is enough: either delegate can allow the pair, and each is asked with its own
// recognizer first. With no delegate on either side the two exclude each other.
bool UIGestureEnvironment::simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    auto first = a.delegate.lock();
    if (first && first->gestureRecognizerShouldRecognizeSimultaneously(a, b)) {
        return true;
    }
    auto second = b.delegate.lock();
    return second && second->gestureRecognizerShouldRecognizeSimultaneously(b, a);
}

// Three parties can refuse, in this order: the recognizer's delegate, the touched views, and
// gestures that have already claimed the sequence.
bool UIGestureEnvironment::mayBegin(UIGestureRecognizer& recognizer) {
    auto delegate = recognizer.delegate.lock();
    if (delegate && !delegate->gestureRecognizerShouldBegin(recognizer)) {
        return false;
    }
    // The touched views, up to the recognizer's own, may keep the gesture for themselves (a control
    // keeps a single tap).
    auto owner = recognizer.view();
    for (const auto& touch : recognizer.touches()) {
        for (auto view = touch->view(); view; view = view->superview()) {
            if (!view->gestureRecognizerShouldBegin(recognizer)) {
                return false;
            }
            // Tested after the question, so the recognizer's own view is asked too but nothing
            // above it. For a tap recognizer on a panel, a touch on a button inside asks the
            // button, then the views between, then the panel.
            if (view == owner) {
                break;
            }
        }
    }
    for (const auto& other : participants_) {
        if (other.get() == &recognizer) {
            continue;
        }
        // The recorded claims matter for gestures that are no longer active: a tap that has ended
        // still blocks others until finish clears the list.
        bool claimed = isGestureActive(other->state()) ||
                       std::find(recognized_.begin(), recognized_.end(), other.get()) != recognized_.end();
        if (claimed && !simultaneous(recognizer, *other)) {
            return false;
        }
    }
    return true;
}

void UIGestureEnvironment::didBegin(UIGestureRecognizer& recognizer) {
    // Raw pointers suffice because participants_ holds the recognizers and finish empties both
    // lists together.
    recognized_.push_back(&recognizer);
    for (const auto& other : participants_) {
        // Only undecided rivals are failed; one already active passed the simultaneous check when
        // this recognizer asked to begin.
        if (other.get() != &recognizer && other->state() == UIGestureRecognizerState::Possible &&
            !simultaneous(recognizer, *other)) {
            other->fail();
        }
    }
    // The callback is optional, and calling an empty std::function would throw.
    if (recognizer.cancelsTouchesInView && cancelViewTouches) {
        cancelViewTouches();
    }
}
