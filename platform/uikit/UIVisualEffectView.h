#pragma once
// A view showing an effect (a blur) behind the views placed in its content view.

#include <memory>

#include "platform/uikit/UIBlurEffect.h"
#include "platform/uikit/UIView.h"

class UIVisualEffectView : public UIView {
  public:
    explicit UIVisualEffectView(std::shared_ptr<UIBlurEffect> effect, CGRect frame = CGRectZero);
    std::string className() const override { return "UIVisualEffectView"; }
    std::string debugState() const override;

    std::shared_ptr<UIBlurEffect> effect;
    // Subviews go here; it joins the view's subviews once the view is owned and laid out or asked for it.
    const std::shared_ptr<UIView>& contentView();
    void layoutSubviews() override;

  private:
    std::shared_ptr<UIView> contentView_;
};
