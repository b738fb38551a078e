#include "Scenes/VideoDetail/QVDetailZongyiView.h"

#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVZongyiSections.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVDetailZongyiCell> QVDetailZongyiCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVDetailZongyiCell>(reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVDetailZongyiCell::QVDetailZongyiCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      posterImageView(std::make_shared<UIImageView>()),
      titleLabel(std::make_shared<UILabel>()),
      seperatorView(std::make_shared<UIView>()) {}

void QVDetailZongyiCell::setupUI() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());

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
    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->setNumberOfLines(2);
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_right(posterImageView)).offset(15);
        make.top().equalTo(mas_top(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-11);
        make.height().equalTo(63.0);
    });

    seperatorView->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.right().equalTo(content);
        make.bottom().equalTo(content);
        make.height().equalTo(1.0);
    });
    setIsPlaying(false);
}

void QVDetailZongyiCell::setIsPlaying(bool playing) {
    isPlaying_ = playing;
    updateContent();
}

void QVDetailZongyiCell::updateContent() {
    std::string title = videoModel ? videoModel->title : std::string();
    if (isPlaying_) {
        titleLabel->setTextColor(UIColor::colorWithHexString("c5242b"));
        titleLabel->setAttributedText(zongyi_sections::markedTitle(kPlayingIcon, title));
    } else {
        titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
        titleLabel->setText(title);
    }
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    zongyi_sections::loadPoster(posterImageView, videoModel ? videoModel->image : std::string(), [weakSelf] {
        auto cell = std::static_pointer_cast<QVDetailZongyiCell>(weakSelf.lock());
        return cell && cell->videoModel ? cell->videoModel->image : std::string();
    });
}

std::shared_ptr<QVDetailZongyiHeaderView> QVDetailZongyiHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVDetailZongyiHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

QVDetailZongyiHeaderView::QVDetailZongyiHeaderView(const std::string& reuseIdentifier)
    : UITableViewHeaderFooterView(reuseIdentifier),
      bgButton(UIButton::buttonWithType(UIButtonType::Custom)),
      titleLabel(std::make_shared<UILabel>()),
      foldUnfoldImageView(std::make_shared<UIImageView>()) {}

void QVDetailZongyiHeaderView::setupUI() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    bgButton->setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    content->addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(content);
        make.top().equalTo(content);
        make.size().equalTo(CGSizeMake(500, 44));
    });
    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content)).offset(10);
        make.centerY().equalTo(content);
        make.width().equalTo(300.0);
    });
    foldUnfoldImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    content->addSubview(foldUnfoldImageView);
    mas_makeConstraints(foldUnfoldImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(content);
        make.right().equalTo(content);
        make.size().equalTo(CGSizeMake(44, 44));
    });
    setIsFolded(true);
}

void QVDetailZongyiHeaderView::setIsFolded(bool folded) {
    isFolded_ = folded;
    foldUnfoldImageView->setImage(imageWithName(folded ? kFoldedIcon : kOpenIcon));
}

void QVDetailZongyiHeaderView::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    titleLabel->setText(title.value_or(""));
}

void QVDetailZongyiHeaderView::btnAction() {
    setIsFolded(!isFolded_);
    if (actionHandler) {
        auto handler = actionHandler;
        handler(*this);
    }
}

std::shared_ptr<QVDetailZongyiView> QVDetailZongyiView::create(CGRect frame) {
    auto view = std::make_shared<QVDetailZongyiView>(frame);
    view->setupTableView();
    return view;
}

QVDetailZongyiView::QVDetailZongyiView(CGRect frame) : UIView(frame) {}

std::shared_ptr<QVDetailZongyiView> QVDetailZongyiView::self() {
    return std::static_pointer_cast<QVDetailZongyiView>(shared_from_this());
}

