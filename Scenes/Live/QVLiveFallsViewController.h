#pragma once
// The live hall, behind the side menu's live entry: one table of the programmes, matches and channels of
// the live hall request, with a footer row. A tap plays the entry, or reserves and un-reserves a programme
// that has not begun; "选台" opens the channel list. Every appearance reloads the list; a failed load shows
// one error view with a retry, never a page left loading.

#include <memory>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/View/QVNetworkErrorView.h"
#include "Scenes/Live/QVLiveDisplay.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class Notification;
class QVLiveStreamSource;

class QVLiveFallsViewController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate {
  public:
    static constexpr const char* kPageId = "00S002004";
    static constexpr double kMatchRowHeight = 228;

    QVLiveFallsViewController();
    ~QVLiveFallsViewController() override;
    std::string className() const override { return "QVLiveFallsViewController"; }

    std::shared_ptr<UITableView> tableView;
    std::vector<std::shared_ptr<QVLiveItem>> items;
    std::vector<DateAlias> dateAlias;
    std::shared_ptr<QVLiveStreamSource> streamController;
    const std::vector<UIImagePtr> statusImages;
    // The error view on screen, if any.
    QVNetworkErrorViewPtr errorView;

    // The footer row, made once for the process.
    static UITableViewCellPtr& lastCell();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void handleChooseChannel();
    void fetchComplete(const Notification& notification);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // Whether an entry is a match: a non-empty isVS whose number is not 0.
    static bool isMatch(const QVLiveItem& item);

  private:
    void startRequest();
    void play(const std::shared_ptr<QVLiveItem>& item);
};
