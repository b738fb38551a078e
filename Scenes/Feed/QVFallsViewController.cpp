/*
 * Runs one channel's card feed, from request to table, touches and usage reports. Sub-category
 * type 1 loads recommendations and other types load numbered filter pages; both kinds of reply end
 * up in feedModel->items, which the table shows as one section per card. Further cards are fetched
 * ahead into LoadMoreItems and appended when the user nears the end or deletes a card there. The
 * list must be changed before the table is told, as the table counts sections from it. Replies
 * hold the controller weakly, so a closed page ignores them.
 */
#include "Scenes/Feed/QVFallsViewController.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "App/API/FliterListAPI.h"
#include "App/API/Models/QVFeedResponse.h"
#include "App/API/QVLocationManager.h"
#include "App/API/QVLogger.h"
#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "App/View/QVClickHereRefreshCell.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Feed/QVDislikeRequest.h"
#include "Scenes/Feed/QVFallsItemCell.h"
#include "Scenes/Feed/QVFeedRequest.h"
#include "Scenes/Feed/QVMessageHUD.h"
#include "Scenes/Feed/UI/QVDislikePopupView.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/VideoDetail/QVPreviewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreenEdgePanGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/Unicode.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kMarkerRowHeight = 28;
constexpr double kCardGap = 10;
// Added to the row height when title, subtitle and extra line are all present.
constexpr double kAllTextsExtra = 7;
// A zero-based index, so eight cards stand above the marker.
constexpr long kMarkerPosition = 8;

// Gives null when the model is empty or of another type, and the reply handlers treat that as no
// usable answer.
std::shared_ptr<QVFeedResponse> feedReplyOf(const std::any& model) {
    if (auto reply = std::any_cast<std::shared_ptr<QVFeedResponse>>(&model)) {
        return *reply;
    }
    return nullptr;
}

// The limit of 1000000 points keeps the text from wrapping, so the result is its full length on a
// single line. omitWithContent compares this length with its budget.
double descriptionWidth(const std::string& text) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(11);
    attributes.lineSpacing = 4.2;
    return boundingRectWithSize(text, CGSize{1000000, 15}, attributes).size.width;
}

}  // namespace

// The model starts as an empty response, so list() can be used before the first reply has come.
QVFallsViewController::QVFallsViewController() : feedModel(std::make_shared<QVFeedResponse>()) {}

// Needs a controller already owned by a shared_ptr, so it cannot be called from the constructor.
std::weak_ptr<QVFallsViewController> QVFallsViewController::weakSelf() {
    return std::static_pointer_cast<QVFallsViewController>(shared_from_this());
}

// Returns the live list, not a copy: any change here also changes what the table will count.
std::vector<std::shared_ptr<QVFeedItem>>& QVFallsViewController::list() {
    return feedModel->items;
}

// The marker is an ordinary feed item told apart by its title alone, so loops over the list meet
// it too and must allow for it.
bool QVFallsViewController::isMarker(const QVFeedItem& item) {
    return item.title == kMarkerTitle;
}

void QVFallsViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // From now on a return to the page may report the recommended cards again; the first
    // appearance does not.
    isRecommendUpload = true;
    MobClick::endLogPageView(QVStatManager::getMobPageName(pageIdForChannel(channelId)));
}

void QVFallsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto weak = weakSelf();
    // This method runs at each appearance, so header and footer are made only once. Their blocks
    // hold the controller weakly because the controller owns them.
    if (!header) {
        header = MJRefreshHeader::headerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                // Marks the load as asked for by the user, which stops handleRecommendReply from
                // making its automatic report.
                QVStatManager::defaultStat().isMJRefresh = true;
                MobClick::event("feed_down_load");
                self->showProgress();
                self->subCategoryType == 1 ? self->startRecommendRequest(false)
                                           : self->requestFliterRes(false);
            }
        });
        header->attachToScrollView(tableView);
    }
    if (!footer) {
        footer = MJRefreshFooter::footerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                QVStatManager::defaultStat().isMJRefresh = true;
                MobClick::event("feed_up_load");
                // The footer asks for more cards to append, while the header's false asks for a
                // fresh first batch.
                self->subCategoryType == 1 ? self->startRecommendRequest(true) : self->requestFliterRes(true);
            }
        });
        footer->attachToScrollView(tableView);
    }
    // A swipe from the screen's left edge opens the side menu rather than scrolling the cards.
    for (const auto& recognizer : view()->gestureRecognizers()) {
        if (std::dynamic_pointer_cast<UIScreenEdgePanGestureRecognizer>(recognizer)) {
            tableView->panGestureRecognizer()->requireGestureRecognizerToFail(recognizer);
        }
    }
    statUpload();
    // Favourites may have changed on another page, so the flags are computed again before the
    // cards are redrawn.
    setupFeedItems(true);
}

void QVFallsViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Lets the first recommendation reply fill the table without a marker, as there are no older
    // cards to set apart.
    isFirstAppear = true;
    isRecommendUpload = false;
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Grouped);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = std::static_pointer_cast<QVFallsViewController>(shared_from_this());
    // These pointers share the controller's ownership count but point at its data source and
    // delegate bases.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);
    // Without this the automatic resizing rules would become constraints too and clash with those
    // added below.
    tableView->translatesAutoresizingMaskIntoConstraints = false;
    view()->addConstraints({
        NSLayoutConstraint::constraintWithItem(tableView, NSLayoutAttribute::Left, NSLayoutRelation::Equal,
                                               view(), NSLayoutAttribute::Left, 1, 0),
        NSLayoutConstraint::constraintWithItem(tableView, NSLayoutAttribute::Width, NSLayoutRelation::Equal,
                                               view(), NSLayoutAttribute::Width, 1, 0),
        NSLayoutConstraint::constraintWithItem(tableView, NSLayoutAttribute::Top, NSLayoutRelation::Equal,
                                               view(), NSLayoutAttribute::Top, 1, 0),
        NSLayoutConstraint::constraintWithItem(tableView, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal,
                                               view(), NSLayoutAttribute::Bottom, 1, 0),
    });
    // The marker cell comes from a nib and so needs a factory, while the card cell is built from
    // its class.
    tableView->registerClass("QVClickHereRefreshCell",
                             [](const std::string& identifier) -> UITableViewCellPtr {
                                 return QVClickHereRefreshCell::loadFromNib(identifier);
                             });
    tableView->registerClass<QVFallsItemCell>("QVFallsItemCell");
    // The table is the source view of the previews, so it has to exist by now.
    registerPreviewIfSupported();
    shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    shareView->setDelegate(std::shared_ptr<QVShareContainerViewDelegate>(self, this));
    showProgress();
    subCategoryType == 1 ? startRecommendRequest(false) : requestFliterRes(false);
    QVLocationManager::sharedInstance().startGetloacation();
    // The flag is still set here because statUpload, which clears it, first runs in
    // viewWillAppear.
    if (GlobalSingleton::isJustStartUp()) {
        // The set must be listening before the start is announced, so that it loads the user's ids.
        QVCollectedAidsManager::sharedInstance();
        NotificationCenter::defaultCenter().postNotificationName(QVAppStartNotification);
    }
}

void QVFallsViewController::showProgress() {
    MBProgressHUD::showHUDAddedTo(view(), true);
}

void QVFallsViewController::hideProgress() {
    MBProgressHUD::hideHUDForView(view(), true);
}

// Queues the reload on the main thread, so it may be called from a reply and runs after the
// current work is finished.
void QVFallsViewController::postReload() {
    auto weak = weakSelf();
    DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) {
            self->tableView->reloadData();
        }
    });
}

// Copies the favourites set into each card's flag. Callers pass false when they update the table
// themselves, which avoids a second reload.
void QVFallsViewController::setupFeedItems(bool reload) {
    auto favourites = QVCollectedAidsManager::sharedInstance();
    for (auto& item : list()) {
        item->isCollected = favourites->isItemExsit(item->id);
    }
    if (reload) {
        postReload();
    }
}

void QVFallsViewController::startReq(bool more) {
    if (!more) {
        // Only a full refresh covers the page with the progress view; loading more leaves the
        // cards usable.
        showProgress();
    }
    subCategoryType == 1 ? startRecommendRequest(more) : requestFliterRes(more);
}

void QVFallsViewController::startRecommendRequest(bool more) {
    areaKey = kRecommendArea;
    // Refresh, load more and prefetch share this one request, so starting any of them cancels the
    // one still under way.
    if (feedRequest) {
        feedRequest->cancelRequest();
    }
    feedRequest = std::make_shared<QVFeedRequest>();
    feedRequest->dynamicParameters = {{"cid", channelId}, {"area", areaKey}};
    auto weak = weakSelf();
    feedRequest->startRequest([weak, more](const std::any& model, std::shared_ptr<Error> error) {
        if (auto self = weak.lock()) {
            self->handleRecommendReply(more, feedReplyOf(model), error);
        }
    });
}

// Sends the same query as startRecommendRequest, but its reply goes to the prefetch handler, which
// stores the cards instead of showing them at once.
void QVFallsViewController::loadMoreRecomndRequest() {
    areaKey = kRecommendArea;
    if (feedRequest) {
        feedRequest->cancelRequest();
    }
    feedRequest = std::make_shared<QVFeedRequest>();
    feedRequest->dynamicParameters = {{"cid", channelId}, {"area", areaKey}};
    auto weak = weakSelf();
    feedRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        if (auto self = weak.lock()) {
            self->handleRecommendPrefetch(feedReplyOf(model), error);
        }
    });
}

void QVFallsViewController::requestFliterRes(bool more) {
    if (fliterResRequst) {
        fliterResRequst->cancelRequest();
    }
    fliterResRequst = std::make_shared<FliterResultAPI>();
    if (more) {
        // Later pages send back the reid of the last reply along with the page number.
        fliterResRequst->dynamicParameters = {{"pn", pn}, {"cid", subCategoryId}, {"reid", feedModel->reid}};
    } else {
        // A refresh starts at page 1 without a reid. finishAction raises pn to 2 once cards have
        // arrived, so the next load asks for page 2.
        pn = 1;
        fliterResRequst->dynamicParameters = {{"pn", 1}, {"cid", subCategoryId}};
    }
    auto weak = weakSelf();
    fliterResRequst->startRequest([weak, more](const std::any& model, std::shared_ptr<Error> error) {
        if (auto self = weak.lock()) {
            self->finishAction(more, feedReplyOf(model), error);
        }
    });
}

