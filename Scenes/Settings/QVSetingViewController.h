#pragma once
// The settings page the side menu opens: a grouped table with the cache row (showing the size of the image
// cache on disk, a tap clears it), the about page and the feedback chat with the editors. Loading it fetches
// the editors' replies into the chat; the row then carries a red dot until the chat is opened.

#include <memory>
#include <string>
#include <vector>

#include "App/View/QVBaseViewController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class QVFetchFeedbackRequest;

class QVSetingViewController : public QVBaseViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
  public:
    static constexpr const char* kPageId = "00S0020018";
    static constexpr const char* kMobPage = "Mob_setting";
    static constexpr long kUnreadDotTag = 101;

    std::string className() const override { return "QVSetingViewController"; }

    const std::vector<std::string> titleModel{"清除缓存", "关于我们", "有事找小编"};
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVFetchFeedbackRequest> fetchFeedbackRequest;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The cache row's detail text for the image cache on disk now.
    static std::string getCacheImageSize();
    // The row's action: lowers the unread flag, takes the dot away and pushes the chat.
    void openFeedback();
    // The cache row's action: clears the app's own caches, tells the user and shows "0M".
    void clearCache();

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForFooterInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForFooterInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    void setupUI();
    void fetchFeedbackResponse();
    long titleIndex(const NSIndexPath& indexPath) const;
};
