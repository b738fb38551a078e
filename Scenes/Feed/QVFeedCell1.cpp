#include "Scenes/Feed/QVFeedCell1.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using A = NSLayoutAttribute;
using R = NSLayoutRelation;

// A 16:9 picture keeps its height at this share of its width.
constexpr double kPictureRatio = 0.5625;
constexpr UILayoutPriority kPictureRatioPriority = 799;
constexpr UILayoutPriority kPlacementPriority = 800;

void feedPin(const UIViewPtr& view, A attribute, const UIViewPtr& other, A otherAttribute, double constant,
             UILayoutPriority priority = UILayoutPriorityRequired, double multiplier = 1) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, R::Equal, other, otherAttribute,
                                                             multiplier, constant);
    constraint->setPriority(priority);
    constraint->setActive(true);
}

void feedSize(const UIViewPtr& view, A attribute, double constant,
              UILayoutPriority priority = UILayoutPriorityRequired) {
    feedPin(view, attribute, nullptr, A::NotAnAttribute, constant, priority);
}

void feedPictureRatio(const UIViewPtr& picture) {
    feedPin(picture, A::Height, picture, A::Width, 0, kPictureRatioPriority, kPictureRatio);
}

void feedCountStyle(UILabel& count, double size, const char* colour) {
    count.setFont(UIFont::systemFontOfSize(size));
    count.setTextColor(UIColor::colorWithHexString(colour));
}

}  // namespace

QVFeedCell1::QVFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    makeViews();
    setup();
}

QVFeedCell1::QVFeedCell1(FromArchive, std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    makeViews();
}

QVFeedCell1::QVFeedCell1(Deferred, UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    makeViews();
}

void QVFeedCell1::makeViews() {
    posterImageView = std::make_shared<UIImageView>();
    categoryLabel = std::make_shared<UILabel>();
    categoryImageView = std::make_shared<UIImageView>();
    watchedImageView = std::make_shared<UIImageView>();
    watchedLabel = std::make_shared<UILabel>();
    titleLabel = std::make_shared<UILabel>();
    subTitleLabel = std::make_shared<UILabel>();
    moreButton = UIButton::buttonWithType(UIButtonType::Custom);
    bottomView = std::make_shared<UIView>();
}

void QVFeedCell1::setup() {
    const auto& content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    posterImageView->contentMode = UIViewContentMode::ScaleToFill;
    posterImageView->setClipsToBounds(true);
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    categoryLabel->setFont(UIFont::systemFontOfSize(12));
    categoryLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
    categoryLabel->textAlignment = NSTextAlignment::Center;
    categoryImageView->setImage(imageWithName("2-1 Feed大图项标签"));
    watchedImageView->contentMode = UIViewContentMode::Center;
    feedCountStyle(*watchedLabel, 12, "#ffffff");
    titleLabel->setFont(UIFont::systemFontOfSize(18));
    titleLabel->setTextColor(UIColor::colorWithHexString("#333333"));
    titleLabel->setNumberOfLines(1);
    subTitleLabel->setFont(UIFont::systemFontOfSize(12));
    subTitleLabel->setTextColor(UIColor::colorWithHexString("#666666"));
    subTitleLabel->setNumberOfLines(1);
    moreButton->setImage(imageWithName("2-1 Feed大图项更多icon"), UIControlStateNormal);
    moreButton->setImage(imageWithName("2-1 Feed大图项更多icon点击"), UIControlStateHighlighted);
    moreButton->setHidden(true);
    bottomView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(categoryImageView), UIViewPtr(categoryLabel),
          UIViewPtr(watchedImageView), UIViewPtr(watchedLabel), UIViewPtr(titleLabel),
          UIViewPtr(subTitleLabel), UIViewPtr(moreButton), bottomView}) {
        view->translatesAutoresizingMaskIntoConstraints = false;
        content->addSubview(view);
    }
    for (A edge : {A::Top, A::Left, A::Bottom, A::Right}) {
        feedPin(categoryLabel, edge, categoryImageView, edge, 0);
    }
}

