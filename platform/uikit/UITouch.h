#pragma once
// One finger on the screen: where it is (kept in the coordinates of the root of the view tree it touched),
// where it was, which view it landed on, its phase and the run-loop time of its last change.

#include <memory>
#include <vector>

#include "platform/uikit/Geometry.h"

class UIView;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class UITouch {
  public:
    UITouch(std::shared_ptr<UIView> root, std::shared_ptr<UIView> view, CGPoint location, double timestamp,
            int tapCount);

    UITouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    // Taps in quick succession at about the same place count up (2 for the second tap of a double tap).
    int tapCount() const { return tapCount_; }
    // The view the touch landed on; it stays the same while the finger moves.
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    // The root of the tree (usually the window) the touch was delivered to.
    std::shared_ptr<UIView> window() const { return root_.lock(); }

    // `view` null means the root's coordinates.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    CGPoint rootLocation() const { return location_; }

    // How hard the finger presses, on a pressure-sensing screen: 1 is an ordinary touch's press, the
    // maximum the screen can tell lies well above; a finger that does not press harder stays at 0.
    double force() const { return force_; }
    static constexpr double maximumPossibleForce() { return 20.0 / 3.0; }

    // Whether the touched view has heard of the touch yet: a scroll view holds content touches back for a
    // moment, to see whether they turn into a drag.
    bool isDeliveredToView() const { return delivered_; }

    // Advances the touch; only the touch source calls these.
    void update(UITouchPhase phase, CGPoint location, double timestamp);
    void markDeliveredToView() { delivered_ = true; }
    void setForce(double force) { force_ = force; }

  private:
    std::weak_ptr<UIView> root_;
    std::weak_ptr<UIView> view_;
    CGPoint location_;
    CGPoint previous_;
    double timestamp_;
    int tapCount_;
    UITouchPhase phase_ = UITouchPhase::Began;
    bool delivered_ = false;
    double force_ = 0;
};

using UITouchPtr = std::shared_ptr<UITouch>;
using UITouchSet = std::vector<UITouchPtr>;
