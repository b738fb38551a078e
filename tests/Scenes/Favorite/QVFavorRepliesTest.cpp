// The favourites list page and the favourite-album ids read from replies of the user service.
#include <gtest/gtest.h>

#include "App/API/QVMapper.h"
#include "Scenes/Favorite/QVFavorReplies.h"

namespace {

// The three entries cover a full record, one with nothing but an id, and one with a kind out of
// range and a time that is not a number.
TEST(FavorReplies, ListEntriesTakeTheirKindCategoryAndDay) {
    // create_time is text holding milliseconds, and the second argument is the time zone's offset
    // in seconds, here 28800 for +08:00.
    auto page = favorListPage(R"({"code":"0","data_count":3,"items":[
        {"id":"f1","gvid":"v1","title":"长歌","category_id":2,"image":"i.jpg","content_type":1,
         "create_time":"1765929600000","source":"orvu","url":"http://p/1"},
        {"id":"f2"},
        {"id":"f3","content_type":9,"create_time":"soon"}]})",
                              8 * 3600);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, "0");
    EXPECT_EQ(page->data_count, 3);
    ASSERT_EQ(page->items.size(), 3u);
    const auto& first = page->items[0];
    EXPECT_EQ(first.favorId, "f1");
    EXPECT_EQ(first.vid, "v1");
    EXPECT_EQ(first.categoryId, 2);
    EXPECT_EQ(first.contentType, QVFeedItemContentType::Album);
    EXPECT_EQ(first.pageUrl, "http://p/1");
    EXPECT_EQ(first.source, "orvu");
    // 2025-12-17 00:00 UTC is 08:00 the same day at +08:00.
    EXPECT_EQ(first.date, "2025-12-17");
    // A missing kind and an unknown kind do not fall back alike: without content_type the entry is
    // a Video, with 9 it is an Album. A missing category becomes 1, and a missing or unreadable
    // time gives an empty date rather than dropping the entry.
    EXPECT_EQ(page->items[1].contentType, QVFeedItemContentType::Video);
    EXPECT_EQ(page->items[1].categoryId, 1);
    EXPECT_EQ(page->items[1].date, "");
    EXPECT_EQ(page->items[2].contentType, QVFeedItemContentType::Album);
    EXPECT_EQ(page->items[2].date, "");
    // None of the entries says whether it is finished, so this is the default.
    for (const auto& item : page->items) {
        EXPECT_EQ(item.isFinished, 1);
    }
    // Valid JSON that is not an object gives no page, just as unreadable text does.
    EXPECT_FALSE(favorListPage("[1]"));
    EXPECT_FALSE(favorListPage("not json"));
}

// The status is compared as text, so the number 200 is refused even though the ids are there. A
// "200" reply without "aids" is still a success with an empty list, which callers can tell from
// none.
TEST(FavorReplies, AlbumIdsNeedTheTextStatus200) {
    auto ids = favorAlbumIds(R"({"status":"200","aids":["a1","a2"]})");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->aidItems, (std::vector<std::string>{"a1", "a2"}));
    auto empty = favorAlbumIds(R"({"status":"200"})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->aidItems.empty());
    EXPECT_FALSE(favorAlbumIds(R"({"status":200,"aids":["a1"]})"));
    EXPECT_FALSE(favorAlbumIds(R"({"status":"500","aids":["a1"]})"));
    EXPECT_FALSE(favorAlbumIds("oops"));
}

// These are the defaults of the plain mapping. They differ from those of the list page, where an
// entry without kind and category becomes a Video of category 1 instead of an Album of category 0.
TEST(FavorRecord, ABlankRecordIsAFinishedSingleEpisodeAlbumWithAnEmptyCaption) {
    auto blank = QVMapper<QVFavorItem>::fromJSONString("{}");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->source, "default");
    EXPECT_EQ(blank->isFinished, 1);
    EXPECT_EQ(blank->numEpisodes, 1);
    EXPECT_EQ(blank->categoryId, 0);
    EXPECT_EQ(blank->contentType, QVFeedItemContentType::Album);
    QVFavorRow row(*blank);
    // The row's id is the favourite's id, an underscore and the number of the kind: an empty id
    // and Album, which is 1, give "_1".
    EXPECT_EQ(row.itemId(), "_1");
    EXPECT_EQ(row.itemLeftText(), "") << "category 0 gives the empty caption, not none";
    EXPECT_FALSE(row.itemNewFlag());
    EXPECT_EQ(row.itemDescription(), std::nullopt);
    EXPECT_EQ(row.itemRightText(), std::nullopt);
}

TEST(FavorRecord, TheCaptionFollowsKindCategoryAndFinishedFlag) {
    struct Case {
        QVFeedItemContentType kind;
        std::int64_t category;
        std::int64_t finished;
        std::optional<std::string> caption;
    };
    // A finished album counts numEpisodes, here 40, and an unfinished one shows
    // latestEpisodeTitle, here "35". Categories 1 and 3 count in 集, 4 and 16 in 期. An album of
    // category -1 has an empty caption, while videos and topics have none at all.
    const Case cases[] = {
        {QVFeedItemContentType::Album, 1, 1, "共40集（已完结）"},
        {QVFeedItemContentType::Album, 3, 0, "更新至35集"},
        {QVFeedItemContentType::Album, 16, 0, "更新至35期"},
        {QVFeedItemContentType::Album, 4, 1, "共40期（已完结）"},
        // Only 1 is finished.
        {QVFeedItemContentType::Album, 1, 2, "更新至35集"},
        {QVFeedItemContentType::Album, -1, 1, ""},
        {QVFeedItemContentType::Video, 1, 1, std::nullopt},
        {QVFeedItemContentType::Subject, 16, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        QVFavorItem record;
        record.contentType = c.kind;
        record.categoryId = c.category;
        record.isFinished = c.finished;
        record.numEpisodes = 40;
        record.latestEpisodeTitle = "35";
        // Names the failing row by kind, category and finished flag, since all rows share one
        // assertion.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.category) + " " +
                     std::to_string(c.finished));
        EXPECT_EQ(QVFavorRow(record).itemLeftText(), c.caption);
    }
}

// Starts with two records that share id and kind, then changes the kind alone, then the id alone.
// Code that compares favourites therefore cannot notice a changed title or date.
TEST(FavorRecord, RecordsAreEqualByIdAndKindAlone) {
    QVFavorItem album;
    album.favorId = "123";
    album.title = "长歌";
    album.numEpisodes = 40;
    QVFavorItem other;
    other.favorId = "123";
    other.title = "另一个";
    other.isFinished = 0;
    other.date = "2016-01-01";
    EXPECT_EQ(album, other) << "every field but the id and kind differs";
    other.contentType = QVFeedItemContentType::Video;
    EXPECT_NE(album, other) << "123_1 against 123_2";
    other.contentType = QVFeedItemContentType::Album;
    other.favorId = "1234";
    EXPECT_NE(album, other);
}

}  // namespace
