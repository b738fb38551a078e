#include "Scenes/Stat/QVStatManager.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVFeedItem.h"
#include "platform/vendor/UMeng.h"

namespace {

std::shared_ptr<QVFeedItem> card(const std::string& id, const std::string& video) {
    auto item = std::make_shared<QVFeedItem>();
    item->id = id;
    if (!video.empty()) {
        auto playable = std::make_shared<QVPlayableItem>();
        playable->id = video;
        item->videos.push_back(playable);
    }
    return item;
}

std::vector<std::string> ids(const std::vector<std::shared_ptr<QVFeedItem>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.push_back(item->id);
    }
    return out;
}

class StatManager : public ::testing::Test {
  protected:
    void SetUp() override {
        stat().reset();
        MobClick::reset();
    }
    QVStatManager& stat() { return QVStatManager::defaultStat(); }
};

TEST_F(StatManager, EachFeedVideoIsWaitingForTheExposureReportOnce) {
    auto a = card("a", "va");
    auto b = card("b", "vb");
    stat().addRecommendItems({a, b, card("a again", "va")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"a", "b"}));
    stat().addRecommendItems({b, card("c", "vc"), card("no video", ""), card("no video", "")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"c", "no video"}));
    stat().addRecommendItems({a, b});
    EXPECT_TRUE(stat().itemsRecommend.empty());
}

TEST_F(StatManager, ResetKeepsTheFirstTwoCardsSecondInFrontAndCountsThemReported) {
    stat().resetRecommendItems({card("a", "va"), card("b", "vb"), card("c", "vc")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"b", "a"}));
    stat().addRecommendItems({card("a", "va"), card("c", "vc")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"c"}));
    stat().resetRecommendItems({card("d", "vd")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"d"}));
    stat().resetRecommendItems({});
    EXPECT_TRUE(stat().itemsRecommend.empty());
}

TEST_F(StatManager, OnlyTheMostRecentRecordsAreKept) {
    const auto kept = QVStatManager::kKeptRecords;
    for (std::size_t i = 0; i < kept + 5; ++i) {
        stat().sendStat({{"n", std::to_string(i)}}, QVStatManager::kRecordPageClick, false);
    }
    ASSERT_EQ(stat().records.size(), kept);
    EXPECT_EQ(stat().records.front().value("n"), "5");
    EXPECT_EQ(stat().records.back().value("n"), std::to_string(kept + 4));
}

TEST_F(StatManager, PageClickCarriesThePageChainRankAndTheGivenPairsOnTop) {
    stat().pageviewStart("00S002001", "r0", "3");
    stat().pageviewClick("00S002001_1_7", -1, "r1", {{"aid", "a"}, {"seid", "mine"}});
    ASSERT_EQ(stat().records.back().type, QVStatManager::kRecordPageClick);
    const auto& click = stat().records.back();
    EXPECT_EQ(click.value("pageid"), "00S002001_1_7");
    EXPECT_EQ(click.value("ref"), "00S002001");
    EXPECT_EQ(click.value("rank"), "-");
    EXPECT_EQ(click.value("seid"), "mine");
    EXPECT_EQ(click.value("aid"), "a");
    EXPECT_EQ(stat().reid, "r1");
    stat().pageviewClick("00S002001_1_7", 4, "r2", {});
    EXPECT_EQ(stat().records.back().value("rank"), "4");
    EXPECT_EQ(stat().records.back().value("ref"), "00S002001");
}

TEST_F(StatManager, RecommendationRecordHasReferenceAndReid) {
    stat().pageviewStart("00S002001_3", "r0", "3");
    stat().pageviewStart("00S002001", "r0", "3");
    stat().logRecommend("r5", {{"aid", "a,b"}});
    const auto& record = stat().records.back();
    EXPECT_EQ(record.type, QVStatManager::kRecordRecommend);
    EXPECT_EQ(record.pairs, (QVStatPairs{{"ref", "00S002001_3"}, {"seid", "r5"}, {"aid", "a,b"}}));
}

TEST_F(StatManager, PageViewsBeginTheAnalyticsPageByItsName) {
    stat().pageviewStart("00S002001", "r", "1");
    stat().pageviewStart("00S002001_1", "r", "3");
    stat().pageviewStart("00S002001_1_5", "r", "3");
    stat().pageviewStart("00S002007_1", "r", "3");
    std::vector<std::string> begun;
    for (const auto& record : MobClick::state().records) {
        if (record.kind == "page begin") {
            begun.push_back(record.name);
        }
    }
    EXPECT_EQ(begun, (std::vector<std::string>{"Mob_movie", "Mob_recmand"}));
    EXPECT_EQ(QVStatManager::getMobPageName("00S002009"), "Mob_full_play");
    EXPECT_EQ(QVStatManager::getMobPageName("00S002001_8"), "Mob_record");
}

}  // namespace
