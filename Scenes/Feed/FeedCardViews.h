#pragma once
// The views of a feed card (picture with a tag in its corner, title, subtitle, a count with its icon, a
// "more" button and a grey bar) and the styling and placements that the list cells and the swipeable
// cells share, so both kinds of card keep one geometry where they look alike.

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

// A 16:9 picture keeps its height at this share of its width, below the placement constraints.
constexpr double kFeedCardPictureRatio = 0.5625;
constexpr UILayoutPriority kFeedCardPictureRatioPriority = 799;
constexpr UILayoutPriority kFeedCardPlacementPriority = 800;

// Activates `view.attribute = other.otherAttribute * multiplier + constant` at `priority`.
void feedCardPin(const UIViewPtr& view, NSLayoutAttribute attribute, const UIViewPtr& other,
                 NSLayoutAttribute otherAttribute, double constant,
                 UILayoutPriority priority = UILayoutPriorityRequired, double multiplier = 1);
// Activates a fixed width or height.
void feedCardSize(const UIViewPtr& view, NSLayoutAttribute attribute, double constant,
                  UILayoutPriority priority = UILayoutPriorityRequired);

// A 149 x 84 poster 10 points from the container's left and 15 from its top, 16 above its bottom just
// below required: while a table measures the row at its estimated height the poster keeps its size, and the
// measured row then takes 15 + 84 + 16 points.
void feedCardPinRowPoster(const UIViewPtr& poster, const UIViewPtr& container);

// The texts beside a row poster: the title and the description under it right of the poster, the play count
// after its icon at the bottom, and a half-point line along the container's bottom.
struct FeedCardRowTexts {
    UIViewPtr title;
    UIViewPtr description;
    UIViewPtr watchImage;
    UIViewPtr watchCount;
    UIViewPtr separator;
    // Points between the title and the description.
    double descriptionGap = 12;
    // The icon's bottom, from the container's bottom.
    double watchBottom = -16.25;
};
void feedCardPlaceRowTexts(const UIViewPtr& poster, const UIViewPtr& container,
                           const FeedCardRowTexts& texts);

struct FeedCardViews {
    FeedCardViews();

    UIImageViewPtr posterImageView;
    UILabelPtr categoryLabel;
    UIImageViewPtr categoryImageView;
    UIImageViewPtr watchedImageView;
    UILabelPtr watchedLabel;
    UILabelPtr titleLabel;
    UILabelPtr subTitleLabel;
    UIButtonPtr moreButton;
    UIViewPtr bottomView;

  protected:
    // Styles the views as the swipeable card shows them, adds them to `container` and lays the tag's
    // text over its picture; the list cells then restyle what differs.
    void styleAndAddTo(const UIViewPtr& container);
    // The picture across the whole width at the top, its tag at the top left.
    void placeFullWidthPicture(const UIViewPtr& container);
    // Small picture left with its tag, texts right of it, the count under them, the more button at the
    // top right and a 20-point grey bar at the bottom.
    void placeSmallCard(const UIViewPtr& container);
    // The more button's 44-point square at the container's right, its top at `top`'s `topAttribute`.
    void placeMoreButton(const UIViewPtr& container, const UIViewPtr& top, NSLayoutAttribute topAttribute);
    // The grey bar across the container's bottom.
    void placeBottomBar(const UIViewPtr& container, double height);
    // Keeps the picture at 16:9.
    void keepPictureRatio();
};
