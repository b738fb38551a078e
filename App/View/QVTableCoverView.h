#pragma once
// The transparent cover laid over a swipe-menu table while a row's actions are open: touches inside the
// uncovered area (the action stack) pass to the views beneath; any other touch is swallowed and runs the
// click handler once.

#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"

class QVTableCoverView : public UIView {
  public:
    using UIView::UIView;
    std::string className() const override;

    CGRect unContainedArea = CGRectZero;
    // Cleared after it has run, so it runs at most once. Hit-testing asks through a const call.
    mutable std::function<void()> clickHandler;

    bool pointInside(const CGPoint& point) const override;
    // Swallowed touches stop here instead of going on to the table, which would select the row beneath.
    void touchesBegan(const UITouchSet& touches) override { (void)touches; }
    void touchesMoved(const UITouchSet& touches) override { (void)touches; }
    void touchesEnded(const UITouchSet& touches) override { (void)touches; }
    void touchesCancelled(const UITouchSet& touches) override { (void)touches; }
};

using QVTableCoverViewPtr = std::shared_ptr<QVTableCoverView>;
