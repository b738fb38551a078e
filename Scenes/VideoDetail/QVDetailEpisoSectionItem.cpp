#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"

#include "platform/uikit/UITableView.h"

namespace episode_pages {

long pageSizeForCategory(std::int64_t categoryId) {
    return categoryId == 1 || categoryId == 3 ? 60 : 10;
}

std::vector<QVDetailEpisoSectionItemPtr> buildSections(
    const std::vector<QVDetailsItemsVideosModelPtr>& videos, long pageSize, long lastOpenPage) {
    std::vector<QVDetailEpisoSectionItemPtr> sections;
    auto open = std::make_shared<QVDetailEpisoSectionItem>();
    for (size_t i = 0; i < videos.size(); ++i) {
        open->items.push_back(videos[i]);
        if (static_cast<long>(open->items.size()) == pageSize || i + 1 == videos.size()) {
            if (lastOpenPage >= 0 && static_cast<long>(sections.size()) == lastOpenPage) {
                open->folded = false;
            }
            sections.push_back(open);
            open = std::make_shared<QVDetailEpisoSectionItem>();
        }
    }
    return sections;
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

PageState pageState(const QVDetailEpisoSectionItem& item) {
    if (item.items.empty() || !item.items.front() || item.items.front()->gvid.empty()) {
        return PageState::NotLoaded;
    }
    return item.items.front()->gvid == "error" ? PageState::Failed : PageState::Loaded;
}

QVDetailsItemsVideosModelPtr episodeAt(const std::vector<QVDetailsItemsVideosModelPtr>& videos, long number) {
    if (number < 1 || number > static_cast<long>(videos.size())) {
        return nullptr;
    }
    return videos[static_cast<size_t>(number - 1)];
}

void replaceSectionRows(UITableView& table, long section, long rows) {
    if (section < 0 || section >= table.numberOfSections()) {
        return;
    }
    long shown = table.numberOfRowsInSection(section);
    if (shown == 0 && rows == 0) {
        return;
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
}

}  // namespace episode_pages
