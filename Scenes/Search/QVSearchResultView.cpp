/*
 * Carries a keyword search from its first request to a scrolling list and keeps that list fed. A
 * search starts in a static method. Its reply fills the process-wide rows, and only then is a list
 * view built and told to reload, since the table callbacks read those shared rows and hold no
 * copy. Later pages are appended through the footer, and an empty first page is refilled with
 * recommendations from a second request. Dragging the list also folds the page's search bar and
 * menu away or brings them back.
 */
#include "Scenes/Search/QVSearchResultView.h"

#include "App/API/Models/QVFeedResponse.h"
#include "Scenes/Feed/QVFeedRequest.h"
#include "Scenes/Search/QVSearchResultCell.h"
#include "Scenes/Search/QVSearchSuggestView.h"
#include "Scenes/Search/QVSearchView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

// The function-local static is built on the first call and lasts until the program ends, so rows,
// page number and requests outlive each list view that shows them.
QVSearchResultState& QVSearchResultState::shared() {
    static QVSearchResultState state;
    return state;
}

namespace {

// Queued behind the current work, like every hiding of the suggestions.
void hideSuggestionsLater() {
    DispatchQueue::main().async([] { QVSearchSuggestView::hideStep(); });
}

// Gives an empty string both when the bar is gone and when it has no text, so callers need no null
// check but may send an empty keyword.
std::string currentBarText() {
    auto bar = currentSearchBarView().lock();
    return bar && bar->text() ? *bar->text() : std::string();
}

// Pages count from 1: keyword "abc" and page 2 give wd=abc, pn=2, ps="10". The size goes out as
// the text kPageSize, while loadMoreReply compares with the number kPageItems, so the two must be
// changed together.
QVParams searchPageParameters(const std::string& keyword, std::int64_t page) {
    return {{"wd", keyword}, {"pn", page}, {"ps", QVSearchResultView::kPageSize}};
}

// The pointer form of any_cast returns null on an empty or differently typed value where the
// reference form would throw. A missing model, a wrong type and a stored null pointer therefore
// all reach the callers as nullptr.
std::shared_ptr<QVSearchResultModel> searchModelOf(const std::any& model) {
    auto found = std::any_cast<std::shared_ptr<QVSearchResultModel>>(&model);
    return found ? *found : nullptr;
}

}  // namespace

// Construction takes two steps because build calls shared_from_this, which works only once a
// shared_ptr owns the object. A list made with the constructor alone has no table.
std::shared_ptr<QVSearchResultView> QVSearchResultView::create(const CGRect& frame) {
    auto view = std::make_shared<QVSearchResultView>(frame);
    view->build();
    return view;
}

QVSearchResultView::QVSearchResultView(const CGRect& frame) : UIView(frame) {}

QVSearchResultView::~QVSearchResultView() {
    if (footerView) {
        footerView->removeFromSuperview();
    }
}

std::shared_ptr<QVSearchResultView> QVSearchResultView::current() {
    return std::dynamic_pointer_cast<QVSearchResultView>(currentSearchResultView().lock());
}

void QVSearchResultView::build() {
    auto self = std::static_pointer_cast<QVSearchResultView>(shared_from_this());
    tableView = std::make_shared<QVNoFloatingHeaderTableView>(CGRectZero, UITableViewStyle::Plain);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    // The aliasing constructor shares the view's existing reference count while pointing at its
    // interface base. A shared_ptr made from the bare pointer would start a second count and
    // delete the view twice.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    addSubview(tableView);
    mas_makeConstraints(tableView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });

    panGesture = std::make_shared<UIPanGestureRecognizer>();
    panGesture->maximumNumberOfTouches = 1;
    // The view owns the recognizer and the recognizer owns this callback, so a strong capture
    // would be a cycle that keeps the list alive for good.
    std::weak_ptr<QVSearchResultView> weak = self;
    panGesture->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->handlePan(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    panGesture->delegate = std::shared_ptr<UIGestureRecognizerDelegate>(self, this);
    tableView->addGestureRecognizer(panGesture);
}

