#include "Scenes/VideoDetail/QVFullsizeZongyiView.h"

#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVZongyiSections.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVFullsizeZongyiCell> QVFullsizeZongyiCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVFullsizeZongyiCell>(reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVFullsizeZongyiCell::QVFullsizeZongyiCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      posterImageView(std::make_shared<UIImageView>()),
      titleLabel(std::make_shared<UILabel>()),
      seperatorView(std::make_shared<UIView>()) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(15);
    titleHeight = 2 * boundingRectWithSize("北京", CGSizeMake(1000, 1000), attributes).size.height;
}

void QVFullsizeZongyiCell::setupUI() {
    setBackgroundColor(UIColor::clearColor());
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    content->setBackgroundColor(UIColor::clearColor());

    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    posterImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    content->addSubview(posterImageView);
    mas_makeConstraints(posterImageView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.top().equalTo(mas_top(content)).offset(10);
        make.bottom().equalTo(mas_bottom(content)).offset(-11);
        make.width().equalTo(112.0);
        make.height().equalTo(63.0);
    });

    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setNumberOfLines(2);
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(posterImageView)).offset(15);
        make.top().equalTo(mas_top(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-10);
        make.height().equalTo(titleHeight);
    });

    seperatorView->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
    setIsPlaying(false);
}

void QVFullsizeZongyiCell::setIsPlaying(bool playing) {
    isPlaying_ = playing;
    updateContent();
}

void QVFullsizeZongyiCell::updateContent() {
    if (isPlaying_) {
        titleLabel->setTextColor(UIColor::colorWithHexString("ff1e27"));
        titleLabel->setAttributedText(
            zongyi_sections::markedTitle(kPlayingIcon, videoModel ? videoModel->title : ""));
    } else {
        titleLabel->setTextColor(UIColor::whiteColor());
        if (videoModel) {
            titleLabel->setText(videoModel->title);
        }
    }
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    zongyi_sections::loadPoster(posterImageView, videoModel ? videoModel->image : std::string(), [weakSelf] {
        auto cell = std::static_pointer_cast<QVFullsizeZongyiCell>(weakSelf.lock());
        return cell && cell->videoModel ? cell->videoModel->image : std::string();
    });
}

void QVFullsizeZongyiCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    contentView()->setBackgroundColor(UIColor::clearColor());
}

void QVFullsizeZongyiCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    contentView()->setBackgroundColor(highlighted ? UIColor::colorWithHexString("c5242b")
                                                  : UIColor::clearColor());
}

std::shared_ptr<QVFullsizeZongyiHeaderView> QVFullsizeZongyiHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVFullsizeZongyiHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

QVFullsizeZongyiHeaderView::QVFullsizeZongyiHeaderView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier),
      bgButton(UIButton::buttonWithType(UIButtonType::Custom)),
      titleLabel(std::make_shared<UILabel>()),
      foldUnfoldImageView(std::make_shared<UIImageView>()),
      seperatorView(std::make_shared<UIView>()) {}

void QVFullsizeZongyiHeaderView::setupUI() {
    auto self = shared_from_this();
    contentView()->setBackgroundColor(UIColor::clearColor());
    bgButton->setBackgroundColor(UIColor::colorWithHexString("222222"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.top().equalTo(self);
        make.size().equalTo(CGSizeMake(800, 44));
    });
    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(10);
        make.centerY().equalTo(self);
        make.width().equalTo(300.0);
    });
    foldUnfoldImageView->setHidden(false);
    foldUnfoldImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    addSubview(foldUnfoldImageView);
    mas_makeConstraints(foldUnfoldImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(self);
        make.right().equalTo(self);
        make.size().equalTo(CGSizeMake(44, 44));
    });
    seperatorView->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
    addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.right().equalTo(self);
        make.bottom().equalTo(self);
        make.height().equalTo(1.0);
    });
    setIsFolded(false);
}

void QVFullsizeZongyiHeaderView::setIsFolded(bool folded) {
    isFolded_ = folded;
    foldUnfoldImageView->setImage(imageWithName(folded ? kFoldedIcon : kOpenIcon));
}

void QVFullsizeZongyiHeaderView::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    titleLabel->setText(title.value_or(""));
}

void QVFullsizeZongyiHeaderView::btnAction() {
    setIsFolded(!isFolded_);
    if (actionHandler) {
        auto handler = actionHandler;
        handler(*this);
    }
}

std::shared_ptr<QVFullsizeZongyiView> QVFullsizeZongyiView::create(CGRect frame) {
    auto view = std::make_shared<QVFullsizeZongyiView>(frame);
    view->setupTableView();
    return view;
}

QVFullsizeZongyiView::QVFullsizeZongyiView(CGRect frame) : UIView(frame) {}

std::shared_ptr<QVFullsizeZongyiView> QVFullsizeZongyiView::self() {
    return std::static_pointer_cast<QVFullsizeZongyiView>(shared_from_this());
}

void QVFullsizeZongyiView::setupTableView() {
    auto me = self();
    setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->setBackgroundColor(UIColor::clearColor());
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->setDataSource(me);
    tableView->setDelegate(me);
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) {
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.top().equalTo(me);
        make.bottom().equalTo(me).priority(700);
    });
}

