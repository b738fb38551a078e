/*
 * Builds a table section header whose height can follow from its texts. The factory creates the
 * header, then its views, then the constraints that tie them together, and this order matters
 * because the constraints refer to views that must already exist in one hierarchy. The vertical
 * constraints form a chain from the header's top through the title and the publisher to the card's
 * bottom.
 */
#include "Scenes/Player/Views/QVVideoSynopsisHeaderView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVVideoSynopsisHeaderView> QVVideoSynopsisHeaderView::initWithReuseIdentifier(
    const std::string& identifier) {
    // The header must be owned by a shared pointer before commonInterfaceLayout runs, as that
    // calls shared_from_this.
    auto header = std::make_shared<QVVideoSynopsisHeaderView>(identifier);
    header->contentView()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    header->setupUI();
    header->commonInterfaceLayout();
    return header;
}

void QVVideoSynopsisHeaderView::setupUI() {
    containerView = std::make_shared<UIView>();
    containerView->setBackgroundColor(UIColor::whiteColor());
    addSubview(containerView);

    videoNameLabel = std::make_shared<UILabel>();
    videoNameLabel->setFont(UIFont::systemFontOfSize(18));
    videoNameLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    videoNameLabel->textAlignment = NSTextAlignment::Left;
    videoNameLabel->setNumberOfLines(2);
    videoNameLabel->setText("逻辑思维 2015");
    containerView->addSubview(videoNameLabel);

    publisherLabel = std::make_shared<UILabel>();
    publisherLabel->setFont(UIFont::systemFontOfSize(12));
    publisherLabel->setTextColor(UIColor::colorWithHexString("#666666"));
    publisherLabel->textAlignment = NSTextAlignment::Left;
    publisherLabel->setText("发布者: 罗辑思维");
    containerView->addSubview(publisherLabel);

    // Added after the title and the publisher, so the button lies above them and receives taps
    // made on the title within its band.
    openButton = UIButton::buttonWithType(UIButtonType::Custom);
    openButton->setImage(imageWithName("17-1 半屏详情信息icon_player_downExtension"), UIControlStateNormal);
    // The arrow follows the button's selected state, so changing that state is enough to swap the
    // picture.
    openButton->setImage(imageWithName("17-1 半屏详情信息icon_player_upExtension"), UIControlStateSelected);
    openButton->setImageEdgeInsets({0, 84, 0, 0});
    openButton->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Right;
    containerView->addSubview(openButton);

    watchLabel = std::make_shared<UILabel>();
    watchLabel->setFont(UIFont::systemFontOfSize(12));
    watchLabel->setTextColor(UIColor::colorWithHexString("#666666"));
    watchLabel->textAlignment = NSTextAlignment::Right;
    watchLabel->setText("897,926 观看");
    containerView->addSubview(watchLabel);
}

void QVVideoSynopsisHeaderView::commonInterfaceLayout() {
    auto self = shared_from_this();
    auto content = contentView();
    mas_remakeConstraints(containerView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        // Leaves a strip of 10 points above the card where the grey background shows.
        make.top().equalTo(mas_top(self)).offset(10);
        make.right().equalTo(mas_right(self));
        // Below the required priority, so this edge can give way when the table imposes a height
        // that does not match the content.
        make.bottom().equalTo(mas_bottom(self)).priority(800);
    });
    mas_remakeConstraints(videoNameLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(containerView)).offset(10);
        make.top().equalTo(mas_top(containerView)).offset(10).priority(700);
        // Measured from the header's width: at 375 the title is 345 wide, from 10 to 355, which
        // leaves 20 points free on the right.
        make.width().equalTo(mas_width(self)).offset(-30).priority(800);
    });
    mas_remakeConstraints(publisherLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(containerView)).offset(10);
        make.top().equalTo(mas_bottom(videoNameLabel)).offset(6);
        make.right().equalTo(mas_right(containerView)).offset(30);
        // Closes the vertical chain. With a title 22 high and a publisher 15 high the card needs
        // 10 + 22 + 6 + 15 + 12 = 65 points, and the header 75 with the strip above.
        make.bottom().equalTo(mas_bottom(containerView)).offset(-12).priority(600);
    });
    mas_remakeConstraints(openButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(containerView));
        make.top().equalTo(mas_top(containerView));
        make.width().equalTo(mas_width(content));
        make.height().equalTo(44.0);
    });
    mas_remakeConstraints(watchLabel, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(containerView)).offset(-9);
        // Tied to the publisher rather than to the card, so the count stays on the publisher's
        // line when the title wraps to a second one.
        make.centerY().equalTo(mas_centerY(publisherLabel));
    });
}
