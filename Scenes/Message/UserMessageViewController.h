#pragma once
// The message centre "消息": the logged-in user's messages grouped by day, newest first. Each appearance
// and each pull on the list fetches the list, stores it (one row per message, owned by that user) and
// rebuilds the list from the store; a tap opens the video; edit mode selects and deletes messages on the
// device only. A logged-out user sees the empty view with a login button.

#include <memory>
#include <string>
#include <vector>

#include "App/View/QVEditBar.h"
#include "App/View/QVTableView.h"
#include "Scenes/Message/EmptyMessageView.h"
#include "Scenes/Message/UserMsgStore.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

class MJRefreshHeader;
class QVNetworkErrorView;
class UserMsgRequest;
class Error;

class UserMessageViewController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public QVTableViewMenuDataSource {
  public:
    UserMessageViewController();
    ~UserMessageViewController() override;
    std::string className() const override { return "UserMessageViewController"; }

    const std::string likeCommentCellId = "likeCommentCellId";
    const std::string replyCommentCellId = "replyCommentCellId";
    const std::string rejectCommentCellId = "rejectCommentCellId";

    std::shared_ptr<QVTableView> tableView;
    std::shared_ptr<UIButton> editButton;
    // The delete action a swiped row uncovers, and that row.
    std::shared_ptr<UIButton> deleteBtn;
    std::optional<NSIndexPath> deleteIndexPath;
    std::shared_ptr<QVEditBar> menuView;
    std::shared_ptr<EmptyMessageView> emptyView;
    // Pulling the list down fetches it again.
    std::shared_ptr<MJRefreshHeader> headerView;
    // Made by dealWithNetError only; its retry fetches again.
    std::shared_ptr<QVNetworkErrorView> netErrorView;
    std::vector<UserMsgStore::Group> allItems;
    std::shared_ptr<UserMsgRequest> msgReq;
    std::vector<std::shared_ptr<UseMsg>> toDel;
    bool isEditing = false;
    bool isSelectAll = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    // Outside edit mode a swiped row offers its delete button.
    std::vector<UIViewPtr> menuForRowAtIndexPath(QVTableView& tableView,
                                                 const NSIndexPath& indexPath) override;
    // The swiped row's delete: gone from the store and the list, nothing sent.
    void deleteAction();

    void startRequest();
    // Covers the screen with the network error view, whose retry fetches the list again. The screen's own
    // failures fall back to the stored messages instead; the error is not read.
    void dealWithNetError(const std::shared_ptr<Error>& error);
    void setTableViewData();
    void switchEditing();
    // Header text of a day: "今天", or "yyyy年MM月dd日".
    static std::string dayTitle(const QVDate& date);
    double labelHightForTitle(const std::string& text);
    double labelHightForContent(const std::string& text);

  private:
    static bool loggedIn();
    void showMenu();
    void hideMenu();
    void setNormalStatus();
    void selectAll();
    void deleteSelected();
    void jumpToPlayVC(const std::shared_ptr<UseMsg>& message);
    void layoutTable();
    void forEachVisibleCell(const std::function<void(class UserMsgBaseTableViewCell&)>& action);
};
