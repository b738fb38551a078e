/*
 * Writes the five stored entity classes through a real store file and reads them back, mostly
 * after closing and reopening it, so that the checks see what reached the file and not objects
 * still in memory. The fixture opens the store before a test and closes it afterwards; rows are
 * made in the default context, are usually written with saveAndWait, and are then found by finder,
 * predicate or attribute. Several tests are about history ids: whole matches only, wildcards,
 * quotes, line breaks and ill-formed UTF-8.
 */
#include <gtest/gtest.h>

#include "App/API/Models/DownloadItem.h"
#include "App/API/Models/FeedbackItem.h"
#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/OrderItem.h"
#include "App/API/Models/UsedResolutionItem.h"
#include "App/API/QVMapper.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

const char* kStore = "CoreDataDB.sqlite";

class StoreEntitiesTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so context() is used only with a
    // store that opened; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kStore)); }
    void TearDown() override { CoreDataStack::cleanUp(); }

    // Asks for the default context on each call instead of keeping it, because reopen() tears the
    // stack down and sets it up again. Take it anew after a reopen().
    ManagedObjectContext& context() { return *CoreDataStack::defaultContext(); }

    // Closes the store and opens it again, as a new process would.
    void reopen() {
        // There is no save of its own here: a test that changes rows through the context calls
        // saveAndWait first.
        CoreDataStack::cleanUp();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kStore));
    }

    // Gives equal records for equal arguments, so a test can build the expected record a second
    // time after reopening and compare it with what was read.
    static QVHistoryItem history(const std::string& id, std::vector<std::string> gvids) {
        QVHistoryItem item;
        item.id = id;
        item.title = "title of " + id;
        // The half second is exact in binary, so the date can be compared with == and a lost
        // fraction would show.
        item.recordDate = qvDateFromSeconds(1500000000.5);
        for (const auto& gvid : gvids) {
            auto video = std::make_shared<QVPlayableItem>();
            video->id = gvid;
            item.videos.push_back(video);
        }
        return item;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the store is
    // opened and closed within its lifetime.
    testing_support::TempHome home_;
};

TEST_F(StoreEntitiesTest, AllFiveEntitiesPersistAcrossReopening) {
    auto historyRow = context().create<HistoryItem>();
    historyRow->setHistory(history("a1", {"v1", "v2"}));

    auto download = context().create<DownloadItem>();
    download->setAid("a1");
    download->setVid("v1");
    download->setOrder("2");
    download->setStatus(static_cast<std::int64_t>(QVDownloadItemStatus::Finished));
    download->setStartTime(qvDateFromSeconds(1600000000.25));
    download->setWatchFlag(true);
    download->setPlayTime(33.5);
    // Larger than 32 bits can hold (4,294,967,295 at most), so a narrowed column or setter would
    // change it.
    download->setTotalBytes(5'000'000'000ULL);
    // Also decides fetcherItemPriority, which this test never sets but expects as 5 below.
    download->setResolutionLevel(4);

    QVFeedbackItem feedback;
    feedback.userRaw = 1;
    feedback.message = "你好";
    feedback.timeStamp = qvDateFromSeconds(1700000000.75);
    ASSERT_TRUE(FeedbackItem::store(context(), feedback));

    QVUsedResolution resolution;
    resolution.aid = "a1";
    resolution.curResolution = 3;
    resolution.levelSuper = 1;
    context().create<UsedResolutionItem>()->setResolution(resolution);

    QVLiveItem live;
    live.id = "p7";
    live.title = "news";
    context().create<OrderItem>()->setLiveItem(live);
    ASSERT_TRUE(context().saveAndWait());

    // The objects made above belong to the closed stack; from here on only rows fetched again are
    // looked at.
    reopen();

    auto histories = context().findAll<HistoryItem>();
    ASSERT_EQ(histories.size(), 1u);
    ASSERT_TRUE(histories[0]->history());
    EXPECT_EQ(*histories[0]->history(), history("a1", {"v1", "v2"}));

    auto downloads = context().findAll<DownloadItem>();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0]->vid(), "v1");
    EXPECT_EQ(downloads[0]->order(), "2");
    // The raw number of QVDownloadItemStatus::Finished, spelt out so that a renumbered enum, which
    // would misread rows already stored, fails here.
    EXPECT_EQ(downloads[0]->status(), 4);
    EXPECT_EQ(downloads[0]->startTime(), qvDateFromSeconds(1600000000.25));
    EXPECT_TRUE(downloads[0]->watchFlag());
    EXPECT_EQ(downloads[0]->playTime(), 33.5);
    EXPECT_EQ(downloads[0]->totalBytes(), 5'000'000'000ULL);
    EXPECT_EQ(downloads[0]->fetcherItemPriority(), 5);

    auto feedbacks = context().findAll<FeedbackItem>();
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_EQ(feedbacks[0]->timeStamp(), feedback.timeStamp);
    ASSERT_TRUE(feedbacks[0]->feedback());
    EXPECT_EQ(*feedbacks[0]->feedback(), feedback);

    auto used = UsedResolutionItem::findByAid(context(), "a1");
    ASSERT_TRUE(used);
    EXPECT_EQ(used->resolution(), resolution);
    // An aid without a row gives a null result, not an empty row.
    EXPECT_FALSE(UsedResolutionItem::findByAid(context(), "a2"));

    // The test handed over only the live item, so setLiveItem must have filled the id column that
    // this predicate searches.
    auto orders = context().findAll<OrderItem>(Predicate::equals("id", "p7"));
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_TRUE(orders[0]->liveItem());
    EXPECT_EQ(*orders[0]->liveItem(), live);

    // The file is a plain SQLite database that the command-line tool reads.
    auto sqlite3 = testing_support::findTool("sqlite3");
    // Comes last so that the checks above have already run where the tool is missing.
    if (sqlite3.empty()) {
        SKIP_FOR_MISSING_TOOL() << "sqlite3 is not installed";
    }
    std::string out;
    auto file = CoreDataStack::storeFile(kStore).string();
    ASSERT_EQ(
        testing_support::runCommand(
            sqlite3 + " '" + file +
                "' \"SELECT (SELECT count(*) FROM HistoryItem) || (SELECT count(*) FROM DownloadItem) || "
                "(SELECT count(*) FROM FeedbackItem) || (SELECT count(*) FROM UsedResolutionItem) || "
                "(SELECT count(*) FROM OrderItem); "
                "SELECT aid || '/' || fetcherItemPriority FROM DownloadItem;\"",
            &out),
        0);
    // The first query joins five counts of 1 into 11111; the second joins aid a1 and priority 5
    // into a1/5. It also pins the table and column names, which are those of the entities and
    // their attributes.
    EXPECT_EQ(out, "11111\na1/5\n");
}

