#include "Scenes/Feed/QVFeedCell.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using SwipeAttr = NSLayoutAttribute;

// A 16:9 picture keeps its height at this share of its width, below the placement constraints.
constexpr double kSwipePictureRatio = 0.5625;
constexpr UILayoutPriority kSwipePictureRatioPriority = 799;
constexpr UILayoutPriority kSwipePlacementPriority = 800;

void swipePin(const UIViewPtr& view, SwipeAttr attribute, const UIViewPtr& other, SwipeAttr otherAttribute,
              double constant, UILayoutPriority priority = UILayoutPriorityRequired, double multiplier = 1) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelation::Equal, other,
                                                             otherAttribute, multiplier, constant);
    constraint->setPriority(priority);
    constraint->setActive(true);
}

void swipeSize(const UIViewPtr& view, SwipeAttr attribute, double constant,
               UILayoutPriority priority = UILayoutPriorityRequired) {
    swipePin(view, attribute, nullptr, SwipeAttr::NotAnAttribute, constant, priority);
}

void swipePictureRatio(const UIViewPtr& picture) {
    swipePin(picture, SwipeAttr::Height, picture, SwipeAttr::Width, 0, kSwipePictureRatioPriority,
             kSwipePictureRatio);
}

}  // namespace

QVFeedCell::QVFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVSwipeCell(style, std::move(reuseIdentifier)) {
    makeViews();
}

QVFeedCell::QVFeedCell(FromArchive, std::string reuseIdentifier)
    : QVSwipeCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    makeViews();
}

void QVFeedCell::makeViews() {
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

void QVFeedCell::setup() {
    QVSwipeCell::setup();
    const auto& top = topContainerView;
    posterImageView->contentMode = UIViewContentMode::ScaleToFill;
    posterImageView->setClipsToBounds(true);
    categoryLabel->setFont(UIFont::systemFontOfSize(12));
    categoryLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
    categoryLabel->textAlignment = NSTextAlignment::Center;
    categoryImageView->setImage(imageWithName("2-1 Feed大图项标签"));
    watchedImageView->contentMode = UIViewContentMode::Center;
    watchedLabel->setFont(UIFont::systemFontOfSize(11));
    watchedLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
    titleLabel->setFont(UIFont::systemFontOfSize(18));
    titleLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    titleLabel->setNumberOfLines(1);
    subTitleLabel->setFont(UIFont::systemFontOfSize(11));
    subTitleLabel->setTextColor(UIColor::colorWithHexString("#666666"));
    subTitleLabel->setNumberOfLines(1);
    moreButton->setImage(imageWithName("2-1 Feed大图项更多icon"), UIControlStateNormal);
    moreButton->setImage(imageWithName("2-1 Feed大图项更多icon点击"), UIControlStateHighlighted);
    moreButton->setHidden(false);
    bottomView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(categoryImageView), UIViewPtr(categoryLabel),
          UIViewPtr(watchedImageView), UIViewPtr(watchedLabel), UIViewPtr(titleLabel),
          UIViewPtr(subTitleLabel), UIViewPtr(moreButton), bottomView}) {
        view->translatesAutoresizingMaskIntoConstraints = false;
        top->addSubview(view);
    }
    for (SwipeAttr edge : {SwipeAttr::Top, SwipeAttr::Left, SwipeAttr::Bottom, SwipeAttr::Right}) {
        swipePin(categoryLabel, edge, categoryImageView, edge, 0);
    }
}

void QVFeedCell::connectMoreButton() {
    std::weak_ptr<QVFeedCell> weak = std::static_pointer_cast<QVFeedCell>(shared_from_this());
    moreButton->addAction(
        [weak](UIControl&) {
            if (auto cell = weak.lock()) {
                cell->moreAction();
            }
        },
        UIControlEventTouchUpInside);
}

void QVFeedCell::moreAction() {
    if (state == CellState::RightShown) {
        hideRightButtons();
    } else {
        showRightButtons();
    }
}

