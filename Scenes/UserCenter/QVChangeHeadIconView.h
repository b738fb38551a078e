#pragma once
// Shown once after a user's first phone login, over a blurred picture of the screen: the head picture and
// name the service gave the new account, the offer to change them (it opens the profile page) and
// "我知道了", which closes the view. Distances are laid out for a screen 667 points high and scaled to the
// view's height.

#include <memory>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class FXBlurView;

class QVChangeHeadIconView : public UIView {
  public:
    explicit QVChangeHeadIconView(CGRect frame);
    std::string className() const override { return "QVChangeHeadIconView"; }

    // Builds the subviews; call once the view is owned by a shared pointer.
    void build();
    // `value` scaled from a 667-point-high screen to this view's height, truncated toward zero.
    int transToCurrentFrame(int value) const;
    void iknowAction();
    void changeIconAction();

    std::shared_ptr<UILabel> successTitle;
    std::shared_ptr<UIImageView> headIconBG;
    std::shared_ptr<UIImageView> headIcon;
    std::shared_ptr<UILabel> nameLabel;
    std::shared_ptr<UILabel> subtitleLabel;
    std::shared_ptr<UILabel> subtitleLabelL2;
    std::shared_ptr<UIButton> changeIconBtn;
    std::shared_ptr<UIButton> iknownBtn;
    std::shared_ptr<FXBlurView> fxBlurView;

  private:
    // The status bar's style of the screen under the view, given back when it goes.
    UIStatusBarStyle styleUnder_ = UIStatusBarStyle::Default;
};
