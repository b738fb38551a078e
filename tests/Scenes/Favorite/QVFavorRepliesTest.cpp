// The favourites list page and the favourite-album ids read from replies of the user service.
#include <gtest/gtest.h>

#include "Scenes/Favorite/QVFavorReplies.h"

namespace {

TEST(FavorReplies, ListEntriesTakeTheirKindCategoryAndDay) {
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
    EXPECT_EQ(page->items[1].contentType, QVFeedItemContentType::Video);
    EXPECT_EQ(page->items[1].categoryId, 1);
    EXPECT_EQ(page->items[1].date, "");
    EXPECT_EQ(page->items[2].contentType, QVFeedItemContentType::Album);
    EXPECT_EQ(page->items[2].date, "");
    for (const auto& item : page->items) {
        EXPECT_TRUE(item.isFinished);
    }
    EXPECT_FALSE(favorListPage("[1]"));
    EXPECT_FALSE(favorListPage("not json"));
}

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

}  // namespace
