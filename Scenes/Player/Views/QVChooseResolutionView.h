#pragma once
// The sheet from which the user picks the resolution of a download: a dimmed cover over the screen with
// a short table at the bottom edge (a header with the title and a close button, one row per level). The
// chooser controller feeds the table, answers the taps and closes the sheet; the views hold no data.

#include <memory>
#include <string>

#include "App/API/QVEnumerations.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"

class UITapGestureRecognizer;

// One row of the chooser.
class QVChooseResolutionViewModel {
  public:
    explicit QVChooseResolutionViewModel(QVResolution level) : resolution(level) {}
    std::string title;
    bool isSelected = false;
    QVResolution resolution;
};

// What the sheet sends to the chooser controller: the table's questions and taps, the background tap
// (with its touch filter) and the close button.
class QVChooseResolutionDelegate : public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public UIGestureRecognizerDelegate {
  public:
    virtual void onBgViewTap() = 0;
    virtual void closeAction() = 0;
};

class QVChooseResolutionHeaderView : public UIView {
  public:
    static std::shared_ptr<QVChooseResolutionHeaderView> initWithDelegate(
        const std::shared_ptr<QVChooseResolutionDelegate>& delegate);
    QVChooseResolutionHeaderView() : UIView(CGRectZero) {}
    std::string className() const override { return "QVChooseResolutionHeaderView"; }

    UILabelPtr titleLabel;
    UIButtonPtr closeBtn;
    std::weak_ptr<QVChooseResolutionDelegate> delegate;
    void setupUI();
};

class QVChooseResolutionCell : public UITableViewCell {
  public:
    explicit QVChooseResolutionCell(const std::string& reuseIdentifier)
        : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {}
    std::string className() const override { return "QVChooseResolutionCell"; }

    UIViewPtr bgView;
    UILabelPtr titleLabel;
    // Builds the row's band and title; the chooser controller calls it on every cell it makes.
    void setupUI();
};

class QVChooseResolutionView : public UIView {
  public:
    static constexpr double kHeaderHeight = 40;
    static constexpr double kRowHeight = 44;

    // The whole sheet, the table waiting just below the bottom edge; not yet in a view.
    static std::shared_ptr<QVChooseResolutionView> initWithDelegate(
        const std::shared_ptr<QVChooseResolutionDelegate>& delegate);
    explicit QVChooseResolutionView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "QVChooseResolutionView"; }

    std::weak_ptr<QVChooseResolutionDelegate> delegate;
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<QVChooseResolutionHeaderView> headerView;
    std::shared_ptr<UITapGestureRecognizer> backgroundTap;

    // Moves the table up by `distance` points.
    void resizeView(double distance);
};

using QVChooseResolutionViewPtr = std::shared_ptr<QVChooseResolutionView>;
