// The message centre's store on a real SQLite file, filled from the devserver's message list: one row per
// distinct message however often the list is fetched, and each account sees only its own messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "App/API/Models/BaseMsg.h"
#include "App/API/Models/MsgListResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVMapper.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Message/UserMsgRequest.h"
#include "Scenes/Message/UserMsgStore.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

// Makes the given account the current one, replacing whoever was logged in, so a test can also
// switch accounts halfway. The token is built from the id, 1001 giving "mtok1001", which lets a
// test tell from a request's query whose token was sent.
void msgStoreLogIn(std::int64_t userId) {
    auto user = std::make_shared<QVUserinfoModel>();
    user->userId = userId;
    user->token = "mtok" + std::to_string(userId);
    GlobalSingleton::setupUserinfo(user);
}

// A local time of today (or `daysBack` days earlier) as a reply's milliseconds.
double msgLocalMillis(int hour, int minute, int daysBack = 0) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // On the first of a month this gives day 0 or less. That is allowed, because mktime carries it
    // back into the month before: day 0 of March becomes the last day of February.
    parts.tm_mday -= daysBack;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = 0;
    // A negative value makes mktime work out whether daylight saving holds on the day asked for.
    // Keeping today's flag could move an earlier day's time by an hour across a clock change.
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts)) * 1000.0;
}

// Builds the message through the JSON mapper, as a reply's messages are, instead of setting fields
// by hand. Without a time the key is left out altogether, which is not the same as sending 0 or
// null.
std::shared_ptr<BaseMsg> msgAt(const std::string& title, std::optional<double> millis) {
    nlohmann::json item{{"type", 3}, {"title", title}, {"content", "c"}, {"vid", "v1"}};
    if (millis) {
        item["time"] = *millis;
    }
    return QVMapper<BaseMsg>::fromObject(item);
}

class MessageStoreTest : public ::testing::Test {
  protected:
    // Rows left under the same store name would upset the counts, so the table is emptied and that
    // is saved before anyone logs in. ASSERT_TRUE returns early if the store cannot be opened, so
    // the context is not used then.
    void SetUp() override {
        detail_test::useDetailBundle();
        detail_test::server().clearOverrides();
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed("MessageStore.sqlite"));
        CoreDataStack::defaultContext()->truncateAll<UseMsg>();
        CoreDataStack::defaultContext()->saveAndWait();
        msgStoreLogIn(1001);
    }
    void TearDown() override {
        GlobalSingleton::setupUserinfo(nullptr);
        CoreDataStack::cleanUp();
    }
    // Turns the asynchronous request into a plain call by running the main loop until the reply
    // handler has run. The pointer form of any_cast gives null for another type instead of
    // throwing, so a reply that carries no message list comes back as a null pointer, which
    // callers must expect.
    std::shared_ptr<MsgListResponse> fetchList() {
        auto request = std::make_shared<UserMsgRequest>();
        std::shared_ptr<MsgListResponse> model;
        bool done = false;
        request->startRequest([&](const std::any& reply, std::shared_ptr<Error>) {
            if (auto typed = std::any_cast<std::shared_ptr<MsgListResponse>>(&reply)) {
                model = *typed;
            }
            done = true;
        });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
        return model;
    }
    // Returns after the store has reported completion, so a read that follows sees the new rows.
    // The ASSERT leaves just this helper when the wait fails; the calling test carries on.
    void save(const std::vector<std::shared_ptr<BaseMsg>>& items) {
        bool done = false;
        UserMsgStore::saveWebData(items, [&] { done = true; });
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    }
};

TEST_F(MessageStoreTest, RefetchingTheListKeepsOneRowPerMessage) {
    auto list = fetchList();
    ASSERT_TRUE(list && list->feeds);
    ASSERT_EQ(list->feeds->size(), 4u);
    auto request = detail_test::server().requestsFor("/tovik/getfeed");
    ASSERT_FALSE(request.empty());
    auto query = detail_test::decodeQuery(request.back().query);
    EXPECT_EQ(query["isall"], "1");
    EXPECT_EQ(query["token"], "mtok1001");

    save(*list->feeds);
    // The second fetch yields new objects with the same contents, so the store has to recognise a
    // message by what it holds and not by its pointer.
    save(*fetchList()->feeds);
    auto stored = UserMsgStore::getAllLocalData();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0]->title(), "小鱼 回复 了我") << "newest first";
    EXPECT_EQ(stored[2]->type(), 4);
    EXPECT_EQ(stored[2]->desc(), "您的评论因含有剧透未通过审核");
    EXPECT_EQ(stored[1]->descSeconds(), 4);
    EXPECT_EQ(stored[0]->aid(), "a88");

    // Reading the file with a separate tool shows that four rows were really written. Counting
    // through the store alone could not tell that from eight rows with the duplicates dropped on
    // reading.
    auto sqlite = testing_support::findTool("sqlite3");
    ASSERT_FALSE(sqlite.empty()) << "sqlite3 is not installed";
    std::string rows;
    ASSERT_EQ(
        testing_support::runCommand(sqlite + " '" + CoreDataStack::storeFile("MessageStore.sqlite").string() +
                                        "' 'SELECT count(*) FROM UseMsg;'",
                                    &rows),
        0);
    EXPECT_EQ(rows, "4\n");
}

