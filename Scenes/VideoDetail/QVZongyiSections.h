#pragma once
// What the variety lists share beyond the foldable sections: issues in sections of ten (a rebuild opens the
// section `lastOpenPage` or, with -1, the one that receives the issue at `playingIndex`), rows that carry the
// playing mark at section × 10 + row, and a pick that moves that mark. Included by the lists' sources only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UITableView.h"

namespace zongyi_sections {

constexpr long kIssuesPerSection = 10;

inline std::int64_t issueAt(const NSIndexPath& path) {
    return path.section() * kIssuesPerSection + path.row();
}

inline NSIndexPath pathOf(std::int64_t issue) {
    return NSIndexPath::indexPathForRow(static_cast<long>(issue % kIssuesPerSection),
                                        static_cast<long>(issue / kIssuesPerSection));
}

// Reloads the list's table, then queues a step that scrolls row 0 of section `lastOpenPage` to the top when
// the table has that row on screen by then; the step holds the list weakly.
template <class List>
void reloadAndShowOpenSection(const std::shared_ptr<List>& list) {
    list->tableView->reloadData();
    std::weak_ptr<List> weakList = list;
    DispatchQueue::main().async([weakList] {
        auto strong = weakList.lock();
        if (!strong || strong->lastOpenPage < 0) {
            return;
        }
        auto path = NSIndexPath::indexPathForRow(0, static_cast<long>(strong->lastOpenPage));
        if (strong->tableView->cellForRowAtIndexPath(path)) {
            strong->tableView->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, true);
        }
    });
}

// A reused or new `Cell` showing the issue at `path`, playing when it is the one at `playingIndex`.
template <class Cell, class Section>
std::shared_ptr<Cell> issueCell(UITableView& table, const char* identifier, const NSIndexPath& path,
                                const std::vector<std::shared_ptr<Section>>& sections,
                                std::int64_t playingIndex) {
    auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = Cell::create(identifier);
    }
    // A table still showing the counts of an earlier rebuild (one made while hidden) gets an empty row.
    cell->videoModel = nullptr;
    auto section = static_cast<size_t>(path.section());
    auto row = static_cast<size_t>(path.row());
    if (section < sections.size() && row < sections[section]->items.size()) {
        cell->videoModel = sections[section]->items[row];
    }
    cell->setIsPlaying(playingIndex == issueAt(path));
    return cell;
}

// Moves the playing mark to the issue at `path`: the playing row loses it when on screen, the picked row
// takes it. False, changing nothing, when that issue already plays.
template <class Cell>
bool pick(UITableView& table, std::int64_t& playingIndex, const NSIndexPath& path) {
    std::int64_t picked = issueAt(path);
    if (picked == playingIndex) {
        return false;
    }
    if (playingIndex >= 0) {
        if (auto cell = std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(pathOf(playingIndex)))) {
            cell->setIsPlaying(false);
        }
    }
    if (auto cell = std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(path))) {
        cell->setIsPlaying(true);
    }
    playingIndex = picked;
    return true;
}

}  // namespace zongyi_sections
