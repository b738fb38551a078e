/*
 * Builds a heading, a hairline and a centred grey label, and stacks them from the top at the
 * view's full width. create gives a starting frame of 320 x 50, and layoutSubviews recomputes the
 * three frames from whatever width the view has later. The label gets no text here.
 */
#include "Scenes/Comment/QVEmptyCommentView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVEmptyCommentView> QVEmptyCommentView::create() {
    auto view = std::make_shared<QVEmptyCommentView>();
    view->setFrame({{0, 0}, {320, 50}});
    view->setBackgroundColor(UIColor::whiteColor());
    view->categoryView = QVCategoryView::create();
    view->lineView = std::make_shared<UIView>();
    view->lineView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
    view->promptLabel = std::make_shared<UILabel>();
    view->promptLabel->setTextColor(UIColor::colorWithHexString("#cccccc"));
    view->promptLabel->setFont(UIFont::systemFontOfSize(15));
    view->promptLabel->setNumberOfLines(0);
    view->promptLabel->textAlignment = NSTextAlignment::Center;
    view->addSubview(view->categoryView);
    view->addSubview(view->lineView);
    view->addSubview(view->promptLabel);
    // The layout dereferences all three subviews, so it runs after they have been made.
    view->layoutSubviews();
    return view;
}

void QVEmptyCommentView::layoutSubviews() {
    auto width = bounds().size.width;
    categoryView->setFrame({{0, 0}, {width, QVCategoryView::kHeight}});
    lineView->setFrame({{0, QVCategoryView::kHeight}, {width, 0.1}});
    // The label starts 35 pt below the hairline, so with its 30 pt it ends 65.1 pt under the
    // heading.
    promptLabel->setFrame({{0, QVCategoryView::kHeight + 0.1 + 35}, {width, 30}});
}