// Does nothing, and leaves the running search and shared state alone, when the page is gone, the
// container is null or the keyword is empty. Otherwise page number and result flag are reset
// before the request goes out; the old rows stay until the reply replaces them.
void QVSearchResultView::showInView(const std::shared_ptr<UIView>& container, const std::string& keyword) {
    auto page = currentSearchView().lock();
    if (!page || !container || keyword.empty()) {
        return;
    }
    auto& state = QVSearchResultState::shared();
    state.searchPageNumber = 1;
    state.searchHasResult = true;
    MBProgressHUD::showHUDAddedTo(page, true);
    if (auto bar = currentSearchBarView().lock()) {
        bar->setText(keyword);
    }
    // The earlier search is cancelled before its successor is stored, because both replies would
    // write to the same shared rows.
    if (state.currentSearchRequest) {
        state.currentSearchRequest->cancelRequest();
    }
    auto request = std::make_shared<QVSearchResultRequest>();
    request->dynamicParameters = searchPageParameters(keyword, 1);
    QVStatManager::defaultStat().keyWord = keyword;
    state.currentSearchRequest = request;
    // The reply goes to a static method since no list view need exist yet. The callback holds the
    // container strongly, so it is still there to receive the list.
    request->startRequest([container, keyword](const std::any& model, std::shared_ptr<Error> error) {
        firstPageReply(container, keyword, model, error);
    });
}

// Three outcomes: without a model the list shows the network error view; status "200" fills the
// rows and moves the page number from 1 to 2; another status leaves the rows empty, which leads on
// to recommendations.
void QVSearchResultView::firstPageReply(const std::shared_ptr<UIView>& container, const std::string& keyword,
                                        const std::any& model, const std::shared_ptr<Error>& error) {
    auto page = currentSearchView().lock();
    if (!page) {
        return;
    }
    MBProgressHUD::hideAllHUDsForView(page, true);
    auto& state = QVSearchResultState::shared();
    auto& rows = *state.searchResultModel;
    auto reply = searchModelOf(model);
    // A missing model alone decides that the search failed. The error object is used further on
    // just to choose which kind of error view appears.
    if (!reply) {
        rows.items.clear();
        auto view = current();
        if (!view) {
            view = create(container->bounds());
            currentSearchResultView() = view;
            container->addSubview(view);
            container->layoutIfNeeded();
            view->addFooterIfNeeded();
        }
        // The error view takes its size from the list's bounds, so the list has to exist with the
        // container's size before this call.
        view->dealWithNetError(container, keyword, error);
        view->refresh();
        hideSuggestionsLater();
        return;
    }
    // The shared model is edited in place, not swapped for the reply. Clearing comes before the
    // status check so that rows of the previous keyword cannot survive a reply with another
    // status.
    rows.items.clear();
    rows.reid = reply->reid;
    rows.bucket = reply->bucket;
    if (reply->status == "200") {
        rows.items = reply->items;
        rows.illegalFlag = reply->illegalFlag;
        ++state.searchPageNumber;
    }
    // The old list is replaced, not reused, so footer, error view and drag state begin afresh with
    // the new keyword.
    if (auto old = current()) {
        old->removeNetErrorView();
        old->removeFromSuperview();
    }
    auto view = create(container->bounds());
    // The global reference is weak, so the local pointer is what keeps the new list alive until
    // the container takes it as a subview.
    currentSearchResultView() = view;
    hideSuggestionsLater();
    if (auto bar = currentSearchBarView().lock()) {
        bar->cancleSuggestRequest();
    }
    container->addSubview(view);
    view->refresh();
    container->layoutIfNeeded();
    view->addFooterIfNeeded();
    auto& stat = QVStatManager::defaultStat();
    if (!rows.items.empty()) {
        NotificationCenter::defaultCenter().postNotificationName(kHasResultNotification,
                                                                 std::make_shared<std::string>("1"));
        stat.pageviewStart(kPageIdResult, "-", "3");
        MobClick::beginLogPageView("Mob_search_result");
    } else {
        // Cleared before the recommendations are requested, because the reload in their reply
        // picks the header and its height by this flag.
        state.searchHasResult = false;
        view->getRecommendVideos();
        stat.pageviewStart(kPageIdNoResult, "-", "3");
    }
    hideSuggestionsLater();
}