TEST_F(StoreEntitiesTest, HistoryLookupsMatchWholeIdsOnly) {
    // Ids that start with one another (a1 and a10, v1 and v10) catch prefix matches; those with %,
    // _ and a quote catch ids that are taken as SQL patterns or break out of a quoted text.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"a1", {"v1", "v10"}}, {"a%", {"v%"}}, {"a'1", {"v'1"}}, {"ab", {"v_1"}}, {"a10", {"x"}}};
    for (const auto& [id, gvids] : rows) {
        context().create<HistoryItem>()->setHistory(history(id, gvids));
    }
    ASSERT_TRUE(context().saveAndWait());
    reopen();

    // Reduces found rows to their record ids. A hit by video is thus also named by the record that
    // holds the video.
    auto ids = [](const std::vector<std::shared_ptr<HistoryItem>>& found) {
        std::vector<std::string> out;
        for (const auto& row : found) {
            out.push_back(row->history()->id);
        }
        return out;
    };
    // One search text goes through both lookups, and a hit in one must be a miss in the other:
    // "v1" gives nothing by record and a1 by video.
    struct Case {
        std::string search;
        std::vector<std::string> byRecord;
        std::vector<std::string> byVideo;
    };
    // As a LIKE pattern "v_" would match v1 and "%" would match everything; both must find
    // nothing. "1\nv10" would hit record a1 if its video ids were searched as one text joined by
    // line breaks, without regard to where an id begins. An empty search finds nothing either.
    const Case cases[] = {
        {"a1", {"a1"}, {}},   {"v1", {}, {"a1"}},  {"v10", {}, {"a1"}}, {"%", {}, {}},
        {"a%", {"a%"}, {}},   {"v%", {}, {"a%"}},  {"'", {}, {}},       {"v'1", {}, {"a'1"}},
        {"a'1", {"a'1"}, {}}, {"v_1", {}, {"ab"}}, {"v_", {}, {}},      {"1\nv10", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(HistoryItem::findByRecordID(context(), c.search)), c.byRecord) << c.search;
        EXPECT_EQ(ids(HistoryItem::findByVideoID(context(), c.search)), c.byVideo) << c.search;
    }
}

