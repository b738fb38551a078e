#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVDetailsEpisodeHeaderView> QVDetailsEpisodeHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVDetailsEpisodeHeaderView>(reuseIdentifier);
    header->contentView()->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    header->setupUI();
    header->commonInterfaceLayout();
    return header;
}

QVDetailsEpisodeHeaderView::QVDetailsEpisodeHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      containerView(std::make_shared<UIView>()),
      episodeLabel(std::make_shared<UILabel>()),
      episodeButton(UIButton::buttonWithType(UIButtonType::Custom)),
      separatorView(std::make_shared<UIView>()) {}

void QVDetailsEpisodeHeaderView::setupUI() {
    auto content = contentView();
    content->setClipsToBounds(true);
    containerView->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(containerView);

    auto arrow = imageWithName("14-3 半屏播放剧集选集更多箭头")->stretchableImageWithLeftCapWidth(20, 3);
    episodeButton->setBackgroundImage(arrow, UIControlStateNormal);
    episodeButton->setBackgroundImage(arrow, UIControlStateHighlighted);
    episodeButton->titleLabel()->setFont(UIFont::systemFontOfSize(11));
    episodeButton->setTitle("104 集全", UIControlStateNormal);
    episodeButton->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Right;
    episodeButton->setTitleEdgeInsets({0, 0, 0, 22});
    episodeButton->setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateNormal);
    content->addSubview(episodeButton);

    episodeLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    episodeLabel->setFont(UIFont::systemFontOfSize(14));
    episodeLabel->textAlignment = NSTextAlignment::Left;
    episodeLabel->setText("剧集");
    content->addSubview(episodeLabel);

    separatorView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    content->addSubview(separatorView);
    auto self = shared_from_this();
    mas_makeConstraints(separatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.right().equalTo(self);
        make.height().equalTo(0.5);
        make.bottom().equalTo(self);
    });
}

void QVDetailsEpisodeHeaderView::commonInterfaceLayout() {
    auto self = shared_from_this();
    auto content = contentView();
    double offset = static_cast<double>(topOffset_);
    mas_remakeConstraints(containerView, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.right().equalTo(self);
        make.top().equalTo(mas_top(self)).offset(offset);
        make.bottom().equalTo(self).priority(700);
    });
    mas_remakeConstraints(episodeLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(containerView)).offset(10);
        make.centerY().equalTo(containerView);
    });
    mas_remakeConstraints(episodeButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(containerView);
        make.centerY().equalTo(containerView);
        make.width().equalTo(mas_width(content));
        make.height().equalTo(44.5);
    });
}

void QVDetailsEpisodeHeaderView::setTopOffset(long offset) {
    topOffset_ = offset;
    auto close = imageWithName("14-3 半屏播放剧集选集关闭")->stretchableImageWithLeftCapWidth(20, 3);
    episodeButton->setBackgroundImage(close, UIControlStateNormal);
    episodeButton->setBackgroundImage(close, UIControlStateHighlighted);
    episodeButton->titleLabel()->setFont(UIFont::systemFontOfSize(11));
    episodeButton->setTitle("", UIControlStateNormal);
}
