/*
 * Drives the statistics manager in two ways: most tests read the records, page chain and waiting
 * feed cards it keeps in memory, and the last one sends reports to a local collector and compares
 * the queries that arrive. Page views and clicks move a chain of current and previous page, which
 * later records quote as "pageid" and "ref". The manager and MobClick are shared by the whole
 * process, so both are reset before each test. Ids, ranks and references that are not known are
 * written as "-".
 */
#include "Scenes/Stat/QVStatManager.h"

#include <gtest/gtest.h>

#include "App/API/Models/QVFeedItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/vendor/UMeng.h"
#include "tests/Scenes/Stat/StatCollector.h"

namespace {

// An empty video leaves the card's list of videos empty. Id and video are given apart so that two
// cards with different ids can share one video.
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

// Names come in the order they were begun, repeats included; records of other kinds are passed
// over.
std::vector<std::string> pagesBegun() {
    std::vector<std::string> begun;
    for (const auto& record : MobClick::state().records) {
        if (record.kind == "page begin") {
            begun.push_back(record.name);
        }
    }
    return begun;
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

// Each field is first moved off its starting value, so a reset that misses one shows up. The
// starting values are not all zero: lastVideoState returns to 3, hasSearchResult to -1 and the
// texts to "-".
TEST_F(StatManager, APlayResetLeavesThePageChainBucketAndLiveIdAlone) {
    auto& s = stat();
    EXPECT_EQ(s.liveId, "-");
    EXPECT_EQ(s.bucket, "-");
    EXPECT_EQ(s.pageFlag, "0");
    EXPECT_EQ(s.hasSearchResult, -1);
    EXPECT_EQ(s.lastVideoState, 3);
    EXPECT_TRUE(s.isRecommendUpload);
    s.pageviewStart("00S002002", "r", "3");
    s.isMJRefresh = true;
    s.beginTime = 5;
    s.videoUrlStr = "http://v";
    s.vtype = "hls";
    s.retryTimes = 2;
    s.videoTime = 90;
    s.lastVideoState = 99;
    s.bufferTimes = 4;
    s.hasSearchResult = 1;
    s.playDuration = 61;
    s.bucket = "b1";
    s.playTimes = 3;
    s.liveId = "4_1001";
    s.resetStates();
    EXPECT_FALSE(s.isMJRefresh);
    EXPECT_EQ(s.beginTime, 0);
    EXPECT_EQ(s.videoUrlStr, "-");
    EXPECT_EQ(s.vtype, "-");
    EXPECT_EQ(s.retryTimes, 0);
    EXPECT_EQ(s.videoTime, 0);
    EXPECT_EQ(s.lastVideoState, 3);
    EXPECT_EQ(s.bufferTimes, 0);
    EXPECT_EQ(s.hasSearchResult, -1);
    EXPECT_EQ(s.playDuration, 0);
    EXPECT_EQ(s.bucket, "b1");
    EXPECT_EQ(s.playTimes, 3);
    EXPECT_EQ(s.liveId, "4_1001");
    // The page view made before the reset is still current. It was the first one, so there is no
    // previous page and oldPageId is "-".
    EXPECT_EQ(s.curPageId, "00S002002");
    EXPECT_EQ(s.oldPageId, "-");
}

// Cards are matched by their video, not by their id: "a again" carries va and is dropped. Each
// call also replaces the waiting list, while the videos already taken stay remembered, so the last
// batch of a and b leaves it empty.
TEST_F(StatManager, EachFeedVideoIsWaitingForTheExposureReportOnce) {
    auto a = card("a", "va");
    auto b = card("b", "vb");
    stat().addRecommendItems({a, b, card("a again", "va")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"a", "b"}));
    // Here b is already known and c is new. A card without a video is still taken, but the second
    // one with the same id is not.
    stat().addRecommendItems({b, card("c", "vc"), card("no video", ""), card("no video", "")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"c", "no video"}));
    stat().addRecommendItems({a, b});
    EXPECT_TRUE(stat().itemsRecommend.empty());
}

