// The favourite album-id set: loads from the devserver's favourites service on login and start, empties on
// logout, and keeps each user's ids to that user.
#include "Scenes/Favorite/QVCollectedAidsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Favorite/QVFavorRequests.h"
#include "devserver/DevServer.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/security/SecureStore.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

const char* kAlbumIdStore = "AlbumIdSet.sqlite";

class AlbumIdSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        std::filesystem::remove(CoreDataStack::storeFile(kAlbumIdStore));
        ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kAlbumIdStore));
        set = QVCollectedAidsManager::sharedInstance();
        set->getAidsRequest.reset();
        set->getAidsFinishedBlock = [this] { ++hookCalls; };
        logIn(1);
    }
    void TearDown() override {
        set->getAidsFinishedBlock = nullptr;
        set->getAidsRequest.reset();
        server().clearOverrides();
        QVUserSession::clear();
        CoreDataStack::cleanUp();
        std::filesystem::remove(CoreDataStack::storeFile(kAlbumIdStore));
    }
    static DevServer& server() { return detail_test::server(); }

    // Stores the record of user `id` (token "album-set-<id>"), as a login does before it announces itself.
    static void logIn(std::int64_t id) {
        QVUserinfoModel user;
        user.userId = id;
        user.token = "album-set-" + std::to_string(id);
        ASSERT_TRUE(QVUserSession::store(user));
    }
    static void answerIds(const std::string& body, int status = 200) {
        DevServer::Override reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = "application/json";
        server().setOverride("/tovik/collectionidlist", reply);
    }
    // Posts `name` and waits until the load it started, if any, has been answered.
    void postAndSettle(const char* name) {
        NotificationCenter::defaultCenter().postNotificationName(name);
        auto load = set->getAidsRequest;
        ASSERT_TRUE(load) << "no load started";
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return !load->completedHandler; }));
    }
    using Ids = std::vector<std::string>;

    std::shared_ptr<QVCollectedAidsManager> set;
    int hookCalls = 0;
};

TEST_F(AlbumIdSetTest, ALoginReplacesTheStoredIdsWithTheServicesList) {
    set->insertItems({"C"});
    answerIds(R"({"status":"200","aids":["A","B","A"]})");
    postAndSettle(QVUserPostNotiName::Login);
    EXPECT_EQ(set->readAllItems(), (Ids{"A", "B", "A"}));
    EXPECT_FALSE(set->isItemExsit("C"));
    EXPECT_EQ(hookCalls, 1);
    auto sent = server().requestsFor("/tovik/collectionidlist");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(detail_test::decodeQuery(sent[0].query)["token"], "album-set-1");
}

// A user with 200,000 favourite albums: the whole list is stored in one save, in reply order, at a cost per
// id that no longer grows with the ids changed before it.
TEST_F(AlbumIdSetTest, AListOfTwoHundredThousandIdsIsStoredWhole) {
    std::string ids;
    for (int i = 0; i < 200000; ++i) {
        ids += (i ? ",\"a" : "\"a") + std::to_string(i) + "\"";
    }
    DevServer::Override reply;
    reply.body = R"({"status":"200","aids":[)" + ids + "]}";
    server().setOverride("/tovik/collectionidlist", reply);
    postAndSettle(QVUserPostNotiName::Login);
    auto stored = set->readAllItems();
    ASSERT_EQ(stored.size(), 200000u);
    EXPECT_EQ(stored.front(), "a0");
    EXPECT_EQ(stored.back(), "a199999");
    EXPECT_EQ(hookCalls, 1);
}

