#pragma once
// The small category badge of an editable list row: a rounded frame around a short category text. The row
// sets the text of its label and shows or hides the whole badge.

#include <memory>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVFavorCategoryView : public UIView {
  public:
    // A badge with its label in place.
    static std::shared_ptr<QVFavorCategoryView> create(CGRect frame = CGRectZero);
    explicit QVFavorCategoryView(CGRect frame = CGRectZero);
    std::string className() const override;

    const UILabelPtr& categoryLabel() const { return categoryLabel_; }

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override;

  private:
    UILabelPtr categoryLabel_;
};

using QVFavorCategoryViewPtr = std::shared_ptr<QVFavorCategoryView>;
