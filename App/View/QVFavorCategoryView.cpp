/*
 * The label is the sole store of the category, and its text decides how large the tag wants to be.
 * Setting a category therefore also announces a new intrinsic size, and layoutSubviews then
 * stretches both subviews over whatever size the tag is given.
 */
#include "App/View/QVFavorCategoryView.h"

#include <algorithm>

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {
constexpr double kTagSidePadding = 4;
constexpr double kTagMinimumHeight = 16;
}  // namespace

// Only prepares the two subviews; create attaches them once a shared_ptr owns the tag.
QVFavorCategoryView::QVFavorCategoryView(CGRect frame)
    : UIView(frame),
      bgImageView_(std::make_shared<UIImageView>(imageWithName(kTagImageName))),
      categoryLabel_(std::make_shared<UILabel>()) {
    setBackgroundColor(UIColor::clearColor());
    bgImageView_->setBackgroundColor(UIColor::clearColor());
    categoryLabel_->setFont(UIFont::systemFontOfSize(12));
    categoryLabel_->setTextColor(UIColor::whiteColor());
    categoryLabel_->textAlignment = NSTextAlignment::Center;
}

std::string QVFavorCategoryView::className() const {
    return "QVFavorCategoryView";
}

std::shared_ptr<QVFavorCategoryView> QVFavorCategoryView::create(CGRect frame) {
    auto tag = std::make_shared<QVFavorCategoryView>(frame);
    tag->addSubview(tag->bgImageView_);
    tag->addSubview(tag->categoryLabel_);
    return tag;
}

std::optional<std::string> QVFavorCategoryView::category() const {
    const std::string& text = categoryLabel_->text();
    // An empty category therefore reads back as none.
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

void QVFavorCategoryView::setCategory(const std::optional<std::string>& category) {
    categoryLabel_->setText(category.value_or(""));
    // The wanted width depends on the text, so without this a layout could keep the old width.
    invalidateIntrinsicContentSize();
}

void QVFavorCategoryView::layoutSubviews() {
    bgImageView_->setFrame(bounds());
    categoryLabel_->setFrame(bounds());
}

CGSize QVFavorCategoryView::intrinsicContentSize() const {
    CGSize text = categoryLabel_->intrinsicContentSize();
    // A text of 24 by 15 gives 32 by 17; at a text height of 12 the minimum of 16 applies.
    return {text.width + 2 * kTagSidePadding, std::max(text.height + 2, kTagMinimumHeight)};
}
