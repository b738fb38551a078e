#pragma once
// The small category tag drawn over the poster of an editable list row: the tag picture with the category
// in white on it. The row sets the category and shows or hides the whole tag.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVFavorCategoryView : public UIView {
  public:
    static constexpr const char* kTagImageName = "15-12 收藏类别tag";

    // A tag with its picture and label in place.
    static std::shared_ptr<QVFavorCategoryView> create(CGRect frame = CGRectZero);
    explicit QVFavorCategoryView(CGRect frame = CGRectZero);
    std::string className() const override;

    const UIImageViewPtr& bgImageView() const { return bgImageView_; }
    const UILabelPtr& categoryLabel() const { return categoryLabel_; }
    // The label's text; none clears it, leaving only the picture.
    std::optional<std::string> category() const;
    void setCategory(const std::optional<std::string>& category);

    // The picture and the label both fill the tag.
    void layoutSubviews() override;
    // As wide as the text with a little room on each side, so that a row can place the tag by its corner.
    CGSize intrinsicContentSize() const override;

  private:
    UIImageViewPtr bgImageView_;
    UILabelPtr categoryLabel_;
};

using QVFavorCategoryViewPtr = std::shared_ptr<QVFavorCategoryView>;
