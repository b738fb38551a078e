/*
 * Checks a search result row: what it displays, which statistics record a tap adds and which
 * screen the tap opens. The fixture opens a test page world and puts session values into the
 * shared search state, from where they reach the records and the player's parameters. Tests tap
 * through bgButton and then read the shared statistics manager or the top of the navigation stack.
 * The two tests about opening a screen also set up a named Core Data store and clean it up at the
 * end. The last test covers the header views alone.
 */
#include <gtest/gtest.h>

#include "App/API/Models/HistoryItem.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/Search/QVSearchResultCell.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/Scenes/Search/SearchTestPage.h"

namespace {

class SearchResultCell : public ::testing::Test {
  protected:
    void SetUp() override {
        world.open();
        auto& rows = *QVSearchResultState::shared().searchResultModel;
        // This value comes back as seid, both in the page click record and in the player's
        // parameters; bucket comes back in the player's parameters.
        rows.reid = "reid-7";
        rows.bucket = "3";
        cell = QVSearchResultCell::create(QVSearchResultCell::kReuseIdentifier);
    }
    void TearDown() override { world.close(); }

    // A row as the list shows it: "a130" of category 2 with one video.
    static std::shared_ptr<QVSearchResultItem> resultRow(std::int64_t index, bool hasResult) {
        auto item = std::make_shared<QVSearchResultItem>();
        item->id = "a130";
        item->title = "\x01长歌\x02 第2部";
        item->categoryId = 2;
        item->categoryName = "独播";
        item->contentType = 1;
        item->source = "orvu";
        item->playCount = "1000";
        item->videos.push_back(std::make_shared<QVSearchResultItemVideos>(
            QVSearchResultItemVideos{"a130_v001", "长歌 第1集", "http://127.0.0.1:1/dev/page/h5-a130"}));
        item->index = index;
        item->hasResult = hasResult;
        return item;
    }

    search_test::SearchPageWorld world;
    std::shared_ptr<QVSearchResultCell> cell;
};

TEST_F(SearchResultCell, ShowsTheItemInAFixedEightyFourPointRow) {
    cell->setDataItem(resultRow(0, true));
    EXPECT_EQ(cell->categoryView->category(), "独播");
    EXPECT_EQ(cell->watchCountLabel->text(), "1000");
    EXPECT_EQ(cell->titleLabel->attributedText().string(), "\x01长歌\x02 第2部");
    EXPECT_EQ(cell->titleLabel->numberOfLines(), 2);
    // A null item leaves the row showing its earlier contents, so the watch count is still 1000.
    cell->setDataItem(nullptr);
    EXPECT_EQ(cell->watchCountLabel->text(), "1000");
    // The frame is 200 points high, but the fitted height must not follow it.
    cell->setFrame({0, 0, 375, 200});
    auto fitted = cell->contentView()->systemLayoutSizeFittingSize({375, 0});
    EXPECT_DOUBLE_EQ(fitted.height, 84);
}

TEST_F(SearchResultCell, ATapSendsExactlyTheRecordOfItsKind) {
    QVStatManager::defaultStat().keyWord = "长 歌&[2].";
    cell->setDataItem(resultRow(3, true));
    cell->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // A reference to the live list: clearing it further down makes a size of 1 mean one record for
    // the second tap.
    auto& records = QVStatManager::defaultStat().records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 4);
    EXPECT_EQ(records[0].value("sa"), "1");
    // Joins the item id, its first video's id and the category with underscores, then three
    // dashes. The video id a130_v001 has an underscore of its own, so splitting this text gives
    // seven parts for six values.
    EXPECT_EQ(records[0].value("extend"), "a130_a130_v001_2_-_-_-");
    // The blanks and & are escaped, while the brackets and the full stop stay as they are.
    EXPECT_EQ(records[0].value("kw"), "%E9%95%BF%20%E6%AD%8C%26[2].");
    // The row's index goes out unchanged in both fields, without a shift to counting from one.
    EXPECT_EQ(records[0].value("pn"), "3");
    EXPECT_EQ(records[0].value("pos"), "3");

    records.clear();
    // With hasResult false the same tap adds a page click record instead, with the index as its
    // rank.
    cell->setDataItem(resultRow(0, false));
    cell->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, QVStatManager::kRecordPageClick);
    EXPECT_EQ(records[0].value("pageid"), "00S002007_1");
    EXPECT_EQ(records[0].value("rank"), "0");
    EXPECT_EQ(records[0].value("seid"), "reid-7");
    EXPECT_EQ(records[0].value("aid"), "a130");
    EXPECT_EQ(records[0].value("cid"), "2");
    EXPECT_EQ(records[0].value("vid"), "a130_v001");
}

