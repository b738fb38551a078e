#pragma once
// The page put below the video when the album cannot be loaded: a picture and "未获取到内容,请点击刷新".
// A touch ending anywhere on it calls the owner's handler; the view knows nothing of requests.

#include <functional>
#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVAccessFailView : public UIView {
  public:
    // Made in code only.
    static std::shared_ptr<QVAccessFailView> create(CGRect frame);
    explicit QVAccessFailView(CGRect frame);
    std::string className() const override { return "QVAccessFailView"; }

    UIImageViewPtr refreshImageView;
    UILabelPtr titleLabel;
    // Kept strongly; the owner's handler refers to the owner weakly.
    std::function<void()> completeHandler;

    void setUP();
    void touchesEnded(const UITouchSet& touches) override;
};

using QVAccessFailViewPtr = std::shared_ptr<QVAccessFailView>;