// Records are numbered from 0 to kept + 4, five more than fit. Numbers 0 to 4 fall off the front,
// which leaves "5" as the oldest and kept + 4 as the newest.
TEST_F(StatManager, OnlyTheMostRecentRecordsAreKept) {
    const auto kept = QVStatManager::kKeptRecords;
    // A page record for the tracker goes nowhere, so no report is left waiting for a later test's collector.
    for (std::size_t i = 0; i < kept + 5; ++i) {
        stat().sendStat({{"n", std::to_string(i)}}, QVStatManager::kRecordPageClick, true);
    }
    ASSERT_EQ(stat().records.size(), kept);
    EXPECT_EQ(stat().records.front().value("n"), "5");
    EXPECT_EQ(stat().records.back().value("n"), std::to_string(kept + 4));
}

TEST_F(StatManager, PageClickCarriesThePageChainRankAndTheGivenPairsOnTop) {
    stat().pageviewStart("00S002001", "r0", "3");
    // The given pairs win over the manager's own: the record says seid "mine", though reid still
    // becomes "r1". A rank of -1 means none and is written as "-".
    stat().pageviewClick("00S002001_1_7", -1, "r1", {{"aid", "a"}, {"seid", "mine"}});
    ASSERT_EQ(stat().records.back().type, QVStatManager::kRecordPageClick);
    // A reference into the record list, so it is read to the end before the next click adds
    // another record.
    const auto& click = stat().records.back();
    EXPECT_EQ(click.value("pageid"), "00S002001_1_7");
    EXPECT_EQ(click.value("ref"), "00S002001");
    EXPECT_EQ(click.value("rank"), "-");
    EXPECT_EQ(click.value("seid"), "mine");
    EXPECT_EQ(click.value("aid"), "a");
    EXPECT_EQ(stat().reid, "r1");
    // A second click on the same page does not shift the chain, so ref is still 00S002001 and not
    // the page itself.
    stat().pageviewClick("00S002001_1_7", 4, "r2", {});
    EXPECT_EQ(stat().records.back().value("rank"), "4");
    EXPECT_EQ(stat().records.back().value("ref"), "00S002001");
}

// The second view makes 00S002001 current and pushes 00S002001_3 back to previous. The
// recommendation record quotes the previous page as its ref and the given reid as its seid.
TEST_F(StatManager, RecommendationRecordHasReferenceAndReid) {
    stat().pageviewStart("00S002001_3", "r0", "3");
    stat().pageviewStart("00S002001", "r0", "3");
    stat().logRecommend("r5", {{"aid", "a,b"}});
    const auto& record = stat().records.back();
    EXPECT_EQ(record.type, QVStatManager::kRecordRecommend);
    EXPECT_EQ(record.pairs, (QVStatPairs{{"ref", "00S002001_3"}, {"seid", "r5"}, {"aid", "a,b"}}));
}

// Four views begin only two analytics pages. The lookup gives Mob_recmand for both 00S002001_1_5
// and 00S002007_1, yet that name is begun once, so a name from the lookup does not by itself mean
// that a view begins a page.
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

// Unlike addRecommendItems, this call takes a card even if its video was seen before, but only the
// first two: a returns and c is cut off. Both taken videos are remembered, which is why the next
// batch of b and c keeps c alone. A shorter list gives fewer cards and an empty one clears the
// waiting list.
TEST_F(StatManager, TheFirstTwoCardsAreAddedInTheirOrderWhetherReportedOrNot) {
    stat().addRecommendItems({card("a", "va")});
    stat().addFirstRecommendItems({card("a", "va"), card("b", "vb"), card("c", "vc")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"a", "b"}));
    stat().addRecommendItems({card("b", "vb"), card("c", "vc")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"c"}));
    stat().addFirstRecommendItems({card("d", "vd")});
    EXPECT_EQ(ids(stat().itemsRecommend), (std::vector<std::string>{"d"}));
    stat().addFirstRecommendItems({});
    EXPECT_TRUE(stat().itemsRecommend.empty());
}

TEST_F(StatManager, ThePageViewFromTheBackgroundReportsTheCurrentPageWithoutMovingTheChain) {
    stat().pageviewStart("00S002002", "r0", "3");
    stat().pageviewStart("00S002003_1", "r1", "3");
    // Clears the page beginnings of the two set-up views, so that the last check sees only the one
    // from the background. The manager's own chain is untouched.
    MobClick::reset();
    // flagFromBg is a marker passed in place of a page id. The record names the page that was
    // already current, with its ref, and the marker itself never enters the chain.
    stat().pageviewStart(stat().flagFromBg, "-", "1");
    const auto& record = stat().records.back();
    EXPECT_EQ(record.pairs,
              (QVStatPairs{{"pageid", "00S002003_1"}, {"ref", "00S002002"}, {"seid", "-"}, {"acode", "1"}}));
    EXPECT_EQ(stat().curPageId, "00S002003_1");
    EXPECT_EQ(stat().oldPageId, "00S002002");
    EXPECT_EQ(stat().flagFromBg, "fromBackground");
    EXPECT_EQ(pagesBegun(), (std::vector<std::string>{"Mob_recmand"}));
}