void QVDetailZongyiView::setupTableView() {
    auto me = self();
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->setDataSource(me);
    tableView->setDelegate(me);
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(me)).offset(44);
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.bottom().equalTo(me);
    });

    headerView = QVDetailsEpisodeHeaderView::create("header");
    headerView->setTopOffset(0);
    headerView->episodeButton->addTarget(
        weak_from_this(), [this](UIControl&) { closeButtonAction(); }, UIControlEventTouchUpInside,
        "closeButtonAction");
    headerView->commonInterfaceLayout();
    addSubview(headerView);
    mas_makeConstraints(headerView, [&](MASConstraintMaker& make) {
        make.top().equalTo(me);
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.height().equalTo(44.0);
    });
}

void QVDetailZongyiView::reloadSections() {
    sectionItemArray =
        zongyi_sections::build<QVDetailZongyiSectionItem>(videosModel, lastOpenPage, playingIndex);
    if (isHidden()) {
        return;
    }
    tableView->reloadData();
    std::weak_ptr<QVDetailZongyiView> weakSelf = self();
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

void QVDetailZongyiView::closeButtonAction() {
    if (auto receiver = delegate.lock()) {
        receiver->closeZongyiHalfEpisoView();
    }
}

void QVDetailZongyiView::setSectionFolded(bool folded, long section) {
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
            receiver->zongyiHalfopenHeaderViewForSection(section);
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
            receiver->zongyiHalfopenHeaderViewForSection(section);
        }
        return;
    }
    if (!item->folded) {
        return;
    }
    item->folded = false;
    episode_pages::replaceSectionRows(*tableView, section, static_cast<long>(item->items.size()));
    tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, section),
                                      UITableViewScrollPosition::Top, true);
}

long QVDetailZongyiView::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(titles.size());
}

long QVDetailZongyiView::numberOfRowsInSection(UITableView&, long section) {
    if (section < 0 || section >= static_cast<long>(sectionItemArray.size()) ||
        sectionItemArray[static_cast<size_t>(section)]->folded) {
        return 0;
    }
    return static_cast<long>(sectionItemArray[static_cast<size_t>(section)]->items.size());
}

std::optional<double> QVDetailZongyiView::heightForHeaderInSection(UITableView&, long) {
    return 45.0;
}

UIViewPtr QVDetailZongyiView::viewForHeaderInSection(UITableView& table, long section) {
    auto header = std::dynamic_pointer_cast<QVDetailZongyiHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (!header) {
        header = QVDetailZongyiHeaderView::create(kHeaderIdentifier);
    }
    if (section >= 0 && section < static_cast<long>(titles.size())) {
        header->setTitle(titles[static_cast<size_t>(section)]);
    } else {
        header->setTitle(std::nullopt);
    }
    bool built = section >= 0 && section < static_cast<long>(sectionItemArray.size());
    header->setIsFolded(built ? sectionItemArray[static_cast<size_t>(section)]->folded : true);
    std::weak_ptr<QVDetailZongyiView> weakSelf = self();
    header->actionHandler = [weakSelf, section](QVDetailZongyiHeaderView& tapped) {
        if (auto view = weakSelf.lock()) {
            view->setSectionFolded(tapped.isFolded(), section);
        }
    };
    return header;
}

UITableViewCellPtr QVDetailZongyiView::cellForRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVDetailZongyiCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = QVDetailZongyiCell::create(kCellIdentifier);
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

void QVDetailZongyiView::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    std::int64_t picked = indexPath.section() * zongyi_sections::kIssuesPerSection + indexPath.row();
    if (picked == playingIndex) {
        return;
    }
    if (playingIndex >= 0) {
        auto previous = NSIndexPath::indexPathForRow(
            static_cast<long>(playingIndex % zongyi_sections::kIssuesPerSection),
            static_cast<long>(playingIndex / zongyi_sections::kIssuesPerSection));
        if (auto cell =
                std::dynamic_pointer_cast<QVDetailZongyiCell>(tableView->cellForRowAtIndexPath(previous))) {
            cell->setIsPlaying(false);
        }
    }
    if (auto cell =
            std::dynamic_pointer_cast<QVDetailZongyiCell>(tableView->cellForRowAtIndexPath(indexPath))) {
        cell->setIsPlaying(true);
    }
    playingIndex = picked;
    if (auto receiver = delegate.lock()) {
        receiver->zongyiHalfEpisoChoose(picked + 1);
    }
}
