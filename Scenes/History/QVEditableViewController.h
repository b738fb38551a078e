#pragma once
// The one screen behind the play history and the favourites: its data source's records, newest first, in
// one section per calendar day under a date header, with pull-to-refresh, load-more, a no-more footer and
// the data source's empty view. In edit mode rows are checked and deleted together ("全选", "删除"); a row
// swiped left offers its own delete. Deleted rows leave the screen at once; when the data source reports
// that it could not delete them, the list loads again from the first page so the rows come back.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/View/QVDateSections.h"
#include "App/View/QVEditableItemType.h"
#include "App/View/QVTableView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

class Error;
class MJRefreshFooter;
class MJRefreshHeader;
class Notification;
class QVEditableViewController;
class QVEditBar;

using QVEditableItemPtr = std::shared_ptr<QVEditableItemType>;

// What a list needs of its data source; every call and every handler runs on the main thread.
class QVEditableViewControllerDelegate {
  public:
    // (every record the data source now holds, whether there is nothing more to load)
    using LoadCompletion = std::function<void(const std::vector<QVEditableItemPtr>& items, bool noMore)>;
    using ErrorProcesser = std::function<void(std::shared_ptr<Error> error)>;

    virtual ~QVEditableViewControllerDelegate() = default;
    virtual std::string titleForEditableController(QVEditableViewController& list) = 0;
    // The records it holds already, shown when the view loads.
    virtual std::vector<QVEditableItemPtr> getItemsForEditableController(QVEditableViewController& list) = 0;
    // The next load starts again from the first page.
    virtual void editableControllerSetRefresh(QVEditableViewController& list) = 0;
    virtual void loadMoreItems(QVEditableViewController& list, LoadCompletion completion,
                               ErrorProcesser errorProcesser) = 0;
    // Deletes the records; the completion, when called, hears whether the data source's store and server
    // both let them go.
    virtual void deleteItemsByIds(QVEditableViewController& list, const std::vector<std::string>& ids,
                                  std::function<void(bool success)> completion) = 0;
    virtual UIViewPtr getEmptyViewForEditableController(QVEditableViewController& list) = 0;
    virtual void didSelectItemId(QVEditableViewController& list, const std::string& itemId) = 0;
    virtual bool editableControllerShouldShowHeaderView(QVEditableViewController& list) {
        (void)list;
        return true;
    }
    virtual bool editableControllerShouldAllowRefresh(QVEditableViewController& list) {
        (void)list;
        return true;
    }
};

class QVEditableViewController : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public QVTableViewMenuDataSource {
  public:
    static constexpr const char* kCellReuseId = "CellReuseId";
    static constexpr const char* kDateHeaderReuseId = "DateHeaderReuseId";
    static constexpr double kRowHeight = 84;
    static constexpr double kHeaderHeight = 35;
    static constexpr double kEditBarHeight = 45;
    static constexpr double kNoMoreFooterHeight = 40;
    static constexpr const char* kNoMoreText = "没有更多内容了";

    explicit QVEditableViewController(std::shared_ptr<QVEditableViewControllerDelegate> dataSource,
                                      QVDateSections days = QVDateSections());
    ~QVEditableViewController() override;
    std::string className() const override { return "QVEditableViewController"; }

    const std::shared_ptr<QVEditableViewControllerDelegate> dataSource;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Shows the progress indicator and loads, from the first page when `refresh` is set.
    void updateItems(bool refresh);
    // Rebuilds the screen from the rows: table and edit item, or the empty view (when `showEmpty`).
    void updateUIForReloadItems(bool showEmpty);
    // The row at a position, or null outside the list.
    QVEditableItemPtr itemAtIndexPath(const NSIndexPath& indexPath) const;
    // "00S0020015" for the history, "00S0020014" for the favourites, "--" otherwise.
    std::string getPageId() const;

    // Edit mode, or, while a row's delete is uncovered, closing that instead.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // The navigation button: "编辑" / "取消".
    void toggleEditing();
    void switchAllSelectedState();
    void deleteSelected();
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    // The delete of the row whose menu is open.
    void deleteAction();

    const std::vector<QVEditableItemPtr>& items() const { return items_; }
    const std::vector<std::int64_t>& sectionsInfo() const { return sectionsInfo_; }
    const std::set<NSIndexPath>& selectedIndexPaths() const { return selectedIndexPaths_; }
    std::shared_ptr<QVTableView> tableView() const { return tableView_; }
    UIViewPtr emptyView() const { return emptyView_; }
    std::shared_ptr<QVEditBar> editToolBar() const { return editToolBar_; }
    std::shared_ptr<MJRefreshHeader> headerRefreshView() const { return headerRefreshView_; }
    std::shared_ptr<MJRefreshFooter> footerRefreshView() const { return footerRefreshView_; }
    UIViewPtr noMoreFooterView() const { return noMoreFooterView_; }
    // The navigation bar's edit button, while there are rows.
    UIButtonPtr editButton() const { return editButton_; }

    // Table data source and delegate.
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::vector<UIViewPtr> menuForRowAtIndexPath(QVTableView& tableView,
                                                 const NSIndexPath& indexPath) override;

  private:
    std::weak_ptr<QVEditableViewController> weakList();
    // The view's bounds below the top bars, where the edit bar and the table go.
    CGRect contentArea();
    void updateSectionsInfo();
    long flatIndex(const NSIndexPath& indexPath) const;
    void attachHeaderRefreshView(bool header, bool footer);
    void addNoMoreFooterView();
    void placeNoMoreFooter();
    void startLoad();
    void loadCompleted(std::vector<QVEditableItemPtr> items, bool noMore);
    void loadFailed();
    void setEditingState(bool editing);
    void showSelectionState();
    void cellEditingDone();
    void userDidLogout(const Notification& notification);
    void makeEditButton(const std::string& title);
    void removeRefreshViews();

    QVDateSections days_;
    std::vector<QVEditableItemPtr> items_;
    std::vector<std::int64_t> sectionsInfo_;
    std::set<NSIndexPath> selectedIndexPaths_;
    std::optional<NSIndexPath> deleteIndexPath_;
    bool editing_ = false;
    bool hasFooter_ = false;
    std::shared_ptr<QVTableView> tableView_;
    UIViewPtr emptyView_;
    UIViewPtr noMoreFooterView_;
    std::shared_ptr<QVEditBar> editToolBar_;
    std::shared_ptr<MJRefreshHeader> headerRefreshView_;
    std::shared_ptr<MJRefreshFooter> footerRefreshView_;
    UIButtonPtr editButton_;
};