// A load that replaces a stored set writes each of its rows once: the old rows are deleted and each new id
// is inserted with its values, never inserted empty and then filled in.
TEST_F(AlbumIdSetTest, ReplacingTheSetWritesEachRowOnce) {
    Ids old;
    std::string ids;
    for (int i = 0; i < 1000; ++i) {
        old.push_back("old" + std::to_string(i));
        ids += (i ? ",\"n" : "\"n") + std::to_string(i) + "\"";
    }
    set->insertItems(old);
    answerIds(R"({"status":"200","aids":[)" + ids + "]}");
    auto context = CoreDataStack::defaultContext();
    const auto changedBefore = context->rowsChanged();
    postAndSettle(QVAppStartNotification);
    EXPECT_EQ(context->rowsChanged() - changedBefore, 2000) << "1,000 deletions and 1,000 insertions";
    auto stored = set->readAllItems();
    ASSERT_EQ(stored.size(), 1000u);
    EXPECT_EQ(stored.front(), "n0");
    EXPECT_EQ(stored.back(), "n999");
    EXPECT_FALSE(set->isItemExsit("old0"));
}

// Deleting many favourites at once reads the logged-in user once, not once per id.
TEST_F(AlbumIdSetTest, RemovingManyIdsReadsTheUserOnce) {
    Ids all;
    Ids gone;
    for (int i = 0; i < 100; ++i) {
        all.push_back("r" + std::to_string(i));
        if (i % 2 == 0) {
            gone.push_back(all.back());
        }
    }
    set->insertItems(all);
    auto secrets = SecureStore::standard();
    const auto lookupsBefore = secrets->lookups();
    set->removeItems(gone);
    EXPECT_EQ(secrets->lookups() - lookupsBefore, 1u);
    auto left = set->readAllItems();
    ASSERT_EQ(left.size(), 50u);
    EXPECT_EQ(left.front(), "r1");
    EXPECT_EQ(left.back(), "r99");
}

TEST_F(AlbumIdSetTest, AnswersWithoutIdsLeaveTheStoredSetAlone) {
    struct Case {
        const char* body;
        int status;
    };
    const Case cases[] = {
        {R"({"status":"200","aids":[]})", 200},
        {R"({"status":"200"})", 200},
        {R"({"status":"500","aids":["A"]})", 200},
        {R"({"status":200,"aids":["A"]})", 200},
        {"<html>", 200},
        {"", 500},
    };
    set->insertItems({"C"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + std::to_string(c.status));
        answerIds(c.body, c.status);
        postAndSettle(QVAppStartNotification);
        EXPECT_EQ(set->readAllItems(), (Ids{"C"}));
        EXPECT_EQ(hookCalls, 0);
    }
}

TEST_F(AlbumIdSetTest, AnotherUserNeverSeesTheFirstUsersIds) {
    answerIds(R"({"status":"200","aids":["A1","A2"]})");
    postAndSettle(QVUserPostNotiName::Login);
    ASSERT_TRUE(set->isItemExsit("A1"));

    // The second user's list comes back empty, and then not at all: the first user's ids stay out of sight.
    logIn(2);
    answerIds(R"({"status":"200","aids":[]})");
    postAndSettle(QVUserPostNotiName::Login);
    EXPECT_TRUE(set->readAllItems().empty());
    EXPECT_FALSE(set->isItemExsit("A1"));
    answerIds("", 500);
    postAndSettle(QVAppStartNotification);
    EXPECT_FALSE(set->isItemExsit("A1"));
    set->removeItem("A1");
    set->insertItem("B1");
    EXPECT_EQ(set->readAllItems(), (Ids{"B1"}));

    // Back with the first user, whose load has not answered yet: none of the second user's ids show.
    logIn(1);
    EXPECT_FALSE(set->isItemExsit("B1"));
    answerIds(R"({"status":"200","aids":["A2"]})");
    postAndSettle(QVUserPostNotiName::Login);
    EXPECT_EQ(set->readAllItems(), (Ids{"A2"}));
}

