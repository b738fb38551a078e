#pragma once
// One section (one page) of an album's episode list in the episode pickers, and the page arithmetic they
// share. A rebuild cuts the album's episodes into pages and leaves only the page `lastOpenPage` unfolded.

#include <cstdint>
#include <memory>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"

class UITableView;

class QVDetailEpisoSectionItem {
  public:
    bool folded = true;
    std::vector<QVDetailsItemsVideosModelPtr> items;
};

using QVDetailEpisoSectionItemPtr = std::shared_ptr<QVDetailEpisoSectionItem>;

namespace episode_pages {

// Episodes a page: 60 for album categories 1 and 3, else 10.
long pageSizeForCategory(std::int64_t categoryId);
// The episodes in pages of `pageSize` (the last one possibly shorter); page `lastOpenPage` (when 0 or more)
// starts unfolded, every other folded.
std::vector<QVDetailEpisoSectionItemPtr> buildSections(
    const std::vector<QVDetailsItemsVideosModelPtr>& videos, long pageSize, long lastOpenPage);
// For an album of `episodes` episodes in sections of `perSection` and rows of `perRow`: the rows of its last
// section and the buttons of its last row (0 for an empty album).
long rowsInLastSection(long episodes, long perSection, long perRow);
long itemsInLastRow(long episodes, long perRow);
// The load state of a page, read from its first episode.
enum class PageState { Loaded, NotLoaded, Failed };
PageState pageState(const QVDetailEpisoSectionItem& item);
// The episode at 1-based number `number`, or null past either end of the list.
QVDetailsItemsVideosModelPtr episodeAt(const std::vector<QVDetailsItemsVideosModelPtr>& videos, long number);

// Folds or unfolds a section in one batch of updates with the top animation: the rows the table shows now
// go, `rows` rows come, so the batch always matches the data source's new count whatever the table showed.
void replaceSectionRows(UITableView& table, long section, long rows);

}  // namespace episode_pages
