/*
 * Builds the views of an album row once, in the ordinary constructor, and refills those same views
 * whenever an album is set, so a reused row needs no new layout. The archive constructor builds no
 * views, and a cell made that way keeps its album without displaying it.
 */
#include "Scenes/TopicDetail/View/QVSubjectCell.h"

#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feed/FeedCardViews.h"
#include "Scenes/TopicDetail/QVSubjectDetailsRequest.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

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
    // Aspect fill scales a picture until it covers the view, so without clipping a picture of
    // another shape would spill out over the texts.
    posterImageView->setClipsToBounds(true);
    titleLabel = subjectCellLabel(15, "#333333");
    descriptionLabel = subjectCellLabel(12, "#666666");
    descriptionLabel->setNumberOfLines(2);
    watchImageView = std::make_shared<UIImageView>(imageWithName("2-2 Feed小图项播放数量"));
    watchCountLabel = subjectCellLabel(12, "#999999");
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    // The views join the content view before the helpers below tie them to it, because a
    // constraint can only become active between views of one hierarchy.
    for (const UIViewPtr& view :
         {UIViewPtr(posterImageView), UIViewPtr(titleLabel), UIViewPtr(descriptionLabel),
          UIViewPtr(watchImageView), UIViewPtr(watchCountLabel), seperatorView}) {
        view->translatesAutoresizingMaskIntoConstraints = false;
        c->addSubview(view);
    }
    feedCardPinRowPoster(posterImageView, c);
    feedCardPlaceRowTexts(
        posterImageView, c,
        {titleLabel, descriptionLabel, watchImageView, watchCountLabel, seperatorView, 12, -16.25});
}

// The album is stored before the view check, so subjectDetailsModel() returns it even when
// setupViews never ran. A null album empties the title and description, which clears what a reused
// row showed before. A playCount of "1200" reads "1200 观看".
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
