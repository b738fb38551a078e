/*
 * Builds the non-swiping feed cards during construction. The shared setup fills the content view
 * and sets common styles; a variant's setup calls it first, then overrides styles and adds its own
 * constraints. Since setup is not virtual, each variant passes Deferred to the base constructor
 * and calls its own setup from its own constructor. The centred variants also share styleCentred
 * and placeCentredTexts, which differ only in the gaps they are given.
 */
#include "Scenes/Feed/QVFeedCell1.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using A = NSLayoutAttribute;

void feedCountStyle(UILabel& count, double size, const char* colour) {
    count.setFont(UIFont::systemFontOfSize(size));
    count.setTextColor(UIColor::colorWithHexString(colour));
}

}  // namespace

QVFeedCell1::QVFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    // Runs the base version whatever class is being built. A variant that came through this
    // constructor would run the shared setup twice, once here and once from its own setup, hence
    // the Deferred overload.
    setup();
}

QVFeedCell1::QVFeedCell1(FromArchive, std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

QVFeedCell1::QVFeedCell1(Deferred, UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

void QVFeedCell1::setup() {
    const auto& content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    styleAndAddTo(content);
    // These settings follow styleAndAddTo so that they have the last word over whatever it sets.
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    feedCountStyle(*watchedLabel, 12, "#ffffff");
    titleLabel->setTextColor(UIColor::colorWithHexString("#333333"));
    subTitleLabel->setFont(UIFont::systemFontOfSize(12));
    moreButton->setHidden(true);
}

// Pins title, subtitle and count in a chain from the picture's bottom to the content view's
// bottom. The caller must place the picture itself. The gaps are given as positive distances;
// those measured from a right or bottom edge are negated here.
void QVFeedCell1::placeCentredTexts(const CentredGaps& gaps) {
    const auto& c = contentView();
    feedCardPin(titleLabel, A::Left, c, A::Left, 30);
    feedCardPin(titleLabel, A::Top, posterImageView, A::Bottom, gaps.titleTop, kFeedCardPlacementPriority);
    feedCardPin(titleLabel, A::Right, c, A::Right, -30);
    feedCardPin(subTitleLabel, A::Top, titleLabel, A::Bottom, gaps.subTitleTop, kFeedCardPlacementPriority);
    // Same centre and same width give the subtitle the title's edges, 30 in from each side.
    feedCardPin(subTitleLabel, A::CenterX, titleLabel, A::CenterX, 0);
    feedCardPin(subTitleLabel, A::Width, titleLabel, A::Width, 0);
    // Icon and label meet around the centre line rather than being centred as a pair. With gaps of
    // 2 and 2 on a content view 375 wide, the centre is 187.5, so the icon spans 173.5 to 185.5
    // and the label starts at 189.5.
    feedCardPin(watchedImageView, A::Right, c, A::CenterX, -gaps.countIconRight);
    feedCardPin(watchedImageView, A::Top, subTitleLabel, A::Bottom, gaps.countTop);
    feedCardSize(watchedImageView, A::Width, 12);
    feedCardSize(watchedImageView, A::Height, 10);
    // Closes the vertical chain, so the content height follows from the picture, the texts and the
    // gaps. Without it nothing would tie the texts to the bottom edge.
    feedCardPin(watchedImageView, A::Bottom, c, A::Bottom, -gaps.countBottom, kFeedCardPlacementPriority);
    feedCardPin(watchedLabel, A::Left, c, A::CenterX, gaps.countLabelLeft);
    feedCardPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedCardPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
}

// Must run after the shared setup, whose white 12-point count would not show on the white content
// view; here it becomes grey and 11 points.
void QVFeedCell1::styleCentred() {
    titleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->textAlignment = NSTextAlignment::Center;
    subTitleLabel->setNumberOfLines(2);
    bottomView->setHidden(true);
    // The trailing space is part of the image name, so trimming it would ask for a different
    // image.
    watchedImageView->setImage(imageWithName("2-2 Feed小图项小图观看icon "));
    feedCountStyle(*watchedLabel, 11, "#999999");
}

QVBigFeedCell1::QVBigFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

// Hides the base setup instead of overriding it, so the shared part has to be called by name.
void QVBigFeedCell1::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    watchedImageView->setImage(imageWithName("2-2 Feed小图项播放数量白"));
    feedCountStyle(*watchedLabel, 12, "#ffffff");
    // The count lies on the picture, so a half-opaque black shadow one point below keeps the white
    // text readable on bright images.
    watchedLabel->layer()->shadowColor = UIColor::colorWithHexString("#000000");
    watchedLabel->layer()->shadowOffset = CGSize{0, 1};
    watchedLabel->layer()->shadowOpacity = 0.5;

    placeFullWidthPicture(c);
    // The label has a fixed right edge and no pinned width, so longer counts grow to the left and
    // push the icon along. On a picture 375 wide the label ends at 366; if it is 40 wide it starts
    // at 326 and the icon ends at 322.
    feedCardPin(watchedLabel, A::Right, posterImageView, A::Right, -9);
    feedCardPin(watchedLabel, A::Top, watchedImageView, A::Top, 0);
    feedCardPin(watchedLabel, A::Height, watchedImageView, A::Height, 0);
    feedCardPin(watchedImageView, A::Right, watchedLabel, A::Left, -4);
    feedCardPin(watchedImageView, A::Bottom, posterImageView, A::Bottom, -10);
    feedCardPin(titleLabel, A::Left, c, A::Left, 10);
    feedCardPin(titleLabel, A::Top, posterImageView, A::Bottom, 13, kFeedCardPlacementPriority);
    feedCardPin(titleLabel, A::Right, c, A::Right, -29);
    feedCardPin(subTitleLabel, A::Top, titleLabel, A::Bottom, 5, kFeedCardPlacementPriority);
    feedCardPin(subTitleLabel, A::Left, titleLabel, A::Left, 0);
    feedCardPin(subTitleLabel, A::Right, c, A::Right, -15);
    // The 34 points under the subtitle include the 10-point grey bar, which leaves 24 points of
    // white between them.
    feedCardPin(subTitleLabel, A::Bottom, c, A::Bottom, -34, kFeedCardPlacementPriority);
    placeMoreButton(c, posterImageView, A::Bottom);
    feedCardPin(bottomView, A::Left, c, A::Left, 0);
    feedCardPin(bottomView, A::Bottom, c, A::Bottom, 0);
    feedCardPin(bottomView, A::Width, c, A::Width, 0);
    feedCardSize(bottomView, A::Height, 10);
}

QVNewBigFeedCell::QVNewBigFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVNewBigFeedCell::setup() {
    QVFeedCell1::setup();
    styleCentred();
    placeFullWidthPicture(contentView());
    // Gaps and the 10-point icon add 20 + 10 + 10 + 10 + 20 = 70 points to the heights of the
    // picture and the two texts.
    placeCentredTexts({.titleTop = 20,
                       .subTitleTop = 10,
                       .countTop = 10,
                       .countBottom = 20,
                       .countIconRight = 4,
                       .countLabelLeft = 0});
}

QVNewSmallFeedCell::QVNewSmallFeedCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

void QVNewSmallFeedCell::setup() {
    QVFeedCell1::setup();
    const auto& c = contentView();
    styleCentred();
    feedCardPin(posterImageView, A::Top, c, A::Top, 20);
    feedCardPin(posterImageView, A::CenterX, c, A::CenterX, 0, kFeedCardPlacementPriority);
    // Centred at this width, the picture spans 113 to 262 in a content view 375 wide.
    feedCardSize(posterImageView, A::Width, 149, kFeedCardPlacementPriority);
    keepPictureRatio();
    feedCardPin(categoryImageView, A::Top, posterImageView, A::Top, 0);
    feedCardPin(categoryImageView, A::Left, posterImageView, A::Left, 12);
    placeCentredTexts({.titleTop = 17,
                       .subTitleTop = 15,
                       .countTop = 17,
                       .countBottom = 17,
                       .countIconRight = 2,
                       .countLabelLeft = 2});
}

QVSmallFeedCell1::QVSmallFeedCell1(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVFeedCell1(Deferred{}, style, std::move(reuseIdentifier)) {
    setup();
}

// Here the count stands on the white content rather than on the picture, so it is grey and its
// shadow is switched off.
void QVSmallFeedCell1::setup() {
    QVFeedCell1::setup();
    watchedImageView->setImage(imageWithName("2-2 Feed小图项小图观看icon "));
    feedCountStyle(*watchedLabel, 12, "#999999");
    watchedLabel->layer()->shadowColor = UIColor::clearColor();
    watchedLabel->layer()->shadowOffset = CGSize{0, 0};
    watchedLabel->layer()->shadowOpacity = 0;
    placeSmallCard(contentView());
}
