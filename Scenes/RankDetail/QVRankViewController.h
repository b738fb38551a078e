#pragma once
// The side menu's rank list: one row per rank list with its poster, name and top three titles. It loads
// once when its view loads; a pull or the error view's button loads it again; a tap opens the rank page.

#include <cstdint>
#include <memory>
#include <string>

#include "Scenes/RankDetail/QVRankRequest.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class QVNetworkErrorView;
class MJRefreshHeader;

class QVRankViewController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate {
  public:
    static constexpr const char* kPageIdRank = "00S002002";
    static constexpr const char* kMobPageRank = "Mob_rank";

    std::string className() const override { return "QVRankViewController"; }

    std::shared_ptr<QVRankRequest> rankRequest;
    std::shared_ptr<QVRankRankList> rankModel;
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVNetworkErrorView> netErrorView;
    // Exists only while the screen is visible.
    std::shared_ptr<MJRefreshHeader> header;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setup();
    void setupRequest();
    void dealWithNetError();
    void pageClickStatUpload(std::int64_t rank, const std::string& rankListId);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::weak_ptr<QVRankViewController> weakSelf();
    void attachHeader();
};
