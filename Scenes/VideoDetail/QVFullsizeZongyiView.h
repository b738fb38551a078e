#pragma once
// The full-screen list of a variety album's issues over the video: white on a dark ground, sections of ten
// under foldable headers, a playing mark that follows the user's pick; no close bar, and opening a section
// does not scroll to it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVFoldableSectionHeaderView.h"
#include "Scenes/VideoDetail/QVZongyiIssueCell.h"
#include "platform/uikit/UITableView.h"

// One section of ten issues and whether it shows its rows.
class QVFullsizeZongyiData {
  public:
    bool folded = true;
    std::vector<QVDetailsItemsVideosModelPtr> items;
};

// What the panel tells its host; both operations are optional.
class QVFullsizeZongyiViewDelegate {
  public:
    virtual ~QVFullsizeZongyiViewDelegate() = default;
    virtual void zongyiFullEpisoChoose(std::int64_t issue) { (void)issue; }
    virtual void zongyiFullopenHeaderViewForSection(std::int64_t section) { (void)section; }
};

// One issue row: picture and title, red with a leading mark while the issue plays; red while highlighted.
class QVFullsizeZongyiCell : public QVZongyiIssueCell {
  public:
    static constexpr const char* kPlayingIcon = "14-1 全屏播放综艺选集当前播放icon";

    static std::shared_ptr<QVFullsizeZongyiCell> create(const std::string& reuseIdentifier);
    explicit QVFullsizeZongyiCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVFullsizeZongyiCell"; }

    // Two lines of the title font: the title label's height.
    double titleHeight = 0;

    void updateContent() override;
    void setupUI();
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
};

// A section header on the dark panel; made unfolded until the panel configures it.
class QVFullsizeZongyiHeaderView : public QVFoldableSectionHeader<QVFullsizeZongyiHeaderView> {
  public:
    static constexpr const char* kFoldedIcon = "14-1 全屏播放综艺选集展开icon";
    static constexpr const char* kOpenIcon = "14-1 全屏播放综艺选集收起icon";

    static std::shared_ptr<QVFullsizeZongyiHeaderView> create(const std::string& reuseIdentifier);
    explicit QVFullsizeZongyiHeaderView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVFullsizeZongyiHeaderView"; }

    UIViewPtr seperatorView;

    void setupUI();
};

class QVFullsizeZongyiView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kHeaderIdentifier = "fullZongyiIdentifier";

    static std::shared_ptr<QVFullsizeZongyiView> create(CGRect frame);
    explicit QVFullsizeZongyiView(CGRect frame);
    std::string className() const override { return "QVFullsizeZongyiView"; }

    UITableViewPtr tableView;
    std::int64_t playingIndex = 0;
    std::int64_t episoNum = 0;
    std::int64_t lastOpenPage = 0;
    std::vector<std::shared_ptr<QVFullsizeZongyiData>> sectionItemArray;
    std::weak_ptr<QVFullsizeZongyiViewDelegate> delegate;
    std::vector<std::string> titles;
    std::vector<QVDetailsItemsVideosModelPtr> videosModel;

    void setupTableView();
    void reloadSections();
    void setSectionFolded(bool folded, long section);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::shared_ptr<QVFullsizeZongyiView> self();
};

using QVFullsizeZongyiViewPtr = std::shared_ptr<QVFullsizeZongyiView>;