// Only takes the list off the screen: the shared rows, the page number and a running request stay
// as they are.
void QVSearchResultView::hideForView() {
    if (auto view = currentSearchResultView().lock()) {
        view->removeFromSuperview();
    }
}

void QVSearchResultView::refresh() {
    tableView->reloadData();
}

// Puts on a new footer at each call, first taking off the old one so that two never sit on the
// table together. This also brings the footer back after loadMoreReply has dropped it.
void QVSearchResultView::addFooterIfNeeded() {
    if (footerView) {
        footerView->removeFromSuperview();
    }
    std::weak_ptr<QVSearchResultView> weak = std::static_pointer_cast<QVSearchResultView>(shared_from_this());
    footerView = MJRefreshFooter::footerWithRefreshingBlock([weak](MJRefreshComponent&) {
        if (auto view = weak.lock()) {
            view->loadMorePage();
        }
    });
    footerView->attachToScrollView(tableView);
}

// Restarts the existing request object with new parameters. The keyword is read from the bar at
// this moment, so the bar must still hold the word showInView put there. After a successful first
// page the number sent is 2.
void QVSearchResultView::loadMorePage() {
    tableView->removeGestureRecognizer(panGesture);
    auto& state = QVSearchResultState::shared();
    if (state.currentSearchRequest) {
        state.currentSearchRequest->cancelRequest();
        state.currentSearchRequest->dynamicParameters =
            searchPageParameters(currentBarText(), state.searchPageNumber);
        std::weak_ptr<QVSearchResultView> weak =
            std::static_pointer_cast<QVSearchResultView>(shared_from_this());
        state.currentSearchRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
            if (auto view = weak.lock()) {
                view->loadMoreReply(model, error);
            }
        });
    }
    tableView->addGestureRecognizer(panGesture);
}

void QVSearchResultView::loadMoreReply(const std::any& model, const std::shared_ptr<Error>& error) {
    // On failure the rows and the page number stay untouched, so the next pull asks for the same
    // page again.
    if (error) {
        if (footerView) {
            footerView->endRefreshing();
        }
        return;
    }
    auto& state = QVSearchResultState::shared();
    auto reply = searchModelOf(model);
    std::size_t brought = 0;
    if (reply && reply->status == "200") {
        auto& rows = state.searchResultModel->items;
        rows.insert(rows.end(), reply->items.begin(), reply->items.end());
        brought = reply->items.size();
        ++state.searchPageNumber;
    }
    refresh();
    tableView->addGestureRecognizer(panGesture);
    if (!footerView) {
        return;
    }
    footerView->endRefreshing();
    // A short page is taken as the last: 7 rows drop the footer, 10 keep it. If exactly 10 were
    // the last ones, the next request brings 0 and ends the paging. A status other than "200" also
    // counts as 0, while a missing model keeps the footer.
    if (reply && brought < kPageItems) {
        footerView->removeFromSuperview();
        footerView.reset();
    }
}

void QVSearchResultView::refreshNetwork() {
    auto& state = QVSearchResultState::shared();
    state.searchHasResult = true;
    if (state.currentSearchRequest) {
        state.currentSearchRequest->cancelRequest();
    }
    auto request = std::make_shared<QVSearchResultRequest>();
    request->dynamicParameters = searchPageParameters(currentBarText(), state.searchPageNumber);
    state.currentSearchRequest = request;
    std::weak_ptr<QVSearchResultView> weak = std::static_pointer_cast<QVSearchResultView>(shared_from_this());
    request->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        if (auto view = weak.lock()) {
            view->refreshNetworkReply(model, error);
        }
    });
}

// A "200" reply replaces the rows here, where loadMoreReply appends. On an error or another status
// the old rows stay, and recommendations are fetched only if there are none.
void QVSearchResultView::refreshNetworkReply(const std::any& model, const std::shared_ptr<Error>& error) {
    auto& state = QVSearchResultState::shared();
    if (!error) {
        auto reply = searchModelOf(model);
        if (reply && reply->status == "200") {
            state.searchResultModel->items = reply->items;
            ++state.searchPageNumber;
        }
        refresh();
        addFooterIfNeeded();
    }
    if (state.searchResultModel->items.empty()) {
        state.searchHasResult = false;
        getRecommendVideos();
    }
}

