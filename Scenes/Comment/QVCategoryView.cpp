/*
 * Builds the heading's label, line and grey band, and places them by frames computed from the
 * view's bounds. create makes the label and band before setupUI, which uses them unchecked, as
 * layoutSubviews does, so a view has to come from create.
 */
#include "Scenes/Comment/QVCategoryView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVCategoryView> QVCategoryView::create() {
    auto view = std::make_shared<QVCategoryView>();
    view->categoryLabel = std::make_shared<UILabel>();
    view->topView = std::make_shared<UIView>();
    view->setupUI();
    return view;
}

void QVCategoryView::setupUI() {
    setBackgroundColor(UIColor::whiteColor());
    categoryLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    categoryLabel->setFont(UIFont::systemFontOfSize(14));
    categoryLabel->setText(kLatestTitle);
    lineView_ = std::make_shared<UIView>();
    lineView_->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    topView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    addSubview(categoryLabel);
    addSubview(lineView_);
    addSubview(topView);
    layoutSubviews();
}

// At a height of 55 the label runs from 12 to 56 and the line from 56 to 57, just outside the
// bounds.
void QVCategoryView::layoutSubviews() {
    auto size = bounds().size;
    // The label's bottom sits 1 pt below the view's own, the line under it.
    categoryLabel->setFrame({{10, size.height + 1 - 44}, {size.width - 10, 44}});
    lineView_->setFrame({{0, size.height + 1}, {size.width, 1}});
    topView->setFrame({{0, 0}, {size.width, 10}});
}