void QVBigFeedCell::setup() {
    QVFeedCell::setup();
    const auto& t = topContainerView;
    swipePin(posterImageView, SwipeAttr::Top, t, SwipeAttr::Top, 0);
    swipePin(posterImageView, SwipeAttr::Left, t, SwipeAttr::Left, 0, kSwipePlacementPriority);
    swipePin(posterImageView, SwipeAttr::Right, t, SwipeAttr::Right, 0, kSwipePlacementPriority);
    swipePin(posterImageView, SwipeAttr::Width, t, SwipeAttr::Width, 0, kSwipePlacementPriority);
    swipePictureRatio(posterImageView);
    swipePin(categoryImageView, SwipeAttr::Top, t, SwipeAttr::Top, 0);
    swipePin(categoryImageView, SwipeAttr::Left, t, SwipeAttr::Left, 12);
    swipePin(watchedLabel, SwipeAttr::Right, posterImageView, SwipeAttr::Right, 0);
    swipePin(watchedLabel, SwipeAttr::Top, watchedImageView, SwipeAttr::Top, 0);
    swipeSize(watchedLabel, SwipeAttr::Width, 55);
    swipePin(watchedLabel, SwipeAttr::Height, watchedImageView, SwipeAttr::Height, 0);
    swipePin(watchedImageView, SwipeAttr::Right, watchedLabel, SwipeAttr::Left, -5);
    swipePin(watchedImageView, SwipeAttr::Bottom, posterImageView, SwipeAttr::Bottom, -10);
    swipePin(titleLabel, SwipeAttr::Left, t, SwipeAttr::Left, 15);
    swipePin(titleLabel, SwipeAttr::Top, posterImageView, SwipeAttr::Bottom, 16, kSwipePlacementPriority);
    swipePin(titleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -29);
    swipePin(subTitleLabel, SwipeAttr::Top, titleLabel, SwipeAttr::Bottom, 16, kSwipePlacementPriority);
    swipePin(subTitleLabel, SwipeAttr::Left, titleLabel, SwipeAttr::Left, 0);
    swipePin(subTitleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -15);
    swipePin(subTitleLabel, SwipeAttr::Bottom, t, SwipeAttr::Bottom, -36, kSwipePlacementPriority);
    swipePin(moreButton, SwipeAttr::Top, posterImageView, SwipeAttr::Bottom, 0);
    swipePin(moreButton, SwipeAttr::Right, t, SwipeAttr::Right, 0);
    swipeSize(moreButton, SwipeAttr::Width, 44);
    swipeSize(moreButton, SwipeAttr::Height, 44);
    swipePin(bottomView, SwipeAttr::Left, t, SwipeAttr::Left, 0);
    swipePin(bottomView, SwipeAttr::Width, t, SwipeAttr::Width, 0);
    swipeSize(bottomView, SwipeAttr::Height, 20);
    swipePin(bottomView, SwipeAttr::Bottom, t, SwipeAttr::Bottom, 0);
    connectMoreButton();
}

void QVSmallFeedCell::setup() {
    QVFeedCell::setup();
    const auto& t = topContainerView;
    swipePin(posterImageView, SwipeAttr::Top, t, SwipeAttr::Top, 16);
    swipePin(posterImageView, SwipeAttr::Left, t, SwipeAttr::Left, 0, kSwipePlacementPriority);
    swipeSize(posterImageView, SwipeAttr::Width, 149, kSwipePlacementPriority);
    swipePin(posterImageView, SwipeAttr::Bottom, t, SwipeAttr::Bottom, -36, kSwipePlacementPriority);
    swipePictureRatio(posterImageView);
    swipePin(categoryImageView, SwipeAttr::Top, t, SwipeAttr::Top, 16);
    swipePin(categoryImageView, SwipeAttr::Left, t, SwipeAttr::Left, 12);
    swipePin(watchedImageView, SwipeAttr::Left, posterImageView, SwipeAttr::Right, 15);
    swipePin(watchedImageView, SwipeAttr::Top, subTitleLabel, SwipeAttr::Bottom, 16);
    swipeSize(watchedImageView, SwipeAttr::Width, 20);
    swipeSize(watchedImageView, SwipeAttr::Height, 12);
    swipePin(watchedLabel, SwipeAttr::Left, watchedImageView, SwipeAttr::Right, 5);
    swipePin(watchedLabel, SwipeAttr::Top, watchedImageView, SwipeAttr::Top, 0);
    swipeSize(watchedLabel, SwipeAttr::Width, 55);
    swipePin(watchedLabel, SwipeAttr::Height, watchedImageView, SwipeAttr::Height, 0);
    swipePin(titleLabel, SwipeAttr::Left, posterImageView, SwipeAttr::Right, 15);
    swipePin(titleLabel, SwipeAttr::Top, t, SwipeAttr::Top, 16, kSwipePlacementPriority);
    swipePin(titleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -15);
    swipePin(subTitleLabel, SwipeAttr::Top, titleLabel, SwipeAttr::Bottom, 16, kSwipePlacementPriority);
    swipePin(subTitleLabel, SwipeAttr::Left, titleLabel, SwipeAttr::Left, 0);
    swipePin(subTitleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -15);
    swipePin(moreButton, SwipeAttr::Top, t, SwipeAttr::Top, 0);
    swipePin(moreButton, SwipeAttr::Right, t, SwipeAttr::Right, 0);
    swipeSize(moreButton, SwipeAttr::Width, 44);
    swipeSize(moreButton, SwipeAttr::Height, 44);
    swipePin(bottomView, SwipeAttr::Left, t, SwipeAttr::Left, 0);
    swipePin(bottomView, SwipeAttr::Width, t, SwipeAttr::Width, 0);
    swipeSize(bottomView, SwipeAttr::Height, 20);
    swipePin(bottomView, SwipeAttr::Bottom, t, SwipeAttr::Bottom, 0);
    connectMoreButton();
}
