#pragma once
// A small menu: a list of rows in a translucent table with curved corners, pointing at a target rectangle
// with a triangular arrow. The caller fills it, sets the table's frame and attaches it; a tap on a row calls
// that row's action with the row index; the caller removes it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/View/QVArrowMenu.h"
#include "App/View/QVArrowView.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

// One row of the menu.
class QVMenuItem {
  public:
    // Shown while enabled, and while disabled.
    UIImagePtr icon;
    UIImagePtr disableIcon;
    std::optional<std::string> title;
    // Called with the row index on a tap, enabled or not.
    std::function<void(long)> action;
    // Selects the picture and the title colour.
    bool enabled = true;
};

using QVMenuItemPtr = std::shared_ptr<QVMenuItem>;

class QVPopMenuController : public QVArrowMenu,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public std::enable_shared_from_this<QVPopMenuController> {
  public:
    QVPopMenuController();

    const std::string& CellReuseId() const { return cellReuseId_; }
    // The arrow of the last attach. The arrow keeps its menu alive; the view it was attached to keeps the
    // arrow, so the menu does not hold it as well.
    QVArrowViewPtr arrowView() const { return arrowView_.lock(); }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    double menuItemHeight = 45;
    std::vector<QVMenuItemPtr> menuItems;
    double cornerRadius = 5;
    // Width along the table's edge, height away from it.
    CGSize arrowSize = CGSizeMake(10, 7);
    // The row shown as the current choice.
    std::optional<long> selectedIndex;

    // Shows the table (its frame set by the caller) and the arrow beside it, pointing at `targetRect`
    // (in `view`'s coordinates); the arrow keeps clear of the table's curved corners.
    void attachToView(const UIViewPtr& view, const CGRect& targetRect);
    // Takes the table and the arrow out of their view.
    void remove();

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    // Where the arrow stands for a table at `table` and a target `target` (zero for direction 0).
    CGRect arrowFrame(const CGRect& table, const CGRect& target) const;

  private:
    const std::string cellReuseId_ = "CellReuseId";
    std::weak_ptr<QVArrowView> arrowView_;
    std::shared_ptr<UITableView> tableView_;
};

using QVPopMenuControllerPtr = std::shared_ptr<QVPopMenuController>;
