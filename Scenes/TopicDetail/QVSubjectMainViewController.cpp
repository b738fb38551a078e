/*
 * Shows the paged list of topics and opens the page of a tapped one. Loading runs through
 * requestPage, which replaces the request under way; a good reply goes to pageArrived and anything
 * else to dealWithNetError, after which endRefreshing settles the pull controls. The table's
 * footer view doubles as the mark that the last page is in, so it must be set before endRefreshing
 * reads it. Callbacks hold the controller weakly and do nothing once it has gone.
 */
#include "Scenes/TopicDetail/QVSubjectMainViewController.h"

#include "App/View/QVNetworkErrorView.h"
#include "App/View/QVTableView.h"
#include "App/View/UIImage+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Feed/QVFeedCell1.h"
#include "Scenes/Search/QVSearchButton.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "Scenes/Stat/QVStatManager.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "Scenes/TopicDetail/View/QVSubjectMainFooterView.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kTopicListCellIdentifier = "QVBigFeedCell1";

}  // namespace

// A screen 320 wide gives 20, which pageArrived raises to its minimum of 44; the value counts only
// on screens wider than 704.
QVSubjectMainViewController::QVSubjectMainViewController()
    : footerHeight(UIScreen::mainScreen().bounds().size.width * 0.0625) {}

// Works only while a shared_ptr owns the controller, so it cannot be called from the constructor.
std::weak_ptr<QVSubjectMainViewController> QVSubjectMainViewController::weakSelf() {
    return std::static_pointer_cast<QVSubjectMainViewController>(shared_from_this());
}

void QVSubjectMainViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The loop walks a copy of the list, because removing a subview changes the original.
    for (const auto& subview : std::vector<UIViewPtr>(view()->subviews())) {
        if (std::dynamic_pointer_cast<QVSearchButton>(subview)) {
            subview->removeFromSuperview();
        }
    }
    tableView = QVTableView::create(view()->bounds(), UITableViewStyle::Plain);
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    auto self = weakSelf().lock();
    // These pointers share the controller's reference count but point at its data source and
    // delegate parts, so no second owner with a count of its own arises.
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);
    shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    // The side menu's container swaps pages in without telling them they appear, so the list does not wait
    // for its first appearance to be pulled and paged.
    attachRefreshViews();
    startRequest();
}

void QVSubjectMainViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        // The topic page hides the bar and turns the status bar light, so both are put back
        // whenever this list appears.
        navigation->setNavigationBarHidden(false, false);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::Default;
    attachRefreshViews();
    QVStatManager::defaultStat().pageviewStart(kPageIdTopic, "-", "3");
}

void QVSubjectMainViewController::attachRefreshViews() {
    // The controller owns the header and footer, and they own these blocks; a strong capture would
    // close a cycle and keep all of them alive.
    auto weak = weakSelf();
    if (!header) {
        header = MJRefreshHeader::headerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                self->startRequest();
            }
        });
        header->attachToScrollView(tableView);
    }
    if (!footer) {
        footer = MJRefreshFooter::footerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                self->loadMoreRequest();
            }
        });
        footer->attachToScrollView(tableView);
    }
}

void QVSubjectMainViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(kMobPageTopic);
}

void QVSubjectMainViewController::startRequest() {
    requestPage(1);
}

void QVSubjectMainViewController::loadMoreRequest() {
    // startNumber moves only when a page arrives, so a failed page 3 is asked for again as page 3
    // by the next pull. Before the first page has arrived this asks for page 1.
    requestPage(startNumber + 1);
}

void QVSubjectMainViewController::requestPage(std::int64_t page) {
    MBProgressHUD::showHUDAddedTo(view(), true);
    // One request counts at a time: a pull-down during a load of page 4 withdraws it, so page 4 is
    // not appended to the fresh list.
    if (subjectRequest) {
        subjectRequest->cancelRequest();
    }
    auto next = std::make_shared<QVSubjectRequest>();
    next->dynamicParameters = {{"start", page}, {"limit", kPageSize}};
    auto weak = weakSelf();
    next->startRequest([weak, page](const std::any& reply, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        MBProgressHUD::hideHUDForView(self->view(), true);
        // The pointer form of any_cast gives null for an empty or differently typed reply instead
        // of throwing, so such a reply joins the error branch.
        const auto* topics = std::any_cast<std::shared_ptr<QVSubjectItemsList>>(&reply);
        if (!error && topics && *topics) {
            self->pageArrived(page, *topics);
        } else {
            self->dealWithNetError();
        }
        self->endRefreshing();
    });
    subjectRequest = next;
}