// Asks for the page pn points at; the number moves on only in handleFilterPrefetch, after cards
// have come back.
void QVFallsViewController::loadMoreFilterRequest() {
    if (fliterResRequst) {
        fliterResRequst->cancelRequest();
    }
    fliterResRequst = std::make_shared<FliterResultAPI>();
    fliterResRequst->dynamicParameters = {{"pn", pn}, {"cid", subCategoryId}, {"reid", feedModel->reid}};
    auto weak = weakSelf();
    fliterResRequst->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        if (auto self = weak.lock()) {
            self->handleFilterPrefetch(feedReplyOf(model), error);
        }
    });
}

void QVFallsViewController::autoLoadMoreRequest() {
    subCategoryType == 1 ? loadMoreRecomndRequest() : loadMoreFilterRequest();
}

// Takes out all markers, so a caller that then adds one ends up with exactly one.
void QVFallsViewController::removeMarker() {
    auto& items = list();
    items.erase(std::remove_if(items.begin(), items.end(), [](const auto& item) { return isMarker(*item); }),
                items.end());
}

void QVFallsViewController::handleRecommendReply(bool more, const std::shared_ptr<QVFeedResponse>& reply,
                                                 const std::shared_ptr<Error>& error) {
    hideProgress();
    if (error) {
        // A failed load of more cards stays silent and keeps the list; only a failed refresh shows
        // the error view.
        if (!more) {
            dealWithNetError(error);
        }
        hideProgress();
        return;
    }
    // A reply the request could not read (bad status, not JSON) counts as an empty one.
    if (!reply || reply->items.empty()) {
        hideProgress();
        return;
    }
    if (netErrorView) {
        netErrorView->removeFromSuperview();
    }
    double width = view()->frame().size.width;
    for (auto& item : reply->items) {
        // The budget depends on the screen: at a width of 320 it is 2 * 320 - 160 = 480 points of
        // single-line text.
        item->formatedDescription = omitWithContent(item->description, 2 * width - 160);
    }
    auto& items = list();
    if (more) {
        items.insert(items.end(), reply->items.begin(), reply->items.end());
    } else {
        showPromptToast(std::to_string(reply->items.size()) + "条新推荐");
        // New cards go in front and the old ones stay: 10 new cards before 20 old ones give a list
        // of 30.
        std::vector<std::shared_ptr<QVFeedItem>> merged = reply->items;
        merged.insert(merged.end(), items.begin(), items.end());
        items = std::move(merged);
    }
    // The flags are set before the table is redrawn, and false is passed because each branch below
    // reloads on its own.
    setupFeedItems(false);
    // Later reports and share links describe the list by these two values, so they follow the
    // newest reply.
    feedModel->bucket = reply->bucket;
    feedModel->reid = reply->reid;
    if (isFirstAppear) {
        isFirstAppear = false;
        tableView->reloadData();
    } else if (more) {
        // Cards fetched ahead before this load are dropped, so that preReload does not append them
        // after the new ones.
        LoadMoreItems.clear();
        removeMarker();
        postReload();
    } else {
        // The old marker goes first, both to keep just one and because the new position depends on
        // the length without it.
        removeMarker();
        auto marker = std::make_shared<QVFeedItem>();
        marker->title = kMarkerTitle;
        // A list shorter than the marker's place gets it at its end.
        auto at = std::min<long>(kMarkerPosition, static_cast<long>(items.size()));
        // With 30 cards the marker lands at index 8; with 3 it lands at index 3, behind the last
        // card.
        items.insert(items.begin() + at, marker);
        tableView->reloadData();
        // Goes back to the top, which is offset 0 inside the container and -64 otherwise.
        tableView->setContentOffset(CGPoint{0, isInContainorVC ? 0.0 : -64.0}, false);
    }
    resetTableViewRefreshHeader(more);
    auto& stat = QVStatManager::defaultStat();
    // Only a load the user did not ask for is reported here; uploadRecommendItems clears the flag
    // again.
    if (!stat.isMJRefresh && !items.empty() && subCategoryType == 1) {
        stat.addFirstRecommendItems(reply->items);
        uploadRecommendItems(stat.itemsRecommend);
    }
}

// Handles filter pages. Unlike the recommendations, a refresh replaces the list instead of putting
// new cards in front, and no marker is added.
void QVFallsViewController::finishAction(bool more, const std::shared_ptr<QVFeedResponse>& response,
                                         const std::shared_ptr<Error>& error) {
    hideProgress();
    if (error) {
        if (!more) {
            dealWithNetError(error);
        }
        return;
    }
    if (!response) {
        return;
    }
    auto& items = list();
    if (!more) {
        // An empty refresh keeps the cards already on screen.
        if (!response->items.empty()) {
            items = response->items;
        }
    } else {
        items.insert(items.end(), response->items.begin(), response->items.end());
    }
    feedModel->bucket = response->bucket;
    feedModel->reid = response->reid;
    if (netErrorView) {
        netErrorView->removeFromSuperview();
    }
    isFirstAppear = false;
    setupFeedItems(false);
    postReload();
    resetTableViewRefreshHeader(more);
    // An empty page does not move the number on, so the next load asks for the same page again.
    if (!response->items.empty()) {
        ++pn;
    }
}

