// The album's two sections at the head of the table under the video: the synopsis (section 0) and the
// episodes (section 1), as a grid of six buttons for series or up to two issue lines for variety albums.

#include <algorithm>
#include <charconv>

#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/Views/QVPlayerTopView.h"
#include "Scenes/Player/Views/QVVideoSynopsisHeaderView.h"
#include "Scenes/VideoDetail/QVDetailEpisoSectionItem.h"
#include "Scenes/VideoDetail/QVDetailZongyiBriefView.h"
#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsItemsVideosModel.h"
#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "platform/uikit/UITableView.h"

namespace {

// Both the number of buttons in the grid cell and the size of the episode groups it steps through;
// the two must stay equal.
constexpr long kGridButtons = 6;

// Text that reads as a whole decimal number, else nothing.
std::optional<long> albumDecimal(const std::string& text) {
    // The end check rejects trailing text: "12" gives 12, "12a" gives nothing. Empty text, a
    // leading space or plus sign, and a number too large for long give nothing as well.
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Characters, not bytes: a title of Chinese characters counts each once.
std::size_t albumTitleLength(const std::string& text) {
    // Counts the bytes that start a UTF-8 character by skipping continuation bytes, whose top two
    // bits are 10. "第1集" takes 7 bytes and counts as 3.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

UIViewPtr whiteSectionFooter() {
    auto footer = std::make_shared<UIView>();
    footer->setBackgroundColor(UIColor::whiteColor());
    return footer;
}

}  // namespace

// Empty slots and fillers are given no title when they are made, so they are left out of this
// count. A result of exactly 1 reduces the variety section to a single line showing that title.
long QVPlayerViewController::titledVideoCount() const {
    if (!detailsModel) {
        return 0;
    }
    return static_cast<long>(std::count_if(detailsModel->videos.begin(), detailsModel->videos.end(),
                                           [](const auto& video) { return video && !video->title.empty(); }));
}

long QVPlayerViewController::episodeSectionRows() const {
    if (!detailsModel) {
        return 0;
    }
    // A series needs one row, because its whole grid is a single cell.
    if (!isShowZhongYiStyle()) {
        return 1;
    }
    auto videos = static_cast<long>(detailsModel->videos.size());
    if (detailsModel->categoryId == 2 && videos < 2) {
        return 0;
    }
    // Text that is not a number yields an empty optional, which does not equal 0, so only a real
    // zero hides the section.
    if (albumDecimal(detailsModel->episoNum) == 0L) {
        return 0;
    }
    // The playing issue lies beyond the loaded list, so there is no line to show for it.
    if (curIndex > videos) {
        return 0;
    }
    if (videos == 1 || titledVideoCount() == 1) {
        return 1;
    }
    return videos > 1 ? 2 : 1;
}

// Shows the group of six that holds the playing episode. Needs detailsModel to be set, which
// episodeSectionCell checks.
std::shared_ptr<UITableViewCell> QVPlayerViewController::episodeGridCell(UITableView& table) {
    auto cell = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(
        table.dequeueReusableCellWithIdentifier(kEpisodeGridCellId));
    if (!cell) {
        cell = QVEpisodeBaseCell::create<QVDetailsTVEpisodeCell>(kGridButtons, true, "");
        // Wired only when the cell is created; doing it again for a reused cell would risk
        // handling one tap several times.
        for (const auto& button : *cell->buttonArray) {
            button->addTarget(
                weakSelf(),
                [weak = weakSelf()](UIControl& sender) {
                    auto page = weak.lock();
                    if (!page) {
                        return;
                    }
                    // The tapped button shows the playing look at once, whatever its episode needs first.
                    if (auto button = dynamic_cast<QVEpisodeBaseButton*>(&sender)) {
                        button->setState(static_cast<long>(QVHalfsizePlayEpisoButtonState::Choosen));
                    }
                    page->btnAction(sender.tag);
                },
                UIControlEventTouchUpInside, "btnAction");
        }
    }
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    bool local = parameterData && parameterData->isLocal;
    const auto& videos = detailsModel->videos;
    // Downloads count the videos at hand. A streamed album uses its full episode count, since only
    // some of its pages may be loaded.
    long n = local ? static_cast<long>(videos.size()) : static_cast<long>(detailsModel->videoNum);
    // The playing episode in the last, partial group shows only that group's episodes.
    long used = curIndex > kGridButtons * (n / kGridButtons) ? (n - 1) % kGridButtons + 1 : kGridButtons;
    cell->setUseItemNum(used);
    // Episode 8 gives 6 * (7 / 6) + 1 = 7, the first of the group 7 to 12. For curIndex 0 the
    // division truncates towards zero, so the group starts at 1.
    long first = kGridButtons * ((curIndex - 1) / kGridButtons) + 1;
    std::vector<nlohmann::json> items;
    for (long j = 0; j < used; ++j) {
        long index = first + j - 1;
        // Stops at the first episode that is not in the list, so there may be fewer items than
        // used.
        if (index < 0 || index >= static_cast<long>(videos.size()) ||
            !videos[static_cast<std::size_t>(index)]) {
            break;
        }
        const auto& order = videos[static_cast<std::size_t>(index)]->order;
        // A downloaded episode is numbered by its own order text, as downloads may have gaps; a
        // streamed one by its position in the album.
        items.push_back({{"episo", local ? albumDecimal(order).value_or(0) : first + j}, {"name", order}});
    }
    cell->setupButtons(items);
    std::string playing;
    if (local && parameterData) {
        // Going through the number drops leading zeros, so "07" becomes "7". For streamed albums
        // the text stays empty.
        if (auto number = albumDecimal(parameterData->order)) {
            playing = std::to_string(*number);
        }
    }
    episode_pages::markButtons(*cell, local, playing, mockData);
    cell->setNeedsDisplay();
    return cell;
}

// Fills one of up to two lines around the playing issue. Needs detailsModel to be set, as
// episodeGridCell does.
std::shared_ptr<UITableViewCell> QVPlayerViewController::episodeIssueCell(UITableView& table, long row) {
    auto cell = std::dynamic_pointer_cast<QVDetailZongyiBriefCell>(
        table.dequeueReusableCellWithIdentifier(kEpisodeIssueCellId));
    if (!cell) {
        cell = QVDetailZongyiBriefCell::create(UITableViewCellStyle::Default, kEpisodeIssueCellId);
        cell->contentView()->setClipsToBounds(true);
    }
    const auto& videos = detailsModel->videos;
    auto count = static_cast<long>(videos.size());
    long k = 0;
    // The last issue is shown with the one before it. With 7 issues and the 7th playing, the lines
    // are 6 and 7, where the pair rule below would ask for an 8th. With a single issue, max keeps
    // the index at 0.
    if (curIndex == count) {
        k = row == 0 ? std::max(curIndex - 2, 0L) : curIndex - 1;
    } else {
        // The pair of issues 2m - 1 and 2m that holds the playing one.
        k = curIndex % 2 == 1 ? curIndex - 1 + row : curIndex - 2 + row;
    }
    if (k < 0 || k >= count || !videos[static_cast<std::size_t>(k)]) {
        return cell;
    }
    const auto& video = videos[static_cast<std::size_t>(k)];
    if (titledVideoCount() == 1) {
        // The count of 1 guarantees a match, so the result can be dereferenced. The line is marked
        // as playing, which also makes episodeRowSelected ignore taps on it.
        auto titled = std::find_if(videos.begin(), videos.end(),
                                   [](const auto& each) { return each && !each->title.empty(); });
        cell->titleLabel->setText((*titled)->title);
        cell->setIsPlaying(true);
    } else {
        cell->titleLabel->setText(video->title);
        cell->setIsPlaying(curIndex == k + 1);
    }
    // Both values are read back by episodeRowSelected: order finds a downloaded episode, and
    // curIndex, counted from 1, a streamed one.
    cell->order = video->order;
    cell->curIndex = k + 1;
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    return cell;
}

std::shared_ptr<UITableViewCell> QVPlayerViewController::episodeSectionCell(UITableView& table, long row) {
    // The helpers use detailsModel without testing it, so this check must come first.
    if (!detailsModel) {
        return std::make_shared<UITableViewCell>();
    }
    return isShowZhongYiStyle() ? episodeIssueCell(table, row) : episodeGridCell(table);
}

// Section 0 gets the synopsis header, any other section the episode header. Until the album is
// loaded, the texts are not filled in.
UIViewPtr QVPlayerViewController::albumSectionHeader(UITableView& table, long section) {
    if (section == 0) {
        auto header = std::dynamic_pointer_cast<QVVideoSynopsisHeaderView>(
            table.dequeueReusableHeaderFooterViewWithIdentifier(QVVideoSynopsisHeaderView::kReuseIdentifier));
        if (!header) {
            header = QVVideoSynopsisHeaderView::initWithReuseIdentifier(
                QVVideoSynopsisHeaderView::kReuseIdentifier);
        }
        if (detailsModel) {
            header->detailsItem = detailsModel;
            header->videoNameLabel->setText(detailsModel->title);
            header->publisherLabel->setText("发布者: " + detailsModel->publisher);
            header->watchLabel->setText(detailsModel->playCount + " 观看");
        }
        // Set each time, because a reused header may still show an earlier open or closed state.
        header->openButton->setSelected(bOpenSynopsis);
        header->openButton->addTarget(
            weakSelf(),
            [weak = weakSelf()](UIControl& sender) {
                if (auto page = weak.lock()) {
                    page->openDisplaySynopsis(sender);
                }
            },
            UIControlEventTouchUpInside, "openDisplaySynopsis");
        return header;
    }
    auto header = std::dynamic_pointer_cast<QVDetailsEpisodeHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(kEpisodeHeaderId));
    if (!header) {
        header = QVDetailsEpisodeHeaderView::create(kEpisodeHeaderId);
    }
    if (detailsModel) {
        // A finished album with 24 episodes reads "共24集". An unfinished one shows the latest
        // number instead, in category 4 for example "更新至12期".
        std::string count =
            detailsModel->isEnd == "1" ? "共" + detailsModel->episoNum : "更新至" + detailsModel->episoLatest;
        header->episodeButton->setTitle(count + (detailsModel->categoryId == 4 ? "期" : "集"),
                                        UIControlStateNormal);
    }
    header->episodeButton->addTarget(
        weakSelf(),
        [weak = weakSelf()](UIControl&) {
            if (auto page = weak.lock()) {
                page->openEpisodePlayListAction();
            }
        },
        UIControlEventTouchUpInside, "openEpisodePlayListAction");
    return header;
}

double QVPlayerViewController::albumSectionHeaderHeight(long section) const {
    if (section == 0) {
        // The limit is counted in characters and exclusive: a title of exactly 15 still gets 70.
        return detailsModel && albumTitleLength(detailsModel->title) > 15 ? 90 : 70;
    }
    bool lonelyFilm = detailsModel && detailsModel->categoryId == 2 && detailsModel->videos.size() < 2;
    // The same film condition makes episodeSectionRows return 0 in the variety style. The height
    // is 0.1 and not 0 because UIKit's grouped tables can take 0 as a request for the default
    // height.
    return lonelyFilm ? 0.1 : 54;
}

UIViewPtr QVPlayerViewController::albumSectionFooter() const {
    return whiteSectionFooter();
}

double QVPlayerViewController::albumSectionFooterHeight(long section) const {
    return section == 1 && !isShowZhongYiStyle() ? 10 : 0.1;
}

void QVPlayerViewController::episodeRowSelected(UITableView& table, const NSIndexPath& indexPath) {
    // In the series style the grid's buttons handle their own taps, so selecting the row does
    // nothing.
    if (indexPath.section() != 1 || !isShowZhongYiStyle()) {
        return;
    }
    auto cell = std::dynamic_pointer_cast<QVDetailZongyiBriefCell>(table.cellForRowAtIndexPath(indexPath));
    // UIKit returns no cell for a row that is not visible, and the issue already playing is not
    // started again.
    if (!cell || cell->isPlaying()) {
        return;
    }
    if (playsFromDownloads()) {
        makeLocalStreamsAndGo(cell->order);
        return;
    }
    chooseEpisode(cell->curIndex);
}

void QVPlayerViewController::scrollToComments() {
    constexpr long kFirstCommentSection = 2;
    // Sections 0 and 1 belong to the album, so comments exist only from a third section on.
    if (!commentTableView || commentTableView->numberOfSections() <= kFirstCommentSection) {
        return;
    }
    // Room below the comments, so that their first section can reach the top.
    double grow = commentTableView->numberOfRowsInSection(kFirstCommentSection) > 0 ? 70 : 200;
    auto size = commentTableView->contentSize();
    commentTableView->setContentSize({size.width, size.height + grow});
    // rectForSection answers in the table's content coordinates, so its y can serve directly as
    // the scroll offset.
    double top = commentTableView->rectForSection(kFirstCommentSection).origin.y;
    commentTableView->setContentOffset({0, top}, true);
}