// Ids from outside may be ill-formed UTF-8: the row is found again by the id the record was made with and by
// the id read back from the row, after the store has been closed and opened again.
TEST_F(StoreEntitiesTest, HistoryLookupsFindIdsThatAreNotUTF8) {
    // The 1 is appended separately because \xff1 in one literal would be read as a single escape
    // that is too large for a char.
    const std::string album = std::string("a\xff") + "1";
    // The first two bytes of a three-byte sequence, cut off before the third.
    const std::string video = "v\xe4\xbd";
    context().create<HistoryItem>()->setHistory(history(album, {"v0", video}));
    // \xc3 needs a continuation byte and "(" is none. The record id is empty, so this row is
    // looked up by its video only.
    context().create<HistoryItem>()->setHistory(history("", {"s\xc3("}));
    ASSERT_TRUE(context().saveAndWait());
    reopen();

    auto byAlbum = HistoryItem::findByRecordID(context(), album);
    ASSERT_EQ(byAlbum.size(), 1u);
    auto readBack = byAlbum[0]->history();
    // The size is checked before videos[1], the ill-formed id, is used below; videos[0] is the
    // plain "v0".
    ASSERT_TRUE(readBack && readBack->videos.size() == 2);
    EXPECT_EQ(HistoryItem::findByRecordID(context(), readBack->id).size(), 1u);
    EXPECT_EQ(HistoryItem::findByVideoID(context(), video).size(), 1u);
    EXPECT_EQ(HistoryItem::findByVideoID(context(), readBack->videos[1]->id).size(), 1u);
    EXPECT_EQ(HistoryItem::findByVideoID(context(), "s\xc3(").size(), 1u);
    // Well-formed ids are still matched whole.
    EXPECT_TRUE(HistoryItem::findByRecordID(context(), "a").empty());
    // "v" is what would be left of the video id if its broken bytes were simply dropped, so this
    // shows that they still count in the comparison.
    EXPECT_TRUE(HistoryItem::findByVideoID(context(), "v").empty());
}

// A row written from its record fills the id columns itself: they must be what its JSON text gives.
TEST_F(StoreEntitiesTest, HistoryColumnsFromTheRecordAreThoseOfItsText) {
    // Ids that contain a line break, plus a null video between the two real ones: both could make
    // the columns filled from the record differ from those filled from the text.
    auto withGap = history("a\n1", {"v\n1", "v2"});
    withGap.videos.insert(withGap.videos.begin() + 1, nullptr);
    const QVHistoryItem cases[] = {
        history("a1", {"v1", "v2"}),
        history("", {"s1"}),
        history("a\xff", {"v\xe4\xbd", "v\xc3("}),
        history("a2", {}),
        withGap,
    };
    for (const auto& item : cases) {
        auto fromRecord = context().create<HistoryItem>();
        fromRecord->setHistory(item);
        auto fromText = context().create<HistoryItem>();
        // The second row takes the very text the first one wrote, so the two differ only in how
        // their id columns were filled. Both are read straight from the context, with no save
        // needed.
        fromText->setJsonPresentation(fromRecord->jsonPresentation());
        for (const char* column : {"recordID", "videoIDs"}) {
            EXPECT_EQ(fromRecord->value(column), fromText->value(column)) << column << " of " << item.id;
        }
    }
}

TEST_F(StoreEntitiesTest, HistoryLookupDoesNotDependOnJsonSpacing) {
    auto item = history("a1", {"v1"});
    // The text is set directly, not through setHistory, so the id columns can come only from the
    // text, whatever its layout.
    context().create<HistoryItem>()->setJsonPresentation(QVMapper<QVHistoryItem>::toJSONString(item, true));
    ASSERT_TRUE(context().saveAndWait());
    reopen();
    EXPECT_EQ(HistoryItem::findByRecordID(context(), "a1").size(), 1u);
    EXPECT_EQ(HistoryItem::findByVideoID(context(), "v1").size(), 1u);
}

