/*
 * Shows the pages of episodes as foldable sections in a table under a close bar. reloadSections
 * takes titles and sections from detailsModel, and the table's answers are computed from these and
 * from episoArray, where entry n is the mark of episode n. A tap enters through btnAction, which
 * informs the delegate and ends in setCurIndex. That method repaints buttons on screen directly,
 * while rows drawn later get their look from cellForRowAtIndexPath. Scrolling is queued on the
 * main queue, after the reload.
 */
#include "Scenes/VideoDetail/QVHalfsizeEpisoView.h"

#include <algorithm>

#include "Scenes/VideoDetail/QVDetailsEpisoSectionHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "Scenes/VideoDetail/QVFoldableSections.h"
#include "platform/foundation/DispatchQueue.h"

// setupUI needs self(), and so a shared_ptr that already owns the view; that is why it is not
// called from the constructor.
std::shared_ptr<QVHalfsizeEpisoView> QVHalfsizeEpisoView::create(CGRect frame) {
    auto view = std::make_shared<QVHalfsizeEpisoView>(frame);
    view->setupUI();
    return view;
}

QVHalfsizeEpisoView::QVHalfsizeEpisoView(CGRect frame) : UIView(frame) {}

std::shared_ptr<QVHalfsizeEpisoView> QVHalfsizeEpisoView::self() {
    return std::static_pointer_cast<QVHalfsizeEpisoView>(shared_from_this());
}

void QVHalfsizeEpisoView::setupUI() {
    auto me = self();
    tableView = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 50), UITableViewStyle::Plain);
    setBackgroundColor(UIColor::colorWithHexString("#111111", 0.9));
    tableView->setDataSource(me);
    tableView->setDelegate(me);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->estimatedRowHeight = 145;
    headerView =
        foldable_sections::addUnderCloseBar(*this, tableView, &QVHalfsizeEpisoView::closeButtonAction);
}

// Counts the titles, not the episodes, so the table has no sections until titles is filled.
long QVHalfsizeEpisoView::numOfSection() const {
    return static_cast<long>(titles.size());
}

long QVHalfsizeEpisoView::numOfRowInLastSection() const {
    // Entry 0 belongs to no episode, so 31 marks mean 30 episodes. The lower bound keeps an empty
    // array from giving -1.
    long episodes = std::max(0L, static_cast<long>(episoArray.size()) - 1);
    return episode_pages::rowsInLastSection(episodes, itemPerSection, itemPerRow);
}

long QVHalfsizeEpisoView::numOfItemInLastRow() const {
    long episodes = std::max(0L, static_cast<long>(episoArray.size()) - 1);
    return episode_pages::itemsInLastRow(episodes, itemPerRow);
}

// Clears every mark, including that of curIndex_, so setCurIndex has to follow if the current
// episode is to be marked again. The table reloads only while it shows no rows; rows on screen
// keep their look until a later reload or repaint.
void QVHalfsizeEpisoView::setEpisoNumber(long number) {
    episoNumber_ = number;
    episoArray.assign(static_cast<size_t>(std::max(0L, number) + 1), false);
    if (tableView->visibleCells().empty()) {
        tableView->reloadData();
    }
}

// Turns an episode number into its table position. With 60 to a section and 6 to a row, episode 75
// becomes n = 74, which is section 1 and row 14 / 6 = 2. Zero and negative numbers are treated as
// episode 1.
NSIndexPath QVHalfsizeEpisoView::expiredCheck(long episode) const {
    long n = std::max(1L, episode) - 1;
    return NSIndexPath::indexPathForRow((n % itemPerSection) / itemPerRow, n / itemPerSection);
}

std::shared_ptr<QVDetailsTVEpisodeCell> QVHalfsizeEpisoView::visibleCellForEpisode(long episode) {
    auto path = expiredCheck(episode);
    // The position is checked against the table's own counts, so an episode in a folded section,
    // which has no rows, gives null. A row scrolled off the screen gives null too, so callers have
    // to expect it.
    if (path.section() >= tableView->numberOfSections() ||
        path.row() >= tableView->numberOfRowsInSection(path.section())) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(tableView->cellForRowAtIndexPath(path));
}

