#include "Scenes/RankDetail/QVRankViewController.h"

#include "App/View/QVNetworkErrorView.h"
#include "Scenes/RankDetail/QVRankDetailViewController.h"
#include "Scenes/RankDetail/View/QVRankCell.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/MJRefreshHeader.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kRankListCellIdentifier = "Cell";

}  // namespace

std::weak_ptr<QVRankViewController> QVRankViewController::weakSelf() {
    return std::static_pointer_cast<QVRankViewController>(shared_from_this());
}

void QVRankViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setup();
    // The side menu's container swaps pages in without telling them they appear; the list can be pulled
    // from the start all the same.
    attachHeader();
    setupRequest();
}

void QVRankViewController::setup() {
    if (auto navigation = navigationController()) {
        auto& attributes = navigation->navigationBar()->titleTextAttributes;
        attributes.foregroundColor = UIColor::colorWithHexString("#444444");
        attributes.font = UIFont::systemFontOfSize(18);
    }
    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = weakSelf().lock();
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);
}

void QVRankViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVStatManager::defaultStat().pageviewStart(kPageIdRank, "-", "3");
    attachHeader();
}

void QVRankViewController::attachHeader() {
    if (!header) {
        auto weak = weakSelf();
        header = MJRefreshHeader::headerWithRefreshingBlock([weak](MJRefreshComponent&) {
            if (auto self = weak.lock()) {
                self->setupRequest();
            }
        });
        header->attachToScrollView(tableView);
    }
}

void QVRankViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(kMobPageRank);
    if (header) {
        header->removeFromSuperview();
        header.reset();
    }
}

void QVRankViewController::setupRequest() {
    MBProgressHUD::showHUDAddedTo(view(), true);
    auto next = std::make_shared<QVRankRequest>();
    rankRequest = next;
    auto weak = weakSelf();
    next->startRequest([weak](const std::any& reply, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        MBProgressHUD::hideHUDForView(self->view(), true);
        const auto* list = std::any_cast<std::shared_ptr<QVRankRankList>>(&reply);
        if (!error && list && *list) {
            if (self->netErrorView) {
                self->netErrorView->removeFromSuperview();
            }
            self->rankModel = *list;
            self->tableView->reloadData();
        } else {
            self->dealWithNetError();
        }
        if (self->header) {
            self->header->endRefreshing();
        }
    });
}

void QVRankViewController::dealWithNetError() {
    auto weak = weakSelf();
    QVNetworkErrorView::showOver(*view(), netErrorView, [weak] {
        if (auto self = weak.lock()) {
            self->setupRequest();
        }
    });
}

void QVRankViewController::pageClickStatUpload(std::int64_t rank, const std::string& rankListId) {
    QVStatManager::defaultStat().pageviewClick(kPageIdRank, rank, "-", {{"ranklist_id", rankListId}});
}

long QVRankViewController::numberOfRowsInSection(UITableView&, long) {
    return rankModel ? static_cast<long>(rankModel->size()) : 0;
}

UITableViewCellPtr QVRankViewController::cellForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVRankCell>(
        table.dequeueReusableCellWithIdentifier(kRankListCellIdentifier));
    if (!cell) {
        cell = std::make_shared<QVRankCell>(UITableViewCellStyle::Default, kRankListCellIdentifier);
    }
    auto row = static_cast<size_t>(indexPath.row());
    auto entry = rankModel && row < rankModel->size() ? (*rankModel)[row] : nullptr;
    cell->rankModel = entry ? entry : std::make_shared<QVRankRankModel>();
    cell->updateViews();
    return cell;
}

void QVRankViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    auto row = static_cast<size_t>(indexPath.row());
    if (!rankModel || row >= rankModel->size() || !(*rankModel)[row]) {
        return;
    }
    const auto& entry = (*rankModel)[row];
    pageClickStatUpload(indexPath.row(), entry->rid);
    auto page = std::make_shared<QVRankDetailViewController>();
    page->singleRankModel = *entry;
    if (auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}
