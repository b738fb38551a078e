/*
 * Shows a table whose rows are whole blocks of words, history above hot words. showInView replaces
 * the panel found through the shared weak reference, and build sets up the table and requests the
 * hot list, whose reply triggers refresh. refresh fills the block and height arrays that the table
 * callbacks read by row, so both must stay equally long and in the same order. searchKeyWord
 * reports a chosen word, records it in the history and opens the results.
 */
#include "Scenes/Search/QVSearchHistoryView.h"

#include <algorithm>

#include "App/API/QVLocationManager.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/Unicode.h"

std::shared_ptr<QVSearchHistoryView> QVSearchHistoryView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchHistoryView>(frame);
    // Has to follow make_shared, because build calls shared_from_this().
    view->build();
    return view;
}

QVSearchHistoryView::QVSearchHistoryView(const CGRect& frame) : UIView(frame) {}

void QVSearchHistoryView::build() {
    auto self = std::static_pointer_cast<QVSearchHistoryView>(shared_from_this());
    tableView = std::make_shared<QVNoFloatingHeaderTableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->setBackgroundColor(UIColor::whiteColor());
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    // This pointer and the next share ownership with self while pointing at its delegate bases.
    // Building them from a bare this would create a second owner and delete the panel twice.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    // Otherwise constraints derived from the zero frame would conflict with the edge constraints
    // added below.
    tableView->translatesAutoresizingMaskIntoConstraints = false;
    addSubview(tableView);
    std::map<std::string, std::shared_ptr<UIView>> views{{"tableView", tableView}};
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("|[tableView]|", 0, {}, views));
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|[tableView]|", 0, {}, views));
    getHotList();
}

void QVSearchHistoryView::showInView(const std::shared_ptr<UIView>& view) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey("FromVoice");
    // The value comes first and the key second, so the key "FromVoice" ends up holding
    // "FromHistory".
    defaults->setString("FromHistory", "FromVoice");
    // Done before the null check, so a call without a view still removes the old panel.
    hideForView();
    if (!view) {
        return;
    }
    auto panel = create(view->bounds());
    // The shared reference is weak; the local pointer keeps the panel alive until addSubview hands
    // it to its parent.
    currentSearchHistoryView() = panel;
    view->addSubview(panel);
    view->layoutIfNeeded();
}

void QVSearchHistoryView::hideForView() {
    if (auto panel = currentSearchHistoryView().lock()) {
        panel->removeFromSuperview();
    }
}

void QVSearchHistoryView::getHotList() {
    if (hotRequest && hotRequest->request) {
        hotRequest->request->cancel();
    }
    hotRequest = std::make_shared<QVSearchHotListRequest>();
    hotRequest->city = QVLocationManager::sharedInstance().city();
    // The panel owns the request, so a strong capture could keep both alive in a cycle.
    std::weak_ptr<QVSearchHistoryView> weak =
        std::static_pointer_cast<QVSearchHistoryView>(shared_from_this());
    hotRequest->startRequest([weak](std::shared_ptr<Error>) {
        if (auto self = weak.lock()) {
            // The error is ignored: after a failure the history still appears, with whatever hot
            // words the model holds. Since build does not call refresh itself, the table has no
            // rows until this runs.
            self->refresh();
        }
    });
}

void QVSearchHistoryView::refresh() {
    cellViewArray.clear();
    cellHeightArray.clear();
    double width = bounds().size.width;
    auto self = std::static_pointer_cast<QVSearchHistoryView>(shared_from_this());
    auto addBlock = [&](const std::vector<std::string>& words, bool history) {
        // An empty list gets no row at all, so without history the hot words take row 0.
        if (words.empty()) {
            return;
        }
        double height = QVHistoryView::getViewHeight(words);
        // Leaves 10 points on each side: a 320-point panel gives a block at x 10, 300 wide. The
        // same height is stored for the row, so block and row agree.
        auto block = QVHistoryView::create({10, 0, width - 20, height}, words, history);
        block->delegate = std::shared_ptr<QVHistoryViewDelegate>(self, this);
        cellViewArray.push_back(block);
        cellHeightArray.push_back(static_cast<float>(height));
    };
    addBlock(QVSearchHistoryManager::shared().items, true);
    addBlock(QVSearchHotModel::shared().hotListArray, false);
    // Comes last because the table callbacks index the arrays filled above.
    tableView->reloadData();
}

void QVSearchHistoryView::clearHistory() {
    QVSearchHistoryManager::shared().items.clear();
    // Rebuilds the rows from the emptied list, which moves the hot words up to the first row.
    refresh();
}

void QVSearchHistoryView::statQuery(const std::string& keyword, long index, const std::string& inputType) {
    QVStatManager::defaultStat().sendStat({{"kw", searchQueryKeyword(keyword)},
                                           {"sa", "1"},
                                           {"input", inputType},
                                           {"pos", std::to_string(index)}},
                                          4, false);
}

void QVSearchHistoryView::searchKeyWord(const std::string& keyword, bool isfromHistory) {
    // The position has to be found before addKeyword, which moves the keyword to the front. The
    // third history entry is reported as 2; looked up afterwards it would be 0.
    const auto& list =
        isfromHistory ? QVSearchHistoryManager::shared().items : QVSearchHotModel::shared().hotListArray;
    auto found = std::find_if(list.begin(), list.end(), [&keyword](const std::string& entry) {
        return unicode::canonicallyEqual(entry, keyword);
    });
    // A keyword no longer in its list (the list changed under the block) reports no position.
    long position = found == list.end() ? -1 : static_cast<long>(found - list.begin());
    statQuery(keyword, position, isfromHistory ? "4" : "-");
    QVSearchHistoryManager::shared().addKeyword(keyword);
    QVSearchResultView::showInView(currentSearchContentView().lock(), keyword);
}

long QVSearchHistoryView::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(cellViewArray.size());
}

UITableViewCellPtr QVSearchHistoryView::cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    // Cells are made anew while the blocks are kept in cellViewArray. Adding a block to a new cell
    // takes it out of the old one, since a view has a single parent.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    // A negative row becomes a huge unsigned value, so the one comparison below rejects it too and
    // the cell stays blank.
    auto row = static_cast<std::size_t>(indexPath.row());
    if (row < cellViewArray.size()) {
        cell->contentView()->addSubview(cellViewArray[row]);
    }
    return cell;
}

std::optional<double> QVSearchHistoryView::heightForRowAtIndexPath(UITableView&,
                                                                   const NSIndexPath& indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row());
    // A row outside the array gets height 0, in step with the blank cell above.
    return row < cellHeightArray.size() ? cellHeightArray[row] : 0.0;
}

void QVSearchHistoryView::scrollViewWillBeginDragging(UIScrollView&) {
    // Dragging the list puts the keyboard away; the bar is held weakly and may already be gone.
    if (auto bar = currentSearchBarView().lock()) {
        bar->searchField->resignFirstResponder();
    }
}
