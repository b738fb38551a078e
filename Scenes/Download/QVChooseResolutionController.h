#pragma once
// The logic behind the download resolution sheet: its rows (one per offered level, highest first), the
// table's questions, the choice (which closes the sheet and hands the level to the host) and closing. A
// host makes one controller per sheet and keeps it until the next one.

#include <functional>
#include <memory>
#include <vector>

#include "Scenes/Player/Views/QVChooseResolutionView.h"

class QVChooseResolutionController : public QVChooseResolutionDelegate {
  public:
    static constexpr const char* kCellId = "ChooseResolutionViewCellId";
    static constexpr const char* kSelectedColor = "C5242B";

    // The rows of `levels`, sorted highest first; an empty list gives no rows.
    explicit QVChooseResolutionController(const std::vector<QVResolution>& levels);

    std::vector<std::shared_ptr<QVChooseResolutionViewModel>> items;
    QVResolution currentResolution = QVResolution::Normal;
    std::function<void(QVResolution)> selectCellBlock;
    std::shared_ptr<QVChooseResolutionView> view;

    // Marks the row of `level` selected (every other row not).
    void markSelected(QVResolution level);
    // The step a host runs inside its 0.3 s animation: the table rises by its content height.
    void slideIn();
    void resizeView(double distance);
    void updateTableView();

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(UITableView& tableView,
                                                  const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
    void onBgViewTap() override;
    void closeAction() override;
};
