#pragma once
// One section (one page) of an album's episode list in the episode pickers, and the page arithmetic the
// pickers share.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"

class QVEpisodeBaseCell;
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
// For an album of `episodes` episodes in sections of `perSection` and rows of `perRow`: the rows of its last
// section and the buttons of its last row (0 for an empty album).
long rowsInLastSection(long episodes, long perSection, long perRow);
long itemsInLastRow(long episodes, long perRow);
// The load state of a page, read from its first episode.
enum class PageState { Loaded, NotLoaded, Failed };
PageState pageState(const std::vector<QVDetailsItemsVideosModelPtr>& items);
// The episode at 1-based number `number`, or null past either end of the list.
QVDetailsItemsVideosModelPtr episodeAt(const std::vector<QVDetailsItemsVideosModelPtr>& videos, long number);

// The shape of an episode grid: sections of `perSection` episodes in rows of `perRow` buttons, of which the
// table shows `sections`, the last with `rowsInLastSection` rows and `itemsInLastRow` buttons in its last.
struct Grid {
    long perSection;
    long perRow;
    long sections;
    long rowsInLastSection;
    long itemsInLastRow;

    long firstEpisode(long section, long row) const { return section * perSection + row * perRow + 1; }
    long buttonsInRow(long section, long row) const;
    // Rows of a section of `episodes` episodes when unfolded: whole rows only, except in the last section,
    // which never shows more rows than its episodes fill.
    long rowsWhenUnfolded(long section, long episodes) const;
};

// Labels row `row` of `section` with the episodes of `videos` it holds ({"episo": number, "name": order}),
// never past the end of the list, and gives its buttons their states. The number is the episode's position,
// or in local mode with `numberFromOrder` its order read as a decimal number.
void fillRow(QVEpisodeBaseCell& cell, const Grid& grid, long section, long row,
             const std::vector<QVDetailsItemsVideosModelPtr>& videos, bool isLocal, bool numberFromOrder,
             const std::string& playIndex, const std::vector<bool>& marks);
// States of the row's buttons: in local mode the button whose number reads `playIndex` is chosen and every
// other one normal; otherwise each button takes the mark at its number, up to the first button past them.
void markButtons(QVEpisodeBaseCell& cell, bool isLocal, const std::string& playIndex,
                 const std::vector<bool>& marks);

// Folds or unfolds a section in one batch of updates with the top animation: the rows the table shows now
// go, `rows` rows come, so the batch always matches the data source's new count whatever the table showed.
// A table whose other sections no longer show their data reloads whole instead. False when the table has
// no such section.
bool replaceSectionRows(UITableView& table, long section, long rows);

}  // namespace episode_pages
