#include "Scenes/VideoDetail/QVFullsizePlayEpisoView.h"

#include <algorithm>

#include "Scenes/VideoDetail/QVFoldableSections.h"
#include "Scenes/VideoDetail/QVFullsizePlayEpisodeCell.h"

std::shared_ptr<QVFullsizeEpisoHeaderSectionView> QVFullsizeEpisoHeaderSectionView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVFullsizeEpisoHeaderSectionView>(reuseIdentifier);
    header->buildDark(40, header->seperatorView);
    return header;
}

QVFullsizeEpisoHeaderSectionView::QVFullsizeEpisoHeaderSectionView(std::string reuseIdentifier)
    : QVFoldableSectionHeader(std::move(reuseIdentifier), kFoldedIcon, kUnfoldedIcon),
      seperatorView(std::make_shared<UIView>()) {}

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
    sectionItemArray = foldable_sections::build<QVDetailEpisoSectionItem>(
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

episode_pages::Grid QVFullsizePlayEpisoView::grid() const {
    return {itemPerSection, itemPerRow, numOfSection(), numOfRowInLastSection(), numOfItemInLastRow()};
}

long QVFullsizePlayEpisoView::rowsWhenUnfolded(long section) const {
    auto* page = foldable_sections::sectionAt(sectionItemArray, section);
    return page ? grid().rowsWhenUnfolded(section, static_cast<long>(page->items.size())) : 0;
}

void QVFullsizePlayEpisoView::headerFoldAction(bool isFolded, long section) {
    auto fold = foldable_sections::apply(sectionItemArray, *this, *this, isFolded, section,
                                         [this](long s) { return rowsWhenUnfolded(s); });
    if (fold == foldable_sections::Fold::AskForPage) {
        if (auto receiver = episoDelegate.lock()) {
            receiver->episoFullopenHeaderViewForSection(section);
        }
    } else if (fold == foldable_sections::Fold::Unfolded) {
        scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, section), UITableViewScrollPosition::Top,
                               true);
    }
}

long QVFullsizePlayEpisoView::numberOfSectionsInTableView(UITableView&) {
    return numOfSection();
}

long QVFullsizePlayEpisoView::numberOfRowsInSection(UITableView&, long section) {
    auto* page = foldable_sections::sectionAt(sectionItemArray, section);
    return page && !page->folded ? rowsWhenUnfolded(section) : 0;
}

UITableViewCellPtr QVFullsizePlayEpisoView::cellForRowAtIndexPath(UITableView& table,
                                                                  const NSIndexPath& indexPath) {
    auto cell = foldable_sections::gridRow<QVFullsizePlayEpisodeCell>(
        table, kCellIdentifier, itemPerRow, *this, &QVFullsizePlayEpisoView::btnAction);
    static const std::vector<QVDetailsItemsVideosModelPtr> none;
    episode_pages::fillRow(*cell, grid(), indexPath.section(), indexPath.row(),
                           detailsModel ? detailsModel->videos : none, isLocal, true, playIndex, episoArray);
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    return cell;
}

std::optional<double> QVFullsizePlayEpisoView::heightForHeaderInSection(UITableView&, long) {
    return 40.0;
}

UIViewPtr QVFullsizePlayEpisoView::viewForHeaderInSection(UITableView& table, long section) {
    return foldable_sections::header<QVFullsizeEpisoHeaderSectionView>(
        table, kHeaderIdentifier, section, titles, sectionItemArray,
        std::static_pointer_cast<QVFullsizePlayEpisoView>(shared_from_this()),
        &QVFullsizePlayEpisoView::headerFoldAction);
}
