#pragma once
// The table of the editable list screens: a row swiped left uncovers a vertical stack of actions that the
// screen supplies for it, behind the row's moved content view. While the actions are open a transparent
// cover lies over the table, so the next tap elsewhere closes them; the side menu opening closes them too.
// Opening and closing are announced with "QVSwipeCellEditingBegan" and "QVSwipeCellEditingEnded" (object:
// the table).

#include <memory>
#include <optional>
#include <vector>

#include "App/View/QVSwipeCellNotifications.h"
#include "App/View/QVTableCoverView.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"

class QVTableView;

class QVTableViewMenuDataSource {
  public:
    virtual ~QVTableViewMenuDataSource() = default;
    // The row's action views, top to bottom; none (the default) means the row does not swipe.
    virtual std::vector<UIViewPtr> menuForRowAtIndexPath(QVTableView& tableView,
                                                         const NSIndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return {};
    }
};

class QVTableView : public UITableView, public UIGestureRecognizerDelegate {
  public:
    static constexpr double kMenuWidth = 105;
    static constexpr double kAnimationDuration = 0.3;
    // Height of the status and navigation bars, below which the list screens place their tables.
    static constexpr double kTopBarsHeight = 64;

    // A table that swipes: the row recognizer is attached and the side-menu notification observed.
    static std::shared_ptr<QVTableView> create(CGRect frame,
                                               UITableViewStyle style = UITableViewStyle::Plain);
    // The form loaded from an archive: initial values only, no recognizer and no observer, so it never
    // swipes.
    explicit QVTableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain);
    ~QVTableView() override;
    std::string className() const override;

    std::weak_ptr<QVTableViewMenuDataSource> menuDataSource;
    bool beEditing() const { return beEditing_; }
    // Also disables the row recognizer while true and enables it while false.
    void setBeEditing(bool editing);
    std::shared_ptr<UIPanGestureRecognizer> pan;
    std::optional<CGPoint> oriPoint;
    bool hasMenu = false;
    UIViewPtr menuView;
    UITableViewCellPtr currentCell;
    QVTableCoverViewPtr coverView;

    // Only leftward, mostly horizontal drags swipe a row; everything else scrolls the list.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
    void panAction(UIPanGestureRecognizer& recognizer);

    // Closes the open actions with animation.
    void cancel();
    void showRootMenuHandler();
    // Back to closed at once without moving anything: the cover goes, the recognizer is enabled again and
    // "QVSwipeCellEditingEnded" is posted; the stack and the row's content stay where they are.
    void reset();

    // A stack 105 points wide and `height` high, the views sharing the height top to bottom, with separators
    // below the first and the second.
    static UIViewPtr makeMenuView(const std::vector<UIViewPtr>& views, double height);

  private:
    // Moves the current row's content view to `x`.
    void shiftContent(double x);
    void openWithAnimation();
    void closeWithAnimation();
    void addCoverView();

    bool beEditing_ = false;
};

using QVTableViewPtr = std::shared_ptr<QVTableView>;