// Viewing the current page again adds a record and begins the analytics page again, but the chain
// does not move: ref stays "-" in both records and never becomes the page's own id.
TEST_F(StatManager, EveryPageViewBeginsItsAnalyticsPageAndTheSamePageKeepsTheChain) {
    EXPECT_EQ(stat().curPageId, "-");
    stat().pageviewStart("00S002002", "r", "3");
    stat().pageviewStart("00S002002", "r", "3");
    EXPECT_EQ(pagesBegun(), (std::vector<std::string>{"Mob_rank", "Mob_rank"}));
    ASSERT_EQ(stat().records.size(), 2u);
    for (const auto& record : stat().records) {
        EXPECT_EQ(record.value("pageid"), "00S002002");
        EXPECT_EQ(record.value("ref"), "-");
    }
    // A click on another page makes it current; the old page's next view moves the chain back.
    stat().pageviewClick("00S002002_1", 2, "r", {{"pageid", "mine"}});
    EXPECT_EQ(stat().records.back().value("pageid"), "mine");
    EXPECT_EQ(stat().curPageId, "00S002002_1");
    stat().pageviewStart("00S002002", "r", "3");
    EXPECT_EQ(stat().records.back().value("pageid"), "00S002002");
    EXPECT_EQ(stat().records.back().value("ref"), "00S002002_1");
}

// The two id lookups treat unknown numbers differently: a channel outside the table gives "-",
// while station 5 falls back to station 0's id. The suffix is not the number either: station 1 is
// _3 and channel 1 is _2.
TEST_F(StatManager, PageIdsOfChannelsAndLiveStationsAndTheirAnalyticsNames) {
    const std::pair<std::int64_t, const char*> channels[] = {
        {0, "00S002001"},   {1, "00S002001_2"}, {2, "00S002001_1"},
        {3, "00S002001_3"}, {4, "00S002001_4"}, {16, "00S002001_8"},
        {5, "-"},           {-1, "-"},          {8, "-"}};
    for (const auto& [channel, page] : channels) {
        EXPECT_EQ(QVStatManager::getPageId(channel), page) << channel;
    }
    const std::pair<std::int64_t, const char*> stations[] = {{0, "00S002004_1"}, {1, "00S002004_3"},
                                                             {2, "00S002004_2"}, {3, "00S002004_4"},
                                                             {4, "00S002004_5"}, {5, "00S002004_1"}};
    for (const auto& [station, page] : stations) {
        EXPECT_EQ(QVStatManager::getLiveStationPageId(station), page) << station;
    }
    // Matching is exact, case included: "00s002002" with a small s misses Mob_rank. Ids that match
    // nothing, such as the background marker, get Mob_recmand.
    const std::pair<const char*, const char*> names[] = {
        {"00S002002", "Mob_rank"},          {"00s002002", "Mob_recmand"},
        {"00S002003", "Mob_topic"},         {"00S002000_2", "Mob_interest"},
        {"00S0020018_1", "Mob_about_us"},   {"00S002004_2", "Mob_recmand"},
        {"00S002005", "Mob_recmand"},       {"00S002001_1_5", "Mob_recmand"},
        {"fromBackground", "Mob_recmand"},  {"00S002007_1", "Mob_recmand"},
        {"00S0020017_1", "Mob_downloading"}};
    for (const auto& [page, name] : names) {
        EXPECT_EQ(QVStatManager::getMobPageName(page), name) << page;
    }
    EXPECT_EQ(QVStatManager::getIdx(0, 5), 5);
    EXPECT_EQ(QVStatManager::getIdx(1, 2), 5);
    EXPECT_EQ(QVStatManager::getIdx(2, 0), 2);

    // Station 1 goes through the same table to 00S002004_3. No page has been viewed since SetUp,
    // so ref is "-".
    stat().uploadLivePageExplosure(1);
    EXPECT_EQ(stat().records.back().pairs,
              (QVStatPairs{{"pageid", "00S002004_3"}, {"ref", "-"}, {"seid", "-"}, {"acode", "3"}}));
}