void QVFallsViewController::handleRecommendPrefetch(const std::shared_ptr<QVFeedResponse>& reply,
                                                    const std::shared_ptr<Error>& error) {
    // The prefetch shares its request with pull and footer loads and may have replaced one, so
    // both indicators are stopped here.
    if (footer) {
        footer->endRefreshing();
    }
    if (header) {
        header->endRefreshing();
    }
    if (error || !reply) {
        // A failed prefetch must not keep the next delete from asking again.
        isDeleCellPreRequest = false;
        return;
    }
    LoadMoreItems = reply->items;
    // After a delete the cards are appended straight away; otherwise they wait in LoadMoreItems
    // until preReload finds the user near the end.
    if (isDeleCellPreRequest) {
        appendLoadMoreItems(true);
    }
    isDeleCellPreRequest = false;
}

void QVFallsViewController::handleFilterPrefetch(const std::shared_ptr<QVFeedResponse>& reply,
                                                 const std::shared_ptr<Error>& error) {
    if (error || !reply || reply->items.empty()) {
        return;
    }
    // The stored page counts as fetched, so the next request asks for the following one.
    ++pn;
    LoadMoreItems = reply->items;
}

void QVFallsViewController::appendLoadMoreItems(bool postInsert) {
    auto& items = list();
    // The batch size is taken before the append and the total after it. With 15 cards and 5 more,
    // k is 5 and n is 20, so sections 15 to 19 are inserted.
    auto k = static_cast<long>(LoadMoreItems.size());
    items.insert(items.end(), LoadMoreItems.begin(), LoadMoreItems.end());
    setupFeedItems(false);
    auto n = static_cast<long>(items.size());
    auto insert = [weak = weakSelf(), k, n] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<long> sections;
        for (long s = n - k; s < n; ++s) {
            sections.push_back(s);
        }
        // The table compares its section count before and after the update with the list, so the
        // inserted range must match exactly what was appended.
        self->tableView->beginUpdates();
        self->tableView->insertSections(sections, UITableViewRowAnimation::None);
        self->tableView->endUpdates();
    };
    // A caller handling a request reply defers the table update to the main queue; preReload,
    // already called by the table, does it directly.
    if (postInsert) {
        DispatchQueue::main().async(insert);
    } else {
        insert();
    }
}

void QVFallsViewController::preReload(const NSIndexPath& indexPath) {
    auto n = static_cast<long>(list().size());
    // A list this short never fetches ahead while scrolling.
    if (n < 8) {
        return;
    }
    // Works in two steps: with 20 cards, showing section 14 sends the request and showing section
    // 18 appends what has arrived. The gap of four cards gives the reply time to come.
    if (indexPath.section() == n - 6) {
        QVStatManager::defaultStat().isMJRefresh = true;
        MobClick::event("feed_up_load");
        autoLoadMoreRequest();
    }
    if (indexPath.section() == n - 2) {
        if (LoadMoreItems.empty()) {
            return;
        }
        const auto& items = list();
        // LoadMoreItems keeps its cards after an append, so showing this section again would add
        // them twice. The comparison is by pointer: the same batch is recognised, but an equal
        // card from another reply is not.
        bool allShown = std::all_of(LoadMoreItems.begin(), LoadMoreItems.end(), [&items](const auto& item) {
            return std::find(items.begin(), items.end(), item) != items.end();
        });
        if (!allShown) {
            appendLoadMoreItems(false);
        }
    }
}

// The block passed here runs a full refresh, as a pull on the header would. It holds the
// controller weakly because the controller keeps the error view.
void QVFallsViewController::dealWithNetError(const std::shared_ptr<Error>& error) {
    auto weak = weakSelf();
    QVNetworkErrorView::showOver(
        *view(), netErrorView,
        [weak] {
            if (auto self = weak.lock()) {
                self->showProgress();
                self->subCategoryType == 1 ? self->startRecommendRequest(false)
                                           : self->requestFliterRes(false);
            }
        },
        error);
}

void QVFallsViewController::showPromptToast(const std::string& text) {
    // A count of zero is replaced by a friendlier sentence; any other text, such as the dislike
    // notice, is shown as it is.
    QVMessageHUD::shared().showMessage(text == "0条新推荐" ? "暂无更新，休息一会" : text,
                                       QVMessageHUDStyle::Default, *this);
}

// The flag picks the indicator that belongs to the load: true for the footer, false for the
// header. Being queued on the main thread, it runs after a reload that was queued before it.
void QVFallsViewController::resetTableViewRefreshHeader(bool footerFlag) {
    auto weak = weakSelf();
    DispatchQueue::main().async([weak, footerFlag] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (footerFlag && self->footer) {
            self->footer->endRefreshing();
        } else if (!footerFlag && self->header) {
            self->header->endRefreshing();
        }
    });
}

