#pragma once
// The side menu's topic list: topics as big feed cards, 20 a page. The first load and every pull-down ask
// for page 1 and replace the list; pulling up at the end appends the next page, until a short page puts
// the "no more content" footer under the list. Only a page that arrived counts: a request withdrawn by a
// newer one uses up no page number. A tap opens the topic's page.

#include <cstdint>
#include <memory>
#include <string>

#include "Scenes/TopicDetail/QVSubjectRequest.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class QVTableView;
class QVNetworkErrorView;
class QVShareContainerView;
class QVSubjectMainFooterView;
class MJRefreshHeader;
class MJRefreshFooter;

class QVSubjectMainViewController : public UIViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate {
  public:
    static constexpr const char* kPageIdTopic = "00S002003";
    static constexpr const char* kMobPageTopic = "Mob_topic";
    static constexpr std::int64_t kPageSize = 20;

    QVSubjectMainViewController();
    std::string className() const override { return "QVSubjectMainViewController"; }

    std::shared_ptr<QVSubjectRequest> subjectRequest;
    std::shared_ptr<QVSubjectItemsList> subjectItemsModel;
    std::shared_ptr<QVTableView> tableView;
    std::shared_ptr<MJRefreshHeader> header;
    std::shared_ptr<MJRefreshFooter> footer;
    std::shared_ptr<QVShareContainerView> shareView;
    // The last page that arrived (0 before the first).
    std::int64_t startNumber = 0;
    std::shared_ptr<QVNetworkErrorView> netErrorView;
    std::shared_ptr<QVSubjectMainFooterView> noMoreFooter;
    const double footerHeight;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Page 1 again, replacing the list.
    void startRequest();
    // The page after the last one that arrived, appended.
    void loadMoreRequest();
    void dealWithNetError();

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::weak_ptr<QVSubjectMainViewController> weakSelf();
    // The pull-down header and the pull-up footer, made once.
    void attachRefreshViews();
    void requestPage(std::int64_t page);
    void pageArrived(std::int64_t page, const std::shared_ptr<QVSubjectItemsList>& topics);
    void endRefreshing();
};