void QVSearchResultView::getRecommendVideos() {
    auto& state = QVSearchResultState::shared();
    if (state.currentRecommendRequest) {
        state.currentRecommendRequest->cancelRequest();
    }
    auto request = std::make_shared<QVFeedRequest>();
    request->dynamicParameters = {{"cid", "0"}, {"area", "rec_0703"}};
    state.currentRecommendRequest = request;
    std::weak_ptr<QVSearchResultView> weak = std::static_pointer_cast<QVSearchResultView>(shared_from_this());
    request->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        auto feed = std::any_cast<std::shared_ptr<QVFeedResponse>>(&model);
        // The lock merely tests that the asking list still exists. A failed or empty reply ends
        // here quietly, leaving the rows as they were.
        if (!weak.lock() || error || !feed || !*feed) {
            return;
        }
        auto& rows = *QVSearchResultState::shared().searchResultModel;
        rows.items = searchItemsFromFeed(**feed);
        rows.reid = (*feed)->reid;
        rows.bucket = (*feed)->bucket;
        // The list on screen may have been replaced since the request began; as the rows are
        // shared, the current one is reloaded, not the one that asked.
        if (auto shown = current()) {
            shown->refresh();
        }
    });
}

void QVSearchResultView::dealWithNetError(const std::shared_ptr<UIView>& container,
                                          const std::string& keyword, const std::shared_ptr<Error>& error) {
    if (auto bar = currentSearchBarView().lock()) {
        bar->searchField->resignFirstResponder();
    }
    if (netErrorView) {
        addSubview(netErrorView);
        return;
    }
    netErrorView = QVNetworkErrorView::create(bounds());
    netErrorView->setupUI(QVNetworkErrorViewStyle::White);
    // The general kind also covers a null error; just the timeout and the missing connection are
    // told apart.
    auto kind = QVNetworkErrorType::Error;
    if (error && error->is(URLErrorDomain, URLErrorTimedOut)) {
        kind = QVNetworkErrorType::Timeout;
    } else if (error && error->is(URLErrorDomain, URLErrorNotConnectedToInternet)) {
        kind = QVNetworkErrorType::Not;
    }
    netErrorView->setNetworkType(kind);
    // The handler sits in the error view, inside the list, inside the container, so a strong
    // reference would close a cycle.
    std::weak_ptr<UIView> weakContainer = container;
    netErrorView->setRefreshHandler([weakContainer, keyword] {
        if (auto target = weakContainer.lock()) {
            showInView(target, keyword);
        }
    });
    addSubview(netErrorView);
}

void QVSearchResultView::removeNetErrorView() {
    if (netErrorView) {
        netErrorView->removeFromSuperview();
    }
}

// On a page 420 wide and 736 high, with a 420-wide screen and a strip ending at 20, the menu is
// 420 / 8.4 = 50 high. Expanded, it starts at 686 and the bar at 0. Collapsed, the menu moves to
// 736 and the bar to -64, and the content runs from 20 with a height of 716.
void QVSearchResultView::layoutBars(bool expanded) {
    auto page = currentSearchView().lock();
    if (!page) {
        return;
    }
    double width = page->bounds().size.width;
    double height = page->bounds().size.height;
    double menuHeight = UIScreen::mainScreen().bounds().size.width / 8.4;
    double strip = page->statusBackground ? CGRectGetMaxY(page->statusBackground->frame()) : 0;
    std::weak_ptr<QVSearchResultView> weak = std::static_pointer_cast<QVSearchResultView>(shared_from_this());
    UIView::animateWithDuration(0.5, [page, weak, width, height, menuHeight, strip, expanded] {
        auto bar = page->searchBarView;
        auto content = page->searchContentView;
        if (page->searchMenuView) {
            // The strip is held by its bottom constraint: moving only its frame would not outlast the next
            // layout pass.
            page->menuAnimationConstraint->setConstant(expanded ? 0 : menuHeight);
            page->searchMenuView->setFrame({0, expanded ? height - menuHeight : height, width, menuHeight});
        }
        bar->setFrame({0, expanded ? 0.0 : -64.0, width, 64});
        // Collapsed, the results start below the white strip under the status bar: laid under it, their top
        // row would stand half hidden.
        content->setFrame(
            {0, expanded ? bar->frame().origin.y + 64 : strip, width, expanded ? height : height - strip});
        if (!expanded) {
            content->layoutIfNeeded();
        }
        auto size = content->frame().size;
        if (auto view = weak.lock()) {
            if (!expanded) {
                view->setFrame({0, 0, size.width, size.height});
            }
            view->tableView->setFrame({0, 0, size.width, size.height});
        }
    });
}

