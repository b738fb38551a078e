#include "Scenes/TopicDetail/View/QVSubjectMainFooterView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVSubjectMainFooterView> QVSubjectMainFooterView::create(CGRect frame) {
    auto footer = std::make_shared<QVSubjectMainFooterView>(frame);
    footer->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    auto label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::colorWithHexString("#444444"));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText("没有更多内容了");
    label->textAlignment = NSTextAlignment::Center;
    footer->titleLabel = label;
    footer->addSubview(label);
    footer->layoutSubviews();
    return footer;
}

void QVSubjectMainFooterView::layoutSubviews() {
    UIView::layoutSubviews();
    if (titleLabel) {
        // Every edge 2 points past the band's: the band's size, shifted 2 points down and right.
        auto size = bounds().size;
        titleLabel->setFrame(CGRect{2, 2, size.width, size.height});
    }
}