TEST_F(MessageStoreTest, ASecondAccountNeverSeesTheFirstOnesMessages) {
    save(*fetchList()->feeds);
    ASSERT_EQ(UserMsgStore::getAllLocalData().size(), 4u);
    // The first account's four rows stay in the table while the second is logged in, so the empty
    // result comes from choosing rows by owner.
    msgStoreLogIn(2002);
    EXPECT_TRUE(UserMsgStore::getAllLocalData().empty());
    save({msgAt("only mine", msgLocalMillis(8, 0))});
    ASSERT_EQ(UserMsgStore::getAllLocalData().size(), 1u);

    bool done = false;
    UserMsgStore::deleteAllData([&] { done = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    EXPECT_TRUE(UserMsgStore::getAllLocalData().empty());
    msgStoreLogIn(1001);
    EXPECT_EQ(UserMsgStore::getAllLocalData().size(), 4u) << "deleting all is per account";
    GlobalSingleton::setupUserinfo(nullptr);
    EXPECT_TRUE(UserMsgStore::getAllLocalData().empty());
}

TEST_F(MessageStoreTest, GroupsByLocalDayNewestFirstAndLeavesOutUntimed) {
    // The stored list has all five messages, but "c" has no time and lands in no group. Today's
    // group is a (10:00), b (9:00), e (00:10), and d stands alone under yesterday.
    save({msgAt("a", msgLocalMillis(10, 0)), msgAt("b", msgLocalMillis(9, 0)), msgAt("c", std::nullopt),
          msgAt("d", msgLocalMillis(23, 30, 1)), msgAt("e", msgLocalMillis(0, 10))});
    auto all = UserMsgStore::getAllLocalData();
    ASSERT_EQ(all.size(), 5u);
    // Each grouping is preceded by a reset. The second round below uses the same message objects
    // and must give the same two groups.
    UserMsgStore::resetSort(all);
    auto groups = UserMsgStore::combineArray(all);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), 3u);
    EXPECT_EQ(groups[0][0]->title(), "a");
    EXPECT_EQ(groups[0][2]->title(), "e");
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_EQ(groups[1][0]->title(), "d") << "23:30 yesterday and 00:10 today are different days";

    UserMsgStore::resetSort(all);
    EXPECT_EQ(UserMsgStore::combineArray(all).size(), 2u) << "a reset list groups again";
}

TEST_F(MessageStoreTest, DeletingSelectedMessagesStaysOnTheDevice) {
    save(*fetchList()->feeds);
    auto all = UserMsgStore::getAllLocalData();
    bool done = false;
    UserMsgStore::deleteDatas({all[0], all[3]}, [&] { done = true; });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    auto left = UserMsgStore::getAllLocalData();
    ASSERT_EQ(left.size(), 2u);
    // With positions 0 and 3 gone, the old position 1 moves to the front.
    EXPECT_EQ(left[0]->title(), all[1]->title());
    for (const auto& request : detail_test::server().requests()) {
        EXPECT_EQ(request.path.find("delete"), std::string::npos) << request.path;
    }
}

TEST_F(MessageStoreTest, RepliesWithoutFeedsStoreNothing) {
    // The three bodies are an empty list, a reply with no data at all and text that is not JSON.
    // The list or its feeds may then be null, hence the check before saving.
    for (const char* body : {R"({"code":"0","data":{"feeds":[]}})", R"({"code":"0"})", "not json"}) {
        DevServer::Override o;
        o.body = body;
        detail_test::server().setOverride("/tovik/getfeed", o);
        auto list = fetchList();
        if (list && list->feeds) {
            save(*list->feeds);
        }
        EXPECT_TRUE(UserMsgStore::getAllLocalData().empty()) << body;
    }
}

}  // namespace

namespace {

// With no user id the store still needs an owner for the rows. The test looks for the token both
// in the owner name in memory and in the column written to disk.
TEST_F(MessageStoreTest, AnAccountWithoutAnIdIsNotKeyedByItsToken) {
    auto user = std::make_shared<QVUserinfoModel>();
    user->token = "msg-secret-token-0077";
    GlobalSingleton::setupUserinfo(user);
    save({msgAt("mine", msgLocalMillis(9, 0))});
    ASSERT_EQ(UserMsgStore::getAllLocalData().size(), 1u);
    EXPECT_EQ(UserMsgStore::currentOwner().find(*user->token), std::string::npos);
    auto sqlite = testing_support::findTool("sqlite3");
    ASSERT_FALSE(sqlite.empty()) << "sqlite3 is not installed";
    std::string owners;
    ASSERT_EQ(
        testing_support::runCommand(sqlite + " '" + CoreDataStack::storeFile("MessageStore.sqlite").string() +
                                        "' 'SELECT owner FROM UseMsg;'",
                                    &owners),
        0);
    // An empty output would pass the search below without proving anything.
    EXPECT_FALSE(owners.empty());
    EXPECT_EQ(owners.find(*user->token), std::string::npos) << owners;
}

}  // namespace