void QVHalfsizeEpisoView::setCurIndex(long index) {
    // The old button is reset before curIndex_ changes, because both the lookup and the tag
    // comparison need the old number.
    if (auto cell = visibleCellForEpisode(curIndex_); cell && cell->buttonArray) {
        for (const auto& button : *cell->buttonArray) {
            if (button->tag == curIndex_) {
                button->setState(0);
            }
        }
    }
    curIndex_ = index;
    // An index outside the marks still becomes curIndex_, but sets no mark.
    if (index >= 0 && index < static_cast<long>(episoArray.size())) {
        episoArray[static_cast<size_t>(index)] = true;
    }
    auto cell = visibleCellForEpisode(index);
    // With the row off screen there is no button to paint; the row gets its look when it is next
    // drawn.
    if (!cell) {
        return;
    }
    bool found = false;
    if (cell->buttonArray) {
        for (const auto& button : *cell->buttonArray) {
            if (button->tag == index) {
                button->setState(1);
                found = true;
            }
        }
    }
    // The row is on screen but none of its buttons carries this tag, so its contents are out of
    // step with the number; a reload fills it again.
    if (!found) {
        tableView->reloadData();
    }
}

// Does nothing without a model, leaving the previous titles and sections in place. While the view
// is hidden the data is replaced but the table is not reloaded, so call this again after showing
// it.
void QVHalfsizeEpisoView::reloadSections() {
    if (!detailsModel) {
        return;
    }
    // Section count and rows come from these two lists, so both are replaced before the table
    // reloads.
    titles = detailsModel->pageTitles;
    sectionItemArray = foldable_sections::build<QVDetailEpisoSectionItem>(
        detailsModel->videos, episode_pages::pageSizeForCategory(detailsModel->categoryId), lastOpenPage);
    if (isHidden()) {
        return;
    }
    tableView->reloadData();
    queueScrollToCurrent();
}

void QVHalfsizeEpisoView::scrollToCurrentSelectEpiso() {
    queueScrollToCurrent();
}

void QVHalfsizeEpisoView::queueScrollToCurrent() {
    // The queued block holds the view weakly, so a pending scroll does not keep it alive. Page and
    // episode are read when the block runs, not when it is queued.
    std::weak_ptr<QVHalfsizeEpisoView> weakSelf = self();
    DispatchQueue::main().async([weakSelf] {
        auto view = weakSelf.lock();
        if (!view) {
            return;
        }
        long section = view->lastOpenPage;
        // The row is counted within the open page: with 60 to a section and 6 to a row, episode 75
        // in page 1 gives (74 - 60) / 6 = 2.
        long row = (view->curIndex_ - 1 - itemPerSection * section) / itemPerRow;
        // Only a row the table has: the playing episode may lie in another page than the open one.
        if (section < 0 || row < 0 || section >= view->tableView->numberOfSections() ||
            row >= view->tableView->numberOfRowsInSection(section)) {
            return;
        }
        view->tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section),
                                                UITableViewScrollPosition::Top, false);
    });
}

void QVHalfsizeEpisoView::closeButtonAction() {
    if (auto receiver = delegate.lock()) {
        receiver->closeHalfEpisoView();
    }
}

void QVHalfsizeEpisoView::btnAction(UIControl& sender) {
    long tapped = sender.tag;
    // Locked once for the whole method, so the host stays alive through the calls below.
    auto receiver = delegate.lock();
    // In local mode the reload redraws the buttons from playIndex, so playIndex has to be set
    // before it.
    if (isLocal) {
        playIndex = std::to_string(tapped);
        if (receiver) {
            receiver->halfEpisoChoose(tapped);
        }
        tableView->reloadData();
        setCurIndex(tapped);
        return;
    }
    // Finds the first mark and resets its button if it is on screen. This has to precede the loop
    // below, which overwrites the marks and with them the old episode's number.
    for (size_t m = 1; m < episoArray.size(); ++m) {
        if (!episoArray[m]) {
            continue;
        }
        long marked = static_cast<long>(m);
        if (auto cell = visibleCellForEpisode(marked); cell && cell->buttonArray) {
            for (const auto& button : *cell->buttonArray) {
                if (button->tag == marked) {
                    button->setState(0);
                }
            }
        }
        break;
    }
    // Leaves only the tapped episode marked. The host is told at most once, and not at all when
    // the tag lies outside the marks.
    for (size_t i = 0; i < episoArray.size(); ++i) {
        bool chosen = static_cast<long>(i) == tapped;
        episoArray[i] = chosen;
        if (chosen && receiver) {
            receiver->halfEpisoChoose(tapped);
        }
    }
    setCurIndex(tapped);
}

