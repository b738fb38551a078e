#include "App/View/QVFavorCategoryView.h"

#include "platform/uikit/UIFont.h"

namespace {
constexpr double kPadding = 3;
}

QVFavorCategoryView::QVFavorCategoryView(CGRect frame)
    : UIView(frame), categoryLabel_(std::make_shared<UILabel>()) {
    layer()->cornerRadius = 2;
    layer()->borderWidth = 0.5;
    layer()->borderColor = UIColor::colorWithHexString("ff6600");
    categoryLabel_->setFont(UIFont::systemFontOfSize(10));
    categoryLabel_->setTextColor(UIColor::colorWithHexString("ff6600"));
    categoryLabel_->textAlignment = NSTextAlignment::Center;
}

std::string QVFavorCategoryView::className() const {
    return "QVFavorCategoryView";
}

std::shared_ptr<QVFavorCategoryView> QVFavorCategoryView::create(CGRect frame) {
    auto badge = std::make_shared<QVFavorCategoryView>(frame);
    badge->addSubview(badge->categoryLabel_);
    return badge;
}

void QVFavorCategoryView::layoutSubviews() {
    categoryLabel_->setFrame(
        CGRectMake(kPadding, 0, bounds().size.width - 2 * kPadding, bounds().size.height));
}

CGSize QVFavorCategoryView::intrinsicContentSize() const {
    CGSize text = categoryLabel_->intrinsicContentSize();
    return {text.width + 2 * kPadding, text.height};
}
