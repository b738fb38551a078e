#include "Scenes/TopicDetail/View/QVSubjectCell.h"

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feed/FeedCardViews.h"
#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

using SubjectAttr = NSLayoutAttribute;

UILabelPtr subjectCellLabel(double fontSize, const char* colour) {
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(UIColor::colorWithHexString(colour));
    return label;
}

}  // namespace

QVSubjectCell::QVSubjectCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setupViews();
}

QVSubjectCell::QVSubjectCell(FromArchive) : UITableViewCell(UITableViewCellStyle::Default, std::string()) {}

void QVSubjectCell::setupViews() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    const auto& c = contentView();
    posterImageView = std::make_shared<UIImageView>();
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    posterImageView->setClipsToBounds(true);
    titleLabel = subjectCellLabel(15, "#333333");
    descriptionLabel = subjectCellLabel(12, "#666666");
    descriptionLabel->setNumberOfLines(2);
    watchImageView = std::make_shared<UIImageView>(imageWithName("2-2 Feed小图项播放数量"));
    watchCountLabel = subjectCellLabel(12, "#999999");
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(titleLabel), UIViewPtr(descriptionLabel),
          UIViewPtr(watchImageView), UIViewPtr(watchCountLabel), seperatorView}) {
        view->translatesAutoresizingMaskIntoConstraints = false;
        c->addSubview(view);
    }
    feedCardPin(posterImageView, SubjectAttr::Left, c, SubjectAttr::Left, 10);
    feedCardPin(posterImageView, SubjectAttr::Top, c, SubjectAttr::Top, 15);
    // Just below required: while the table measures the row at its estimated height, the poster keeps its
    // size; the measured row then takes 15 + 84 + 16 points.
    feedCardPin(posterImageView, SubjectAttr::Bottom, c, SubjectAttr::Bottom, -16, 999);
    feedCardSize(posterImageView, SubjectAttr::Width, 149);
    feedCardSize(posterImageView, SubjectAttr::Height, 84);
    feedCardPin(titleLabel, SubjectAttr::Left, posterImageView, SubjectAttr::Right, 14);
    feedCardPin(titleLabel, SubjectAttr::Top, c, SubjectAttr::Top, 15);
    feedCardPin(titleLabel, SubjectAttr::Right, c, SubjectAttr::Right, -10);
    feedCardPin(descriptionLabel, SubjectAttr::Left, posterImageView, SubjectAttr::Right, 14);
    feedCardPin(descriptionLabel, SubjectAttr::Top, titleLabel, SubjectAttr::Bottom, 12);
    feedCardPin(descriptionLabel, SubjectAttr::Right, c, SubjectAttr::Right, -10);
    feedCardPin(watchImageView, SubjectAttr::Left, posterImageView, SubjectAttr::Right, 14);
    feedCardPin(watchImageView, SubjectAttr::Bottom, c, SubjectAttr::Bottom, -16.25);
    feedCardSize(watchImageView, SubjectAttr::Width, 12);
    feedCardSize(watchImageView, SubjectAttr::Height, 10);
    feedCardPin(watchCountLabel, SubjectAttr::Left, watchImageView, SubjectAttr::Right, 4);
    feedCardPin(watchCountLabel, SubjectAttr::Right, c, SubjectAttr::Right, -10);
    feedCardPin(watchCountLabel, SubjectAttr::CenterY, watchImageView, SubjectAttr::CenterY, 0);
    feedCardPin(seperatorView, SubjectAttr::Left, c, SubjectAttr::Left, 0);
    feedCardPin(seperatorView, SubjectAttr::Right, c, SubjectAttr::Right, 0);
    feedCardPin(seperatorView, SubjectAttr::Bottom, c, SubjectAttr::Bottom, 0);
    feedCardSize(seperatorView, SubjectAttr::Height, 0.5);
}

void QVSubjectCell::setSubjectDetailsModel(std::shared_ptr<QVSubjectDetailsItemsModel> model) {
    model_ = std::move(model);
    if (!titleLabel) {
        return;
    }
    titleLabel->setText(model_ ? model_->title : std::string());
    descriptionLabel->setText(model_ ? model_->subTitle : std::string());
    watchCountLabel->setText((model_ ? model_->playCount : std::string()) + " 观看");
    WebImageLoader::sharedLoader()->setImageWithURL(posterImageView, model_ ? model_->image : std::string(),
                                                    imageWithName("default_big"));
}
