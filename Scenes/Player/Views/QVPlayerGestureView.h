#pragma once
// The transparent view over the picture that turns touches into player commands: a horizontal pan (the
// play position), a vertical pan on the right or left half of the screen (volume or brightness) and a
// single tap (the bars). It only recognises and reports; its delegate, the player screen, acts.

#include <memory>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"

// What the gesture view reports; every report is optional and does nothing unless overridden.
class QVPlayerGestureViewDelegate {
  public:
    virtual ~QVPlayerGestureViewDelegate() = default;
    virtual void hpanStart() {}
    // Horizontal movement in points since the previous report, positive to the right.
    virtual void hpanWith(float translation) { (void)translation; }
    virtual void hpanEnd() {}
    // Any vertical pan begins, on either half.
    virtual void rightVpanStart() {}
    // Vertical velocity in points per second, positive downward.
    virtual void rightVpanWith(double velocity) { (void)velocity; }
    virtual void leftVpanWith(double velocity) { (void)velocity; }
    virtual void singleTap() {}
};

class QVPlayerGestureView : public UIView, public UIGestureRecognizerDelegate {
  public:
    static std::shared_ptr<QVPlayerGestureView> create(CGRect frame = CGRectZero);
    explicit QVPlayerGestureView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "QVPlayerGestureView"; }

    std::shared_ptr<UIPanGestureRecognizer> hpan;
    std::shared_ptr<UIPanGestureRecognizer> vpan;
    std::shared_ptr<UITapGestureRecognizer> tap;
    std::weak_ptr<QVPlayerGestureViewDelegate> delegate;
    bool beSliding = false;
    bool beHorizontal = false;

    void setup();
    // The faster axis decides which pan takes the touch; a tie goes to the horizontal one.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    void panAction(UIPanGestureRecognizer& recognizer);
    void hpanAction(UIPanGestureRecognizer& recognizer);
    void vpanAction(UIPanGestureRecognizer& recognizer);
    void tapAction(UITapGestureRecognizer& recognizer);
};

using QVPlayerGestureViewPtr = std::shared_ptr<QVPlayerGestureView>;
