#include "Scenes/RankDetail/QVRankDetailViewController.h"

#include <chrono>

#include "App/API/Models/QVHistoryItem.h"
#include "App/AppDelegate.h"
#include "App/View/ImageLoader.h"
#include "App/View/MBProgressHUD+QV.h"
#include "App/View/QVNetworkErrorView.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/RankDetail/View/QVRankDetailCell.h"
#include "Scenes/Share/QVShareReportModel.h"
#include "Scenes/Stat/QVStatManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr const char* kRankTopCellIdentifier = "TopCell";
constexpr const char* kRankNormalCellIdentifier = "NormalCell";

std::string rankShareAppName(int shareType) {
    if (shareType == 1 || shareType == 5) {
        return "微信";
    }
    return shareType == 3 || shareType == 4 ? "QQ" : "微博";
}

}  // namespace

std::weak_ptr<QVRankDetailViewController> QVRankDetailViewController::weakSelf() {
    return std::static_pointer_cast<QVRankDetailViewController>(shared_from_this());
}

void QVRankDetailViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setup();
    rankContentRequest();
}

void QVRankDetailViewController::setup() {
    auto weak = weakSelf();
    auto normal = imageWithName("2-5 专题大图项分享icon");
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundColor(UIColor::clearColor());
    button->setImage(normal, UIControlStateNormal);
    button->setImage(imageWithName("2-5 专题大图项分享点击"), UIControlStateHighlighted);
    button->setFrame(CGRect{CGPoint{0, 0}, normal ? normal->size() : CGSize{44, 44}});
    button->accessibilityLabel = "分享";
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->rightAction();
            }
        },
        UIControlEventTouchUpInside, "rightAction");
    auto space = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::FixedSpace);
    space->width = -12;
    navigationItem()->rightBarButtonItems = {space, UIBarButtonItem::withCustomView(button)};

    if (auto navigation = navigationController()) {
        auto& attributes = navigation->navigationBar()->titleTextAttributes;
        attributes.foregroundColor = UIColor::colorWithHexString("#444444");
        attributes.font = UIFont::systemFontOfSize(18);
    }
    setTitle(singleRankModel.title);

    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
    tableView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    tableView->estimatedRowHeight = 44;
    tableView->rowHeight = UITableViewAutomaticDimension;
    tableView->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto self = weak.lock();
    tableView->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    tableView->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    view()->addSubview(tableView);

    shareView = std::make_shared<QVShareContainerView>(CGRect{0, 0, 320, 50});
    std::shared_ptr<QVShareContentModelDelegate> delegate(self,
                                                          static_cast<QVShareContentModelDelegate*>(this));
    shareView->delegate = delegate;
    shareView->collDataDelegate->delegate = delegate;
}

void QVRankDetailViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    QVStatManager::defaultStat().pageviewStart(kPageId, "-", "3");
}

void QVRankDetailViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    MobClick::endLogPageView(kMobPage);
}

void QVRankDetailViewController::rankContentRequest() {
    if (detailsRequest) {
        detailsRequest->cancelRequest();
    }
    auto next = std::make_shared<QVRankDetailsRequest>();
    detailsRequest = next;
    next->dynamicParameters = {{"rid", singleRankModel.rid}, {"area", kArea}, {"platform", kPlatform}};
    MBProgressHUD::showHUDAddedTo(view(), true);
    auto weak = weakSelf();
    next->startRequest([weak](const std::any& reply, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        MBProgressHUD::hideHUDForView(self->view(), true);
        if (error) {
            self->dealWithNetError();
            return;
        }
        const auto* model = std::any_cast<std::shared_ptr<QVRankDetailsModel>>(&reply);
        // A reply that is not a JSON object leaves the page as it was.
        if (!model || !*model) {
            return;
        }
        // Another status than "200" leaves the rows shown before, so the table never counts rows it has not
        // been reloaded for.
        if ((*model)->status != "200") {
            return;
        }
        self->detailsModel = *model;
        if (self->netErrorView) {
            self->netErrorView->removeFromSuperview();
        }
        self->tableView->reloadData();
    });
}

void QVRankDetailViewController::dealWithNetError() {
    auto weak = weakSelf();
    QVNetworkErrorView::showOver(*view(), netErrorView, [weak] {
        if (auto self = weak.lock()) {
            self->rankContentRequest();
        }
    });
}

long QVRankDetailViewController::numberOfRowsInSection(UITableView&, long) {
    return static_cast<long>(detailsModel->items.size());
}

