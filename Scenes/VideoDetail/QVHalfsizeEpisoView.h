#pragma once
// The episode picker laid over the lower half of the player for albums paged by 60 (categories 1 and 3):
// a "剧集" bar with a close button over a table of foldable sections, one per page, in rows of six episode
// buttons. It marks the playing episode, reports taps and asks its delegate for pages not loaded yet.

#include <memory>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "platform/uikit/UITableView.h"

class QVDetailsTVEpisodeCell;

// What the view tells its host; every operation is optional.
class QVHalfsizeEpisoViewDelegate {
  public:
    virtual ~QVHalfsizeEpisoViewDelegate() = default;
    // The user tapped the episode with this number.
    virtual void halfEpisoChoose(long episode) { (void)episode; }
    virtual void closeHalfEpisoView() {}
    // The user opened a section whose episodes are not loaded; answer with lastOpenPage, detailsModel and
    // reloadSections once the page is there.
    virtual void episoHalfopenHeaderViewForSection(long section) { (void)section; }
};

class QVHalfsizeEpisoView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
  public:
    static constexpr const char* kCellIdentifier = "episoCell";
    static constexpr const char* kHeaderIdentifier = "episoHeaderSectionIdentifier";

    // Made in code only.
    static std::shared_ptr<QVHalfsizeEpisoView> create(CGRect frame);
    explicit QVHalfsizeEpisoView(CGRect frame);
    std::string className() const override { return "QVHalfsizeEpisoView"; }

    UITableViewPtr tableView;
    QVDetailsEpisodeHeaderViewPtr headerView;
    long lastOpenPage = 0;
    // Playing marks by episode number; entry 0 belongs to no episode.
    std::vector<bool> episoArray;
    static constexpr long itemPerSection = 60;
    static constexpr long itemPerRow = 6;
    std::weak_ptr<QVHalfsizeEpisoViewDelegate> delegate;
    std::vector<QVDetailEpisoSectionItemPtr> sectionItemArray;
    QVDetailsItemsModelPtr detailsModel;
    bool isLocal = false;
    // The playing episode's number as text, which marks the button in local mode.
    std::string playIndex;
    std::vector<std::string> titles;

    long curIndex() const { return curIndex_; }
    // Moves the playing mark to episode `index`.
    void setCurIndex(long index);
    long episoNumber() const { return episoNumber_; }
    // Sizes the marks for that many episodes, all cleared.
    void setEpisoNumber(long number);

    long numOfSection() const;
    long numOfRowInLastSection() const;
    long numOfItemInLastRow() const;

    void setupUI();
    // Cuts the album into sections again; the table reloads unless the view is hidden.
    void reloadSections();
    // The row of episode `episode`.
    NSIndexPath expiredCheck(long episode) const;
    void btnAction(UIControl& button);
    void closeButtonAction();
    // Sets the section's item folded and shows a folded header for it.
    void changeHeaderBtnBack(long section);
    void scrollToCurrentSelectEpiso();
    // The header's new fold state for a section: folds, unfolds or asks for the page.
    void headerFoldAction(bool isFolded, long section);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long numberOfRowsInSection(UITableView& tableView, long section) override;
    UITableViewCellPtr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(UITableView& tableView, long section) override;
    UIViewPtr viewForHeaderInSection(UITableView& tableView, long section) override;

  private:
    std::shared_ptr<QVHalfsizeEpisoView> self();
    episode_pages::Grid grid() const;
    // Rows the section shows when unfolded: never more than its episodes fill.
    long rowsWhenUnfolded(long section) const;
    // The episode cell on screen at the row of `episode`, or null.
    std::shared_ptr<QVDetailsTVEpisodeCell> visibleCellForEpisode(long episode);
    void queueScrollToCurrent();

    long curIndex_ = 1;
    long episoNumber_ = 0;
};

using QVHalfsizeEpisoViewPtr = std::shared_ptr<QVHalfsizeEpisoView>;