TEST_F(AlbumIdSetTest, ALogoutEmptiesTheSetAndNobodyReadsOrChangesIt) {
    set->insertItems({"A", "B"});
    NotificationCenter::defaultCenter().postNotificationName(QVUserPostNotiName::Logout);
    EXPECT_TRUE(set->readAllItems().empty());
    QVUserSession::clear();
    set->insertItem("A");
    EXPECT_FALSE(set->isItemExsit("A"));
    EXPECT_FALSE(set->findItem("A"));
    // Nobody logged in, or a record without a token: no load is even asked for.
    for (const char* record : {"", R"({"userId":3})", R"({"userId":3,"token":""})"}) {
        if (*record) {
            ASSERT_TRUE(QVUserSession::storeText(record));
        }
        NotificationCenter::defaultCenter().postNotificationName(QVAppStartNotification);
        EXPECT_FALSE(set->getAidsRequest) << record;
    }
    logIn(1);
    EXPECT_TRUE(set->readAllItems().empty()) << "the logout deleted the rows, not only hid them";
}

TEST_F(AlbumIdSetTest, RowsRepeatAndEachRemovalTakesOne) {
    struct Step {
        void (QVCollectedAidsManager::*change)(const std::string&);
        const char* aid;
        bool heldAfter;
    };
    const Step steps[] = {
        {&QVCollectedAidsManager::insertItem, "K", true},  {&QVCollectedAidsManager::insertItem, "K", true},
        {&QVCollectedAidsManager::removeItem, "X", true},  {&QVCollectedAidsManager::removeItem, "K", true},
        {&QVCollectedAidsManager::removeItem, "K", false},
    };
    for (const auto& step : steps) {
        ((*set).*step.change)(step.aid);
        EXPECT_EQ(set->isItemExsit("K"), step.heldAfter) << step.aid;
    }
    set->insertItems({"K", "L", "K", "M"});
    set->removeItems({"K", "M", "Z"});
    EXPECT_EQ(set->readAllItems(), (Ids{"L", "K"}));
}

TEST_F(AlbumIdSetTest, IdsMatchAsExactTextsAndOutliveTheProcess) {
    set->insertItems({"a%'", "Ab1", "7"});
    CoreDataStack::cleanUp();
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kAlbumIdStore));
    for (const char* held : {"a%'", "Ab1", "7"}) {
        EXPECT_TRUE(set->isItemExsit(held)) << held;
    }
    for (const char* other : {"a%", "a_'", "ab1", "AB1", "07", " 7", ""}) {
        EXPECT_FALSE(set->isItemExsit(other)) << other;
    }
    ASSERT_TRUE(set->findItem("Ab1"));
    EXPECT_EQ(set->findItem("Ab1")->aid(), "Ab1");
    set->removeItem("a%'");
    CoreDataStack::cleanUp();
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kAlbumIdStore));
    EXPECT_EQ(set->readAllItems(), (Ids{"Ab1", "7"}));
}

}  // namespace

namespace {

// The whole store file as bytes, with the journal beside it, to look for a text in it.
std::string albumIdStoreBytes() {
    std::string bytes;
    const auto store = CoreDataStack::storeFile(kAlbumIdStore).string();
    for (const auto& path : {store, store + "-wal"}) {
        std::ifstream file(path, std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(file), {});
    }
    return bytes;
}

TEST_F(AlbumIdSetTest, AUserWithoutAnIdIsNotKeyedByTheToken) {
    const std::string token = "album-set-secret-token-0042";
    ASSERT_TRUE(QVUserSession::storeText(R"({"token":")" + token + R"("})"));
    set->insertItems({"N1"});
    EXPECT_TRUE(set->isItemExsit("N1"));
    EXPECT_EQ(QVCollectedAidsManager::ownerKey().find(token), std::string::npos);
    CoreDataStack::cleanUp();
    EXPECT_EQ(albumIdStoreBytes().find(token), std::string::npos);
    ASSERT_TRUE(CoreDataStack::setupWithStoreNamed(kAlbumIdStore));
    EXPECT_TRUE(set->isItemExsit("N1")) << "the same user finds the ids again";
    ASSERT_TRUE(QVUserSession::storeText(R"({"token":"another-token"})"));
    EXPECT_FALSE(set->isItemExsit("N1"));
}

}  // namespace