// The manager's dispatches as the statistics server receives them, on a collector of the test's own.
class StatManagerOnTheWire : public StatManager {
  protected:
    void SetUp() override {
        // The base reset has to come first, since this override replaces it. The host is
        // redirected only once the collector has started.
        StatManager::SetUp();
        ASSERT_TRUE(collector.start(0));
        savedHost = stat_test::pointStatHostAt(collector);
    }
    // The API object is shared and outlives the collector, which goes away with the fixture.
    // Without this, later reports would still be sent to the collector's address.
    void TearDown() override { TovikAPI::sharedInstance()._hosts->stat = savedHost; }

    // The next record to arrive, once `count` have.
    stat_test::QueryPairs received(std::size_t count) {
        bool arrived =
            RunLoop::main().runUntil([&] { return stat_test::collected(collector).size() >= count; }, 60);
        EXPECT_TRUE(arrived) << "record " << count;
        auto records = stat_test::collected(collector);
        return records.size() >= count ? records[count - 1] : stat_test::QueryPairs{};
    }

    DevServer collector;
    std::string savedHost;
};

TEST_F(StatManagerOnTheWire, EachReportIsOneRequestWithItsRecordsKeys) {
    // The report is held as a function so that nothing is sent while the table is built. fields is
    // a reference to a shared list, and values names only the pairs worth checking, not the whole
    // record.
    struct Case {
        std::function<void()> report;
        const std::vector<std::string>& fields;
        std::vector<std::string> extra;
        std::map<std::string, std::string> values;
    };
    auto& s = stat();
    // Only the page view has an extra key, acode, on top of its field list. Fields that nobody
    // supplied still go out as "-", such as area in the click, pos in the search and br in the
    // environment record.
    const Case cases[] = {
        {[&] { s.pageviewStart("00S002002", "r1", "3"); },
         stat_test::kExposureFields,
         {"acode"},
         {{"type", "action"}, {"pageid", "00S002002"}, {"ref", "-"}, {"seid", "r1"}, {"acode", "3"}}},
        {[&] {
             s.pageviewClick("00S002002", 4, "r2", {{"ranklist_id", "9"}});
         },
         stat_test::kClickFields,
         {},
         {{"acode", "0"}, {"rank", "4"}, {"ranklist_id", "9"}, {"seid", "r2"}, {"area", "-"}}},
        {[&] {
             s.logRecommend("r3", {{"aid", "a1,a2"}});
         },
         stat_test::kClickFields,
         {},
         {{"acode", "4"}, {"aid", "a1,a2"}, {"seid", "r3"}, {"ref", "-"}, {"pageid", "-"}}},
        {[&] {
             s.logPlay("r4", {{"ac", "init"}, {"vid", "v1"}, {"vlen", "120"}});
         },
         stat_test::kPlayFields,
         {},
         {{"type", "play"}, {"ac", "init"}, {"vid", "v1"}, {"seid", "r4"}, {"pageid", "-"}}},
        {[&] {
             s.logQuery({{"kw", "tea"}, {"sa", "0"}});
         },
         stat_test::kQueryFields,
         {},
         {{"type", "search"}, {"kw", "tea"}, {"sa", "0"}, {"pos", "-"}}},
        {[&] { s.sendStat({}, QVStatManager::kRecordEnvironment, false); },
         stat_test::kEnvirFields,
         {},
         {{"type", "env"}, {"br", "-"}}},
        {[&] {
             s.logError({{"errcode", "a0408"}, {"nt", "4G"}});
         },
         stat_test::kErrorFields,
         {},
         {{"errcode", "a0408"}, {"nt", "4G"}, {"errType", "pl"}}},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        // Tracker dispatches never reach the statistics server.
        s.sendStat({{"ac", "init"}}, 8, true);
        c.report();
        auto record = received(++count);
        EXPECT_EQ(stat_test::sentKeys(record), stat_test::expectedKeys(c.fields, c.extra)) << count;
        auto sent = stat_test::asMap(record);
        EXPECT_EQ(sent["ver"], "1.0");
        for (const auto& [key, value] : c.values) {
            EXPECT_EQ(sent[key], value) << count << " " << key;
        }
    }
    // Seven reports and seven tracker dispatches must leave seven requests. This catches a report
    // that sent more than one.
    EXPECT_EQ(stat_test::collected(collector).size(), count);
}

}  // namespace