TEST_F(SearchResultCell, WithTheNativePlayerOnATapPushesThePlayerScreen) {
    // This setting picks the route: with it on, the tap opens the native player. The web page test
    // below does not set it.
    UserDefaults::standardUserDefaults()->setBool(true, AppDelegate::QVACCompleteKey);
    CoreDataStack::setupWithStoreNamed("SearchCellPlayer.sqlite");
    bool posted = false;
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        QVSearchResultCell::kWebViewNotification, {}, [&](const Notification&) { posted = true; });
    cell->setDataItem(resultRow(1, true));
    cell->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto player = std::dynamic_pointer_cast<QVPlayerViewController>(world.navigation->topViewController());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->parameterData.has_value());
    const auto& data = *player->parameterData;
    EXPECT_EQ(data.refPageId, "00S002007");
    EXPECT_EQ(data.seid, "reid-7");
    EXPECT_EQ(data.bucket, "3");
    EXPECT_EQ(data.gaid, "a130");
    EXPECT_EQ(data.gvid, "a130_v001");
    EXPECT_EQ(data.cid, 2);
    EXPECT_EQ(data.type, QVFeedItemContentType::Album);
    EXPECT_FALSE(posted);
    // On this route the tap leaves no history record in the store, whereas the web route below
    // writes one.
    EXPECT_TRUE(HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), "a130").empty());
    NotificationCenter::defaultCenter().removeObserver(token);
    // Pop the pushed screen first, so that it is off the stack before the store is cleaned up.
    world.navigation->popToRootViewControllerAnimated(false);
    CoreDataStack::cleanUp();
}

TEST_F(SearchResultCell, WithTheNativePlayerOffATapOpensTheWebPageAndWritesOneHistoryRecord) {
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("SearchCellWeb.sqlite"));
    cell->setDataItem(resultRow(0, true));
    cell->bgButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto web = std::dynamic_pointer_cast<QVWebViewController>(world.navigation->topViewController());
    ASSERT_NE(web, nullptr);
    // The highlight marks are still in the title handed to the web screen; they are not stripped
    // on the way.
    EXPECT_EQ(web->title(), "\x01长歌\x02 第2部");
    EXPECT_EQ(web->url, "http://127.0.0.1:1/dev/page/h5-a130");
    auto rows = HistoryItem::findByRecordID(*CoreDataStack::defaultContext(), "a130");
    ASSERT_EQ(rows.size(), 1u);
    auto record = rows[0]->history();
    EXPECT_EQ(record->playEpisode, 1);
    EXPECT_EQ(record->episodeNum, 1);
    EXPECT_EQ(record->label, "独播");
    // The row's numeric category 2 is kept as text in the history record.
    EXPECT_EQ(record->channelId, "2");
    ASSERT_EQ(record->videos.size(), 1u);
    EXPECT_EQ(record->videos[0]->id, "a130_v001");
    world.navigation->popToRootViewControllerAnimated(false);
    CoreDataStack::cleanUp();
}

TEST_F(SearchResultCell, HeadersWriteTheirSentences) {
    auto none = QVSearchResultHeaderNoResultView::create("noResult");
    // The label stays empty until setIsIllegal is called, so even the ordinary sentence needs a
    // call with false.
    EXPECT_EQ(none->noResultLabel->text(), "");
    none->setIsIllegal(true);
    EXPECT_EQ(none->noResultLabel->text(),
              "根据相关法律法规和政策规定 部分结果未予显示。让小编给您推荐些片子吧");
    none->setIsIllegal(false);
    EXPECT_EQ(none->noResultLabel->text(), "很抱歉，未找到相关视频");
    auto adjusted = QVSearchResultHeaderAdjustView::create("adjust");
    // Before any keys are set the sentence is already there, with nothing in its two gaps.
    EXPECT_EQ(adjusted->promptLabel->text(), "已为您智能转到，继续搜索？");
    // The keys appear in reverse order: the second, 长歌, fills the first gap and the first, 长哥,
    // fills the one before the question mark.
    adjusted->setKeys(QVSearchResultHeaderAdjustView::Keys{"长哥", "长歌"});
    EXPECT_EQ(adjusted->promptLabel->text(), "已为您智能转到长歌，继续搜索长哥？");
}

}  // namespace