episode_pages::Grid QVHalfsizeEpisoView::grid() const {
    return {itemPerSection, itemPerRow, numOfSection(), numOfRowInLastSection(), numOfItemInLastRow()};
}

// A section without an item has no rows; otherwise the grid works them out from the number of
// items held.
long QVHalfsizeEpisoView::rowsWhenUnfolded(long section) const {
    auto* item = foldable_sections::sectionAt(sectionItemArray, section);
    return item ? grid().rowsWhenUnfolded(section, static_cast<long>(item->items.size())) : 0;
}

void QVHalfsizeEpisoView::headerFoldAction(bool isFolded, long section) {
    // The row count passed here is the one numberOfRowsInSection answers for an open section, so
    // the rows that come or go match what the table asks for next. Keep the two in step.
    auto fold = foldable_sections::apply(sectionItemArray, *tableView, *this, isFolded, section,
                                         [this](long s) { return rowsWhenUnfolded(s); });
    if (fold == foldable_sections::Fold::AskForPage) {
        if (auto receiver = delegate.lock()) {
            receiver->episoHalfopenHeaderViewForSection(section);
        }
    }
}

// Folds a section from code instead of from a tap. The result of apply is dropped, so the host is
// not asked for a page.
void QVHalfsizeEpisoView::changeHeaderBtnBack(long section) {
    // The rows of a section shown unfolded go with it, so that the table keeps matching its data.
    foldable_sections::apply(sectionItemArray, *tableView, *this, true, section,
                             [this](long s) { return rowsWhenUnfolded(s); });
    if (auto header = std::dynamic_pointer_cast<QVDetailsEpisoSectionHeaderView>(
            viewForHeaderInSection(*tableView, section))) {
        header->setIsFolded(true);
    }
}

long QVHalfsizeEpisoView::numberOfSectionsInTableView(UITableView&) {
    return numOfSection();
}

long QVHalfsizeEpisoView::numberOfRowsInSection(UITableView&, long section) {
    auto* item = foldable_sections::sectionAt(sectionItemArray, section);
    return item && !item->folded ? rowsWhenUnfolded(section) : 0;
}

UITableViewCellPtr QVHalfsizeEpisoView::cellForRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& indexPath) {
    auto cell = foldable_sections::gridRow<QVDetailsTVEpisodeCell>(table, kCellIdentifier, itemPerRow, *this,
                                                                   &QVHalfsizeEpisoView::btnAction);
    // A lasting empty list lets the choice below yield a reference in either case, so the model's
    // videos are not copied for each row.
    static const std::vector<QVDetailsItemsVideosModelPtr> none;
    episode_pages::fillRow(*cell, grid(), indexPath.section(), indexPath.row(),
                           detailsModel ? detailsModel->videos : none, isLocal, false, playIndex, episoArray);
    cell->setNeedsDisplay();
    return cell;
}

std::optional<double> QVHalfsizeEpisoView::heightForHeaderInSection(UITableView&, long) {
    return 40.0;
}

UIViewPtr QVHalfsizeEpisoView::viewForHeaderInSection(UITableView& table, long section) {
    // The header receives this view and the method to call, which is how a tap on it reaches
    // headerFoldAction with its section.
    return foldable_sections::header<QVDetailsEpisoSectionHeaderView>(table, kHeaderIdentifier, section,
                                                                      titles, sectionItemArray, self(),
                                                                      &QVHalfsizeEpisoView::headerFoldAction);
}