std::string QVFallsViewController::omitWithContent(const std::string& text, double width) {
    // Text that fits is returned unchanged, so the dots appear only when something is really cut.
    if (width >= descriptionWidth(text)) {
        return text;
    }
    double dots = descriptionWidth("...");
    // The cut is made between code points, because cutting the bytes could split a Chinese
    // character.
    auto characters = unicode::decode(text);
    // The head grows until it no longer fits together with the dots, then loses its last
    // character. With characters 10 wide, dots 6 wide and a budget of 35, three characters need
    // 36, so two are kept.
    for (size_t k = 1; k < characters.size(); ++k) {
        std::vector<char32_t> head(characters.begin(), characters.begin() + static_cast<long>(k));
        if (descriptionWidth(unicode::encode(head)) + dots > width) {
            head.pop_back();
            return unicode::encode(head) + "...";
        }
    }
    // Reached when each shorter head fits with its dots but the full text does not. Five
    // characters of 10 in a budget of 48 measure 50, so four and the dots are returned, 46 wide.
    characters.pop_back();
    return unicode::encode(characters) + "...";
}

// One section for each list entry, the marker included, so section numbers and list indexes are
// the same. The section footers then form the gaps between cards.
long QVFallsViewController::numberOfSectionsInTableView(UITableView&) {
    return static_cast<long>(list().size());
}

long QVFallsViewController::numberOfRowsInSection(UITableView&, long) {
    return 1;
}

UITableViewCellPtr QVFallsViewController::cellForRowAtIndexPath(UITableView& table,
                                                                const NSIndexPath& indexPath) {
    // at() throws for a section beyond the list, so the table must be told of each removal.
    const auto& item = list().at(static_cast<size_t>(indexPath.section()));
    if (isMarker(*item)) {
        auto cell = table.dequeueReusableCellWithIdentifier("QVClickHereRefreshCell");
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        return cell;
    }
    auto cell =
        std::static_pointer_cast<QVFallsItemCell>(table.dequeueReusableCellWithIdentifier("QVFallsItemCell"));
    // The texts have to be in place before layoutSubLabels measures them.
    cell->fillCell(*item, indexPath.section());
    cell->layoutSubLabels();
    auto weak = weakSelf();
    // Set again at each use, so a reused cell reports to this controller. The weak pointer keeps
    // the cell from holding the page alive.
    cell->BtnBlock = [weak](UIControl& button, QVFallsItemCellBtnType kind, const std::string& albumID) {
        if (auto self = weak.lock()) {
            self->onCardButton(button, static_cast<int>(kind), albumID);
        }
    };
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    // Disliking applies to recommendations alone. The value is set for both cases because a reused
    // cell keeps its earlier one.
    cell->dislikeBtn->setHidden(subCategoryType != 1);
    return cell;
}

void QVFallsViewController::onCardButton(UIControl& button, int kind, const std::string& albumID) {
    // fillCell stored the section in the button's tag. Favour and share find their card through
    // this selection, while dislike goes by the album id.
    selectedIndexPath = NSIndexPath::indexPathForRow(0, button.tag);
    switch (static_cast<QVFallsItemCellBtnType>(kind)) {
        case QVFallsItemCellBtnType::favor:
            favorButtonAction(button);
            break;
        case QVFallsItemCellBtnType::share:
            shareButtonAction(button);
            break;
        case QVFallsItemCellBtnType::dislike:
            addDislikePopupView(button, albumID);
            break;
    }
}

// Gives the first card with this id, or -1 when there is none, which callers must test before
// using it as an index.
long QVFallsViewController::findItemIndex(const std::string& albumID) {
    const auto& items = list();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->id == albumID) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void QVFallsViewController::addDislikePopupView(UIControl& button, const std::string& albumID) {
    auto delegate = AppDelegate::shared();
    auto window = delegate ? delegate->window : nullptr;
    long section = findItemIndex(albumID);
    // The pop-up needs a window to be placed in and a card that is still listed.
    if (!window || section < 0) {
        return;
    }
    // The table returns no cell for a row that is off screen; the button's superview then serves
    // for the conversion to window coordinates.
    auto cell = tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section));
    CGRect rect = cell ? cell->convertRectToView(button.frame(), window.get()) : button.frame();
    if (!cell && button.superview()) {
        rect = button.superview()->convertRectToView(button.frame(), window.get());
    }
    auto weak = weakSelf();
    // The id is captured rather than the section, since sections can shift while the pop-up is
    // open. The rectangle is moved to the button's right edge: a button at x 270 that is 40 wide
    // gives 270 + 40 - 2 = 308.
    QVDislikePopupView::showDislikePopupView(
        [weak, albumID] {
            if (auto self = weak.lock()) {
                self->deleteDataButtonAction(albumID);
            }
        },
        CGRect{rect.origin.x + rect.size.width - 2, rect.origin.y + 2, rect.size.width, rect.size.height},
        channelId != 0);
}

