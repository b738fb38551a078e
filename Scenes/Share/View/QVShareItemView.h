#pragma once
// The icon and title of one share target (or one login button): a 60-point icon with the title under it.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVShareItemView : public UIView {
  public:
    // Builds the view with its subviews styled and constrained.
    static std::shared_ptr<QVShareItemView> create(CGRect frame = CGRectZero);
    explicit QVShareItemView(CGRect frame);
    std::string className() const override { return "QVShareItemView"; }

    // Shows the icon; it has no action of its own, the cell takes the tap.
    const UIButtonPtr shareButton;
    const UILabelPtr shareLabel;

    void setupUI();
};
