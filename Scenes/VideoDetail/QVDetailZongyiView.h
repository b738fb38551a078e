#pragma once
// The half-screen list of a variety album's issues: sections of ten under foldable headers, rows with a
// picture and a title, a playing mark that follows the user's pick, and a "剧集" bar with a close button.
// Sections whose page is not loaded ask the delegate for it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVFoldableSectionHeaderView.h"
#include "Scenes/VideoDetail/QVZongyiIssueCell.h"
#include "platform/uikit/UITableView.h"

// One section of ten issues and whether it shows its rows.
class QVDetailZongyiSectionItem {
  public:
    bool folded = true;
    std::vector<QVDetailsItemsVideosModelPtr> items;
};

// What the list tells its host; every operation is optional.
class QVDetailZongyiViewDelegate {
  public:
    virtual ~QVDetailZongyiViewDelegate() = default;
    // The user picked the issue with this 1-based number.
    virtual void zongyiHalfEpisoChoose(std::int64_t issue) { (void)issue; }
    virtual void closeZongyiHalfEpisoView() {}
    // The user opened a section whose page is not loaded.
    virtual void zongyiHalfopenHeaderViewForSection(std::int64_t section) { (void)section; }
};

// One issue row: picture, title, and in front of the title a playing mark while it plays.
class QVDetailZongyiCell : public QVZongyiIssueCell {
  public:
    static constexpr const char* kPlayingIcon = "14-4 半屏播放页综艺选集半屏综艺当前播放";

    static std::shared_ptr<QVDetailZongyiCell> create(const std::string& reuseIdentifier);
    explicit QVDetailZongyiCell(const std::string& reuseIdentifier);
    std::string className() const override { return "QVDetailZongyiCell"; }

    void updateContent() override;
    void setupUI();
};

// A section header: the title and a fold mark; a tap flips the mark and reports through `actionHandler`.
class QVDetailZongyiHeaderView : public QVFoldableSectionHeader<QVDetailZongyiHeaderView> {
  public:
    static constexpr const char* kFoldedIcon = "12-1 半屏播放页_剧集下载展开icon";
    static constexpr const char* kOpenIcon = "12-1 半屏播放页_剧集下载收起icon";

    static std::shared_ptr<QVDetailZongyiHeaderView> create(const std::string& reuseIdentifier);
    explicit QVDetailZongyiHeaderView(const std::string& reuseIdentifier);
    std::string className() const override { return "QVDetailZongyiHeaderView"; }

    void setupUI();
};

class QVDetailZongyiView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kHeaderIdentifier = "identifier";

    static std::shared_ptr<QVDetailZongyiView> create(CGRect frame);
    explicit QVDetailZongyiView(CGRect frame);
    std::string className() const override { return "QVDetailZongyiView"; }

    UITableViewPtr tableView;
    std::vector<std::shared_ptr<QVDetailZongyiSectionItem>> sectionItemArray;
    // 0-based index of the playing issue in `videosModel`.
    std::int64_t playingIndex = 0;
    QVDetailsEpisodeHeaderViewPtr headerView;
    // Kept for the host; the list does not use it.
    std::int64_t episoNum = 0;
    // The section a rebuild opens; -1: the playing issue's.
    std::int64_t lastOpenPage = 0;
    std::vector<std::string> titles;
    std::vector<QVDetailsItemsVideosModelPtr> videosModel;
    std::weak_ptr<QVDetailZongyiViewDelegate> delegate;

    void setupTableView();
    void reloadSections();
    void closeButtonAction();
    // The header's new fold state for a section.
    void setSectionFolded(bool folded, long section);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  private:
    std::shared_ptr<QVDetailZongyiView> self();
};

using QVDetailZongyiViewPtr = std::shared_ptr<QVDetailZongyiView>;
