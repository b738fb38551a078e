/*
 * Builds the swipeable feed cards in layers. A variant's setup first runs QVFeedCell::setup, which
 * runs the swipe cell's setup and then fills the top container; only after that does the variant
 * pin views to each other and connect the more button. The constructors here just pass their
 * arguments on, so a card has no layout until setup has run.
 */
#include "Scenes/Feed/QVFeedCell.h"

using SwipeAttr = NSLayoutAttribute;

QVFeedCell::QVFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVSwipeCell(style, std::move(reuseIdentifier)) {}

QVFeedCell::QVFeedCell(FromArchive, std::string reuseIdentifier)
    : QVSwipeCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void QVFeedCell::setup() {
    QVSwipeCell::setup();
    styleAndAddTo(topContainerView);
}

void QVFeedCell::connectMoreButton() {
    // shared_from_this needs a cell that a shared_ptr already owns, so this cannot run from a
    // constructor. The action holds the cell weakly because the cell owns the button, and a strong
    // pointer would keep both alive for good.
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
    // Any state other than RightShown counts as closed, so the first tap opens the buttons.
    if (state == CellState::RightShown) {
        hideRightButtons();
    } else {
        showRightButtons();
    }
}

void QVBigFeedCell::setup() {
    QVFeedCell::setup();
    const auto& t = topContainerView;
    placeFullWidthPicture(t);
    feedCardPin(watchedLabel, SwipeAttr::Right, posterImageView, SwipeAttr::Right, 0);
    feedCardPin(watchedLabel, SwipeAttr::Top, watchedImageView, SwipeAttr::Top, 0);
    feedCardSize(watchedLabel, SwipeAttr::Width, 55);
    feedCardPin(watchedLabel, SwipeAttr::Height, watchedImageView, SwipeAttr::Height, 0);
    // On a picture 375 wide the label spans 320 to 375 and the icon ends at 315.
    feedCardPin(watchedImageView, SwipeAttr::Right, watchedLabel, SwipeAttr::Left, -5);
    feedCardPin(watchedImageView, SwipeAttr::Bottom, posterImageView, SwipeAttr::Bottom, -10);
    feedCardPin(titleLabel, SwipeAttr::Left, t, SwipeAttr::Left, 15);
    feedCardPin(titleLabel, SwipeAttr::Top, posterImageView, SwipeAttr::Bottom, 16,
                kFeedCardPlacementPriority);
    feedCardPin(titleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -29);
    feedCardPin(subTitleLabel, SwipeAttr::Top, titleLabel, SwipeAttr::Bottom, 16, kFeedCardPlacementPriority);
    feedCardPin(subTitleLabel, SwipeAttr::Left, titleLabel, SwipeAttr::Left, 0);
    feedCardPin(subTitleLabel, SwipeAttr::Right, t, SwipeAttr::Right, -15);
    feedCardPin(subTitleLabel, SwipeAttr::Bottom, t, SwipeAttr::Bottom, -36, kFeedCardPlacementPriority);
    placeMoreButton(t, posterImageView, SwipeAttr::Bottom);
    placeBottomBar(t, 20);
    connectMoreButton();
}

void QVSmallFeedCell::setup() {
    QVFeedCell::setup();
    placeSmallCard(topContainerView);
    connectMoreButton();
}
