#pragma once
// Recognizes a drag: it begins once the fingers have moved a few points, reports every movement as a
// change, and ends when the last finger lifts. Translation and velocity follow the fingers' centroid.

#include <cstddef>
#include <limits>

#include "platform/uikit/UIGestureRecognizer.h"

class UIPanGestureRecognizer : public UIGestureRecognizer {
  public:
    size_t minimumNumberOfTouches = 1;
    size_t maximumNumberOfTouches = std::numeric_limits<size_t>::max();

    // In the coordinates of `view` (root coordinates when null): a scaled or turned view reads them scaled
    // or turned.
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(const CGPoint& translation, const UIView* view);
    // Points per second over the last movement; 0 when the fingers rested before lifting.
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    // Distance the fingers travel before the pan begins.
    static constexpr double kHysteresis = 10;
    // A lift this long after the last movement carries no velocity.
    static constexpr double kRestInterval = 0.1;

  protected:
    // Whether the first touch may start a pan at all (the edge pan narrows this).
    virtual bool acceptsFirstTouch(const UITouch& touch) const {
        (void)touch;
        return true;
    }

  private:
    CGPoint centroid(const UITouch* excluding) const;
    void rebase(const CGPoint& from, const CGPoint& to);

    CGPoint start_;
    CGPoint current_;
    CGPoint velocity_;
    double lastTime_ = 0;
};
