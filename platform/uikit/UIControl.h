#pragma once
// The base of controls: enabled, selected and highlighted state, touch tracking (begin, continue and end),
// and target/actions per control event, sent as the finger goes down, moves, lifts or is cancelled. The
// three states can be observed by key ("enabled", "selected", "highlighted"; bool values): observers hear
// every setter call, after the control has reacted to it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/KeyValueObserving.h"
#include "platform/uikit/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventPrimaryActionTriggered = 1 << 13,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum class UIControlContentHorizontalAlignment { Center, Left, Right, Fill };
enum class UIControlContentVerticalAlignment { Center, Top, Bottom, Fill };

class UIControl : public UIView, public KeyValueObserving {
  public:
    using Action = std::function<void(UIControl& sender)>;

    using UIView::UIView;
    std::string className() const override { return "UIControl"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // The combination of the flags above.
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    UIControlContentHorizontalAlignment contentHorizontalAlignment =
        UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment contentVerticalAlignment = UIControlContentVerticalAlignment::Center;

    // The action runs while `target` lives. As on the phone, registering the same target and named action
    // for an event again adds nothing; an action without a name is always added.
    void addTarget(const std::weak_ptr<void>& target, Action action, unsigned events, std::string name = {});
    // An action that belongs to no target.
    void addAction(Action action, unsigned events);
    // Drops the actions of `target` for `events` (all targets when null).
    void removeTarget(const void* target, unsigned events = UIControlEventAllEvents);
    // Registered actions for one event (for tests and checks).
    size_t actionCount(unsigned event) const;
    void sendActionsForControlEvents(unsigned events);

    // Tracking hooks, called as a touch comes, moves and goes. Answering false stops tracking.
    virtual bool beginTrackingWithTouch(UITouch& touch);
    virtual bool continueTrackingWithTouch(UITouch& touch);
    // `touch` is null when the touch was cancelled.
    virtual void endTrackingWithTouch(UITouch* touch);
    virtual void cancelTracking();

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;
    // An enabled control keeps single taps for its own actions: a one-finger single-tap recognizer of
    // another view (an ancestor's) does not begin on it.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    std::string debugState() const override;

    // A finger this far outside the bounds still counts as inside, as on the phone.
    static constexpr double kTouchSlop = 70;

  protected:
    bool isInsideWithSlop(const CGPoint& point) const;
    // Runs after every state setter, before observers are told: subclasses show the new state here.
    virtual void stateDidChange() {}
    std::any valueForKey(const std::string& keyPath) const override;

  private:
    struct Registration {
        std::weak_ptr<void> target;
        bool targeted;
        std::string name;
        Action action;
        unsigned events;
    };
    std::vector<Registration> registrations_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UITouch* trackedTouch_ = nullptr;
};

using UIControlPtr = std::shared_ptr<UIControl>;
