/*
 * Creates, styles and positions the views of feed cards with Auto Layout constraints, all of which
 * are made by feedCardPin. The two free row functions work on views the caller supplies, while
 * FeedCardViews makes its own set. Its styleAndAddTo has to run before any placement, because a
 * constraint can be activated only between views that share an ancestor. The placements then rely
 * on a ladder of priorities: required edges first, placement at 800, and the picture's ratio at
 * 799 as the first to give way.
 */
#include "Scenes/Feed/FeedCardViews.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

using FeedCardAttr = NSLayoutAttribute;

void feedCardPin(const UIViewPtr& view, FeedCardAttr attribute, const UIViewPtr& other,
                 FeedCardAttr otherAttribute, double constant, UILayoutPriority priority, double multiplier) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelation::Equal, other,
                                                             otherAttribute, multiplier, constant);
    // The priority is set before activation because UIKit does not allow an active constraint to
    // change between required and optional.
    constraint->setPriority(priority);
    constraint->setActive(true);
}

void feedCardSize(const UIViewPtr& view, FeedCardAttr attribute, double constant, UILayoutPriority priority) {
    // With no second view the equation reduces to attribute = constant, which is how Auto Layout
    // expresses a fixed size.
    feedCardPin(view, attribute, nullptr, FeedCardAttr::NotAnAttribute, constant, priority);
}

void feedCardPinRowPoster(const UIViewPtr& poster, const UIViewPtr& container) {
    feedCardPin(poster, NSLayoutAttribute::Left, container, NSLayoutAttribute::Left, 10);
    feedCardPin(poster, NSLayoutAttribute::Top, container, NSLayoutAttribute::Top, 15);
    // Offsets at the bottom and right edges are negative because y grows downwards and x to the
    // right. In a row estimated at 44 points the required top and height hold, and this one
    // constraint breaks instead.
    feedCardPin(poster, NSLayoutAttribute::Bottom, container, NSLayoutAttribute::Bottom, -16, 999);
    feedCardSize(poster, NSLayoutAttribute::Width, 149);
    feedCardSize(poster, NSLayoutAttribute::Height, 84);
}

void feedCardPlaceRowTexts(const UIViewPtr& poster, const UIViewPtr& c, const FeedCardRowTexts& texts) {
    // With the poster placed by feedCardPinRowPoster the texts start at 10 + 149 + 14 = 173, which
    // leaves the title 192 points in a 375-point container.
    feedCardPin(texts.title, NSLayoutAttribute::Left, poster, NSLayoutAttribute::Right, 14);
    feedCardPin(texts.title, NSLayoutAttribute::Top, c, NSLayoutAttribute::Top, 15);
    feedCardPin(texts.title, NSLayoutAttribute::Right, c, NSLayoutAttribute::Right, -10);
    feedCardPin(texts.description, NSLayoutAttribute::Left, poster, NSLayoutAttribute::Right, 14);
    // The description hangs from the title, so a taller title pushes it down, while the play count
    // is tied to the container's bottom and stays put.
    feedCardPin(texts.description, NSLayoutAttribute::Top, texts.title, NSLayoutAttribute::Bottom,
                texts.descriptionGap);
    feedCardPin(texts.description, NSLayoutAttribute::Right, c, NSLayoutAttribute::Right, -10);
    feedCardPin(texts.watchImage, NSLayoutAttribute::Left, poster, NSLayoutAttribute::Right, 14);
    feedCardPin(texts.watchImage, NSLayoutAttribute::Bottom, c, NSLayoutAttribute::Bottom, texts.watchBottom);
    feedCardSize(texts.watchImage, NSLayoutAttribute::Width, 12);
    feedCardSize(texts.watchImage, NSLayoutAttribute::Height, 10);
    feedCardPin(texts.watchCount, NSLayoutAttribute::Left, texts.watchImage, NSLayoutAttribute::Right, 4);
    feedCardPin(texts.watchCount, NSLayoutAttribute::Right, c, NSLayoutAttribute::Right, -10);
    // Centring on the icon lets the count's font height differ from the icon's 10 points without
    // moving either off the line.
    feedCardPin(texts.watchCount, NSLayoutAttribute::CenterY, texts.watchImage, NSLayoutAttribute::CenterY,
                0);
    feedCardPin(texts.separator, NSLayoutAttribute::Left, c, NSLayoutAttribute::Left, 0);
    feedCardPin(texts.separator, NSLayoutAttribute::Right, c, NSLayoutAttribute::Right, 0);
    feedCardPin(texts.separator, NSLayoutAttribute::Bottom, c, NSLayoutAttribute::Bottom, 0);
    feedCardSize(texts.separator, NSLayoutAttribute::Height, 0.5);
}

