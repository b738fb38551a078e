/*
 * A table that is its own data source and delegate, with everything it shows derived from the
 * marks in episoArray. The section, row and button counts come from the number of marks unless a
 * setter has fixed them, and both the cells and the section titles are built from those counts. A
 * tap rewrites the marks and reloads, and the redrawn cells pick up the new mark. The tap is not
 * reported outside the list.
 */
#include "Scenes/VideoDetail/QVHalfsizeEpisoTableView.h"

#include <algorithm>
#include <cstdio>

#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "Scenes/VideoDetail/QVFoldableSections.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVHalfsizeEpisoTableView> QVHalfsizeEpisoTableView::create(CGRect frame,
                                                                           UITableViewStyle style) {
    // The list is handed to itself as data source and delegate, which takes a shared_ptr, so this
    // wiring follows construction.
    auto list = std::make_shared<QVHalfsizeEpisoTableView>(frame, style);
    list->setBackgroundColor(UIColor::colorWithHexString("#111111", 0.9));
    list->setDataSource(list);
    list->setDelegate(list);
    list->separatorStyle = UITableViewCellSeparatorStyle::None;
    auto header = QVDetailsEpisodeHeaderView::create("abc");
    header->setTopOffset(0);
    header->commonInterfaceLayout();
    // The frame is set before the bar is handed over, because a table takes the height of its
    // header view from that view's frame.
    header->setFrame(CGRectMake(0, 0, frame.size.width, kTitleBarHeight));
    list->setTableHeaderView(header);
    return list;
}

QVHalfsizeEpisoTableView::QVHalfsizeEpisoTableView(CGRect frame, UITableViewStyle style)
    : UITableView(frame, style) {}

// Makes one mark more than the number, so that the last episode is a valid index: 30 gives 31
// marks, and a negative number gives one. Counts fixed by the setters are dropped, since they
// described the old marks, and the reload comes last so that it sees the new state.
void QVHalfsizeEpisoTableView::setEpisoNumber(long number) {
    episoNumber_ = number;
    episoArray.assign(static_cast<size_t>(std::max(0L, number) + 1), false);
    numOfSection_.reset();
    numOfRowInLastSection_.reset();
    numOfItemInLastRow_.reset();
    reloadData();
}

long QVHalfsizeEpisoTableView::numOfSection() const {
    if (numOfSection_) {
        return *numOfSection_;
    }
    // Rounds up, so a part-filled section counts: 124 marks give (124 + 23) / 24 = 6 sections, and
    // no marks give 0.
    return (static_cast<long>(episoArray.size()) + itemPerSection - 1) / itemPerSection;
}

long QVHalfsizeEpisoTableView::numOfRowInLastSection() const {
    if (numOfRowInLastSection_) {
        return *numOfRowInLastSection_;
    }
    return episode_pages::rowsInLastSection(static_cast<long>(episoArray.size()), itemPerSection, itemPerRow);
}

long QVHalfsizeEpisoTableView::numOfItemInLastRow() const {
    if (numOfItemInLastRow_) {
        return *numOfItemInLastRow_;
    }
    return episode_pages::itemsInLastRow(static_cast<long>(episoArray.size()), itemPerRow);
}

// Leaves at most one mark, at the index equal to the button's tag; a tag beyond the marks clears
// them all.
void QVHalfsizeEpisoTableView::btnAction(UIControl& sender) {
    for (size_t i = 0; i < episoArray.size(); ++i) {
        episoArray[i] = static_cast<long>(i) == sender.tag;
    }
    reloadData();
}

long QVHalfsizeEpisoTableView::numberOfSectionsInTableView(UITableView&) {
    return numOfSection();
}

long QVHalfsizeEpisoTableView::numberOfRowsInSection(UITableView&, long section) {
    // Every section but the last is full and has 24 / 6 = 4 rows.
    return section + 1 == numOfSection() ? numOfRowInLastSection() : itemPerSection / itemPerRow;
}

UITableViewCellPtr QVHalfsizeEpisoTableView::cellForRowAtIndexPath(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    auto cell = foldable_sections::gridRow<QVDetailsTVEpisodeCell>(table, kCellIdentifier, itemPerRow, *this,
                                                                   &QVHalfsizeEpisoTableView::btnAction);
    // Built afresh for each cell, so it follows the current counts.
    episode_pages::Grid grid{itemPerSection, itemPerRow, numOfSection(), numOfRowInLastSection(),
                             numOfItemInLastRow()};
    cell->setUseItemNum(grid.buttonsInRow(indexPath.section(), indexPath.row()));
    // Every button is numbered, in use or not: the marks stop at the first number past them.
    std::vector<nlohmann::json> items;
    long first = grid.firstEpisode(indexPath.section(), indexPath.row());
    for (long k = 0; k < itemPerRow; ++k) {
        items.push_back({{"episo", first + k}});
    }
    // This comes before the marking, because the marks are looked up by the buttons' tags.
    cell->setupButtons(items);
    episode_pages::markButtons(*cell, false, {}, episoArray);
    cell->setNeedsDisplay();
    return cell;
}

std::optional<double> QVHalfsizeEpisoTableView::heightForHeaderInSection(UITableView&, long) {
    return 40.0;
}

UIViewPtr QVHalfsizeEpisoTableView::viewForHeaderInSection(UITableView&, long section) {
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, bounds().size.width, 40));
    header->setBackgroundColor(UIColor::colorWithHexString("#f0f0f0"));
    auto line = std::make_shared<UIView>();
    line->setBackgroundColor(UIColor::colorWithWhite(1, 0.16));
    header->addSubview(line);
    mas_makeConstraints(line, [&](MASConstraintMaker& make) {
        make.left().equalTo(header);
        make.right().equalTo(header);
        make.bottom().equalTo(header);
        make.height().equalTo(1.0);
    });
    auto label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(15));
    // Section 0 reads "1 - 24". The last section ends at its final button: if section 5 is last,
    // with one row of four buttons, it starts at 121 and ends at 120 + 0 * 6 + 4 = 124.
    long first = section * itemPerSection + 1;
    long last =
        section + 1 == numOfSection()
            ? section * itemPerSection + (numOfRowInLastSection() - 1) * itemPerRow + numOfItemInLastRow()
            : (section + 1) * itemPerSection;
    // Two 64-bit numbers of up to 20 characters, the three between them and the terminator take
    // 44, so 48 is enough.
    char text[48];
    std::snprintf(text, sizeof text, "%ld - %ld", first, last);
    label->setText(text);
    header->addSubview(label);
    mas_makeConstraints(label, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(header)).offset(10);
        make.top().equalTo(header);
        make.right().equalTo(header);
        make.bottom().equalTo(header);
    });
    return header;
}
