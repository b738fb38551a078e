/*
 * Presents the shared suggestion model as a table over the search content and turns a tap on a row
 * into a search. Showing and hiding both go through the main queue and meet in one weak reference,
 * which tells a show request whether to reload a live list or build a new one. Rows are read from
 * the model when the table asks for them, so the model has to be filled before the list is shown
 * or refreshed. A tap records the choice, queues the removal of the list and opens the results in
 * its place.
 */
#include "Scenes/Search/QVSearchSuggestView.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Search/QVSearchBarView.h"
#include "Scenes/Search/QVSearchHistoryManager.h"
#include "Scenes/Search/QVSearchRedCharsManager.h"
#include "Scenes/Search/QVSearchResultView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

// One reference for the whole process, created on the first call and returned by reference so that
// showStep() can assign it. Being weak, it does not keep a removed list alive and has to be locked
// before use.
std::weak_ptr<QVSearchSuggestView>& currentSuggestView() {
    static std::weak_ptr<QVSearchSuggestView> view;
    return view;
}

// Building is a second step because build() calls shared_from_this(), which needs a shared_ptr to
// own the cell already; inside the constructor there is none.
std::shared_ptr<QVSearchSuggestTitleCell> QVSearchSuggestTitleCell::create(
    const std::string& reuseIdentifier) {
    auto cell = std::make_shared<QVSearchSuggestTitleCell>(reuseIdentifier);
    cell->build();
    return cell;
}

QVSearchSuggestTitleCell::QVSearchSuggestTitleCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}

void QVSearchSuggestTitleCell::build() {
    selectionStyle = UITableViewCellSelectionStyle::None;
    auto content = contentView();
    bgButton = UIButton::buttonWithType(UIButtonType::Custom);
    // The table's own selection style is off, so this one-point grey image, stretched over the
    // button, is the press feedback.
    bgButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("ebebeb"), {1, 1}),
                                 UIControlStateHighlighted);
    // The cell owns the button and the button holds the handler, so a strong capture here would
    // form a cycle and the cell would not be freed.
    std::weak_ptr<QVSearchSuggestTitleCell> weak =
        std::static_pointer_cast<QVSearchSuggestTitleCell>(shared_from_this());
    bgButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->touchUpInsideAction();
            }
        },
        UIControlEventTouchUpInside, "touchUpInsideAction");
    content->addSubview(bgButton);
    mas_makeConstraints(bgButton, [&](MASConstraintMaker& make) {
        make.top().left().right().equalTo(content);
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
    });
    titleLabel = std::make_shared<UILabel>();
    titleLabel->setBackgroundColor(UIColor::clearColor());
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setTextColor(UIColor::colorWithHexString("333333"));
    content->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content)).offset(-1);
        make.left().equalTo(mas_left(content)).offset(10);
        make.right().equalTo(mas_right(content)).offset(-10);
        // With automatic row height the constraints decide the size: 44 points for the label plus
        // the 1 point left below it for the separator give a row of 45.
        make.height().equalTo(44.0);
    });
    seperatorView = std::make_shared<UIView>();
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("F3F3F3"));
    content->addSubview(seperatorView);
    mas_makeConstraints(seperatorView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(content));
        make.right().equalTo(mas_right(content));
        make.bottom().equalTo(mas_bottom(content));
        make.height().equalTo(1.0);
    });
}

void QVSearchSuggestTitleCell::reReadTitleLabel() {
    if (storedAttString) {
        titleLabel->setAttributedText(*storedAttString);
    }
}

// The index is the zero-based row stored by cellForRowAtIndexPath, so a tap on the third row is
// reported as pos "2".
void QVSearchSuggestTitleCell::statQuery(const std::string& text, std::int64_t index) {
    QVStatManager::defaultStat().sendStat(
        {{"kw", searchQueryKeyword(text)}, {"sa", "0"}, {"input", "3"}, {"pos", std::to_string(index)}}, 4,
        false);
}

