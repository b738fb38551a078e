// How a play-history record reads in the list: its identity, title and progress caption.
#include <gtest/gtest.h>

#include "App/API/QVMapper.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "Scenes/History/QVHistoryRow.h"

namespace {

std::shared_ptr<QVPlayableItem> recordVideo(const std::string& id, const std::string& title = {}) {
    auto video = std::make_shared<QVPlayableItem>();
    video->id = id;
    video->title = title;
    return video;
}

TEST(HistoryRecord, EmptyJsonGivesDefaultsAndWritesNoDate) {
    auto item = QVMapper<QVHistoryItem>::fromJSONString("{}");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->contentType, QVHistoryItemContentType::Album);
    EXPECT_EQ(item->playEpisode, 1);
    EXPECT_TRUE(item->videos.empty());
    EXPECT_EQ(QVMapper<QVHistoryItem>::toJSONString(*item).find("record_date"), std::string::npos);
    EXPECT_EQ(historyItemId(*item), "_");
    EXPECT_EQ(historyVideoId(*item), "");
}

TEST(HistoryRecord, IdentityUsesTheChosenEpisodeOrTheFirst) {
    QVHistoryItem item;
    item.id = "a9";
    item.videos = {recordVideo("v1"), recordVideo("v2"), recordVideo("v3")};
    struct Case {
        std::int64_t playEpisode;
        const char* expected;
    };
    for (const Case& c :
         {Case{2, "v2_a9"}, Case{3, "v3_a9"}, Case{5, "v1_a9"}, Case{0, "v1_a9"}, Case{-1, "v1_a9"}}) {
        item.playEpisode = c.playEpisode;
        EXPECT_EQ(historyItemId(item), c.expected) << c.playEpisode;
    }
    item.id.clear();
    item.playEpisode = 1;
    EXPECT_EQ(historyItemId(item), "v1_");
}

TEST(HistoryRecord, IdentityCandidatesCoverEveryUnderscore) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(historyItemIdCandidates("v1"), (Pairs{{"v1", ""}}));
    EXPECT_EQ(historyItemIdCandidates("v1_"), (Pairs{{"v1", ""}}));
    EXPECT_EQ(historyItemIdCandidates("v_1_a"), (Pairs{{"v", "1_a"}, {"v_1", "a"}}));
}

TEST(HistoryRecord, RowIdentitiesSplitBackIntoTheirIds) {
    struct Case {
        const char* videoId;
        const char* albumId;
        const char* rowId;
    };
    for (const auto& c :
         {Case{"v1", "a1", "v1_a1"}, Case{"v1", "", "v1_"}, Case{"v_2", "a_1", "v\\_2_a_1"},
          Case{"v_2_a", "1", "v\\_2\\_a_1"}, Case{"v\\", "_", "v\\\\__"}, Case{"", "a", "_a"}}) {
        SCOPED_TRACE(c.rowId);
        QVHistoryItem item;
        item.id = c.albumId;
        auto video = std::make_shared<QVPlayableItem>();
        video->id = c.videoId;
        item.videos.push_back(video);
        EXPECT_EQ(historyRowId(item), c.rowId);
        EXPECT_EQ(historyRowIdParts(c.rowId), (std::pair<std::string, std::string>{c.videoId, c.albumId}));
    }
    EXPECT_EQ(historyRowIdParts("v1"), (std::pair<std::string, std::string>{"v1", ""}));
}

TEST(HistoryRecord, DisplayTitleByKindAndChannel) {
    struct Case {
        QVHistoryItemContentType type;
        const char* channel;
        const char* title;
        const char* firstVideo;
        const char* expected;
    };
    const auto album = QVHistoryItemContentType::Album;
    const auto video = QVHistoryItemContentType::Video;
    for (const Case& c : {
             Case{album, "4", "快乐大本营", "快乐大本营 第3期", "快乐大本营 第3期"},
             Case{album, "16", "新闻", "早间播报", "新闻 早间播报"},
             Case{album, "+4", "", "早间播报", " 早间播报"},
             Case{album, "2", "长歌", "第5集", "第5集"},
             Case{album, "4x", "长歌", "第5集", "第5集"},
             Case{album, "", "长歌", "第5集", "第5集"},
             Case{video, "4", "短片", "别的", "短片"},
         }) {
        QVHistoryItem item;
        item.contentType = c.type;
        item.channelId = c.channel;
        item.title = c.title;
        item.videos = {recordVideo("v", c.firstVideo)};
        EXPECT_EQ(historyDisplayTitle(item), c.expected) << c.channel << " " << c.title;
    }
}

TEST(HistoryRecord, ProgressCaption) {
    struct Case {
        std::int64_t duration;
        double playTime;
        const char* expected;
    };
    for (const Case& c : {
             Case{1200, 1199.5, "已看完"},
             Case{1200, 1198.0, "上次观看到19分58秒"},
             Case{0, 30, "观看还不足1分钟"},
             Case{0, 90, "上次观看到 1分30秒"},
             Case{0, 60.0, "观看还不足1分钟"},
             Case{0, 125, "上次观看到 2分 5秒"},
             Case{0, 119.6, "上次观看到 1分60秒"},
             Case{100, 101.4, "已看完"},
         }) {
        QVHistoryItem item;
        item.duration = c.duration;
        item.playTime = c.playTime;
        EXPECT_EQ(historyProgressCaption(item), c.expected) << c.duration << " " << c.playTime;
    }
}

TEST(HistoryRecord, ARowHasOnlyItsLeftCaptionAndNoNewMark) {
    QVHistoryRow row(std::make_shared<QVHistoryItem>());
    EXPECT_EQ(row.itemLeftText(), "观看还不足1分钟");
    EXPECT_EQ(row.itemDescription(), std::nullopt);
    EXPECT_EQ(row.itemRightText(), std::nullopt);
    EXPECT_FALSE(row.itemNewFlag());
}

}  // namespace
