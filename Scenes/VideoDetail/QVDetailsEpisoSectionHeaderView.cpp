#include "Scenes/VideoDetail/QVDetailsEpisoSectionHeaderView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVDetailsEpisoSectionHeaderView> QVDetailsEpisoSectionHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVDetailsEpisoSectionHeaderView>(reuseIdentifier);
    header->build();
    return header;
}

QVDetailsEpisoSectionHeaderView::QVDetailsEpisoSectionHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      bgButton(UIButton::buttonWithType(UIButtonType::Custom)),
      titleLabel(std::make_shared<UILabel>()),
      foldUnfoldImageView(std::make_shared<UIImageView>()) {}

void QVDetailsEpisoSectionHeaderView::build() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    bgButton->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    content->addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.top().equalTo(content);
        make.width().equalTo(500.0);
        make.height().equalTo(39.0);
    });

    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.centerY().equalTo(content);
        make.width().equalTo(300.0);
    });

    foldUnfoldImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    content->addSubview(foldUnfoldImageView);
    mas_makeConstraints(foldUnfoldImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(content);
        make.right().equalTo(content);
        make.size().equalTo(CGSizeMake(39, 39));
    });
    setIsFolded(true);
}

void QVDetailsEpisoSectionHeaderView::setIsFolded(bool folded) {
    isFolded_ = folded;
    foldUnfoldImageView->setImage(imageWithName(folded ? kExpandIcon : kCollapseIcon));
}

void QVDetailsEpisoSectionHeaderView::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    titleLabel->setText(title.value_or(""));
}

void QVDetailsEpisoSectionHeaderView::btnAction() {
    setIsFolded(!isFolded_);
    if (actionHandler) {
        // The handler may replace itself; keep it alive while it runs.
        auto handler = actionHandler;
        handler(*this);
    }
}
