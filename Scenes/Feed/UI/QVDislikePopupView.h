#pragma once
// The dimmed layer over the whole screen with a speech bubble pointing at a card's dislike button: a line
// of explanation and the "不感兴趣" button, which closes the layer and runs the confirm action. A touch
// outside the bubble closes the layer and does nothing else.

#include <functional>
#include <memory>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVDislikePopupView : public UIView, public UIGestureRecognizerDelegate {
  public:
    using Block = std::function<void()>;

    // Makes a pop-up for `rect` (the button, in window coordinates) and adds it to the application's
    // window. isMoveDown leaves more room above the button before the bubble turns to point up.
    static std::shared_ptr<QVDislikePopupView> showDislikePopupView(Block block, CGRect rect,
                                                                    bool isMoveDown);
    // A pop-up as large as the screen, holding `block` as its confirm action.
    static std::shared_ptr<QVDislikePopupView> initWithBlock(Block block);

    std::string className() const override { return "QVDislikePopupView"; }

    Block BtnBlock;
    UIImageViewPtr contentBgView;
    UILabelPtr descLb;
    UIButtonPtr dislikeBtn;

    void onBgTouched();
    void onBtnTouched();
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;

    explicit QVDislikePopupView(CGRect frame) : UIView(frame) {}

  private:
    void setupUI();

    NSLayoutConstraintPtr descTop_;
    NSLayoutConstraintPtr buttonTop_;
};