void QVSearchResultView::handlePan(UIPanGestureRecognizer& pan) {
    auto page = currentSearchView().lock();
    if (!page) {
        return;
    }
    // Measured in the page, which stays put, because the list itself moves while the bars fold.
    double y = pan.locationInView(page.get()).y;
    double moved = lastOffsetY.value_or(0) - y;
    lastOffsetY = y;
    // A finger moving up from 300 to 280 gives moved = 20 and collapses the bars; moving down
    // gives a negative value and expands them. Testing isExpanded starts the animation on a change
    // of direction, not on every event.
    if (moved > 0 && isExpanded) {
        isExpanded = false;
        layoutBars(false);
    } else if (moved < 0 && !isExpanded) {
        isExpanded = true;
        layoutBars(true);
    }
    if (pan.state() == UIGestureRecognizerState::Ended) {
        lastOffsetY = 0;
    }
}

// Lets the added pan run alongside the table's own scrolling recognizer; otherwise one of them
// would block the other.
bool QVSearchResultView::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                                        UIGestureRecognizer&) {
    return true;
}

long QVSearchResultView::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(QVSearchResultState::shared().searchResultModel->items.size());
}

UITableViewCellPtr QVSearchResultView::cellForRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
    auto& state = QVSearchResultState::shared();
    const auto& items = state.searchResultModel->items;
    auto cell = std::dynamic_pointer_cast<QVSearchResultCell>(
        table.dequeueReusableCellWithIdentifier(QVSearchResultCell::kReuseIdentifier));
    if (!cell) {
        cell = QVSearchResultCell::create(QVSearchResultCell::kReuseIdentifier);
    }
    auto row = static_cast<std::size_t>(indexPath.row());
    // The shared rows can change before the table reloads, so a row past the end or a null item
    // yields a cell without new data instead of a bad access.
    if (row < items.size() && items[row]) {
        // Written on each display, so the index is the position in the whole list: the third item
        // of page 2, after 10 first-page rows, gets 12.
        items[row]->index = indexPath.row();
        items[row]->hasResult = state.searchHasResult;
        cell->setDataItem(items[row]);
    }
    return cell;
}

// Must agree with viewForHeaderInSection, which picks the header kind by the same flag.
std::optional<double> QVSearchResultView::heightForHeaderInSection(UITableView&, long) {
    return QVSearchResultState::shared().searchHasResult ? 47.0 : 100.0;
}

UIViewPtr QVSearchResultView::viewForHeaderInSection(UITableView& table, long) {
    auto& state = QVSearchResultState::shared();
    if (state.searchHasResult) {
        auto header = table.dequeueReusableHeaderFooterViewWithIdentifier("normal");
        return header ? header : QVSearchResultHeaderNormalView::create("normal");
    }
    auto header = std::dynamic_pointer_cast<QVSearchResultHeaderNoResultView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier("noResult"));
    if (!header) {
        header = QVSearchResultHeaderNoResultView::create("noResult");
    }
    // Set on each call, since a reused header still carries its earlier setting.
    header->setIsIllegal(state.searchResultModel->illegalFlag != 0);
    return header;
}

void QVSearchResultView::scrollViewWillBeginDragging(UIScrollView&) {
    if (auto bar = currentSearchBarView().lock()) {
        bar->searchField->resignFirstResponder();
    }
}