void QVFullsizeZongyiView::reloadSections() {
    sectionItemArray = zongyi_sections::build<QVFullsizeZongyiData>(videosModel, lastOpenPage, playingIndex);
    if (isHidden()) {
        return;
    }
    tableView->reloadData();
    std::weak_ptr<QVFullsizeZongyiView> weakSelf = self();
    DispatchQueue::main().async([weakSelf] {
        auto view = weakSelf.lock();
        if (!view || view->lastOpenPage < 0) {
            return;
        }
        auto path = NSIndexPath::indexPathForRow(0, static_cast<long>(view->lastOpenPage));
        if (view->tableView->cellForRowAtIndexPath(path)) {
            view->tableView->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, true);
        }
    });
}

void QVFullsizeZongyiView::setSectionFolded(bool folded, long section) {
    bool built = section >= 0 && section < static_cast<long>(sectionItemArray.size());
    auto receiver = delegate.lock();
    if (folded) {
        if (!built) {
            return;
        }
        auto& item = sectionItemArray[static_cast<size_t>(section)];
        // A section whose rows are not shown has none to remove.
        if (item->folded) {
            return;
        }
        item->folded = true;
        episode_pages::replaceSectionRows(*tableView, section, 0);
        return;
    }
    if (!built) {
        if (receiver) {
            receiver->zongyiFullopenHeaderViewForSection(section);
        }
        return;
    }
    auto& item = sectionItemArray[static_cast<size_t>(section)];
    const auto& first = item->items.front();
    if (first->gvid == "error") {
        showToastMessage("数据错误", shared_from_this(), 1);
        return;
    }
    if (first->gvid.empty()) {
        if (receiver) {
            receiver->zongyiFullopenHeaderViewForSection(section);
        }
        return;
    }
    if (!item->folded) {
        return;
    }
    item->folded = false;
    episode_pages::replaceSectionRows(*tableView, section, static_cast<long>(item->items.size()));
}

long QVFullsizeZongyiView::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(titles.size());
}

long QVFullsizeZongyiView::numberOfRowsInSection(UITableView&, long section) {
    if (section < 0 || section >= static_cast<long>(sectionItemArray.size()) ||
        sectionItemArray[static_cast<size_t>(section)]->folded) {
        return 0;
    }
    return static_cast<long>(sectionItemArray[static_cast<size_t>(section)]->items.size());
}

std::optional<double> QVFullsizeZongyiView::heightForHeaderInSection(UITableView&, long) {
    return 44.0;
}

UIViewPtr QVFullsizeZongyiView::viewForHeaderInSection(UITableView& table, long section) {
    auto header = std::dynamic_pointer_cast<QVFullsizeZongyiHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (!header) {
        header = QVFullsizeZongyiHeaderView::create(kHeaderIdentifier);
    }
    if (section >= 0 && section < static_cast<long>(titles.size())) {
        header->setTitle(titles[static_cast<size_t>(section)]);
    } else {
        header->setTitle(std::nullopt);
    }
    bool built = section >= 0 && section < static_cast<long>(sectionItemArray.size());
    header->setIsFolded(built ? sectionItemArray[static_cast<size_t>(section)]->folded : true);
    std::weak_ptr<QVFullsizeZongyiView> weakSelf = self();
    header->actionHandler = [weakSelf, section](QVFullsizeZongyiHeaderView& tapped) {
        if (auto view = weakSelf.lock()) {
            view->setSectionFolded(tapped.isFolded(), section);
        }
    };
    return header;
}

UITableViewCellPtr QVFullsizeZongyiView::cellForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVFullsizeZongyiCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = QVFullsizeZongyiCell::create(kCellIdentifier);
    }
    // A table still showing the counts of an earlier rebuild (one made while hidden) gets an empty row.
    cell->videoModel = nullptr;
    auto section = static_cast<size_t>(indexPath.section());
    auto row = static_cast<size_t>(indexPath.row());
    if (section < sectionItemArray.size() && row < sectionItemArray[section]->items.size()) {
        cell->videoModel = sectionItemArray[section]->items[row];
    }
    cell->setIsPlaying(playingIndex ==
                       indexPath.section() * zongyi_sections::kIssuesPerSection + indexPath.row());
    return cell;
}

void QVFullsizeZongyiView::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    std::int64_t picked = indexPath.section() * zongyi_sections::kIssuesPerSection + indexPath.row();
    if (picked == playingIndex) {
        return;
    }
    if (playingIndex >= 0) {
        auto previous = NSIndexPath::indexPathForRow(
            static_cast<long>(playingIndex % zongyi_sections::kIssuesPerSection),
            static_cast<long>(playingIndex / zongyi_sections::kIssuesPerSection));
        if (auto cell =
                std::dynamic_pointer_cast<QVFullsizeZongyiCell>(tableView->cellForRowAtIndexPath(previous))) {
            cell->setIsPlaying(false);
        }
    }
    if (auto cell =
            std::dynamic_pointer_cast<QVFullsizeZongyiCell>(tableView->cellForRowAtIndexPath(indexPath))) {
        cell->setIsPlaying(true);
    }
    playingIndex = picked;
    if (auto receiver = delegate.lock()) {
        receiver->zongyiFullEpisoChoose(picked + 1);
    }
}