QVBigFeedCell1::QVBigFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVBigFeedCell1::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    watchedImageView->setImage(imageWithName("2-2 Feed小图项播放数量白"));
    feedCountStyle(*watchedLabel, 12, "#ffffff");
    watchedLabel->layer()->shadowColor = UIColor::colorWithHexString("#000000");
    watchedLabel->layer()->shadowOffset = CGSize{0, 1};
    watchedLabel->layer()->shadowOpacity = 0.5;

    feedPin(posterImageView, A::Top, c, A::Top, 0);
    feedPin(posterImageView, A::Left, c, A::Left, 0, kPlacementPriority);
    feedPin(posterImageView, A::Right, c, A::Right, 0, kPlacementPriority);
    feedPin(posterImageView, A::Width, c, A::Width, 0, kPlacementPriority);
    feedPictureRatio(posterImageView);
    feedPin(categoryImageView, A::Top, c, A::Top, 0);
    feedPin(categoryImageView, A::Left, c, A::Left, 12);
    feedPin(watchedLabel, A::Right, posterImageView, A::Right, -9);
    feedPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
    feedPin(watchedImageView, A::Right, watchedLabel, A::Left, -4);
    feedPin(watchedImageView, A::Bottom, posterImageView, A::Bottom, -10);
    feedPin(titleLabel, A::Left, c, A::Left, 10);
    feedPin(titleLabel, A::Top, posterImageView, A::Bottom, 13, kPlacementPriority);
    feedPin(titleLabel, A::Right, c, A::Right, -29);
    feedPin(subTitleLabel, A::Top, titleLabel, A::Bottom, 5, kPlacementPriority);
    feedPin(subTitleLabel, A::Left, titleLabel, A::Left, 0);
    feedPin(subTitleLabel, A::Right, c, A::Right, -15);
    feedPin(subTitleLabel, A::Bottom, c, A::Bottom, -34, kPlacementPriority);
    feedPin(moreButton, A::Top, posterImageView, A::Bottom, 0);
    feedPin(moreButton, A::Right, c, A::Right, 0);
    feedSize(moreButton, A::Width, 44);
    feedSize(moreButton, A::Height, 44);
    feedPin(bottomView, A::Left, c, A::Left, 0);
    feedPin(bottomView, A::Bottom, c, A::Bottom, 0);
    feedPin(bottomView, A::Width, c, A::Width, 0);
    feedSize(bottomView, A::Height, 10);
}

QVNewBigFeedCell::QVNewBigFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVNewBigFeedCell::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    titleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->setNumberOfLines(2);
    bottomView->setHidden(true);
    watchedImageView->setImage(imageWithName("2-2 Feed小图项小图观看icon "));
    feedCountStyle(*watchedLabel, 11, "#999999");

    feedPin(posterImageView, A::Top, c, A::Top, 0);
    feedPin(posterImageView, A::Left, c, A::Left, 0, kPlacementPriority);
    feedPin(posterImageView, A::Right, c, A::Right, 0, kPlacementPriority);
    feedPin(posterImageView, A::Width, c, A::Width, 0, kPlacementPriority);
    feedPictureRatio(posterImageView);
    feedPin(categoryImageView, A::Top, c, A::Top, 0);
    feedPin(categoryImageView, A::Left, c, A::Left, 12);
    feedPin(titleLabel, A::Left, c, A::Left, 30);
    feedPin(titleLabel, A::Top, posterImageView, A::Bottom, 20, kPlacementPriority);
    feedPin(titleLabel, A::Right, c, A::Right, -30);
    feedPin(subTitleLabel, A::Top, titleLabel, A::Bottom, 10, kPlacementPriority);
    feedPin(subTitleLabel, A::CenterX, titleLabel, A::CenterX, 0);
    feedPin(subTitleLabel, A::Width, titleLabel, A::Width, 0);
    feedPin(watchedImageView, A::Right, c, A::CenterX, -4);
    feedPin(watchedImageView, A::Top, subTitleLabel, A::Bottom, 10);
    feedSize(watchedImageView, A::Width, 12);
    feedSize(watchedImageView, A::Height, 10);
    feedPin(watchedImageView, A::Bottom, c, A::Bottom, -20, kPlacementPriority);
    feedPin(watchedLabel, A::Left, c, A::CenterX, 0);
    feedPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
}

