#pragma once
// The channel list ("全部直播"): a bar of five programme groups over a table. The TV-station group lists
// the channels under "央视台", "卫视台" and "高清台"; the other groups list their programmes in dated
// sections that fold, today's open. A row plays a channel or running programme, plays a finished
// programme's recording, or reserves and un-reserves a programme that has not begun. A failed load shows
// one error view (never stacked) with a retry, and the group bar stays usable above it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class BaseCommand;
class Notification;
class QVLiveStreamSource;

// One table section: its header text, its rows once loaded (none: never loaded) and whether it is folded.
class QVLiveSection {
  public:
    std::string title;
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> items;
    bool foldFlag = true;
};

class QVLiveListViewController : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate {
  public:
    QVLiveListViewController();
    ~QVLiveListViewController() override;
    std::string className() const override { return "QVLiveListViewController"; }

    std::vector<DateAlias> dateAlias;
    std::shared_ptr<UITableView> tableView;
    long currentChannel = 0;
    const std::vector<std::string> channels{"体育", "音乐", "娱乐", "电视台", "其他"};
    std::shared_ptr<UISegmentedControl> channelSegment;
    std::vector<std::shared_ptr<QVLiveSection>> sections;
    std::shared_ptr<QVLiveStreamSource> streamController;
    QVNetworkErrorViewPtr errorView;
    const std::vector<UIImagePtr> statusImages;

    // The date format of a group: "yyyyMMdd" for the first, "yyyyMM" for the others.
    static std::string dateFormatOf(long group);
    // Today's text in the current group's format.
    std::string todayText() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void back();
    void channelSelected();
    void sectionFoldHandler(long section);
    void fetchComplete(const Notification& notification);
    // Asks for the list of a date text of the current group.
    void requestList(const std::string& date);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    // The group bar, then the table, from the bottom of a shown navigation bar down.
    void placeBelowBar();
    std::string aliasOf(const std::string& date) const;
    std::string dateOf(const QVLiveSection& section) const;
    void applyWholeList(const std::any& results);
    void applyOneDate(const std::any& results, const std::string& date);
    static void markReservations(const std::vector<std::shared_ptr<QVLiveItem>>& items);
    void showError(const std::shared_ptr<BaseCommand>& command);
    std::string programmeTitle(const QVLiveItem& item) const;
    void playLive(const std::shared_ptr<QVLiveItem>& item);
    void playReplay(const std::shared_ptr<QVLiveItem>& item);
};