void QVSearchSuggestTitleCell::touchUpInsideAction() {
    auto shown = titleLabel->text();
    // A reused cell may still show an old title while its item is null, so the text and the item
    // are both checked.
    if (shown.empty() || !dataItem) {
        return;
    }
    QVSearchHistoryManager::shared().addKeyword(shown);
    statQuery(shown, dataItem->index);
    QVSearchHistoryManager::shared().addKeyword(dataItem->keyword);
    auto content = currentSearchContentView().lock();
    if (!content) {
        return;
    }
    // Queued rather than run here, so the list is not taken apart while one of its own buttons is
    // still handling the touch.
    DispatchQueue::main().async([] { QVSearchSuggestView::hideStep(); });
    if (auto bar = currentSearchBarView().lock()) {
        bar->cancleSuggestRequest();
        bar->searchField->resignFirstResponder();
    }
    QVSearchResultView::showInView(content, dataItem->keyword);
}

std::shared_ptr<QVSearchSuggestView> QVSearchSuggestView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchSuggestView>(frame);
    view->build();
    return view;
}

QVSearchSuggestView::QVSearchSuggestView(const CGRect& frame) : UIView(frame) {}

void QVSearchSuggestView::build() {
    auto self = std::static_pointer_cast<QVSearchSuggestView>(shared_from_this());
    tableView = std::make_shared<QVNoFloatingHeaderTableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->setDataSource(self);
    // The aliasing pointer shares ownership with the view but points at its delegate base.
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });
}

void QVSearchSuggestView::showInView(const std::shared_ptr<UIView>& view) {
    DispatchQueue::main().async([view] { showStep(view); });
}

// The removal waits for its turn on the main queue, while the suggestion request is cancelled at
// once on the calling thread.
void QVSearchSuggestView::hideForView() {
    DispatchQueue::main().async([] { hideStep(); });
    if (auto bar = currentSearchBarView().lock()) {
        bar->cancleSuggestRequest();
    }
}

// When a list is alive, the passed view is not used: the list is reloaded where it is. A new list
// takes its size from the bounds at this moment, so the view should have been laid out.
void QVSearchSuggestView::showStep(const std::shared_ptr<UIView>& view) {
    if (auto shown = currentSuggestView().lock()) {
        shown->refresh();
        return;
    }
    auto list = create(view->bounds());
    currentSuggestView() = list;
    view->addSubview(list);
    view->layoutIfNeeded();
}

// The weak reference is not reset here; it expires when the last owner lets go of the list. A
// second hide finds nothing to remove.
void QVSearchSuggestView::hideStep() {
    auto shown = currentSuggestView().lock();
    if (shown && shown->superview()) {
        shown->removeFromSuperview();
    }
}

void QVSearchSuggestView::refresh() {
    tableView->reloadData();
}

long QVSearchSuggestView::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(QVSearchSuggestModel::shared().items.size());
}

UITableViewCellPtr QVSearchSuggestView::cellForRowAtIndexPath(UITableView& table,
                                                              const NSIndexPath& indexPath) {
    const auto& items = QVSearchSuggestModel::shared().items;
    auto row = static_cast<std::size_t>(indexPath.row());
    // The model can change between the row count and this call. With 3 items left, row 3 yields a
    // null item, and touchUpInsideAction() then ignores the tap.
    auto item = row < items.size() ? items[row] : nullptr;
    auto cell = std::dynamic_pointer_cast<QVSearchSuggestTitleCell>(
        table.dequeueReusableCellWithIdentifier("titleCell"));
    if (!cell) {
        cell = QVSearchSuggestTitleCell::create("titleCell");
    }
    cell->dataItem = item;
    if (item) {
        cell->storedAttString = QVSearchRedCharsManager::attributedTitle(item->title);
        cell->titleLabel->setAttributedText(*cell->storedAttString);
        // Written back into the shared item because the tap handler has no index path and reads
        // the position from there.
        item->index = indexPath.row();
    }
    return cell;
}

void QVSearchSuggestView::scrollViewWillBeginDragging(UIScrollView&) {
    if (auto bar = currentSearchBarView().lock()) {
        bar->searchField->resignFirstResponder();
    }
}
