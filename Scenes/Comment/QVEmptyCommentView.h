#pragma once
// What the comment area shows for a video without comments when no prompt comment can stand in for them.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVEmptyCommentView : public UIView {
  public:
    static constexpr double kHeight = 400;
    static constexpr const char* kText = "还没有评论，快来抢沙发";

    static std::shared_ptr<QVEmptyCommentView> create();
    std::string className() const override { return "QVEmptyCommentView"; }

    std::shared_ptr<UILabel> promptLabel;
};
