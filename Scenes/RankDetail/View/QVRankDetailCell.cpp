/*
 * Builds both kinds of rank row on one base: the base constructor makes the image views and the
 * separator, then each subclass's setupUI makes the three labels through makeLabel, adds
 * everything to the content view and pins it. The labels are null until setupUI has run, so both
 * subclass constructors call it at once and setDetailsItemsModel relies on that. Data then arrives
 * by two independent calls, setDetailsItemsModel for the entry and setRank for the badge, and
 * neither touches what the other fills.
 */
#include "Scenes/RankDetail/View/QVRankDetailCell.h"

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feed/FeedCardViews.h"
#include "Scenes/RankDetail/QVRankRequest.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using RankDetailAttr = NSLayoutAttribute;

// An aspect fill draws beyond the view when the picture has other proportions, so clipping is
// needed to keep it off the neighbouring texts. Autoresizing is off because its constraints would
// conflict with the pins that setupUI adds.
UIImageViewPtr rankDetailImageView() {
    auto view = std::make_shared<UIImageView>();
    view->contentMode = UIViewContentMode::ScaleAspectFill;
    view->setClipsToBounds(true);
    view->translatesAutoresizingMaskIntoConstraints = false;
    return view;
}

}  // namespace

// `posterForAnyAddress` is fixed for the life of the row: the top row passes true and the normal
// row false, and only the poster load in setDetailsItemsModel reads it.
QVRankDetailCell::QVRankDetailCell(UITableViewCellStyle style, std::string reuseIdentifier,
                                   bool posterForAnyAddress)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      posterImageView(rankDetailImageView()),
      rankImageView(rankDetailImageView()),
      watchImageView(std::make_shared<UIImageView>()),
      seperatorView(std::make_shared<UIView>()),
      posterForAnyAddress_(posterForAnyAddress) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    watchImageView->translatesAutoresizingMaskIntoConstraints = false;
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    seperatorView->translatesAutoresizingMaskIntoConstraints = false;
}

// The text given here is a sample that stays until setDetailsItemsModel runs, so a row has to be
// given its entry, or null, before it is shown.
UILabelPtr QVRankDetailCell::makeLabel(double fontSize, const char* colour, const char* text) {
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(UIColor::colorWithHexString(colour));
    label->setText(text);
    label->translatesAutoresizingMaskIntoConstraints = false;
    return label;
}

void QVRankDetailCell::setDetailsItemsModel(QVRankDetailsItemsModelPtr model) {
    model_ = std::move(model);
    if (!model_) {
        watchCountLabel->setText("");
        titleLabel->setText("");
        descriptionLabel->setText("");
        return;
    }
    // The top row hands any address to the loader, even one that does not parse as a URL; the
    // normal row starts a load only for an address that parses.
    if (posterForAnyAddress_ || URL::URLWithString(model_->image)) {
        WebImageLoader::sharedLoader()->setImageWithURL(posterImageView, model_->image,
                                                        imageWithName("default_big"));
    }
    watchCountLabel->setText(model_->playCount);
    titleLabel->setText(model_->title);
    descriptionLabel->setText(model_->subTitle);
}

void QVRankDetailCell::setRank(const std::string& rank, double fontSize) {
    rankImageView->setImage(QVRankUtils::rankImageWithRank(rank, fontSize));
    // The rank is drawn into a picture, so without this label the badge would offer no readable
    // text.
    rankImageView->accessibilityLabel = rank;
}

QVRankDetailTopCell::QVRankDetailTopCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVRankDetailCell(style, std::move(reuseIdentifier), true) {
    setupUI();
}