UITableViewCellPtr QVRankDetailViewController::cellForRowAtIndexPath(UITableView& table,
                                                                     const NSIndexPath& indexPath) {
    bool top = indexPath.row() == 0;
    const char* identifier = top ? kRankTopCellIdentifier : kRankNormalCellIdentifier;
    auto cell =
        std::dynamic_pointer_cast<QVRankDetailCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        if (top) {
            cell = std::make_shared<QVRankDetailTopCell>(UITableViewCellStyle::Default, identifier);
        } else {
            cell = std::make_shared<QVRankDetailNormalCell>(UITableViewCellStyle::Default, identifier);
        }
    }
    auto row = static_cast<size_t>(indexPath.row());
    cell->setDetailsItemsModel(row < detailsModel->items.size() ? detailsModel->items[row] : nullptr);
    cell->setRank(std::to_string(indexPath.row() + 1), top ? 18 : 13);
    return cell;
}

void QVRankDetailViewController::pageClickStatUpload(std::int64_t rank, const std::string& vid,
                                                     const std::string& cid) {
    QVStatManager::defaultStat().pageviewClick(kPageId, rank, "-", {{"vid", vid}, {"cid", cid}});
}

void QVRankDetailViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    auto row = static_cast<size_t>(indexPath.row());
    if (row >= detailsModel->items.size() || !detailsModel->items[row]) {
        return;
    }
    const auto& entry = *detailsModel->items[row];
    const QVRankDetailsItemsVideosModel* first =
        entry.videos.empty() || !entry.videos.front() ? nullptr : entry.videos.front().get();
    auto navigation = navigationController();
    if (UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        if (first) {
            pageClickStatUpload(indexPath.row(), first->gvid, std::to_string(entry.categoryId));
        }
        QVDetailsParameterData data;
        data.cid = entry.categoryId;
        data.gvid = first ? first->gvid : std::string();
        data.gaid = entry.gaid;
        data.ranklist_id = singleRankModel.rid;
        data.source = entry.source;
        data.refPageId = kPageId;
        data.type = QVFeedItemContentType::Album;
        auto player = std::make_shared<QVPlayerViewController>();
        player->parameterData = data;
        if (navigation) {
            navigation->pushViewController(player, true);
        }
        return;
    }
    // The web page needs the first video's address; an entry without videos has none to open.
    if (!first) {
        return;
    }
    QVWebViewController::showListedAlbum(
        {entry.gaid, entry.title, entry.label, entry.image, entry.source, entry.categoryId, {}}, first->gvid,
        first->url, shared_from_this());
}

void QVRankDetailViewController::rightAction() {
    QVShareReportItem report;
    report.id = singleRankModel.rid;
    report.rid = singleRankModel.rid;
    report.type = 5;
    report.cid = 0;
    // A list without entries has no source to report.
    if (!detailsModel->items.empty() && detailsModel->items.front()) {
        report.source = detailsModel->items.front()->source;
    }
    QVShareReportModel::shared().report(report);
    shareView->shareShow(view(), true);
}

void QVRankDetailViewController::chooseSharePlatform(int shareType) {
    const std::string& name = singleRankModel.title;
    std::string description = shareType == 5 ? "我在Palvue《" + name + "》里看到了好多精彩内容,快来看吧!"
                                             : "我在《" + name + "》里看到了好多精彩内容,快来看吧!";
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    std::string link =
        (hosts ? hosts->share : std::string()) + "/tovik/share?id=" + singleRankModel.rid + "&type=5";
    std::string address = detailsModel->image;
    auto weak = weakSelf();
    DispatchQueue::global().async([weak, address, shareType, description, link] {
        ImageLoader::sharedLoader()->imageForUrl(
            address, [weak, shareType, description, link](UIImagePtr image, const std::string&) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                if (!image) {
                    image = UIImage::imageNamed("logocopy.jpg");
                }
                QVAuthorizeCoordinator::share(
                    shareType, "Palvue", description, link, image, self,
                    std::shared_ptr<QVShareDelegate>(self, static_cast<QVShareDelegate*>(self.get())));
            });
    });
}

void QVRankDetailViewController::shareCompleteWithResult(bool success) {
    showToastMessage(success ? "分享成功" : "分享失败", view(), 1.5);
}

void QVRankDetailViewController::appNotInstalledForShareType(int shareType) {
    showToastMessage("抱歉，您未安装" + rankShareAppName(shareType) + "客户端", view(), 1.5);
}

void QVRankDetailViewController::appNotSupportedForShareType(int shareType) {
    showToastMessage("当前" + rankShareAppName(shareType) + "版本过低，暂不能支持分享", view(), 1.5);
}
