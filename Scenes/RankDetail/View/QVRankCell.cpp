#include "Scenes/RankDetail/View/QVRankCell.h"

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feed/FeedCardViews.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using RankCellAttr = NSLayoutAttribute;

UILabelPtr rankCellLabel(double fontSize, const char* colour, const char* text) {
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(UIColor::colorWithHexString(colour));
    label->setText(text);
    label->translatesAutoresizingMaskIntoConstraints = false;
    return label;
}

}  // namespace

QVRankCell::QVRankCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setupViews();
}

void QVRankCell::setupViews() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    const auto& c = contentView();
    posterImageView = std::make_shared<UIImageView>();
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    posterImageView->setClipsToBounds(true);
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    posterImageView->translatesAutoresizingMaskIntoConstraints = false;
    titleLabel = rankCellLabel(18, "444444", "新片排行榜");
    firstVideoLabel = rankCellLabel(12, "666666", "1.盾神");
    secondVideoLabel = rankCellLabel(12, "666666", "2.黄金大劫案");
    thirdVideoLabel = rankCellLabel(12, "666666", "3.空中营救");
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    seperatorView->translatesAutoresizingMaskIntoConstraints = false;
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(titleLabel), UIViewPtr(firstVideoLabel),
          UIViewPtr(secondVideoLabel), UIViewPtr(thirdVideoLabel), seperatorView}) {
        c->addSubview(view);
    }
    feedCardPinRowPoster(posterImageView, c);
    const UIViewPtr column[] = {titleLabel, firstVideoLabel, secondVideoLabel, thirdVideoLabel};
    const double gaps[] = {15, 10, 5, 4};
    for (size_t i = 0; i < 4; ++i) {
        feedCardPin(column[i], RankCellAttr::Left, posterImageView, RankCellAttr::Right, distanceToImg);
        feedCardPin(column[i], RankCellAttr::Right, c, RankCellAttr::Right, -10);
        if (i == 0) {
            feedCardPin(column[i], RankCellAttr::Top, c, RankCellAttr::Top, gaps[i]);
        } else {
            feedCardPin(column[i], RankCellAttr::Top, column[i - 1], RankCellAttr::Bottom, gaps[i]);
        }
    }
    feedCardPin(seperatorView, RankCellAttr::Left, c, RankCellAttr::Left, 0);
    feedCardPin(seperatorView, RankCellAttr::Right, c, RankCellAttr::Right, 0);
    feedCardPin(seperatorView, RankCellAttr::Bottom, c, RankCellAttr::Bottom, 0);
    feedCardSize(seperatorView, RankCellAttr::Height, 0.5);
}

void QVRankCell::updateViews() {
    const QVRankRankModel empty;
    const auto& rank = rankModel ? *rankModel : empty;
    WebImageLoader::sharedLoader()->setImageWithURL(posterImageView, rank.image,
                                                    imageWithName("default_big"));
    titleLabel->setText(rank.title);
    bool three = rank.items.size() >= 3;
    firstVideoLabel->setText(three ? rank.items[0] : std::string());
    secondVideoLabel->setText(three ? rank.items[1] : std::string());
    thirdVideoLabel->setText(three ? rank.items[2] : std::string());
}
