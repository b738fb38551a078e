#include "Scenes/VideoDetail/QVFoldableSectionHeaderView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

QVFoldableSectionHeaderView::QVFoldableSectionHeaderView(std::string reuseIdentifier, const char* foldedIcon,
                                                         const char* unfoldedIcon)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      bgButton(UIButton::buttonWithType(UIButtonType::Custom)),
      titleLabel(std::make_shared<UILabel>()),
      foldUnfoldImageView(std::make_shared<UIImageView>()),
      foldedIcon_(foldedIcon),
      unfoldedIcon_(unfoldedIcon) {}

void QVFoldableSectionHeaderView::buildLight(double height) {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    bgButton->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    content->addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.top().equalTo(content);
        make.size().equalTo(CGSizeMake(500, height));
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
        make.size().equalTo(CGSizeMake(height, height));
    });
    setIsFolded(true);
}

void QVFoldableSectionHeaderView::buildDark(double height, const UIViewPtr& separator) {
    auto self = shared_from_this();
    contentView()->setBackgroundColor(UIColor::clearColor());

    bgButton->setBackgroundColor(UIColor::colorWithHexString("222222"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.top().equalTo(self);
        make.size().equalTo(CGSizeMake(800, height));
    });

    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(10);
        make.centerY().equalTo(self);
        make.width().equalTo(300.0);
    });

    foldUnfoldImageView->setHidden(false);
    foldUnfoldImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    addSubview(foldUnfoldImageView);
    mas_makeConstraints(foldUnfoldImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(self);
        make.right().equalTo(self);
        make.size().equalTo(CGSizeMake(height, height));
    });

    separator->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    addSubview(separator);
    mas_makeConstraints(separator, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.right().equalTo(self);
        make.bottom().equalTo(self);
        make.height().equalTo(1.0);
    });
    setIsFolded(false);
}

void QVFoldableSectionHeaderView::setIsFolded(bool folded) {
    isFolded_ = folded;
    foldUnfoldImageView->setImage(imageWithName(folded ? foldedIcon_ : unfoldedIcon_));
}

void QVFoldableSectionHeaderView::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    titleLabel->setText(title.value_or(""));
}

void QVFoldableSectionHeaderView::btnAction() {
    setIsFolded(!isFolded_);
    reportTap();
}
