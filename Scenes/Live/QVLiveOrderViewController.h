#pragma once
// The reserved programmes: every stored reservation, grouped once per visit into live now ("直播中"),
// not started ("未开始") and ended ("已结束") by the current time, each group in start order. A tap plays the
// programme (live, or the recording of an ended one); reservations are cancelled one at a time through a
// row's swipe menu or several at once in the edit mode, which deletes their stored rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/View/QVMenuView.h"
#include "App/View/QVTableView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

class Notification;
class QVLiveStreamSource;

// One row: the programme and whether it is ticked in the edit mode.
class QVManagedLiveItem {
  public:
    std::shared_ptr<QVLiveItem> item;
    bool selected = false;
};

class QVLiveOrderViewController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public QVTableViewMenuDataSource {
  public:
    static constexpr const char* kPageIdLiveOrder = "00S0020021";
    static constexpr double kRowHeight = 60;
    static constexpr double kHeaderHeight = 35;

    QVLiveOrderViewController();
    ~QVLiveOrderViewController() override;
    std::string className() const override { return "QVLiveOrderViewController"; }

    const std::vector<UIImagePtr> statusImages;
    QVMenuViewPtr menuView;
    bool allSelected = false;
    std::shared_ptr<QVTableView> tableView;
    const std::vector<std::string> sectionTitles{"直播中", "未开始", "已结束"};
    std::vector<std::vector<std::shared_ptr<QVManagedLiveItem>>> sectionItems;
    std::shared_ptr<UIButton> editBtn;
    std::shared_ptr<UIButton> deleteBtn;
    std::optional<NSIndexPath> deleteIndexPath;
    std::shared_ptr<QVLiveStreamSource> streamController;
    bool isEditing = false;
    // The empty view on screen, if any.
    UIViewPtr emptyView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void loadSectionItems();
    void showEmptyView();
    void switchEditing();
    void handleEditCancel();
    void switchAllSelectStatus();
    void removeSelectItems();
    void deleteAction();
    void showMenuView();
    void updateMenuStatus();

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
    bool isEmpty() const;
    void becameEmpty();
    void playLiveItem(const std::shared_ptr<QVLiveItem>& item);
    void playReplayItem(const std::shared_ptr<QVLiveItem>& item);
};
