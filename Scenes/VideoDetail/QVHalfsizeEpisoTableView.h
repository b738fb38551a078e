#pragma once
// A self-contained list form of the half-size episode picker: sections of 24 episodes titled "%d - %d" in
// rows of six buttons, under a "剧集" bar with the close look; a tap marks the tapped episode. Its three
// counts follow the marks: setting `episoNumber` makes them describe the new marks again.

#include <memory>
#include <optional>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "platform/uikit/UITableView.h"

class QVHalfsizeEpisoTableView : public UITableView,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "episoCell";
    static constexpr double kTitleBarHeight = 44;

    static std::shared_ptr<QVHalfsizeEpisoTableView> create(CGRect frame, UITableViewStyle style);
    QVHalfsizeEpisoTableView(CGRect frame, UITableViewStyle style);
    std::string className() const override { return "QVHalfsizeEpisoTableView"; }

    // Marks indexed by the buttons' tags; 124 at first.
    std::vector<bool> episoArray = std::vector<bool>(124, false);
    static constexpr long itemPerSection = 24;
    static constexpr long itemPerRow = 6;

    long episoNumber() const { return episoNumber_; }
    void setEpisoNumber(long number);
    // Derived from the marks until set.
    long numOfSection() const;
    void setNumOfSection(long value) { numOfSection_ = value; }
    long numOfRowInLastSection() const;
    void setNumOfRowInLastSection(long value) { numOfRowInLastSection_ = value; }
    long numOfItemInLastRow() const;
    void setNumOfItemInLastRow(long value) { numOfItemInLastRow_ = value; }

    void btnAction(UIControl& button);

    using UITableView::cellForRowAtIndexPath;
    using UITableView::numberOfRowsInSection;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;

  private:
    long episoNumber_ = 0;
    std::optional<long> numOfSection_;
    std::optional<long> numOfRowInLastSection_;
    std::optional<long> numOfItemInLastRow_;
};