// The views exist from construction on, so owners can restyle or fill them before they are in a
// container; they have no parent until styleAndAddTo.
FeedCardViews::FeedCardViews()
    : posterImageView(std::make_shared<UIImageView>()),
      categoryLabel(std::make_shared<UILabel>()),
      categoryImageView(std::make_shared<UIImageView>()),
      watchedImageView(std::make_shared<UIImageView>()),
      watchedLabel(std::make_shared<UILabel>()),
      titleLabel(std::make_shared<UILabel>()),
      subTitleLabel(std::make_shared<UILabel>()),
      moreButton(UIButton::buttonWithType(UIButtonType::Custom)),
      bottomView(std::make_shared<UIView>()) {}

void FeedCardViews::styleAndAddTo(const UIViewPtr& container) {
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
    // The order is the stacking order: the picture comes before the tag, and the tag's image
    // before its text, so the later views draw on top.
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(categoryImageView), UIViewPtr(categoryLabel),
          UIViewPtr(watchedImageView), UIViewPtr(watchedLabel), UIViewPtr(titleLabel),
          UIViewPtr(subTitleLabel), UIViewPtr(moreButton), bottomView}) {
        // Left on, the autoresizing mask would turn into constraints of its own that conflict with
        // the ones set here.
        view->translatesAutoresizingMaskIntoConstraints = false;
        container->addSubview(view);
    }
    // Tying all four edges makes the text follow the tag's picture, so the placements position
    // categoryImageView alone. The two share one size, to which both the image and the text
    // contribute.
    for (FeedCardAttr edge :
         {FeedCardAttr::Top, FeedCardAttr::Left, FeedCardAttr::Bottom, FeedCardAttr::Right}) {
        feedCardPin(categoryLabel, edge, categoryImageView, edge, 0);
    }
}

void FeedCardViews::keepPictureRatio() {
    // The picture is constrained against itself: height = width * 0.5625, so a width of 375 gives
    // about 210.9. At 799 this yields when edges at 800 already fix another height.
    feedCardPin(posterImageView, FeedCardAttr::Height, posterImageView, FeedCardAttr::Width, 0,
                kFeedCardPictureRatioPriority, kFeedCardPictureRatio);
}

void FeedCardViews::placeFullWidthPicture(const UIViewPtr& c) {
    // No bottom edge is set here: the picture's height follows from its width through the ratio,
    // and what comes below has to be pinned by the caller.
    feedCardPin(posterImageView, FeedCardAttr::Top, c, FeedCardAttr::Top, 0);
    feedCardPin(posterImageView, FeedCardAttr::Left, c, FeedCardAttr::Left, 0, kFeedCardPlacementPriority);
    feedCardPin(posterImageView, FeedCardAttr::Right, c, FeedCardAttr::Right, 0, kFeedCardPlacementPriority);
    feedCardPin(posterImageView, FeedCardAttr::Width, c, FeedCardAttr::Width, 0, kFeedCardPlacementPriority);
    keepPictureRatio();
    feedCardPin(categoryImageView, FeedCardAttr::Top, c, FeedCardAttr::Top, 0);
    feedCardPin(categoryImageView, FeedCardAttr::Left, c, FeedCardAttr::Left, 12);
}

void FeedCardViews::placeMoreButton(const UIViewPtr& c, const UIViewPtr& top, FeedCardAttr topAttribute) {
    // Passing the anchor separately lets the button start at the container's top or at another
    // view's edge, such as the bottom of a picture, while its right side stays with the container.
    feedCardPin(moreButton, FeedCardAttr::Top, top, topAttribute, 0);
    feedCardPin(moreButton, FeedCardAttr::Right, c, FeedCardAttr::Right, 0);
    feedCardSize(moreButton, FeedCardAttr::Width, 44);
    feedCardSize(moreButton, FeedCardAttr::Height, 44);
}

