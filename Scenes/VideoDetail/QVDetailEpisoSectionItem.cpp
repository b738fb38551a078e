#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"

#include <algorithm>
#include <charconv>

#include "Scenes/VideoDetail/QVEpisodeBaseCell.h"
#include "platform/uikit/UITableView.h"

namespace episode_pages {

long pageSizeForCategory(std::int64_t categoryId) {
    return categoryId == 1 || categoryId == 3 ? 60 : 10;
}

long rowsInLastSection(long episodes, long perSection, long perRow) {
    if (episodes <= 0) {
        return 0;
    }
    long inLast = (episodes - 1) % perSection + 1;
    return (inLast + perRow - 1) / perRow;
}

long itemsInLastRow(long episodes, long perRow) {
    if (episodes <= 0) {
        return 0;
    }
    return (episodes - 1) % perRow + 1;
}

PageState pageState(const std::vector<QVDetailsItemsVideosModelPtr>& items) {
    if (items.empty() || !items.front() || items.front()->gvid.empty()) {
        return PageState::NotLoaded;
    }
    return items.front()->gvid == "error" ? PageState::Failed : PageState::Loaded;
}

QVDetailsItemsVideosModelPtr episodeAt(const std::vector<QVDetailsItemsVideosModelPtr>& videos, long number) {
    if (number < 1 || number > static_cast<long>(videos.size())) {
        return nullptr;
    }
    return videos[static_cast<size_t>(number - 1)];
}

long Grid::buttonsInRow(long section, long row) const {
    return section == sections - 1 && row + 1 == rowsInLastSection ? itemsInLastRow : perRow;
}

long Grid::rowsWhenUnfolded(long section, long episodes) const {
    if (section == sections - 1) {
        return std::min(rowsInLastSection, (episodes + perRow - 1) / perRow);
    }
    return episodes / perRow;
}

void fillRow(QVEpisodeBaseCell& cell, const Grid& grid, long section, long row,
             const std::vector<QVDetailsItemsVideosModelPtr>& videos, bool isLocal, bool numberFromOrder,
             const std::string& playIndex, const std::vector<bool>& marks) {
    long first = grid.firstEpisode(section, row);
    // An album whose list ends early shows only the episodes it has.
    long used =
        std::clamp(static_cast<long>(videos.size()) - (first - 1), 0L, grid.buttonsInRow(section, row));
    cell.setUseItemNum(used);
    std::vector<nlohmann::json> items;
    for (long k = 0; k < used; ++k) {
        const auto& order = episodeAt(videos, first + k)->order;
        long episo = first + k;
        if (isLocal && numberFromOrder) {
            long parsed = 0;
            auto [end, error] = std::from_chars(order.data(), order.data() + order.size(), parsed);
            // Hosts give numeric orders; anything else keeps the position.
            if (error == std::errc() && end == order.data() + order.size()) {
                episo = parsed;
            }
        }
        items.push_back({{"episo", episo}, {"name", order}});
    }
    cell.setupButtons(items);
    markButtons(cell, isLocal, playIndex, marks);
}

void markButtons(QVEpisodeBaseCell& cell, bool isLocal, const std::string& playIndex,
                 const std::vector<bool>& marks) {
    if (!cell.buttonArray) {
        return;
    }
    for (const auto& button : *cell.buttonArray) {
        if (isLocal) {
            button->setState(std::to_string(button->tag) == playIndex ? 1 : 0);
            continue;
        }
        if (button->tag < 0 || button->tag >= static_cast<long>(marks.size())) {
            break;
        }
        button->setState(marks[static_cast<size_t>(button->tag)] ? 1 : 0);
    }
}

namespace {

// Whether the table shows the data source's sections and, but for `changing`, its rows.
bool showsItsData(UITableView& table, long changing) {
    auto source = table.dataSource().lock();
    if (!source) {
        return true;
    }
    long sections = table.numberOfSections();
    if (source->numberOfSectionsInTableView(table) != sections) {
        return false;
    }
    for (long s = 0; s < sections; ++s) {
        if (s != changing && source->numberOfRowsInSection(table, s) != table.numberOfRowsInSection(s)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool replaceSectionRows(UITableView& table, long section, long rows) {
    if (section < 0 || section >= table.numberOfSections()) {
        return false;
    }
    // A table still showing an earlier rebuild (one made while hidden) cannot take a batch for one section.
    if (!showsItsData(table, section)) {
        table.reloadData();
        return true;
    }
    long shown = table.numberOfRowsInSection(section);
    if (shown == 0 && rows == 0) {
        return true;
    }
    std::vector<NSIndexPath> gone, come;
    for (long r = 0; r < shown; ++r) {
        gone.push_back(NSIndexPath::indexPathForRow(r, section));
    }
    for (long r = 0; r < rows; ++r) {
        come.push_back(NSIndexPath::indexPathForRow(r, section));
    }
    table.beginUpdates();
    table.deleteRowsAtIndexPaths(gone, UITableViewRowAnimation::Top);
    table.insertRowsAtIndexPaths(come, UITableViewRowAnimation::Top);
    table.endUpdates();
    return true;
}

}  // namespace episode_pages
