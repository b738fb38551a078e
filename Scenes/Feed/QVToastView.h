#pragma once
// A one-line notice bar: leading icon, text with an arrow inside it, a thin separator and a close button.
// Screens give it a background colour and a text and attach their own actions to the text and the button
// (the player announcing a new download, the feed reporting a refresh).

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVToastView : public UIView {
  public:
    // Made in code only, through create; sizes come from the frame given there.
    static std::shared_ptr<QVToastView> create(CGRect frame);
    explicit QVToastView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "QVToastView"; }

    UILabelPtr toastLabel;
    UIButtonPtr toastButton;
    UIViewPtr lineView;
    UIImageViewPtr finishIconView;
    UIImageViewPtr arrowIconView;

    // Places icon, text, arrow, separator and close button for the bar's size.
    void stepUI();

  private:
    CGSize initialSize_;
};

using QVToastViewPtr = std::shared_ptr<QVToastView>;