QVNewSmallFeedCell::QVNewSmallFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVNewSmallFeedCell::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    titleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->setNumberOfLines(2);
    bottomView->setHidden(true);
    watchedImageView->setImage(imageWithName("2-2 Feed小图项小图观看icon "));
    feedCountStyle(*watchedLabel, 11, "#999999");

    feedPin(posterImageView, A::Top, c, A::Top, 20);
    feedPin(posterImageView, A::CenterX, c, A::CenterX, 0, kPlacementPriority);
    feedSize(posterImageView, A::Width, 149, kPlacementPriority);
    feedPictureRatio(posterImageView);
    feedPin(categoryImageView, A::Top, posterImageView, A::Top, 0);
    feedPin(categoryImageView, A::Left, posterImageView, A::Left, 12);
    feedPin(titleLabel, A::Left, c, A::Left, 30);
    feedPin(titleLabel, A::Top, posterImageView, A::Bottom, 17, kPlacementPriority);
    feedPin(titleLabel, A::Right, c, A::Right, -30);
    feedPin(subTitleLabel, A::Top, titleLabel, A::Bottom, 15, kPlacementPriority);
    feedPin(subTitleLabel, A::CenterX, titleLabel, A::CenterX, 0);
    feedPin(subTitleLabel, A::Width, titleLabel, A::Width, 0);
    feedPin(watchedImageView, A::Right, c, A::CenterX, -2);
    feedPin(watchedImageView, A::Top, subTitleLabel, A::Bottom, 17);
    feedSize(watchedImageView, A::Width, 12);
    feedSize(watchedImageView, A::Height, 10);
    feedPin(watchedImageView, A::Bottom, c, A::Bottom, -17, kPlacementPriority);
    feedPin(watchedLabel, A::Left, c, A::CenterX, 2);
    feedPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
}

QVSmallFeedCell1::QVSmallFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVSmallFeedCell1::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    watchedImageView->setImage(imageWithName("2-2 Feed小图项小图观看icon "));
    feedCountStyle(*watchedLabel, 12, "#999999");
    watchedLabel->layer()->shadowColor = UIColor::clearColor();
    watchedLabel->layer()->shadowOffset = CGSize{0, 0};
    watchedLabel->layer()->shadowOpacity = 0;

    feedPin(posterImageView, A::Top, c, A::Top, 16);
    feedPin(posterImageView, A::Left, c, A::Left, 0, kPlacementPriority);
    feedSize(posterImageView, A::Width, 149, kPlacementPriority);
    feedPin(posterImageView, A::Bottom, c, A::Bottom, -36, kPlacementPriority);
    feedPictureRatio(posterImageView);
    feedPin(categoryImageView, A::Top, c, A::Top, 16);
    feedPin(categoryImageView, A::Left, c, A::Left, 12);
    feedPin(watchedImageView, A::Left, posterImageView, A::Right, 15);
    feedPin(watchedImageView, A::Top, subTitleLabel, A::Bottom, 16);
    feedSize(watchedImageView, A::Width, 20);
    feedSize(watchedImageView, A::Height, 12);
    feedPin(watchedLabel, A::Left, watchedImageView, A::Right, 5);
    feedPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedSize(watchedLabel, A::Width, 55);
    feedPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
    feedPin(titleLabel, A::Left, posterImageView, A::Right, 15);
    feedPin(titleLabel, A::Top, c, A::Top, 16, kPlacementPriority);
    feedPin(titleLabel, A::Right, c, A::Right, -15);
    feedPin(subTitleLabel, A::Top, titleLabel, A::Bottom, 16, kPlacementPriority);
    feedPin(subTitleLabel, A::Left, titleLabel, A::Left, 0);
    feedPin(subTitleLabel, A::Right, c, A::Right, -15);
    feedPin(moreButton, A::Top, c, A::Top, 0);
    feedPin(moreButton, A::Right, c, A::Right, 0);
    feedSize(moreButton, A::Width, 44);
    feedSize(moreButton, A::Height, 44);
    feedPin(bottomView, A::Left, c, A::Left, 0);
    feedPin(bottomView, A::Width, c, A::Width, 0);
    feedSize(bottomView, A::Height, 20);
    feedPin(bottomView, A::Bottom, c, A::Bottom, 0);
}
