#pragma once
// The full-screen episode picker at the right edge of the player: a dark table of foldable pages of 60
// episodes in rows of six. In network mode it marks the chosen episode from its own marks; in local mode
// (downloads) it labels buttons by order and marks the one equal to `playIndex`.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "Scenes/VideoDetail/QVFoldableSectionHeaderView.h"
#include "platform/uikit/UITableView.h"

// The host of the picker: both operations are required.
class QVFullsizePlayEpisoViewDelegate {
  public:
    virtual ~QVFullsizePlayEpisoViewDelegate() = default;
    // The user tapped the button with this tag.
    virtual void fullEpisoChoosen(long tag) = 0;
    // The user opened a page that has no page item or holds placeholders.
    virtual void episoFullopenHeaderViewForSection(long section) = 0;
};

// The foldable header of a page of the full-screen picker; a new header starts unfolded.
class QVFullsizeEpisoHeaderSectionView : public QVFoldableSectionHeader<QVFullsizeEpisoHeaderSectionView> {
  public:
    static constexpr const char* kFoldedIcon = "14-1 全屏播放综艺选集展开icon";
    static constexpr const char* kUnfoldedIcon = "14-1 全屏播放综艺选集收起icon";

    static std::shared_ptr<QVFullsizeEpisoHeaderSectionView> create(const std::string& reuseIdentifier);
    explicit QVFullsizeEpisoHeaderSectionView(std::string reuseIdentifier);
    std::string className() const override { return "QVFullsizeEpisoHeaderSectionView"; }

    UIViewPtr seperatorView;
};

class QVFullsizePlayEpisoView : public UITableView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "episoCell";
    static constexpr const char* kHeaderIdentifier = "episoFullHeaderSectionIdentifier";

    static std::shared_ptr<QVFullsizePlayEpisoView> create(CGRect frame, UITableViewStyle style);
    QVFullsizePlayEpisoView(CGRect frame, UITableViewStyle style);
    std::string className() const override { return "QVFullsizePlayEpisoView"; }

    // One mark per episode number (entry 0 carries none); its length minus one is the episode count.
    std::vector<bool> episoArray;
    static constexpr long itemPerSection = 60;
    static constexpr long itemPerRow = 6;
    std::weak_ptr<QVFullsizePlayEpisoViewDelegate> episoDelegate;
    std::string playIndex;
    bool isLocal = false;
    std::vector<std::string> titles;
    std::vector<QVDetailEpisoSectionItemPtr> sectionItemArray;
    QVDetailsItemsModelPtr detailsModel;
    long lastOpenPage = 0;

    long curIndex() const { return curIndex_; }
    // Marks exactly episode `index` and reloads.
    void setCurIndex(long index);
    // E + 1 cleared marks; the table reloads.
    void updateWithActualEpisoCount(long episodes);
    void reloadSections();
    void scrollCurIndexVisible();
    void btnAction(UIControl& button);
    void headerFoldAction(bool isFolded, long section);

    long numOfSection() const;
    long numOfRowInLastSection() const;
    long numOfItemInLastRow() const;

    // The table's own questions stay reachable beside the data-source answers of the same names.
    using UITableView::cellForRowAtIndexPath;
    using UITableView::numberOfRowsInSection;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;

  private:
    long episodeCount() const;
    episode_pages::Grid grid() const;
    long rowsWhenUnfolded(long section) const;
    long curIndex_ = 1;
};

using QVFullsizePlayEpisoViewPtr = std::shared_ptr<QVFullsizePlayEpisoView>;
