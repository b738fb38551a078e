#pragma once
// What the pickers that show an album in foldable sections share: cutting the episodes into sections,
// handing out a configured section header, folding or unfolding a section on its header's tap, handing
// out episode grid rows, and the close bar of the half-screen pickers. A section is any class with `folded`
// and `items`; included by the pickers' sources only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/View/MBProgressHUD+QV.h"
#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "Scenes/VideoDetail/QVEpisodeBaseCell.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace foldable_sections {

// The episodes in sections of `pageSize` (the last one possibly shorter). Section `lastOpenPage` (when 0 or
// more) starts unfolded; with -1 the section that receives the episode at 0-based `playingIndex` does
// (none for 0). Every other section starts folded.
template <class Section>
std::vector<std::shared_ptr<Section>> build(const std::vector<QVDetailsItemsVideosModelPtr>& videos,
                                            long pageSize, std::int64_t lastOpenPage,
                                            std::int64_t playingIndex = 0) {
    std::vector<std::shared_ptr<Section>> sections;
    auto open = std::make_shared<Section>();
    for (size_t i = 0; i < videos.size(); ++i) {
        open->items.push_back(videos[i]);
        if (static_cast<long>(open->items.size()) == pageSize || i + 1 == videos.size()) {
            if (lastOpenPage >= 0 && static_cast<std::int64_t>(sections.size()) == lastOpenPage) {
                open->folded = false;
            }
            sections.push_back(open);
            open = std::make_shared<Section>();
        }
        if (lastOpenPage == -1 && static_cast<std::int64_t>(i) + 1 == playingIndex) {
            open->folded = false;
        }
    }
    return sections;
}

// The section at `index`, or null when none was built there.
template <class Section>
Section* sectionAt(const std::vector<std::shared_ptr<Section>>& sections, long index) {
    if (index < 0 || index >= static_cast<long>(sections.size())) {
        return nullptr;
    }
    return sections[static_cast<size_t>(index)].get();
}

// A reused or new header of `Header` for `section`: its title from `titles`, folded as its section (folded
// when there is none), and a handler that runs `fold` on the owner, when it still exists, with the header's
// new state.
template <class Header, class Owner, class Section>
std::shared_ptr<Header> header(UITableView& table, const char* identifier, long section,
                               const std::vector<std::string>& titles,
                               const std::vector<std::shared_ptr<Section>>& sections,
                               const std::shared_ptr<Owner>& owner, void (Owner::*fold)(bool, long)) {
    auto header =
        std::dynamic_pointer_cast<Header>(table.dequeueReusableHeaderFooterViewWithIdentifier(identifier));
    if (!header) {
        header = Header::create(identifier);
    }
    if (section >= 0 && section < static_cast<long>(titles.size())) {
        header->setTitle(titles[static_cast<size_t>(section)]);
    } else {
        header->setTitle(std::nullopt);
    }
    auto* item = sectionAt(sections, section);
    header->setIsFolded(item ? item->folded : true);
    std::weak_ptr<Owner> weakOwner = owner;
    header->actionHandler = [weakOwner, fold, section](Header& tapped) {
        if (auto strong = weakOwner.lock()) {
            (strong.get()->*fold)(tapped.isFolded(), section);
        }
    };
    return header;
}

// What a header's tap came to.
enum class Fold { Unchanged, Folded, Unfolded, AskForPage };

// Folds or unfolds `section` as its header now says. A page that is not built or not loaded is not opened
// (AskForPage); a failed page shows the toast "数据错误" over `view` for a second. Rows move only for a
// section whose state changes, `rowsWhenUnfolded(section)` of them on unfolding, in one batch; Unfolded
// means the table shows them now.
template <class Section, class Rows>
Fold apply(std::vector<std::shared_ptr<Section>>& sections, UITableView& table, UIView& view, bool folded,
           long section, Rows rowsWhenUnfolded) {
    auto* item = sectionAt(sections, section);
    if (folded) {
        // A section whose rows are not shown has none to remove.
        if (!item || item->folded) {
            return Fold::Unchanged;
        }
        item->folded = true;
        episode_pages::replaceSectionRows(table, section, 0);
        return Fold::Folded;
    }
    if (!item) {
        return Fold::AskForPage;
    }
    switch (episode_pages::pageState(item->items)) {
        case episode_pages::PageState::Failed:
            showToastMessage("数据错误", view.shared_from_this(), 1);
            return Fold::Unchanged;
        case episode_pages::PageState::NotLoaded:
            return Fold::AskForPage;
        case episode_pages::PageState::Loaded:
            break;
    }
    if (!item->folded) {
        return Fold::Unchanged;
    }
    item->folded = false;
    long rows = rowsWhenUnfolded(section);
    if (!episode_pages::replaceSectionRows(table, section, rows) || rows == 0) {
        return Fold::Unchanged;
    }
    return Fold::Unfolded;
}

// A reused or new episode grid row of `Cell` with `perRow` buttons; the buttons of a new row send their
// taps to `action` of `owner`.
template <class Cell, class Owner>
std::shared_ptr<Cell> gridRow(UITableView& table, const char* identifier, long perRow, Owner& owner,
                              void (Owner::*action)(UIControl&)) {
    auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = QVEpisodeBaseCell::create<Cell>(perRow, false, identifier);
        for (const auto& button : *cell->buttonArray) {
            button->addTarget(
                owner.weak_from_this(), [&owner, action](UIControl& sender) { (owner.*action)(sender); },
                UIControlEventTouchUpInside, "btnAction");
        }
    }
    return cell;
}

// Lays out a half-screen picker: `table` fills `host` from 44 points below its top, under a "剧集" bar 44
// points high with the close look, whose button sends `close` to `host`. The bar is returned.
template <class Host>
QVDetailsEpisodeHeaderViewPtr addUnderCloseBar(Host& host, const UITableViewPtr& table,
                                               void (Host::*close)()) {
    std::shared_ptr<UIView> me = host.shared_from_this();
    host.addSubview(table);
    mas_makeConstraints(table, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(me)).offset(44);
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.bottom().equalTo(me);
    });

    auto bar = QVDetailsEpisodeHeaderView::create("header");
    bar->setTopOffset(0);
    bar->episodeButton->addTarget(
        host.weak_from_this(), [&host, close](UIControl&) { (host.*close)(); }, UIControlEventTouchUpInside,
        "closeButtonAction");
    bar->commonInterfaceLayout();
    host.addSubview(bar);
    mas_makeConstraints(bar, [&](MASConstraintMaker& make) {
        make.top().equalTo(me);
        make.left().equalTo(me);
        make.right().equalTo(me);
        make.height().equalTo(44.0);
    });
    return bar;
}

}  // namespace foldable_sections
