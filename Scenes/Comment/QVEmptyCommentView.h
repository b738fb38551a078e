#pragma once
// What the comment area shows for a video without comments when no prompt comment can stand in for them:
// the "最新评论" heading over a hairline and an empty text line.

#include <memory>
#include <string>

#include "Scenes/Comment/QVCategoryView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVEmptyCommentView : public UIView {
  public:
    static constexpr double kHeight = 400;

    static std::shared_ptr<QVEmptyCommentView> create();
    std::string className() const override { return "QVEmptyCommentView"; }

    std::shared_ptr<QVCategoryView> categoryView;
    std::shared_ptr<UIView> lineView;
    std::shared_ptr<UILabel> promptLabel;

    void layoutSubviews() override;
};
