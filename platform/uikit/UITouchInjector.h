#pragma once
// The touch source for tests: puts synthetic fingers on a view tree (normally a window) and routes them as
// the phone does. A finger goes to the view that hit-testing finds; the gesture recognizers of that view
// and its ancestors see it first, and a recognizer that begins may cancel it for the view. Inside a scroll
// view that delays content touches the view hears of the finger only after a short hold (or when it lifts
// first), so that a drag scrolls without the view ever seeing it. Time between steps passes on the main
// run loop (with the manual clock, through advance()).

#include <map>
#include <memory>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITouch.h"

class UIView;
class UIGestureEnvironment;
class Timer;

class UITouchInjector {
  public:
    // Points are in the coordinates of `root`.
    explicit UITouchInjector(std::shared_ptr<UIView> root);
    // Fingers still down are cancelled.
    ~UITouchInjector();
    UITouchInjector(const UITouchInjector&) = delete;
    UITouchInjector& operator=(const UITouchInjector&) = delete;

    // Returns the view the finger landed on, or null when hit-testing found none.
    std::shared_ptr<UIView> touchDown(const CGPoint& point, int finger = 0);
    void touchMove(const CGPoint& point, int finger = 0);
    // The finger presses as hard as `force` (UITouch::force) where it is; the change reaches the
    // recognizers and the view as a move, as on the phone.
    void touchPress(double force, int finger = 0);
    // Lifts the finger where it last was.
    void touchUp(int finger = 0);
    // The system takes every finger away (a call coming in, say).
    void touchCancel();
    UITouchPtr touch(int finger = 0) const;

    // Lets time pass on the main run loop.
    static void wait(double seconds);

    // Taps the centre of `view` (`taps` times in quick succession); false when the touch landed elsewhere.
    static bool tap(const std::shared_ptr<UIView>& view, int taps = 1);
    static std::shared_ptr<UIView> tapAt(const std::shared_ptr<UIView>& root, const CGPoint& point,
                                         int taps = 1);
    // One finger from `from` to `to` in `steps` even moves over `duration` seconds, then lifted.
    static void drag(const std::shared_ptr<UIView>& root, const CGPoint& from, const CGPoint& to,
                     double duration = 0.25, int steps = 10);
    // As drag, with the points in the coordinates of `view`.
    static void dragInView(const std::shared_ptr<UIView>& view, const CGPoint& from, const CGPoint& to,
                           double duration = 0.25, int steps = 10);
    static void longPress(const std::shared_ptr<UIView>& root, const CGPoint& point, double duration = 1);

    // Time a finger rests on the glass during a tap, and the pause between taps of a multiple tap.
    static constexpr double kTapHold = 0.05;
    static constexpr double kTapPause = 0.1;

  private:
    void deliverBegan(const UITouchPtr& touch);
    void cancelViewTouches();
    void endSequenceIfDone();

    std::shared_ptr<UIView> root_;
    std::map<int, UITouchPtr> fingers_;
    // Fingers whose view has not heard of them yet, with the timer that tells it.
    std::map<int, std::shared_ptr<Timer>> held_;
    std::shared_ptr<UIGestureEnvironment> environment_;
    bool viewTouchesCancelled_ = false;
};
