#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"

#include <algorithm>
#include <charconv>

#include "App/View/MBProgressHUD+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisodeCell.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVFullsizeEpisoHeaderSectionView> QVFullsizeEpisoHeaderSectionView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVFullsizeEpisoHeaderSectionView>(reuseIdentifier);
    header->build();
    return header;
}

QVFullsizeEpisoHeaderSectionView::QVFullsizeEpisoHeaderSectionView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)),
      bgButton(UIButton::buttonWithType(UIButtonType::Custom)),
      titleLabel(std::make_shared<UILabel>()),
      foldUnfoldImageView(std::make_shared<UIImageView>()),
      seperatorView(std::make_shared<UIView>()) {}

void QVFullsizeEpisoHeaderSectionView::build() {
    auto self = shared_from_this();
    contentView()->setBackgroundColor(UIColor::clearColor());

    bgButton->setBackgroundColor(UIColor::colorWithHexString("222222"));
    bgButton->addTarget(
        weak_from_this(), [this](UIControl&) { btnAction(); }, UIControlEventTouchUpInside, "btnAction");
    addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.top().equalTo(self);
        make.size().equalTo(CGSizeMake(800, 40));
    });

    titleLabel->setTextColor(UIColor::whiteColor());
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self)).offset(10);
        make.centerY().equalTo(self);
        make.width().equalTo(300.0);
    });

    foldUnfoldImageView->contentMode = UIViewContentMode::ScaleAspectFill;
    addSubview(foldUnfoldImageView);
    mas_makeConstraints(foldUnfoldImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(self);
        make.right().equalTo(self);
        make.size().equalTo(CGSizeMake(40, 40));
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

void QVFullsizeEpisoHeaderSectionView::setIsFolded(bool folded) {
    isFolded_ = folded;
    foldUnfoldImageView->setImage(imageWithName(folded ? kFoldedIcon : kUnfoldedIcon));
}

void QVFullsizeEpisoHeaderSectionView::setTitle(const std::optional<std::string>& title) {
    title_ = title;
    titleLabel->setText(title.value_or(""));
}

void QVFullsizeEpisoHeaderSectionView::btnAction() {
    setIsFolded(!isFolded_);
    if (actionHandler) {
        auto handler = actionHandler;
        handler(*this);
    }
}

std::shared_ptr<QVFullsizePlayEpisoView> QVFullsizePlayEpisoView::create(CGRect frame,
                                                                         UITableViewStyle style) {
    auto picker = std::make_shared<QVFullsizePlayEpisoView>(frame, style);
    picker->setBackgroundColor(UIColor::colorWithHexString("#111111", 0.9));
    picker->separatorStyle = UITableViewCellSeparatorStyle::None;
    picker->setDataSource(picker);
    picker->setDelegate(picker);
    return picker;
}

QVFullsizePlayEpisoView::QVFullsizePlayEpisoView(CGRect frame, UITableViewStyle style)
    : UITableView(frame, style) {}

long QVFullsizePlayEpisoView::episodeCount() const {
    return std::max(0L, static_cast<long>(episoArray.size()) - 1);
}

long QVFullsizePlayEpisoView::numOfSection() const {
    return (episodeCount() + itemPerSection - 1) / itemPerSection;
}

long QVFullsizePlayEpisoView::numOfRowInLastSection() const {
    return episode_pages::rowsInLastSection(episodeCount(), itemPerSection, itemPerRow);
}

long QVFullsizePlayEpisoView::numOfItemInLastRow() const {
    return episode_pages::itemsInLastRow(episodeCount(), itemPerRow);
}

void QVFullsizePlayEpisoView::setCurIndex(long index) {
    curIndex_ = index;
    for (size_t i = 0; i < episoArray.size(); ++i) {
        episoArray[i] = static_cast<long>(i) == index;
    }
    reloadData();
}

void QVFullsizePlayEpisoView::updateWithActualEpisoCount(long episodes) {
    episoArray.assign(static_cast<size_t>(std::max(0L, episodes) + 1), false);
    reloadData();
}

void QVFullsizePlayEpisoView::reloadSections() {
    if (!detailsModel) {
        return;
    }
    titles = detailsModel->pageTitles;
    sectionItemArray = episode_pages::buildSections(
        detailsModel->videos, episode_pages::pageSizeForCategory(detailsModel->categoryId), lastOpenPage);
    if (!isHidden()) {
        reloadData();
    }
}

void QVFullsizePlayEpisoView::scrollCurIndexVisible() {
    long j = curIndex_ - 1;
    if (j < 0) {
        return;
    }
    long section = j / itemPerSection;
    long row = (j % itemPerSection) / itemPerRow;
    if (section >= numberOfSections() || row >= numberOfRowsInSection(section)) {
        return;
    }
    scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section), UITableViewScrollPosition::Top, false);
}

void QVFullsizePlayEpisoView::btnAction(UIControl& sender) {
    long tag = sender.tag;
    if (auto button = dynamic_cast<QVEpisodeBaseButton*>(&sender)) {
        button->setState(static_cast<long>(QVFullsizePlayEpisoButtonState::Choosen));
    }
    for (size_t i = 0; i < episoArray.size(); ++i) {
        episoArray[i] = static_cast<long>(i) == tag;
    }
    if (auto receiver = episoDelegate.lock()) {
        receiver->fullEpisoChoosen(tag);
    }
    reloadData();
}

