// The feedback chat's store on a real SQLite file: the conversation in time order, one cached question list
// per type, and clearing both.
#include <gtest/gtest.h>

#include "App/API/Models/FeedbackItem.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/QVMapper.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Builds a user message for the store. Leaving out the seconds gives an item without a time stamp,
// which together with the type decides where the store puts it.
std::shared_ptr<QVFeedbackItem> chatItem(std::optional<double> seconds, std::optional<std::int64_t> typeId,
                                         const std::string& text) {
    auto item = std::make_shared<QVFeedbackItem>();
    if (seconds) {
        item->timeStamp = qvDateFromSeconds(*seconds);
    }
    item->typeId = typeId;
    item->message = text;
    item->userRaw = 1;
    return item;
}

// Opens a store on disk for each test and turns the store's asynchronous calls into waits, so that
// a test can save and then read on the next line.
class FeedbackStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("FeedbackStore.sqlite"));
        // The store is a named file, so rows may already be there when it opens.
        removeAll();
    }
    void TearDown() override { CoreDataStack::cleanUp(); }
    void save(const std::vector<std::shared_ptr<QVFeedbackItem>>& items) {
        // Empty means the callback has not come yet, which keeps a failed save, false, apart from
        // one still running.
        std::optional<bool> ok;
        QVFeedbackItemStore::saveToDB(items, [&](bool success) { ok = success; });
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return ok.has_value(); }));
        EXPECT_TRUE(*ok);
    }
    void removeAll() {
        std::optional<bool> ok;
        QVFeedbackItemStore::removeAll([&](bool success) { ok = success; });
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return ok.has_value(); }));
    }
    // Counts the rows of all users, whereas loadHistory returns those of the current user. The
    // test with two accounts depends on this difference.
    std::size_t rows() { return CoreDataStack::defaultContext()->findAll<FeedbackItem>().size(); }
    std::size_t cacheRows() {
        return CoreDataStack::defaultContext()->findAll<QuestionFeedbackItem>().size();
    }
};

TEST_F(FeedbackStoreTest, ListsGoToTheCacheOncePerTypeAndStampedItemsToTheHistory) {
    // Both items have a type and no time, so they are question lists for the cache. The first one
    // saved for type 4 stays, against a rival in the same batch and against a later batch.
    save({chatItem(std::nullopt, 4, "first list"), chatItem(std::nullopt, 4, "second list")});
    save({chatItem(std::nullopt, 4, "third list")});
    EXPECT_EQ(cacheRows(), 1u);
    EXPECT_EQ(QVFeedbackItemStore::cachedQuestionList(4)->message, "first list");
    EXPECT_EQ(rows(), 0u);

    // A time stamp sends an item to the history even when it has a type, and an untimed item of
    // type 0 goes there as well. All three therefore become history rows and the cache stays at
    // one.
    save({chatItem(30, 4, "opened list"), chatItem(std::nullopt, 0, "no stamp, no type"),
          chatItem(10, {}, "hi")});
    EXPECT_EQ(rows(), 3u);
    EXPECT_EQ(cacheRows(), 1u);
    auto history = QVFeedbackItemStore::loadHistory();
    ASSERT_EQ(history.size(), 3u);
    // The item without a time sorts first, then 10, then 30, although they were saved as 30, none,
    // 10.
    EXPECT_EQ(history[0]->message, "no stamp, no type");
    EXPECT_EQ(history[1]->message, "hi");
    EXPECT_EQ(history[2]->message, "opened list");
    EXPECT_FALSE(QVFeedbackItemStore::cachedQuestionList(9));

    // An empty batch must still report success, otherwise the wait in save would run out.
    save({});
    EXPECT_EQ(rows(), 3u);
    removeAll();
    EXPECT_EQ(rows(), 0u);
    EXPECT_EQ(cacheRows(), 0u);
}

TEST_F(FeedbackStoreTest, PresentationOfAMessageHasOnlyItsKeys) {
    auto item = chatItem(12.5, {}, "hello");
    auto json = nlohmann::json::parse(QVFeedbackItemStore::jsonPresentation(*item));
    // The type was left unset, so it has no key here; the time is written in seconds, fraction
    // included.
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json["user"], 1);
    EXPECT_EQ(json["message"], "hello");
    EXPECT_EQ(json["timeStamp"], 12.5);
}

TEST_F(FeedbackStoreTest, RowsThatDoNotMapAreLeftOut) {
    auto context = CoreDataStack::defaultContext();
    // Created directly in the context, because saveToDB writes its own JSON and could not produce
    // an unreadable row.
    auto bad = context->create<FeedbackItem>();
    bad->setJsonPresentation("not json");
    bad->setTimeStamp(qvDateFromSeconds(1));
    // Of the logged-out user, who reads it with everything else of theirs.
    bad->setValue("owner", std::string());
    ASSERT_TRUE(context->saveAndWait());
    save({chatItem(2, {}, "ok")});
    auto history = QVFeedbackItemStore::loadHistory();
    // The unreadable row is skipped and loading goes on to the good one, which has the later time.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->message, "ok");
}

TEST_F(FeedbackStoreTest, AnItemSavedAgainKeepsOneRowAndEachUserHasTheirOwnConversation) {
    QVUserSession::storeText(R"({"token":"t1","userId":1})");
    // The editors' replies arrive again with each visit to the settings.
    save({chatItem(10, {}, "reply"), chatItem(20, {}, "second reply")});
    save({chatItem(10, {}, "reply"), chatItem(20, {}, "second reply")});
    // The text matches an earlier item but the time differs, so it counts as a new item: times 10,
    // 20 and 30 make three rows.
    save({chatItem(30, {}, "reply")});
    EXPECT_EQ(rows(), 3u);
    EXPECT_EQ(QVFeedbackItemStore::loadHistory().size(), 3u);

    QVUserSession::storeText(R"({"token":"t2","userId":2})");
    EXPECT_TRUE(QVFeedbackItemStore::loadHistory().empty()) << "a second account sees nothing of the first";
    save({chatItem(10, {}, "reply")});
    EXPECT_EQ(rows(), 4u) << "the same item is the second user's own row";
    removeAll();
    // Four rows less the second user's one leaves the first user's three, which the next login
    // finds again.
    EXPECT_EQ(rows(), 3u) << "clearing takes only the user's own conversation";

    QVUserSession::storeText(R"({"token":"t1","userId":1})");
    auto history = QVFeedbackItemStore::loadHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0]->message, "reply");
    EXPECT_EQ(history[1]->message, "second reply");
    QVUserSession::clear();
    EXPECT_TRUE(QVFeedbackItemStore::loadHistory().empty()) << "logged out, nobody's conversation shows";
}

}  // namespace