// Text from outside may hold broken UTF-8: the record is still stored whole, with the broken bytes
// replaced, and found again by its id.
TEST_F(StoreEntitiesTest, ModelsWithBrokenUTF8AreStoredWithTheirIds) {
    // U+FFFD, the Unicode replacement character, in UTF-8.
    const std::string replaced = "\xEF\xBF\xBD";
    auto record = history("a1", {"v1"});
    record.title = std::string("bad\xff");
    context().create<HistoryItem>()->setHistory(record);

    QVLiveItem live;
    live.id = "p8";
    live.title = std::string("cut\xe4\xbd");
    context().create<OrderItem>()->setLiveItem(live);

    QVFeedbackItem feedback;
    feedback.typeId = 5;
    feedback.message = std::string("\xc3(");
    ASSERT_TRUE(FeedbackItem::store(context(), feedback));
    ASSERT_TRUE(context().saveAndWait());
    reopen();

    auto histories = HistoryItem::findByRecordID(context(), "a1");
    ASSERT_EQ(histories.size(), 1u);
    ASSERT_TRUE(histories[0]->history());
    EXPECT_EQ(histories[0]->history()->title, "bad" + replaced);
    EXPECT_EQ(HistoryItem::findByVideoID(context(), "v1").size(), 1u);

    auto order = context().findFirstByAttribute<OrderItem>("id", "p8");
    ASSERT_TRUE(order && order->liveItem());
    EXPECT_EQ(order->liveItem()->id, "p8");
    // The two bytes of the cut sequence become one replacement character, not two.
    EXPECT_EQ(order->liveItem()->title, "cut" + replaced);

    // The row's id is the typeId of the feedback, here 5.
    auto stored = context().findFirstByAttribute<FeedbackItem>("id", std::int64_t{5});
    ASSERT_TRUE(stored && stored->feedback());
    EXPECT_EQ(stored->feedback()->typeId, 5);
    // Only \xc3 is replaced; the bracket after it is a valid character and stays.
    EXPECT_EQ(stored->feedback()->message, replaced + "(");
}

TEST_F(StoreEntitiesTest, FeedbackWithoutTimeStampIsKeptOncePerType) {
    QVFeedbackItem first;
    first.typeId = 3;
    first.message = "first";
    QVFeedbackItem second = first;
    second.message = "second";
    // Both items have typeId 3 and no time stamp, so the second call must give back the row of the
    // first and leave its message as "first".
    auto a = FeedbackItem::store(context(), first);
    auto b = FeedbackItem::store(context(), second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);

    QVFeedbackItem other;
    other.typeId = 4;
    ASSERT_TRUE(FeedbackItem::store(context(), other));
    // No saveAndWait stands between store() and this reopening, yet both rows are expected
    // afterwards.
    reopen();
    // Sorted by id, so that type 3 is rows[0] and type 4 is rows[1].
    auto rows = context().findAll<FeedbackItem>(std::nullopt, SortDescriptor{"id"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id(), 3);
    EXPECT_EQ(rows[0]->feedback()->message, "first");
    EXPECT_EQ(rows[1]->id(), 4);

    EXPECT_TRUE(context().truncateAll<FeedbackItem>());
    // Saved and reopened again to show that the removal reached the file and not just the context.
    ASSERT_TRUE(context().saveAndWait());
    reopen();
    EXPECT_TRUE(context().findAll<FeedbackItem>().empty());
}

TEST_F(StoreEntitiesTest, DownloadPriorityFollowsTheChosenLevel) {
    struct Case {
        std::optional<std::int64_t> level;
        std::int64_t priority;
    };
    // The priority is the level plus one, and 0 without a level, so level 0 (priority 1) stays
    // distinct from no level at all.
    const Case cases[] = {{std::nullopt, 0}, {0, 1}, {4, 5}};
    for (const auto& c : cases) {
        auto item = context().create<DownloadItem>();
        // The vid serves as the key for finding the row again. No case uses level -1, so "level-1"
        // can stand for the missing level.
        item->setVid("level" + std::to_string(c.level.value_or(-1)));
        item->setResolutionLevel(c.level);
    }
    ASSERT_TRUE(context().saveAndWait());
    reopen();
    for (const auto& c : cases) {
        auto item = context().findFirstByAttribute<DownloadItem>(
            "vid", "level" + std::to_string(c.level.value_or(-1)));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->fetcherItemPriority(), c.priority);
        // A missing level must come back as missing, not as 0.
        EXPECT_EQ(item->resolutionLevel(), c.level);
    }
}

TEST_F(StoreEntitiesTest, UnremindedOrdersAreFoundByTheirFlag) {
    for (const char* id : {"p1", "p2", "p3"}) {
        auto order = context().create<OrderItem>();
        order->setId(id);
        // The flag is written for every order, so p1 and p3 hold an explicit false.
        order->setReminded(std::string(id) == "p2");
    }
    ASSERT_TRUE(context().saveAndWait());
    reopen();

    std::vector<std::string> unreminded;
    for (const auto& order : context().findAll<OrderItem>(Predicate::isFalse("reminded"))) {
        unreminded.push_back(order->id());
    }
    EXPECT_EQ(unreminded, (std::vector<std::string>{"p1", "p3"}));
}

}  // namespace