void FeedCardViews::placeBottomBar(const UIViewPtr& c, double height) {
    feedCardPin(bottomView, FeedCardAttr::Left, c, FeedCardAttr::Left, 0);
    feedCardPin(bottomView, FeedCardAttr::Width, c, FeedCardAttr::Width, 0);
    feedCardSize(bottomView, FeedCardAttr::Height, height);
    feedCardPin(bottomView, FeedCardAttr::Bottom, c, FeedCardAttr::Bottom, 0);
}

void FeedCardViews::placeSmallCard(const UIViewPtr& c) {
    // Top 16 and bottom -36 leave equal gaps of 16 around the picture, since the grey bar takes
    // the lowest 20 points.
    feedCardPin(posterImageView, FeedCardAttr::Top, c, FeedCardAttr::Top, 16);
    feedCardPin(posterImageView, FeedCardAttr::Left, c, FeedCardAttr::Left, 0, kFeedCardPlacementPriority);
    feedCardSize(posterImageView, FeedCardAttr::Width, 149, kFeedCardPlacementPriority);
    feedCardPin(posterImageView, FeedCardAttr::Bottom, c, FeedCardAttr::Bottom, -36,
                kFeedCardPlacementPriority);
    // Width 149 asks for a height of about 83.8, and so a card of about 135.8. In a card fixed at
    // 140 the edges win with 140 - 52 = 88, and the picture is stretched slightly, because its
    // content mode is ScaleToFill.
    keepPictureRatio();
    feedCardPin(categoryImageView, FeedCardAttr::Top, c, FeedCardAttr::Top, 16);
    feedCardPin(categoryImageView, FeedCardAttr::Left, c, FeedCardAttr::Left, 12);
    feedCardPin(watchedImageView, FeedCardAttr::Left, posterImageView, FeedCardAttr::Right, 15);
    // Title, subtitle and count form a chain, each 16 points under the one before, so a change in
    // a text's height moves everything after it.
    feedCardPin(watchedImageView, FeedCardAttr::Top, subTitleLabel, FeedCardAttr::Bottom, 16);
    feedCardSize(watchedImageView, FeedCardAttr::Width, 20);
    feedCardSize(watchedImageView, FeedCardAttr::Height, 12);
    feedCardPin(watchedLabel, FeedCardAttr::Left, watchedImageView, FeedCardAttr::Right, 5);
    feedCardPin(watchedLabel, FeedCardAttr::Top, watchedImageView, FeedCardAttr::Top, 0);
    // The count has a fixed width rather than a right edge, so a longer text does not widen the
    // label.
    feedCardSize(watchedLabel, FeedCardAttr::Width, 55);
    feedCardPin(watchedLabel, FeedCardAttr::Height, watchedImageView, FeedCardAttr::Height, 0);
    feedCardPin(titleLabel, FeedCardAttr::Left, posterImageView, FeedCardAttr::Right, 15);
    feedCardPin(titleLabel, FeedCardAttr::Top, c, FeedCardAttr::Top, 16, kFeedCardPlacementPriority);
    // The title ends 15 points from the right, while the more button covers the last 44. The
    // button was added to the container later, so it lies on top and takes the touches where they
    // overlap.
    feedCardPin(titleLabel, FeedCardAttr::Right, c, FeedCardAttr::Right, -15);
    feedCardPin(subTitleLabel, FeedCardAttr::Top, titleLabel, FeedCardAttr::Bottom, 16,
                kFeedCardPlacementPriority);
    feedCardPin(subTitleLabel, FeedCardAttr::Left, titleLabel, FeedCardAttr::Left, 0);
    feedCardPin(subTitleLabel, FeedCardAttr::Right, c, FeedCardAttr::Right, -15);
    // The container serves as the top anchor too, which puts the button in the corner.
    placeMoreButton(c, c, FeedCardAttr::Top);
    placeBottomBar(c, 20);
}
