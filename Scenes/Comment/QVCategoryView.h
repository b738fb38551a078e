#pragma once
// The heading of a group of comments: a grey band on top and the group's name ("最新评论" until the owner
// names it otherwise). It heads the first comment of each group and the empty comment area.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVCategoryView : public UIView {
  public:
    static constexpr const char* kLatestTitle = "最新评论";
    static constexpr const char* kHotTitle = "最热评论";
    static constexpr double kHeight = 55;

    static std::shared_ptr<QVCategoryView> create();
    std::string className() const override { return "QVCategoryView"; }

    std::shared_ptr<UILabel> categoryLabel;
    std::shared_ptr<UIView> topView;

    void layoutSubviews() override;

  private:
    void setupUI();
    std::shared_ptr<UIView> lineView_;
};
