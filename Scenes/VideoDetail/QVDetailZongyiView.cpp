#include "Scenes/VideoDetail/QVDetailZongyiView.h"

#include "Scenes/VideoDetail/QVFoldableSections.h"
#include "Scenes/VideoDetail/QVZongyiSections.h"

std::shared_ptr<QVDetailZongyiCell> QVDetailZongyiCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVDetailZongyiCell>(reuseIdentifier);
    cell->setupUI();
    return cell;
}

QVDetailZongyiCell::QVDetailZongyiCell(const std::string& reuseIdentifier)
    : QVZongyiIssueCell(reuseIdentifier) {}

void QVDetailZongyiCell::setupUI() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    contentView()->setBackgroundColor(UIColor::whiteColor());
    layoutParts(UIColor::colorWithHexString("444444"), 11, 63, UIColor::colorWithHexString("f3f3f3"));
    setIsPlaying(false);
}

void QVDetailZongyiCell::updateContent() {
    showIssue(kPlayingIcon, UIColor::colorWithHexString("c5242b"), UIColor::colorWithHexString("444444"),
              true);
}

std::shared_ptr<QVDetailZongyiHeaderView> QVDetailZongyiHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVDetailZongyiHeaderView>(reuseIdentifier);
    header->setupUI();
    return header;
}

QVDetailZongyiHeaderView::QVDetailZongyiHeaderView(const std::string& reuseIdentifier)
    : QVFoldableSectionHeader(reuseIdentifier, kFoldedIcon, kOpenIcon) {}

void QVDetailZongyiHeaderView::setupUI() {
    buildLight(44);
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
    headerView =
        foldable_sections::addUnderCloseBar(*this, tableView, &QVDetailZongyiView::closeButtonAction);
}

void QVDetailZongyiView::reloadSections() {
    sectionItemArray = foldable_sections::build<QVDetailZongyiSectionItem>(
        videosModel, zongyi_sections::kIssuesPerSection, lastOpenPage, playingIndex);
    if (!isHidden()) {
        zongyi_sections::reloadAndShowOpenSection(self());
    }
}

void QVDetailZongyiView::closeButtonAction() {
    if (auto receiver = delegate.lock()) {
        receiver->closeZongyiHalfEpisoView();
    }
}

void QVDetailZongyiView::setSectionFolded(bool folded, long section) {
    auto fold =
        foldable_sections::apply(sectionItemArray, *tableView, *this, folded, section, [this](long s) {
            return static_cast<long>(foldable_sections::sectionAt(sectionItemArray, s)->items.size());
        });
    if (fold == foldable_sections::Fold::AskForPage) {
        if (auto receiver = delegate.lock()) {
            receiver->zongyiHalfopenHeaderViewForSection(section);
        }
    } else if (fold == foldable_sections::Fold::Unfolded) {
        tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, section),
                                          UITableViewScrollPosition::Top, true);
    }
}

long QVDetailZongyiView::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(titles.size());
}

long QVDetailZongyiView::numberOfRowsInSection(UITableView&, long section) {
    auto* item = foldable_sections::sectionAt(sectionItemArray, section);
    return item && !item->folded ? static_cast<long>(item->items.size()) : 0;
}

std::optional<double> QVDetailZongyiView::heightForHeaderInSection(UITableView&, long) {
    return 45.0;
}

UIViewPtr QVDetailZongyiView::viewForHeaderInSection(UITableView& table, long section) {
    return foldable_sections::header<QVDetailZongyiHeaderView>(table, kHeaderIdentifier, section, titles,
                                                               sectionItemArray, self(),
                                                               &QVDetailZongyiView::setSectionFolded);
}

UITableViewCellPtr QVDetailZongyiView::cellForRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
    return zongyi_sections::issueCell<QVDetailZongyiCell>(table, kCellIdentifier, indexPath, sectionItemArray,
                                                          playingIndex);
}

void QVDetailZongyiView::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    if (!zongyi_sections::pick<QVDetailZongyiCell>(*tableView, playingIndex, indexPath)) {
        return;
    }
    if (auto receiver = delegate.lock()) {
        receiver->zongyiHalfEpisoChoose(playingIndex + 1);
    }
}
