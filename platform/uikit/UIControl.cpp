/*
 * Turns touches into state changes and action calls. One finger is followed at a time: the touch
 * handlers run the tracking hooks, update the highlight and send the matching control events to
 * the registrations. The state setters share one order: store the value, ask for layout, run
 * stateDidChange, then tell observers. Hooks, observers and actions can run outside code, so the
 * handlers hold a strong reference to the control meanwhile, which needs a control owned by a
 * shared_ptr.
 */
#include "platform/uikit/UIControl.h"

#include <algorithm>

#include "platform/uikit/UITapGestureRecognizer.h"

void UIControl::setEnabled(bool enabled) {
    bool old = enabled_;
    enabled_ = enabled;
    if (!enabled) {
        // Written directly, not through setHighlighted, so disabling gives one stateDidChange call
        // that already sees both changes.
        highlighted_ = false;
    }
    setNeedsLayout();
    stateDidChange();
    didSetValue("enabled", old, enabled);
}

void UIControl::setSelected(bool selected) {
    bool old = selected_;
    selected_ = selected;
    setNeedsLayout();
    stateDidChange();
    didSetValue("selected", old, selected);
}

void UIControl::setHighlighted(bool highlighted) {
    bool old = highlighted_;
    highlighted_ = highlighted;
    setNeedsLayout();
    stateDidChange();
    didSetValue("highlighted", old, highlighted);
}

std::any UIControl::valueForKey(const std::string& keyPath) const {
    if (keyPath == "enabled") {
        return enabled_;
    }
    if (keyPath == "selected") {
        return selected_;
    }
    if (keyPath == "highlighted") {
        return highlighted_;
    }
    // An empty std::any stands for a key that isn't one of the three states.
    return {};
}

// Flags combine: a selected control that is also disabled gives 4 | 2 = 6, so test single bits
// instead of comparing with one state.
unsigned UIControl::state() const {
    unsigned flags = UIControlStateNormal;
    if (highlighted_) {
        flags |= UIControlStateHighlighted;
    }
    if (!enabled_) {
        flags |= UIControlStateDisabled;
    }
    if (selected_) {
        flags |= UIControlStateSelected;
    }
    return flags;
}

void UIControl::addTarget(const std::weak_ptr<void>& target, Action action, unsigned events,
                          std::string name) {
    if (!name.empty()) {
        auto owner = target.lock();
        for (auto& entry : registrations_) {
            if (entry.targeted && entry.name == name && entry.target.lock() == owner) {
                // Only the events not yet covered are kept. If the pair is registered for
                // TouchDown and comes again for TouchDown | TouchCancel, the new entry gets
                // TouchCancel alone; with nothing left, no entry is added.
                events &= ~entry.events;
            }
        }
        if (events == 0) {
            return;
        }
    }
    registrations_.push_back({target, true, std::move(name), std::move(action), events});
}

void UIControl::addAction(Action action, unsigned events) {
    registrations_.push_back({{}, false, {}, std::move(action), events});
}

void UIControl::removeTarget(const void* target, unsigned events) {
    for (auto& entry : registrations_) {
        // A null target matches untargeted actions from addAction too; a non-null one never does.
        if (!target || (entry.targeted && entry.target.lock().get() == target)) {
            entry.events &= ~events;
        }
    }
    // Entries can lose some events and stay. Those left with none are erased after the loop, which
    // keeps the iteration above valid.
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const Registration& entry) { return entry.events == 0; }),
                         registrations_.end());
}

size_t UIControl::actionCount(unsigned event) const {
    return std::count_if(registrations_.begin(), registrations_.end(), [event](const Registration& entry) {
        return (entry.events & event) && (!entry.targeted || !entry.target.expired());
    });
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    auto keepAlive = shared_from_this();
    // Walks a copy, since an action may add or remove registrations; such changes count from the
    // next send. The target's lifetime is checked just before each call, so one that dies during
    // the send is skipped. An entry runs once even if several of the events match it.
    for (const auto& entry : std::vector<Registration>(registrations_)) {
        if (!(entry.events & events) || (entry.targeted && entry.target.expired())) {
            continue;
        }
        entry.action(*this);
    }
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    auto tap = dynamic_cast<UITapGestureRecognizer*>(&recognizer);
    bool singleTap = tap && tap->numberOfTapsRequired == 1 && tap->numberOfTouchesRequired == 1;
    // Refuses only when all three conditions hold. A disabled control therefore lets an ancestor's
    // tap begin, as it does for double taps, two-finger taps and other kinds of recognizer.
    return !(enabled_ && singleTap && recognizer.view().get() != this);
}

