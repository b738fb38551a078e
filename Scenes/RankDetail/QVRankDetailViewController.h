#pragma once
// The page of one rank list (`singleRankModel`, set by the opener; its title and rid are read): the list's
// entries in rank order, rank 1 in a large top cell and the rest in normal cells, each with its badge. A
// tapped entry plays in the player, or opens as a web page with a play-history record when native playback
// is off. The share button reports the share and opens the share sheet.

#include <cstdint>
#include <memory>
#include <string>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/RankDetail/QVRankDetailsRequest.h"
#include "Scenes/RankDetail/QVRankRequest.h"
#include "Scenes/Share/QVShareContainerView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class QVNetworkErrorView;

class QVRankDetailViewController : public UIViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public QVShareContentModelDelegate,
                                   public QVShareDelegate {
  public:
    static constexpr const char* kPageId = "00S002002_1";
    static constexpr const char* kMobPage = "Mob_rank_detail";
    static constexpr const char* kArea = "rec_0703";
    static constexpr const char* kPlatform = "3";

    std::string className() const override { return "QVRankDetailViewController"; }

    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVRankDetailsRequest> detailsRequest;
    std::shared_ptr<QVRankDetailsModel> detailsModel = std::make_shared<QVRankDetailsModel>();
    QVRankRankModel singleRankModel;
    std::shared_ptr<QVShareContainerView> shareView;
    std::shared_ptr<QVNetworkErrorView> netErrorView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Share button, title and table, without the request.
    void setup();
    void rankContentRequest();
    void dealWithNetError();
    void rightAction();
    void pageClickStatUpload(std::int64_t rank, const std::string& vid, const std::string& cid);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    void chooseSharePlatform(int shareType) override;
    void shareCompleteWithResult(bool success) override;
    void appNotInstalledForShareType(int shareType) override;
    void appNotSupportedForShareType(int shareType) override;

  private:
    std::weak_ptr<QVRankDetailViewController> weakSelf();
};
