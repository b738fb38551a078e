/*
 * Builds the views of a feed card once, fills them from a feed item and places them by arithmetic
 * instead of constraints. The owner calls fillCell, then layoutSubLabels, and the later layout
 * pass reads the label sizes that call left behind. Vertical positions run down from the poster's
 * bottom edge, each text starting below the measured height of the one above. The row height is
 * fixed separately and does not follow those measured texts.
 */
#include "Scenes/Feed/QVFallsItemCell.h"

#include "App/API/Models/QVFeedItem.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace {

UILabelPtr feedCellLabel(double fontSize, const std::string& hexColour) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(UIColor::colorWithHexString(hexColour));
    return label;
}

// The subtitle as one line: without its line breaks and without the blanks at its ends.
std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            line += c;
        }
    }
    // Trimming comes after the line breaks are gone, so blanks next to a removed break are caught
    // as well. For "  ab " the first kept index is 2 and the last is 3, giving a length of 3 - 2 +
    // 1 = 2.
    auto first = line.find_first_not_of(" \t");
    // Empty text and text made of blanks alone both end here, which keeps npos out of the substr
    // call.
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace

QVFallsItemCell::QVFallsItemCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setupUI();
}

void QVFallsItemCell::setupUI() {
    const auto& content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    // The screen width is taken at creation, and layoutSubviews prefers it to the cell's own
    // bounds.
    CellWidth = UIScreen::mainScreen().bounds().size.width;

    posterView = std::make_shared<UIImageView>();
    posterView->contentMode = UIViewContentMode::ScaleAspectFill;
    posterView->setClipsToBounds(true);
    content->addSubview(posterView);

    auto tag = imageWithName("2-1 Feed大图项标签");
    if (tag) {
        // The 10 points at the left and right ends keep their shape, and only the middle stretches
        // to the width of the text.
        tag = tag->resizableImageWithCapInsets(UIEdgeInsets{0, 10, 0, 10}, UIImageResizingMode::Stretch);
    }
    // Each tag picture is added before its label, because later subviews are drawn on top.
    episoNumLbBgView = std::make_shared<UIImageView>(tag);
    content->addSubview(episoNumLbBgView);
    episoNumLb = feedCellLabel(11, "ffffff");
    content->addSubview(episoNumLb);
    categoryBgImgv = std::make_shared<UIImageView>(tag);
    content->addSubview(categoryBgImgv);
    categoryLb = feedCellLabel(12, "ffffff");
    content->addSubview(categoryLb);

    titleLb = feedCellLabel(16, "444444");
    titleLb->textAlignment = NSTextAlignment::Left;
    titleLb->lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    content->addSubview(titleLb);
    descriptionLb = feedCellLabel(14, "666666");
    descriptionLb->textAlignment = NSTextAlignment::Left;
    content->addSubview(descriptionLb);
    subDesc = feedCellLabel(12, "999999");
    content->addSubview(subDesc);
    playIcon = std::make_shared<UIImageView>(imageWithName("2-2 Feed小图项播放数量"));
    content->addSubview(playIcon);
    playCountLb = feedCellLabel(11, "999999");
    content->addSubview(playCountLb);

    favorBtn = UIButton::buttonWithType(UIButtonType::Custom);
    favorBtn->accessibilityLabel = "收藏";
    favorBtn->setImage(UIImage::imageNamed("2-1 homecell收藏收藏点击icon"), UIControlStateNormal);
    favorBtn->setImage(UIImage::imageNamed("2-1 homecell收藏点击与成功icon"), UIControlStateSelected);
    shareBtn = UIButton::buttonWithType(UIButtonType::Custom);
    shareBtn->accessibilityLabel = "分享";
    shareBtn->setImage(UIImage::imageNamed("2-1 homecell分享icon"), UIControlStateNormal);
    shareBtn->setImage(UIImage::imageNamed("2-1 homecell分享点击icon"), UIControlStateHighlighted);
    dislikeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    dislikeBtn->accessibilityLabel = "不喜欢";
    dislikeBtn->contentMode = UIViewContentMode::Bottom;
    dislikeBtn->setImage(UIImage::imageNamed("2-1 homecell删除icon"), UIControlStateNormal);
    dislikeBtn->setContentEdgeInsets(UIEdgeInsets{12, 12, 12, 0});
    const std::pair<UIButtonPtr, QVFallsItemCellBtnType> buttons[] = {
        {favorBtn, QVFallsItemCellBtnType::favor},
        {shareBtn, QVFallsItemCellBtnType::share},
        {dislikeBtn, QVFallsItemCellBtnType::dislike}};
    for (const auto& [button, kind] : buttons) {
        // The handler holds a bare pointer to the cell, so the buttons must not be used beyond the
        // cell's life. The kind is copied under its own name because a structured binding cannot
        // be captured directly before C++20.
        button->addAction([this, kind = kind](UIControl& sender) { onButton(sender, kind); },
                          UIControlEventTouchUpInside);
        content->addSubview(button);
    }
}

void QVFallsItemCell::onButton(UIControl& button, QVFallsItemCellBtnType kind) {
    // Calling an empty std::function throws, so a cell whose owner has set no block ignores the
    // touch.
    if (BtnBlock) {
        BtnBlock(button, kind, albumID);
    }
}