void QVFallsViewController::deleteDataButtonAction(const std::string& albumID) {
    MobClick::event("feed_del_btn");
    long k = findItemIndex(albumID);
    // The card may have left the list (a refresh while the pop-up was open).
    if (k < 0) {
        return;
    }
    auto& items = list();
    auto card = items[static_cast<size_t>(k)];
    // Other kinds of card are taken off the list without telling the service.
    if (card->contentType == QVFeedItemContentType::Album ||
        card->contentType == QVFeedItemContentType::Video) {
        dislikeStartRequest(*card);
    }
    // The card leaves the list before the table is told, because the table checks its new section
    // count against the list.
    items.erase(items.begin() + k);
    selectedIndexPath = NSIndexPath::indexPathForRow(0, k);
    tableView->beginUpdates();
    tableView->deleteSections({k}, UITableViewRowAnimation::None);
    tableView->endUpdates();
    // The count is taken after the removal. Deleting one of 20 cards leaves 19, so a prefetch
    // starts when the deleted index was 13 or higher.
    auto n = static_cast<long>(items.size());
    // One prefetch serves every delete made while it is on its way.
    if (k >= n - 6 && !isDeleCellPreRequest) {
        QVStatManager::defaultStat().isMJRefresh = true;
        MobClick::event("feed_up_load");
        isDeleCellPreRequest = true;
        autoLoadMoreRequest();
    }
    // Nothing is left to scroll, so a full refresh fills the page again.
    if (items.empty()) {
        startReq(false);
    }
}

void QVFallsViewController::dislikeStartRequest(const QVFeedItem& card) {
    // The notice appears at once and does not wait for the service's answer.
    showPromptToast("将减少类似内容 推荐更准确");
    if (dislikeRequest) {
        dislikeRequest->cancelRequest();
    }
    // A recommended video is named by its first video's id with type 2, and any other card by its
    // own id with type 1.
    bool video = card.recType == QVFeedItemRecType::Video;
    std::string id = video ? (card.videos.empty() ? std::string() : card.videos.front()->id) : card.id;
    dislikeRequest = std::make_shared<QVDislikeRequest>();
    dislikeRequest->dynamicParameters = {{"id", id},
                                         {"type", video ? 2 : 1},
                                         {"bucket", feedModel->bucket},
                                         {"cid", card.categoryId},
                                         {"source", card.source},
                                         {"seid", feedModel->reid},
                                         {"aid", card.aid}};
    auto weak = weakSelf();
    dislikeRequest->startRequest([weak](const std::any& model, std::shared_ptr<Error> error) {
        if (!weak.lock()) {
            return;
        }
        // The model is the plain reply text, or empty when there was no reply, in which case the
        // cast gives null.
        auto text = std::any_cast<std::string>(&model);
        if (!error && text && *text == "ok") {
            QVLogger::error([] { return std::optional<std::string>("删除了"); }, __func__, __FILE__,
                            __LINE__);
        }
    });
}

std::optional<double> QVFallsViewController::heightForRowAtIndexPath(UITableView&,
                                                                     const NSIndexPath& indexPath) {
    const auto& item = list().at(static_cast<size_t>(indexPath.section()));
    if (isMarker(*item)) {
        return kMarkerRowHeight;
    }
    double height = QVFallsItemCell::templateHeight();
    // With all three texts the row is 314 + 7 = 321 points high; if one of them is missing it
    // stays at 314.
    if (!item->title.empty() && !item->subTitle.empty() && !item->charactersIntro.empty()) {
        height += kAllTextsExtra;
    }
    return height;
}

std::optional<double> QVFallsViewController::heightForHeaderInSection(UITableView&, long) {
    // A grouped table puts its default header in place of a height of zero, so a tiny value is
    // used to make the header vanish.
    return 0.01;
}

std::optional<double> QVFallsViewController::heightForFooterInSection(UITableView&, long) {
    return kCardGap;
}

UIViewPtr QVFallsViewController::viewForFooterInSection(UITableView& table, long) {
    // The view has the height returned by heightForFooterInSection, so the gap is filled
    // completely.
    auto gap = std::make_shared<UIView>(CGRect{0, 0, table.bounds().size.width, kCardGap});
    gap->setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    return gap;
}

void QVFallsViewController::willDisplayCell(UITableView&, UITableViewCell&, const NSIndexPath& indexPath) {
    // Paging is driven by cards coming into view, not by scroll offsets.
    preReload(indexPath);
}

void QVFallsViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    auto index = static_cast<size_t>(indexPath.section());
    // A negative section becomes a huge unsigned number, so this one comparison rejects both ends.
    if (index >= list().size()) {
        return;
    }
    auto card = list()[index];
    // Touching the marker loads new recommendations in the same way as a refresh.
    if (isMarker(*card)) {
        startReq(false);
        return;
    }
    // Until this setting is true, cards open as web pages and not in the player. The check comes
    // before the one on content type, so it covers every kind of card.
    if (!UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        openWebPage(*card);
        return;
    }
    bool album = card->contentType == QVFeedItemContentType::Album;
    if (!album && card->contentType != QVFeedItemContentType::Video) {
        return;
    }
    std::string firstVideo = card->videos.empty() ? std::string() : card->videos.front()->id;
    // Only album touches are reported as clicks and start the time measurement.
    if (album) {
        pageClickUpload(indexPath.section(), feedModel->bucket, std::to_string(card->categoryId), card->id,
                        firstVideo);
        QVStatManager::defaultStat().beginTime = statNowMilliseconds();
    }
    auto player = std::make_shared<QVPlayerViewController>();
    QVDetailsParameterData data;
    data.cid = card->categoryId;
    data.gvid = firstVideo;
    // A video card passes no album id, so the player is told of the video alone.
    data.gaid = album ? card->id : std::string();
    data.title = card->title;
    data.type = static_cast<decltype(data.type)>(card->contentType);
    data.source = card->source;
    data.bucket = feedModel->bucket;
    data.seid = feedModel->reid;
    data.refPageId = kRefPageId;
    // Set for an album card that was recommended because of one particular video.
    data.isForcePlayCur = album && card->recType == QVFeedItemRecType::Video;
    player->parameterData = data;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(player, true);
    }
}

void QVFallsViewController::registerPreviewIfSupported() {
    // Pressure previews came with iOS 9.
    if (std::atof(UIDevice::currentDevice().systemVersion.c_str()) < 9.0) {
        return;
    }
    // Called from viewDidLoad and again whenever the traits change; registedPreview makes sure the
    // registration happens only once.
    if (UIViewControllerPreviewing::forceTouchCapability(*traitCollection()) !=
            UIForceTouchCapability::Available ||
        registedPreview) {
        return;
    }
    auto self = std::static_pointer_cast<QVFallsViewController>(shared_from_this());
    previewingContext = UIViewControllerPreviewing::registerForPreviewing(
        std::shared_ptr<UIViewControllerPreviewingDelegate>(self, this), tableView);
    registedPreview = true;
}

void QVFallsViewController::traitCollectionDidChange(const UITraitCollectionPtr& previousTraitCollection) {
    UIViewController::traitCollectionDidChange(previousTraitCollection);
    // Traits can change before the view is loaded, when there is no table to register yet.
    if (tableView) {
        registerPreviewIfSupported();
    }
}

std::shared_ptr<UIViewController> QVFallsViewController::previewingContextViewControllerForLocation(
    UIViewControllerPreviewing& context, const CGPoint& location) {
    auto indexPath = tableView->indexPathForRowAtPoint(location);
    // Returning null tells the system to show no preview, which covers touches in the gaps between
    // cards.
    if (!indexPath) {
        return nullptr;
    }
    auto cell = tableView->cellForRowAtIndexPath(*indexPath);
    if (!cell) {
        return nullptr;
    }
    // The system keeps this area sharp while it blurs the rest of the page.
    context.sourceRect = cell->frame();
    auto index = static_cast<size_t>(indexPath->section());
    if (index >= list().size()) {
        return nullptr;
    }
    const auto& card = *list()[index];
    bool album = card.contentType == QVFeedItemContentType::Album;
    // The marker row stands for no album.
    if ((!album && card.contentType != QVFeedItemContentType::Video) || isMarker(card)) {
        return nullptr;
    }
    // The parameters are shared with the preview, and the commit step copies them into the player,
    // so pressing further opens the same content.
    auto data = std::make_shared<QVDetailsParameterData>();
    data->cid = card.categoryId;
    data->gvid = card.videos.empty() || !card.videos.front() ? std::string() : card.videos.front()->id;
    data->gaid = album ? card.id : std::string();
    data->title = card.title;
    data->type = album ? QVFeedItemContentType::Album : QVFeedItemContentType::Video;
    data->source = album ? std::string() : card.source;
    data->episoLatest = card.episoLatest;
    data->isForcePlayCur = album && card.recType == QVFeedItemRecType::Video;
    auto preview = std::make_shared<QVPreviewController>();
    preview->parameterData = data;
    return preview;
}

void QVFallsViewController::previewingContextCommitViewController(
    UIViewControllerPreviewing&, const std::shared_ptr<UIViewController>& controller) {
    auto preview = std::dynamic_pointer_cast<QVPreviewController>(controller);
    auto player = std::make_shared<QVPlayerViewController>();
    // A controller of another type, or a preview without parameters, still opens the player, with
    // its default parameters.
    if (preview && preview->parameterData) {
        player->parameterData = *preview->parameterData;
    }
    showViewController(player);
}

void QVFallsViewController::openWebPage(const QVFeedItem& card) {
    // The page loads only web addresses and reports an empty one; every card opens it.
    std::string address =
        card.videos.empty() || !card.videos.front() ? std::string() : card.videos.front()->url;
    auto web = std::make_shared<QVWebViewController>();
    web->setTitle(card.title);
    web->url = address;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(web, true);
    }
    // The visit is recorded even when there was no navigation controller to show the page.
    QVHistoryController1::shared()->addWebAlbumVisit(
        {card.id, card.title, card.categoryName, card.image, card.source, card.categoryId, card.videos});
}