void QVSubjectMainViewController::pageArrived(std::int64_t page,
                                              const std::shared_ptr<QVSubjectItemsList>& topics) {
    if (netErrorView) {
        netErrorView->removeFromSuperview();
    }
    // The list is copied, so later appends do not grow the vector that came with the reply; the
    // topics themselves stay shared.
    if (page == 1 || !subjectItemsModel) {
        subjectItemsModel = std::make_shared<QVSubjectItemsList>(*topics);
    } else {
        subjectItemsModel->insert(subjectItemsModel->end(), topics->begin(), topics->end());
    }
    startNumber = page;
    // A page of 7 is the last one, while a full page of 20 leaves the end open. If the topics end
    // exactly on a full page, one more request brings an empty list, and 0 < 20 then closes it.
    bool lastPage = static_cast<std::int64_t>(topics->size()) < kPageSize;
    if (lastPage) {
        if (!noMoreFooter) {
            noMoreFooter = QVSubjectMainFooterView::create(
                CGRect{0, 0, tableView->bounds().size.width, std::max(footerHeight, 44.0)});
        }
        tableView->setTableFooterView(noMoreFooter);
    } else {
        // Needed after a reload: page 1 may be full again although the old list had reached its
        // end.
        tableView->setTableFooterView(nullptr);
    }
    tableView->reloadData();
}

void QVSubjectMainViewController::endRefreshing() {
    if (header) {
        header->endRefreshing();
    }
    if (!footer) {
        return;
    }
    if (tableView->tableFooterView()) {
        footer->endRefreshingWithNoMoreData();
    } else {
        // Takes back an earlier "no more data" state, so that pulling up can load again.
        footer->resetNoMoreData();
        footer->endRefreshing();
    }
}

void QVSubjectMainViewController::dealWithNetError() {
    auto weak = weakSelf();
    QVNetworkErrorView::showOver(*view(), netErrorView, [weak] {
        if (auto self = weak.lock()) {
            // Retrying starts over at page 1, even when a later page was the one that failed.
            self->startRequest();
        }
    });
}

long QVSubjectMainViewController::numberOfRowsInSection(UITableView&, long) {
    return subjectItemsModel ? static_cast<long>(subjectItemsModel->size()) : 0;
}

UITableViewCellPtr QVSubjectMainViewController::cellForRowAtIndexPath(UITableView& table,
                                                                      const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVFeedCell1>(
        table.dequeueReusableCellWithIdentifier(kTopicListCellIdentifier));
    if (!cell) {
        cell = std::make_shared<QVBigFeedCell1>(UITableViewCellStyle::Default, kTopicListCellIdentifier);
    }
    auto row = static_cast<size_t>(indexPath.row());
    // Stands in for a missing row or a null topic and gives a blank card. It is declared outside
    // the expression because the reference below may bind to it.
    QVSubjectItemsModel empty;
    const auto& topic = subjectItemsModel && row < subjectItemsModel->size() && (*subjectItemsModel)[row]
                            ? *(*subjectItemsModel)[row]
                            : empty;
    WebImageLoader::sharedLoader()->setImageWithURL(cell->posterImageView, topic.image,
                                                    imageWithName("default_big"));
    cell->categoryLabel->setText(topic.label);
    // Set both ways on each call, since a recycled cell still carries the state of its last topic.
    cell->categoryImageView->setHidden(topic.label.empty());
    cell->watchedLabel->setText(topic.playCount);
    cell->titleLabel->setText(topic.title);
    cell->subTitleLabel->setText(topic.description);
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->layoutIfNeeded();
    return cell;
}

void QVSubjectMainViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    auto row = static_cast<size_t>(indexPath.row());
    if (!subjectItemsModel || row >= subjectItemsModel->size() || !(*subjectItemsModel)[row]) {
        return;
    }
    const auto& topic = *(*subjectItemsModel)[row];
    QVStatManager::defaultStat().pageviewClick(kPageIdTopic, indexPath.row(), "-", {{"topic_id", topic.tid}});
    if (auto cell = table.cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, false);
    }
    auto page = std::make_shared<QVSubjectViewController1>();
    // The id must be in place before the push, because the page sends its requests as soon as its
    // view loads.
    page->tid = topic.tid;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
    UIApplication::sharedApplication().statusBarStyle = UIStatusBarStyle::LightContent;
}
