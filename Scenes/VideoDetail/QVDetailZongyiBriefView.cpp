#include "Scenes/VideoDetail/QVDetailZongyiBriefView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVDetailZongyiBriefCell> QVDetailZongyiBriefCell::create(UITableViewCellStyle style,
                                                                         const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVDetailZongyiBriefCell>(style, reuseIdentifier);
    cell->contentView()->setClipsToBounds(true);
    cell->setupUI();
    return cell;
}

QVDetailZongyiBriefCell::QVDetailZongyiBriefCell(UITableViewCellStyle style,
                                                 const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier),
      titleLabel(std::make_shared<UILabel>()),
      playingImageView_(std::make_shared<UIImageView>()),
      seperatorView_(std::make_shared<UIView>()) {}

void QVDetailZongyiBriefCell::setupUI() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

    playingImageView_->setImage(imageWithName(kPlayingIcon));
    playingImageView_->contentMode = UIViewContentMode::ScaleAspectFill;
    content->addSubview(playingImageView_);
    mas_makeConstraints(playingImageView_, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.centerY().equalTo(content);
        make.width().equalTo(10.0);
        make.height().equalTo(13.0);
    });

    titleLabel->setText("20150320期 国民女神终嫁何人");
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(titleLabel);

    seperatorView_->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    content->addSubview(seperatorView_);
    mas_makeConstraints(seperatorView_, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
    setIsPlaying(false);
}

void QVDetailZongyiBriefCell::setIsPlaying(bool playing) {
    isPlaying_ = playing;
    titleLabel->setTextColor(UIColor::colorWithHexString(playing ? "c5242b" : "444444"));
    auto content = contentView();
    double inset = playing ? 25 : 10;
    mas_remakeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(inset);
        make.top().equalTo(content);
        make.right().equalTo(mas_right(content)).offset(-10);
        make.bottom().equalTo(mas_bottom(content)).offset(-1).priority(700);
        make.height().equalTo(44.0);
    });
    playingImageView_->setHidden(!playing);
}

std::shared_ptr<QVDetailZongyiBriefView> QVDetailZongyiBriefView::create(CGRect frame) {
    auto view = std::make_shared<QVDetailZongyiBriefView>(frame);
    view->tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    view->tableView->setScrollEnabled(false);
    view->tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    view->tableView->estimatedRowHeight = 44;
    view->tableView->rowHeight = UITableViewAutomaticDimension;
    view->tableView->setDataSource(view);
    view->tableView->setDelegate(view);
    view->addSubview(view->tableView);
    mas_makeConstraints(view->tableView, [&](MASConstraintMaker& make) { make.edges().equalTo(view); });
    return view;
}

QVDetailZongyiBriefView::QVDetailZongyiBriefView(CGRect frame) : UIView(frame) {}

long QVDetailZongyiBriefView::numberOfRowsInSection(UITableView&, long) {
    return 2;
}

UITableViewCellPtr QVDetailZongyiBriefView::cellForRowAtIndexPath(UITableView& table,
                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVDetailZongyiBriefCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = QVDetailZongyiBriefCell::create(UITableViewCellStyle::Default, kCellIdentifier);
    }
    cell->setIsPlaying(indexPath.row() == playingIndex);
    return cell;
}

void QVDetailZongyiBriefView::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    playingIndex = indexPath.row();
    table.reloadData();
}