void QVRankDetailTopCell::setupUI() {
    const auto& c = contentView();
    watchCountLabel = makeLabel(11, "#ffffff", "9999万+");
    titleLabel = makeLabel(18, "333333", "龙之谷：破晓奇兵");
    descriptionLabel = makeLabel(12, "666666", "玩具娃：近两年难得的好片子，值得一看");
    watchImageView->setImage(imageWithName("2-2 Feed小图项播放数量白"));
    setRank("1", 13);
    // Subviews added later lie on top, so the poster must come first or it would cover the badge,
    // the play icon and the count.
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(rankImageView), UIViewPtr(watchImageView),
          UIViewPtr(watchCountLabel), UIViewPtr(titleLabel), UIViewPtr(descriptionLabel), seperatorView}) {
        c->addSubview(view);
    }
    feedCardPin(posterImageView, RankDetailAttr::Left, c, RankDetailAttr::Left, 0);
    feedCardPin(posterImageView, RankDetailAttr::Top, c, RankDetailAttr::Top, 0);
    feedCardPin(posterImageView, RankDetailAttr::Width, c, RankDetailAttr::Width, 0);
    // The last argument is a multiplier on the poster's own width: a row 320 points wide gets a
    // poster 320 × 0.5625 = 180 points high, which is 16:9.
    feedCardPin(posterImageView, RankDetailAttr::Height, posterImageView, RankDetailAttr::Width, 0,
                UILayoutPriorityRequired, 0.5625);
    feedCardPin(rankImageView, RankDetailAttr::Left, posterImageView, RankDetailAttr::Left, 0);
    feedCardPin(rankImageView, RankDetailAttr::Top, c, RankDetailAttr::Top, 5);
    feedCardSize(rankImageView, RankDetailAttr::Width, 41);
    feedCardSize(rankImageView, RankDetailAttr::Height, 26);
    // The icon hangs on the left of the count, and the count on the poster's right edge, so a
    // longer count grows leftwards and pushes the icon along. The count takes its top and height
    // from the icon and therefore needs no vertical pins of its own.
    feedCardPin(watchImageView, RankDetailAttr::Right, watchCountLabel, RankDetailAttr::Left, -5);
    feedCardPin(watchImageView, RankDetailAttr::Bottom, posterImageView, RankDetailAttr::Bottom, -9);
    feedCardSize(watchImageView, RankDetailAttr::Width, 10);
    feedCardSize(watchImageView, RankDetailAttr::Height, 8.5);
    feedCardPin(watchCountLabel, RankDetailAttr::Right, posterImageView, RankDetailAttr::Right, -9);
    feedCardPin(watchCountLabel, RankDetailAttr::Top, watchImageView, RankDetailAttr::Top, 0);
    feedCardPin(watchCountLabel, RankDetailAttr::Height, watchImageView, RankDetailAttr::Height, 0);
    feedCardPin(titleLabel, RankDetailAttr::Left, c, RankDetailAttr::Left, 10);
    feedCardPin(titleLabel, RankDetailAttr::Top, posterImageView, RankDetailAttr::Bottom, 13);
    feedCardPin(titleLabel, RankDetailAttr::Right, c, RankDetailAttr::Right, -10);
    feedCardPin(descriptionLabel, RankDetailAttr::Left, c, RankDetailAttr::Left, 10);
    feedCardPin(descriptionLabel, RankDetailAttr::Top, titleLabel, RankDetailAttr::Bottom, 5);
    feedCardPin(descriptionLabel, RankDetailAttr::Right, c, RankDetailAttr::Right, -10);
    feedCardPin(seperatorView, RankDetailAttr::Left, c, RankDetailAttr::Left, 0);
    feedCardPin(seperatorView, RankDetailAttr::Right, c, RankDetailAttr::Right, 0);
    feedCardPin(seperatorView, RankDetailAttr::Bottom, c, RankDetailAttr::Bottom, 0);
    // This pin closes the vertical chain from the row's top to its bottom, so the contents set the
    // row's height. With a 180-point poster that is 180 + 13 + 5 + 22 + 0.5 = 220.5 points plus
    // the heights of title and description; dropping one link leaves the height undefined.
    feedCardPin(seperatorView, RankDetailAttr::Top, descriptionLabel, RankDetailAttr::Bottom, 22);
    feedCardSize(seperatorView, RankDetailAttr::Height, 0.5);
}

QVRankDetailNormalCell::QVRankDetailNormalCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVRankDetailCell(style, std::move(reuseIdentifier), false) {
    setupUI();
}

void QVRankDetailNormalCell::setupUI() {
    const auto& c = contentView();
    titleLabel = makeLabel(15, "333333", "变形金刚3");
    descriptionLabel = makeLabel(12, "666666", "荒淫无道，暴虐成性");
    descriptionLabel->setNumberOfLines(2);
    watchCountLabel = makeLabel(11, "999999", "9999万＋");
    watchImageView->setImage(imageWithName("2-2 Feed小图项播放数量"));
    setRank("2", 13);
    // The badge is added last here so that it lies above the poster.
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(titleLabel), UIViewPtr(descriptionLabel),
          UIViewPtr(watchImageView), UIViewPtr(watchCountLabel), seperatorView, UIViewPtr(rankImageView)}) {
        c->addSubview(view);
    }
    feedCardPinRowPoster(posterImageView, c);
    feedCardPlaceRowTexts(
        posterImageView, c,
        {titleLabel, descriptionLabel, watchImageView, watchCountLabel, seperatorView, 11, -17.5});
    feedCardPin(rankImageView, RankDetailAttr::Left, posterImageView, RankDetailAttr::Left, 0);
    // The badge follows the poster sideways but is measured from the row's top, so moving the
    // poster vertically means changing this 20 as well.
    feedCardPin(rankImageView, RankDetailAttr::Top, c, RankDetailAttr::Top, 20);
    feedCardSize(rankImageView, RankDetailAttr::Width, 26);
    feedCardSize(rankImageView, RankDetailAttr::Height, 18);
}