long QVFullsizePlayEpisoView::rowsWhenUnfolded(long section) const {
    if (section < 0 || section >= static_cast<long>(sectionItemArray.size())) {
        return 0;
    }
    long episodes = static_cast<long>(sectionItemArray[static_cast<size_t>(section)]->items.size());
    if (section == numOfSection() - 1) {
        return std::min(numOfRowInLastSection(), (episodes + itemPerRow - 1) / itemPerRow);
    }
    return episodes / itemPerRow;
}

void QVFullsizePlayEpisoView::headerFoldAction(bool isFolded, long section) {
    bool built = section >= 0 && section < static_cast<long>(sectionItemArray.size());
    auto receiver = episoDelegate.lock();
    if (isFolded) {
        if (!built) {
            return;
        }
        auto& page = sectionItemArray[static_cast<size_t>(section)];
        if (page->folded) {
            return;
        }
        page->folded = true;
        episode_pages::replaceSectionRows(*this, section, 0);
        return;
    }
    if (!built) {
        if (receiver) {
            receiver->episoFullopenHeaderViewForSection(section);
        }
        return;
    }
    auto& page = sectionItemArray[static_cast<size_t>(section)];
    switch (episode_pages::pageState(*page)) {
        case episode_pages::PageState::Failed:
            showToastMessage("数据错误", shared_from_this(), 1.0);
            return;
        case episode_pages::PageState::NotLoaded:
            if (receiver) {
                receiver->episoFullopenHeaderViewForSection(section);
            }
            return;
        case episode_pages::PageState::Loaded:
            break;
    }
    if (!page->folded) {
        return;
    }
    page->folded = false;
    long rows = rowsWhenUnfolded(section);
    episode_pages::replaceSectionRows(*this, section, rows);
    if (rows > 0) {
        scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, section), UITableViewScrollPosition::Top,
                               true);
    }
}

long QVFullsizePlayEpisoView::numberOfSectionsInTableView(UITableView&) {
    return numOfSection();
}

long QVFullsizePlayEpisoView::numberOfRowsInSection(UITableView&, long section) {
    if (section < 0 || section >= static_cast<long>(sectionItemArray.size()) ||
        sectionItemArray[static_cast<size_t>(section)]->folded) {
        return 0;
    }
    return rowsWhenUnfolded(section);
}

UITableViewCellPtr QVFullsizePlayEpisoView::cellForRowAtIndexPath(UITableView& table,
                                                                  const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVFullsizePlayEpisodeCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = QVEpisodeBaseCell::create<QVFullsizePlayEpisodeCell>(itemPerRow, false, kCellIdentifier);
        for (const auto& button : *cell->buttonArray) {
            button->addTarget(
                weak_from_this(), [this](UIControl& sender) { btnAction(sender); },
                UIControlEventTouchUpInside, "btnAction");
        }
    }
    long s = indexPath.section();
    long r = indexPath.row();
    bool lastRow = s == numOfSection() - 1 && r + 1 == numOfRowInLastSection();
    long used = lastRow ? numOfItemInLastRow() : itemPerRow;
    long first = s * itemPerSection + r * itemPerRow + 1;
    static const std::vector<QVDetailsItemsVideosModelPtr> none;
    const auto& videos = detailsModel ? detailsModel->videos : none;
    used = std::clamp(static_cast<long>(videos.size()) - (first - 1), 0L, used);
    cell->setUseItemNum(used);
    std::vector<nlohmann::json> items;
    for (long i = 0; i < used; ++i) {
        const auto& order = episode_pages::episodeAt(videos, first + i)->order;
        long episo = first + i;
        if (isLocal) {
            long parsed = 0;
            auto [end, error] = std::from_chars(order.data(), order.data() + order.size(), parsed);
            // Hosts give numeric orders; anything else keeps the position.
            if (error == std::errc() && end == order.data() + order.size()) {
                episo = parsed;
            }
        }
        items.push_back({{"episo", episo}, {"name", order}});
    }
    cell->setupButtons(items);
    for (const auto& button : *cell->buttonArray) {
        if (isLocal) {
            button->setState(std::to_string(button->tag) == playIndex ? 1 : 0);
            continue;
        }
        if (button->tag < 0 || button->tag >= static_cast<long>(episoArray.size())) {
            break;
        }
        button->setState(episoArray[static_cast<size_t>(button->tag)] ? 1 : 0);
    }
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    return cell;
}

std::optional<double> QVFullsizePlayEpisoView::heightForHeaderInSection(UITableView&, long) {
    return 40.0;
}

UIViewPtr QVFullsizePlayEpisoView::viewForHeaderInSection(UITableView& table, long section) {
    auto header = std::dynamic_pointer_cast<QVFullsizeEpisoHeaderSectionView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (!header) {
        header = QVFullsizeEpisoHeaderSectionView::create(kHeaderIdentifier);
    }
    if (section >= 0 && section < static_cast<long>(titles.size())) {
        header->setTitle(titles[static_cast<size_t>(section)]);
    } else {
        header->setTitle(std::nullopt);
    }
    bool built = section >= 0 && section < static_cast<long>(sectionItemArray.size());
    header->setIsFolded(built ? sectionItemArray[static_cast<size_t>(section)]->folded : true);
    std::weak_ptr<QVFullsizePlayEpisoView> weakSelf =
        std::static_pointer_cast<QVFullsizePlayEpisoView>(shared_from_this());
    header->actionHandler = [weakSelf, section](QVFullsizeEpisoHeaderSectionView& tapped) {
        if (auto picker = weakSelf.lock()) {
            picker->headerFoldAction(tapped.isFolded(), section);
        }
    };
    return header;
}