bool UIControl::beginTrackingWithTouch(UITouch& touch) {
    (void)touch;
    return true;
}

bool UIControl::continueTrackingWithTouch(UITouch& touch) {
    (void)touch;
    return true;
}

void UIControl::endTrackingWithTouch(UITouch* touch) {
    (void)touch;
}

void UIControl::cancelTracking() {}

bool UIControl::isInsideWithSlop(const CGPoint& point) const {
    // Negative insets grow the rectangle: bounds of 100x40 at the origin accept x from -70 to 170
    // and y from -70 to 110.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTouchSlop, -kTouchSlop), point);
}

void UIControl::touchesBegan(const UITouchSet& touches) {
    // A second finger is ignored while one is tracked.
    if (!enabled_ || trackedTouch_ || touches.empty()) {
        return;
    }
    auto keepAlive = shared_from_this();
    UITouch& touch = *touches.front();
    // Set before the hook so that beginTrackingWithTouch can already read isTouchInside.
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(touch);
    if (!tracking_) {
        return;
    }
    // Stored only once the hook accepts. After a refusal it stays null, so the later moves and the
    // lift of that touch match nothing and send no events.
    trackedTouch_ = &touch;
    setHighlighted(true);
    unsigned events = UIControlEventTouchDown;
    if (touch.tapCount() > 1) {
        events |= UIControlEventTouchDownRepeat;
    }
    sendActionsForControlEvents(events);
}

void UIControl::touchesMoved(const UITouchSet& touches) {
    for (const auto& touch : touches) {
        if (touch.get() != trackedTouch_) {
            continue;
        }
        auto keepAlive = shared_from_this();
        bool wasInside = touchInside_;
        touchInside_ = isInsideWithSlop(touch->locationInView(this));
        setHighlighted(touchInside_);
        if (tracking_) {
            tracking_ = continueTrackingWithTouch(*touch);
        }
        unsigned events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
        // Crossing the edge adds to the drag event in the same send: the move that leaves goes out
        // as DragOutside | DragExit, the next one as DragOutside alone.
        if (wasInside != touchInside_) {
            events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
        }
        sendActionsForControlEvents(events);
    }
}

void UIControl::touchesEnded(const UITouchSet& touches) {
    for (const auto& touch : touches) {
        if (touch.get() != trackedTouch_) {
            continue;
        }
        auto keepAlive = shared_from_this();
        // The touch is let go before the hook and the actions run, so the control can accept a new
        // one from there. tracking_ stays true until the hook has returned.
        trackedTouch_ = nullptr;
        touchInside_ = isInsideWithSlop(touch->locationInView(this));
        if (tracking_) {
            endTrackingWithTouch(touch.get());
        }
        tracking_ = false;
        setHighlighted(false);
        sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside
                                                 : UIControlEventTouchUpOutside);
        // Cleared last, so that the actions just sent can still read where the finger lifted.
        touchInside_ = false;
    }
}

void UIControl::touchesCancelled(const UITouchSet& touches) {
    for (const auto& touch : touches) {
        if (touch.get() != trackedTouch_) {
            continue;
        }
        auto keepAlive = shared_from_this();
        trackedTouch_ = nullptr;
        if (tracking_) {
            cancelTracking();
        }
        tracking_ = false;
        touchInside_ = false;
        setHighlighted(false);
        sendActionsForControlEvents(UIControlEventTouchCancel);
    }
}

std::string UIControl::debugState() const {
    std::string text;
    // Joins the flags with single spaces, for example "selected disabled"; a control in its normal
    // state gives an empty string.
    auto add = [&text](const char* flag) { text += text.empty() ? flag : std::string(" ") + flag; };
    if (selected_) {
        add("selected");
    }
    if (highlighted_) {
        add("highlighted");
    }
    if (!enabled_) {
        add("disabled");
    }
    return text;
}