void QVFallsItemCell::fillCell(const QVFeedItem& item, long index) {
    // The id travels with each button touch and lets the owner find the card again even when its
    // section number has changed.
    albumID = item.id;
    // The poster arrives later through the image loader; its placeholder shows meanwhile.
    WebImageLoader::sharedLoader()->setImageWithURL(
        posterView, item.image,
        imageWithName(item.imageType == QVFeedItemImageType::Small ? "default_small" : "default_big"));
    titleLb->setText(item.title);
    descriptionLb->setText(oneLine(item.subTitle));
    subDesc->setText(item.charactersIntro);
    playCountLb->setText(item.playCount);
    categoryLb->setText(item.label);
    // Label and tag picture are hidden together, as the picture would otherwise show as an empty
    // badge. Both are set on each fill, since a reused cell keeps the state of its previous card.
    categoryLb->setHidden(item.label.empty());
    categoryBgImgv->setHidden(item.label.empty());
    episoNumLb->setText(item.mark);
    favorBtn->setSelected(item.isCollected);
    // The tag is how the owner turns a touched button back into a section.
    for (const auto& button : {favorBtn, shareBtn, dislikeBtn}) {
        button->tag = index;
    }
    // The new texts have new sizes, so the frames set in layoutSubviews have to be computed again.
    setNeedsLayout();
}

// Must run after fillCell, because the sizes come from the texts, and before the layout pass,
// which derives both tag pictures from these frames.
void QVFallsItemCell::layoutSubLabels() {
    categoryLb->setFrame(CGRect{17, 11, 0, 0});
    categoryLb->sizeToFit();
    episoNumLb->sizeToFit();
}

void QVFallsItemCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    double width = CellWidth.value_or(bounds().size.width);
    // On a 320-point screen the poster is 300 points wide and spans 10 to 210 vertically.
    CGRect poster{kPosterInset, kPosterInset, width - 2 * kPosterInset, kPosterHeight};
    posterView->setFrame(poster);
    double posterBottom = poster.origin.y + poster.size.height;
    auto tagFrame = categoryLb->frame();
    // The picture reaches 2 points beyond the text on the left, 3 on the right and 1 above and
    // below. A text 24 points wide at x 17 gives a picture from 15 with width 17 + 24 + 3 - 15 =
    // 29.
    categoryBgImgv->setFrame(CGRect{poster.origin.x + 5, poster.origin.y,
                                    tagFrame.origin.x + tagFrame.size.width + 3 - (poster.origin.x + 5),
                                    tagFrame.size.height + 2 * (tagFrame.origin.y - poster.origin.y)});
    // The episode label ends 3 points inside the poster's right edge; its tag, as high as its picture,
    // is 1.5 points wider on each side and ends 1 point above the poster's bottom.
    auto mark = episoNumLb->frame().size;
    double markX = poster.origin.x + poster.size.width - mark.width - 3;
    episoNumLb->setFrame(CGRect{markX, kEpisodeLabelTop, mark.width, mark.height});
    auto markTag = episoNumLbBgView->image();
    // Without a usable picture the label's height stands in, so the frame still has a sensible
    // size.
    double markTagHeight = markTag && markTag->size().height > 0 ? markTag->size().height : mark.height;
    episoNumLbBgView->setFrame(
        CGRect{markX - 1.5, posterBottom - markTagHeight - 1, mark.width + 3, markTagHeight});
    // The title stops 74 points before the right edge to leave room for the play count. At a width
    // of 320 it runs from 10 to 246, and the play icon starts at 260.
    titleLb->setFrame(CGRect{poster.origin.x, posterBottom + 10, width - 74 - poster.origin.x, 17});
    double descriptionHeight = descriptionLb->sizeThatFits(CGSize{width, 1000}).height;
    descriptionLb->setFrame(
        CGRect{poster.origin.x, posterBottom + 32, width - 10 - poster.origin.x, descriptionHeight});
    // A description 17 points high under a poster ending at 210 puts the extra line at 210 + 32 +
    // 17 + 5 = 264.
    double subTop = posterBottom + 32 + descriptionHeight + 5;
    double subHeight = subDesc->sizeThatFits(CGSize{width, 1000}).height;
    subDesc->setFrame(CGRect{poster.origin.x, subTop, width - 10 - poster.origin.x, subHeight});
    auto icon = playIcon->sizeThatFits(CGSize{width, 1000});
    double iconLeft = width - 74 + 14;
    playIcon->setFrame(CGRect{iconLeft, posterBottom + 13.5, icon.width, icon.height});
    auto count = playCountLb->sizeThatFits(CGSize{width, 1000});
    playCountLb->setFrame(CGRect{iconLeft + icon.width + 2, posterBottom + 12, count.width, count.height});
    auto favor = favorBtn->sizeThatFits(CGSize{width, 1000});
    // The button row hangs below the extra line, so longer texts push it down.
    double buttonsTop = subTop + subHeight + 2;
    favorBtn->setFrame(CGRect{5, buttonsTop, favor.width, favor.height});
    auto share = shareBtn->sizeThatFits(CGSize{width, 1000});
    shareBtn->setFrame(CGRect{5 + favor.width + 5, buttonsTop, share.width, share.height});
    auto dislike = dislikeBtn->sizeThatFits(CGSize{width, 1000});
    // The button is centred on the favour button's height: with heights of 40 and 44 it starts 2
    // points higher than its neighbour.
    dislikeBtn->setFrame(CGRect{width - 10 - dislike.width, buttonsTop + (favor.height - dislike.height) / 2,
                                dislike.width, dislike.height});
}

// The result is 10 + 200 + 104 = 314 points for every card, and the table's delegate adds its own
// extra for cards with all texts.
double QVFallsItemCell::templateHeight() {
    // The poster is pinned to both the top and, 104 points up, the bottom of the content, so the texts
    // and buttons below it never change the card's height.
    return kPosterInset + kPosterHeight + kBelowPoster;
}
