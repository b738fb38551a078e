#include "Scenes/Comment/QVEmptyCommentView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVEmptyCommentView> QVEmptyCommentView::create() {
    auto view = std::make_shared<QVEmptyCommentView>();
    view->setBackgroundColor(UIColor::whiteColor());
    view->promptLabel = std::make_shared<UILabel>();
    view->promptLabel->setText(kText);
    view->promptLabel->setFont(UIFont::systemFontOfSize(14));
    view->promptLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    view->promptLabel->textAlignment = NSTextAlignment::Center;
    view->promptLabel->setFrame({{0, 180}, {375, 30}});
    view->addSubview(view->promptLabel);
    return view;
}
