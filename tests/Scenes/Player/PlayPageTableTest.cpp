/*
 * Drives the play page's table through its delegate and the page's own row methods, with an album
 * put in place without any request. Section 0 is the synopsis, section 1 the episodes, and
 * comments start at section 2. Most tests change curIndex or a model field and ask again, so they
 * check what the page works out at the moment of the call. Where the cells on screen matter, the
 * table must first be reloaded and laid out, and the manual clock advanced for work left to the
 * main queue. show() has to come before everything else, since it creates the page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scenes/Comment/QVCommentContentCell.h"
#include "Scenes/Comment/QVCommentList.h"
#include "Scenes/Player/QVPlayerCommentHost.h"
#include "Scenes/Player/Views/QVVideoSynopsisHeaderView.h"
#include "Scenes/VideoDetail/QVBottomFunctionView.h"
#include "Scenes/VideoDetail/QVDetailZongyiBriefView.h"
#include "Scenes/VideoDetail/QVDetailsEpisodeHeaderView.h"
#include "Scenes/VideoDetail/QVDetailsTVEpisodeCell.h"
#include "platform/uikit/AlertRegistry.h"
#include "platform/uikit/MJRefreshFooter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouchInjector.h"
#include "tests/Scenes/Player/PlayPageTestSupport.h"

namespace {

using play_page_test::PlayPageTest;

class PlayPageTable : public PlayPageTest {
  protected:
    UITableView& table() { return *page->commentTableView; }
    // The table holds its delegate weakly, so it is locked anew for each use. The result is null
    // if the delegate is gone or of another type.
    std::shared_ptr<UITableViewDelegate> tableDelegate() {
        return std::dynamic_pointer_cast<UITableViewDelegate>(table().delegate.lock());
    }
    // The grid row's button titles and which of them are shown.
    std::vector<std::string> gridTitles() {
        // Asks the page for the cell instead of taking the one on screen, so the titles follow
        // curIndex without a reload.
        auto cell = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(
            page->commentListCell(table(), NSIndexPath(1, 0)));
        EXPECT_TRUE(cell);
        std::vector<std::string> titles;
        // EXPECT_TRUE does not stop the helper, so a missing cell has to be skipped here. The
        // empty list then fails the caller's comparison.
        if (cell) {
            // The button array can be longer than the group shown: the last group of 40 episodes
            // uses four buttons. Reading stops at the number in use.
            for (long j = 0; j < cell->useItemNum(); ++j) {
                titles.push_back((*cell->buttonArray)[static_cast<std::size_t>(j)]->currentTitle());
            }
        }
        return titles;
    }
    std::string issueTitle(long row) {
        auto cell = std::dynamic_pointer_cast<QVDetailZongyiBriefCell>(
            page->commentListCell(table(), NSIndexPath(1, row)));
        return cell ? cell->titleLabel->text() : "<none>";
    }
};

TEST_F(PlayPageTable, NothingShowsBeforeTheAlbumThenItsTwoSectionsHeadTheTable) {
    show();
    table().reloadData();
    EXPECT_EQ(table().numberOfSections(), 0);
    holdAlbum(40, 3, 14);
    // This title has 18 characters and makes the header 90 high. The 15-character title set
    // further down brings it to 70, without a reload, as the height is worked out from the model
    // on each call.
    page->detailsModel->title = "一个名字刚好有十六个字的很长很长专辑";
    page->detailsModel->publisher = "出品方";
    page->detailsModel->playCount = "88";
    page->detailsModel->episoNum = "40";
    page->detailsModel->isEnd = "1";
    table().reloadData();
    EXPECT_EQ(table().numberOfSections(), 2);

    auto synopsis = std::dynamic_pointer_cast<QVVideoSynopsisHeaderView>(
        tableDelegate()->viewForHeaderInSection(table(), 0));
    ASSERT_TRUE(synopsis);
    EXPECT_EQ(synopsis->publisherLabel->text(), "发布者: 出品方");
    EXPECT_EQ(synopsis->watchLabel->text(), "88 观看");
    EXPECT_EQ(tableDelegate()->heightForHeaderInSection(table(), 0), 90);
    page->detailsModel->title = "十五个字的专辑名称刚好十五个字";
    EXPECT_EQ(tableDelegate()->heightForHeaderInSection(table(), 0), 70);

    auto episodes = std::dynamic_pointer_cast<QVDetailsEpisodeHeaderView>(
        tableDelegate()->viewForHeaderInSection(table(), 1));
    ASSERT_TRUE(episodes);
    EXPECT_EQ(episodes->episodeButton->titleForState(UIControlStateNormal), "共40集");
    // An unfinished album is labelled by its latest episode instead of its total, and category 4
    // counts in "期" where category 3 counts in "集". The header is requested again after the
    // change.
    page->detailsModel->isEnd = "0";
    page->detailsModel->episoLatest = "38";
    page->detailsModel->categoryId = 4;
    episodes = std::dynamic_pointer_cast<QVDetailsEpisodeHeaderView>(
        tableDelegate()->viewForHeaderInSection(table(), 1));
    EXPECT_EQ(episodes->episodeButton->titleForState(UIControlStateNormal), "更新至38期");
    page->detailsModel->categoryId = 3;
    EXPECT_EQ(tableDelegate()->heightForHeaderInSection(table(), 1), 54);
    EXPECT_EQ(tableDelegate()->heightForFooterInSection(table(), 1), 10);

    // The synopsis opens and closes from its header.
    page->synopsisArray = {"第一行", "第二行"};
    // Two synopsis lines are ready, yet the section has no rows until the button opens it. The row
    // count therefore depends on the open state as well as on the array.
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
    synopsis->openButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(table().numberOfRowsInSection(0), 2);
    EXPECT_TRUE(synopsis->openButton->isSelected());
    synopsis->openButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
}

TEST_F(PlayPageTable, TheGridShowsTheGroupOfSixThatHoldsThePlayingEpisode) {
    show();
    holdAlbum(40, 3, 14);
    EXPECT_EQ(page->commentListRows(1), 1);
    // Groups start at 1, 7, 13 and so on. Episode 14 gives (14 - 1) / 6 = 2 whole groups before
    // it, so its group starts at 2 * 6 + 1 = 13.
    EXPECT_EQ(gridTitles(), (std::vector<std::string>{"13", "14", "15", "16", "17", "18"}));
    page->curIndex = 38;
    // Episode 38 falls in the group that starts at 37, which is cut off at the album's 40
    // episodes.
    EXPECT_EQ(gridTitles(), (std::vector<std::string>{"37", "38", "39", "40"}));
    page->curIndex = 12;
    // The last episode of a group stays in it: (12 - 1) / 6 = 1, so the group is 7 to 12 and not
    // 13 to 18.
    EXPECT_EQ(gridTitles(), (std::vector<std::string>{"7", "8", "9", "10", "11", "12"}));
}

// The grid on screen under the video: a tap on one of its buttons marks that episode alone at once, and
// an episode chosen elsewhere (the next one, a picker's pick) moves the row to its group of six, before any
// reply to the new episode's requests has come.
TEST_F(PlayPageTable, TheGridOnScreenFollowsTheEpisodeChosen) {
    show();
    holdAlbum(40, 3, 14);
    table().reloadData();
    window->layoutIfNeeded();
    // Reads the table's own cell, unlike gridTitles(), and so shows whether the visible row was
    // really updated. It collects the tags of all buttons with the playing image, so a mark left
    // behind on the former episode would show as a second entry.
    auto shownMarks = [&] {
        std::vector<long> marked;
        auto cell = std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(
            table().cellForRowAtIndexPath(NSIndexPath(1, 0)));
        EXPECT_TRUE(cell) << "the grid row is on screen";
        for (long j = 0; cell && j < cell->useItemNum(); ++j) {
            const auto& button = (*cell->buttonArray)[static_cast<std::size_t>(j)];
            auto image = button->backgroundImageForState(UIControlStateNormal);
            if (image && image->name() == "正在播放三角") {
                marked.push_back(button->tag);
            }
        }
        return marked;
    };
    // The row places its buttons from the main queue.
    pass(0.1);
    // Lays out again now that the buttons have been placed. The tap below needs their final
    // frames.
    window->layoutIfNeeded();
    ASSERT_EQ(shownMarks(), std::vector<long>{14});
    auto cell =
        std::dynamic_pointer_cast<QVDetailsTVEpisodeCell>(table().cellForRowAtIndexPath(NSIndexPath(1, 0)));
    ASSERT_TRUE(cell);
    std::shared_ptr<UIButton> sixteen;
    for (const auto& button : *cell->buttonArray) {
        if (button->tag == 16) {
            sixteen = button;
        }
    }
    ASSERT_TRUE(sixteen);
    auto bounds = sixteen->bounds();
    // The button's centre is converted to window coordinates and the tap goes through hit testing.
    // The check that it landed on this very button rules out another view lying over it.
    auto landed = UITouchInjector::tapAt(
        window, sixteen->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, nullptr));
    ASSERT_EQ(landed, sixteen) << (landed ? landed->className() : "nothing");
    EXPECT_EQ(page->curIndex, 16);
    // No time passes between the tap and this check, so the mark has to move within the tap's own
    // handling.
    EXPECT_EQ(shownMarks(), std::vector<long>{16});

    page->halfEpisoChoose(20);
    EXPECT_EQ(gridTitles(), (std::vector<std::string>{"19", "20", "21", "22", "23", "24"}));
    EXPECT_EQ(shownMarks(), std::vector<long>{20});
    // Episode 27 belongs to 25 to 30, another group again. The test does no reload itself: the
    // page must refresh the visible row.
    page->playVideo(27, false);
    EXPECT_EQ(shownMarks(), std::vector<long>{27});
}

TEST_F(PlayPageTable, IssueLinesShowThePairThatHoldsThePlayingIssue) {
    show();
    holdAlbum(9, 4, 5);
    EXPECT_EQ(page->commentListRows(1), 2);
    EXPECT_EQ(issueTitle(0), "第5集");
    EXPECT_EQ(issueTitle(1), "第6集");
    page->curIndex = 6;
    // Issue 6 is the second of the pair 5 and 6, so the lines stay as they were.
    EXPECT_EQ(issueTitle(0), "第5集");
    EXPECT_EQ(issueTitle(1), "第6集");
    page->curIndex = 9;
    // Issue 9 would open a pair with 10, but the album ends at 9. The pair moves back by one, so
    // that two lines still show.
    EXPECT_EQ(issueTitle(0), "第8集");
    EXPECT_EQ(issueTitle(1), "第9集");
    EXPECT_EQ(tableDelegate()->heightForFooterInSection(table(), 1), 0.1);

    // A film of one video shows no line, under a header that takes no room.
    holdAlbum(1, 2, 1);
    EXPECT_EQ(page->commentListRows(1), 0);
    EXPECT_EQ(tableDelegate()->heightForHeaderInSection(table(), 1), 0.1);
}

TEST_F(PlayPageTable, BeforeTheAlbumTheFunctionBarDoesNothingAndAfterItTheCommentButtonMovesTheTable) {
    show();
    page->halfPlayViewFunctionChoose(3);
    page->halfPlayViewFunctionChoose(1);
    EXPECT_FALSE(sawEvent("halfscreen_collection_btn"));
    EXPECT_FALSE(sawEvent("halfscreen_comment"));
    // The ignored tap must not leave the collect button blocked.
    EXPECT_TRUE(page->bottomFunctionView->collectButton->isUserInteractionEnabled());

    holdAlbum(12, 2, 1);
    auto& entries = page->commentList->commentContentArray;
    auto placeholder = std::make_shared<QVCommentContentRequest_Comments>();
    // Comments share their index with the table's sections. The first two entries stand in for the
    // synopsis and episode sections, so the first real comment is section 2.
    entries = {placeholder, placeholder};
    for (int i = 0; i < 12; ++i) {
        auto comment = std::make_shared<QVCommentContentRequest_Comments>();
        comment->typeKey = 0;
        comment->textKey = "评论" + std::to_string(i);
        comment->layersKey = std::vector<QVCommentPtr>{};
        entries.push_back(comment);
    }
    table().reloadData();
    table().layoutIfNeeded();
    double commentsTop = table().rectForSection(2).origin.y;
    // If the comments began at 0, the last check would pass without the table having moved.
    ASSERT_GT(commentsTop, 0);
    page->halfPlayViewFunctionChoose(1);
    EXPECT_TRUE(sawEvent("halfscreen_comment"));
    // The scroll runs on the manual clock, so time must pass before the offset is compared.
    pass(1);
    EXPECT_DOUBLE_EQ(table().contentOffset().y, commentsTop);
}

TEST_F(PlayPageTable, ARefusedMicrophoneAsksToOpenTheSettings) {
    show();
    auto host = std::dynamic_pointer_cast<QVPlayerCommentHost>(tableDelegate());
    ASSERT_TRUE(host);
    host->jumpToAppSetting();
    auto alert = std::dynamic_pointer_cast<UIAlertView>(AlertRegistry::topAlert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, QVPlayerCommentHost::kMicrophoneRefusedText);
    EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"取消", "去开启"}));
    // Counts are compared before and after, so only what this alert's buttons do is measured:
    // button 0 opens nothing, button 1 opens exactly one URL.
    auto opened = UIApplication::sharedApplication().openedURLs().size();
    alert->pressAlertButton(0);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), opened);
    host->jumpToAppSetting();
    alert = std::dynamic_pointer_cast<UIAlertView>(AlertRegistry::topAlert());
    ASSERT_TRUE(alert);
    alert->pressAlertButton(1);
    ASSERT_EQ(UIApplication::sharedApplication().openedURLs().size(), opened + 1);
    // rfind with position 0 can match only at the start, so this checks the URL's prefix and
    // leaves the rest open.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back().rfind("prefs:root=", 0), 0u);
}

}  // namespace