// The suffix is not the channel number: channel 1 gives _2, channel 2 gives _1 and channel 16
// gives _8. A new channel needs its own case, otherwise it is reported as "-".
std::string QVFallsViewController::pageIdForChannel(std::int64_t channelId) {
    switch (channelId) {
        case 0:
            return "00S002001";
        case 1:
            return "00S002001_2";
        case 2:
            return "00S002001_1";
        case 3:
            return "00S002001_3";
        case 4:
            return "00S002001_4";
        case 16:
            return "00S002001_8";
        default:
            return "-";
    }
}

void QVFallsViewController::statUpload() {
    auto& stat = QVStatManager::defaultStat();
    // The start reports go out once per launch. The flag is cleared first, so a feed page
    // appearing later skips them.
    if (GlobalSingleton::isJustStartUp()) {
        GlobalSingleton::setIsJustStartUp(false);
        stat.sendStat({}, QVStatManager::kRecordTrackerApp, true);
        stat.sendStat({}, QVStatManager::kRecordEnvironment, false);
        stat.pageviewStart(pageIdForChannel(channelId), feedModel->reid, "1");
    }
    auto content = GlobalSingleton::mainNaviVC();
    // The content shifted aside means the side menu is open: the page is not what the user looks at.
    if (!content || content->view()->frame().origin.x != 0) {
        return;
    }
    // Applies to the first channel alone, and only when the page had been left and is now shown
    // again.
    if (isRecommendUpload && !list().empty() && channelId == 0) {
        uploadRecommendItems(stat.itemsRecommend);
    }
    std::string pageId = channelId == 0 ? std::string(kRefPageId) : pageIdForChannel(channelId);
    // Sub-category 1 adds nothing to the id. Channel 3 with sub-category 12 becomes
    // "00S002001_3_12".
    if (channelId != 0 && subCategoryId != 1) {
        pageId += "_" + std::to_string(subCategoryId);
    }
    stat.pageviewStart(pageId, feedModel->reid, "3");
}

void QVFallsViewController::uploadRecommendItems(std::vector<std::shared_ptr<QVFeedItem>> items) {
    auto& stat = QVStatManager::defaultStat();
    // Cleared even when there is nothing to send, so that a later automatic load can report again.
    stat.isMJRefresh = false;
    if (items.empty()) {
        return;
    }
    std::string aids;
    std::string cids;
    std::string vids;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = *items[i];
        // The first entry has no comma in front, so categories 5 and 7 give "5,7" with none left
        // over at the end.
        const char* separator = i == 0 ? "" : ",";
        aids += separator + item.id;
        cids += separator + std::to_string(item.categoryId);
        // A card without videos is reported with an empty video id, keeping the lists aligned.
        vids += separator + (item.videos.empty() ? std::string() : item.videos.front()->id);
    }
    stat.logRecommend(feedModel->reid, {{"pageid", pageIdForChannel(channelId)},
                                        {"aid", aids},
                                        {"cid", cids},
                                        {"vid", vids},
                                        {"bucket", feedModel->bucket}});
}

void QVFallsViewController::uploadVisibleCards() {
    if (list().empty() || subCategoryType != 1) {
        return;
    }
    std::vector<std::shared_ptr<QVFeedItem>> visible;
    for (const auto& cell : tableView->visibleCells()) {
        // The marker's cell is of another class and drops out here.
        auto card = std::dynamic_pointer_cast<QVFallsItemCell>(cell);
        if (!card) {
            continue;
        }
        // A visible cell may still show a card that has left the list; such a card is not
        // reported.
        long index = findItemIndex(card->albumID);
        if (index >= 0) {
            visible.push_back(list()[static_cast<size_t>(index)]);
        }
    }
    auto& stat = QVStatManager::defaultStat();
    // The visible cards are first handed to the statistics manager, and what is then sent is the
    // manager's own list.
    stat.addRecommendItems(visible);
    uploadRecommendItems(stat.itemsRecommend);
}

void QVFallsViewController::scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) {
    // When the table keeps rolling, the report waits for scrollViewDidEndDecelerating, so each
    // scroll is reported once, with the cards it came to rest on.
    if (!willDecelerate) {
        uploadVisibleCards();
    }
}

void QVFallsViewController::scrollViewDidEndDecelerating(UIScrollView&) {
    uploadVisibleCards();
}

// The rank is the zero-based section of the touched card, so the marker counts as a place when it
// stands above it.
void QVFallsViewController::pageClickUpload(std::int64_t rank, const std::string& bucket,
                                            const std::string& cid, const std::string& aid,
                                            const std::string& vid) {
    std::string pageId = pageIdForChannel(channelId);
    // Type 1 is reported under the plain channel id. Channel 2 with sub-category 30 becomes
    // "00S002001_1_30".
    if (subCategoryType != 1) {
        pageId += "_" + std::to_string(subCategoryId);
    }
    QVStatManager::defaultStat().pageviewClick(
        pageId, rank, feedModel->reid, {{"bucket", bucket}, {"cid", cid}, {"aid", aid}, {"vid", vid}});
}
