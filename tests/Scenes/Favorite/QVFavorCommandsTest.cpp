// The favourite commands and the play page's favourite model against the devserver's favourites service.
#include <gtest/gtest.h>

#include <mutex>

#include "App/API/Models/QVAddFavorRequest_Item.h"
#include "App/API/Models/QVDeleteFavorRequest_Item.h"
#include "App/API/Models/QVIsFavorRequest_Item.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Favorite/QVFavorCommands.h"
#include "Scenes/Favorite/QVFavorModel.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"

namespace {

// Query names in the order they were sent.
std::vector<std::string> favorQueryNames(const std::string& query) {
    // A pair without "=" is kept whole, because substr with npos runs to its end. The test is "<="
    // and not "<", so a trailing "&" still gives a last empty name, and an empty query gives one
    // empty name rather than none. For example "p=1&tid=t9" gives "p" and "tid".
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        auto pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        names.push_back(pair.substr(0, pair.find('=')));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return names;
}

// One notification as it was heard. The shared pointer keeps the posted command alive after the
// queue has let go of it, so a test can still read its results.
struct FavorHeard {
    std::string name;
    std::shared_ptr<BaseCommand> command;
};

// Gives each test a signed-in user and records the notifications the commands post. Tests drive a
// command through run() and judge it by what was heard, by the devserver's request log, or by
// asking the service again through existing().
class FavorCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        auto user = std::make_shared<QVUserinfoModel>();
        // A user of its own, so the devserver's favourites are the fixture's seed.
        user->userId = 77000 + ++tokenSerial_;
        // The first test gets user 77001 with token "favtok1", the next 77002 with "favtok2". The
        // session below is opened with the same pair that the singleton holds, so app and
        // devserver agree on the user.
        user->token = "favtok" + std::to_string(tokenSerial_);
        GlobalSingleton::setupUserinfo(user);
        detail_test::openSession(*user->token, *user->userId);
        // All five names are registered under `this`, so the single removeObserver call in
        // TearDown drops them together. Listening to the error names as well as the completions is
        // what lets a test assert that nothing else was posted.
        for (const char* name :
             {BaseCommand::kLoginRequired, BaseCommand::kNetworkError, QVFavorCommand::kNotificationName,
              QVDisfavorCommand::kNotificationName, QVCheckFavorCommand::kNotificationName}) {
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification& n) {
                    std::lock_guard lock(mutex_);
                    heard_.push_back({n.name(), n.objectAs<BaseCommand>()});
                });
        }
        QVFavorModel::shared().reset();
    }
    // The notification centre, the model, the server and the singleton all outlive the fixture.
    // The observers capture `this`, so they have to go before the fixture is destroyed.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        QVFavorModel::shared().reset();
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
    }
    static DevServer& server() { return detail_test::server(); }

    // Runs the command to its end and answers what it posted.
    std::vector<FavorHeard> run(const std::shared_ptr<BaseCommand>& command) {
        {
            // The lock is held only for the clearing. Keeping it across the wait below would
            // deadlock with an observer that takes the same mutex while the queue is being
            // drained.
            std::lock_guard lock(mutex_);
            heard_.clear();
        }
        command->enqueueOperation();
        // The queue is shared by the commands, so this waits for everything on it. The list is
        // read only afterwards, and it must by then hold whatever the command posted.
        BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex_);
        return heard_;
    }
    // Asks the service through a real check command. The answer reads the opposite way to what one
    // might expect: the tests see 1 for a topic that is not a favourite and 0 for one that is.
    // None means that no completion was heard or that the reply had no data.
    std::optional<std::int64_t> existing(const std::string& id, QVFeedItemContentType type) {
        auto check = std::make_shared<QVCheckFavorCommand>();
        check->id = id;
        check->type = type;
        auto heard = run(check);
        // ASSERT_EQ cannot be used in a function that returns a value, so the failure is recorded
        // here and the size is tested again before heard[0] is touched.
        EXPECT_EQ(heard.size(), 1u);
        if (heard.size() != 1 || heard[0].name != QVCheckFavorCommand::kNotificationName) {
            return std::nullopt;
        }
        // This form of any_cast throws if results holds another type. An empty pointer of the
        // right type passes the cast and is caught by the next line.
        auto reply = std::any_cast<std::shared_ptr<QVIsFavorRequest_Item>>(heard[0].command->results);
        return reply && reply->data ? reply->data->existing : std::nullopt;
    }

    // Guards heard_, which the observers fill while the command queue runs.
    std::mutex mutex_;
    std::vector<FavorHeard> heard_;
    // Static because the framework builds a new fixture object for every test. A plain member
    // would start from 0 again and hand the same user to each test.
    static inline int tokenSerial_ = 0;
};

// Follows one topic through the service: existing is 1 at the start, 0 after favouring and 1 again
// after disfavouring. The checks in between are separate requests, so they show the service's
// state and not something remembered by the commands.
TEST_F(FavorCommandsTest, FavouringAndDisfavouringATopicChangesTheServiceAndSaysSo) {
    ASSERT_EQ(existing("t9", QVFeedItemContentType::Subject), 1);

    auto favour = std::make_shared<QVFavorCommand>();
    // Favouring a topic is identified by tid, and this id must not reach the query, as the search
    // for it below confirms. Disfavouring is the other way round and takes the topic from id.
    favour->id = "never-sent";
    favour->type = QVFeedItemContentType::Subject;
    favour->categoryID = "0";
    favour->tid = "t9";
    server().clearRequests();
    auto heard = run(favour);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "addFavorComplete");
    // On success the very object that was enqueued is posted, not a copy, so its status and
    // results can be read through `favour` itself.
    EXPECT_EQ(heard[0].command, favour);
    EXPECT_EQ(favour->status, 1);
    auto added = std::any_cast<std::shared_ptr<QVAddFavorRequest_Item>>(favour->results);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->code, "0");
    auto sent = server().requestsFor("/tovik/addcollection");
    ASSERT_EQ(sent.size(), 1u);
    auto names = favorQueryNames(sent[0].query);
    // Only the last eleven names are compared, in their exact order; other parameters may come
    // before them. The size check that follows keeps names.end() minus eleven from pointing before
    // the beginning.
    const std::vector<std::string> tail{"p",     "pl1", "pl2",  "appid", "auid", "nt",
                                        "token", "cid", "type", "aid",   "tid"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(tail.size()), names.end()), tail);
    auto query = detail_test::decodeQuery(sent[0].query);
    EXPECT_EQ(query["type"], "4");
    // An album id that was not set is sent as an empty value and not left out. The name list above
    // proves the parameter is there; this line only proves it is empty.
    EXPECT_EQ(query["aid"], "");
    EXPECT_EQ(query["tid"], "t9");
    EXPECT_EQ(sent[0].query.find("never-sent"), std::string::npos);
    EXPECT_EQ(existing("t9", QVFeedItemContentType::Subject), 0);

    auto disfavour = std::make_shared<QVDisfavorCommand>();
    disfavour->id = "t9";
    disfavour->type = QVFeedItemContentType::Subject;
    heard = run(disfavour);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "disfavorComplete");
    auto removed = std::any_cast<std::shared_ptr<QVDeleteFavorRequest_Item>>(disfavour->results);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->code, "0");
    EXPECT_EQ(existing("t9", QVFeedItemContentType::Subject), 1);
}

// With status 500 exactly one notification is heard, so the completion is not posted as well. The
// error carries a new command with the reason and the original's fields, enough to tell which
// favourite failed.
TEST_F(FavorCommandsTest, AnHttpFailurePostsANetworkErrorWithACopyAndNoCompletion) {
    DevServer::Override refused;
    refused.status = 500;
    server().setOverride("/tovik/addcollection", refused);
    auto favour = std::make_shared<QVFavorCommand>();
    favour->type = QVFeedItemContentType::Album;
    favour->categoryID = "2";
    favour->aid = "a1";
    favour->source = "orvu";
    auto heard = run(favour);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "networkError");
    // The copy must keep its derived type. If it were only a BaseCommand, the cast would give null
    // and the favourite's own fields would be lost.
    auto copy = std::dynamic_pointer_cast<QVFavorCommand>(heard[0].command);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, favour);
    EXPECT_EQ(copy->reason, "Http Status: 500");
    EXPECT_EQ(copy->aid, "a1");
    EXPECT_EQ(copy->source, "orvu");
    EXPECT_EQ(copy->categoryID, "2");
    EXPECT_EQ(copy->type, QVFeedItemContentType::Album);
}

// The two commands differ without a user: favouring posts loginRequired, while checking ends
// without posting anything. Neither sends a request.
TEST_F(FavorCommandsTest, WithoutAUserNothingIsSent) {
    GlobalSingleton::setupUserinfo(nullptr);
    server().clearRequests();
    auto favour = std::make_shared<QVFavorCommand>();
    favour->type = QVFeedItemContentType::Album;
    auto heard = run(favour);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "loginRequired");
    auto check = std::make_shared<QVCheckFavorCommand>();
    check->type = QVFeedItemContentType::Album;
    EXPECT_TRUE(run(check).empty());
    EXPECT_TRUE(server().requestsFor("/tovik/addcollection").empty());
    EXPECT_TRUE(server().requestsFor("/tovik/checkcollection").empty());
}

using FavorAnswers = std::vector<std::pair<std::optional<std::string>, int>>;

// Adds the model's completeHandler to the base fixture. Each answer is a pair of text and kind,
// where the kind is 1 for a check, 2 for an addition and 3 for a removal.
class FavorModelTest : public FavorCommandsTest {
  protected:
    void SetUp() override {
        // The base SetUp resets the shared model, so the handler is installed after it.
        FavorCommandsTest::SetUp();
        QVFavorModel::shared().completeHandler = [this](const std::optional<std::string>& value, int kind) {
            heardAnswers.emplace_back(value, kind);
        };
    }
    // Starts `operation` and waits for the handler to hear `count` answers; what it heard.
    FavorAnswers answers(const std::function<void()>& operation, std::size_t count = 1) {
        heardAnswers.clear();
        operation();
        // Stops as soon as `count` answers are in. An answer that comes later is not in this
        // result, but shows up in the next call if it arrives while that one is waiting.
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return heardAnswers.size() >= count; }));
        return heardAnswers;
    }
    FavorAnswers heardAnswers;
};

QVFavorItem favorAlbum(const std::string& id) {
    QVFavorItem album;
    album.contentType = QVFeedItemContentType::Album;
    album.favorId = id;
    album.aid = id;
    album.categoryId = 1;
    return album;
}

// The steps build on each other for one user. A check answers none while the album is not held and
// "0" once it is; adding it a second time answers "20001" and leaves it held, so the removal still
// succeeds.
TEST_F(FavorModelTest, AddCheckAndRemoveReachTheServiceAndReportTheirKind) {
    auto& model = QVFavorModel::shared();
    auto album = favorAlbum("a130");
    EXPECT_EQ(answers([&] { model.checkCollection(album); }), (FavorAnswers{{std::nullopt, 1}}));
    EXPECT_EQ(answers([&] { model.addCollection(album); }), (FavorAnswers{{"0", 2}}));
    EXPECT_EQ(answers([&] { model.addCollection(album); }), (FavorAnswers{{"20001", 2}}));
    EXPECT_EQ(answers([&] { model.checkCollection(album); }), (FavorAnswers{{"0", 1}}));
    EXPECT_EQ(answers([&] { model.removeCollection(album); }), (FavorAnswers{{"0", 3}}));
    EXPECT_EQ(answers([&] { model.checkCollection(album); }), (FavorAnswers{{std::nullopt, 1}}));
}

TEST_F(FavorModelTest, ASecondCheckSupersedesTheFirst) {
    auto& model = QVFavorModel::shared();
    // The first check asks about a favourite the user holds, the second about one he does not.
    EXPECT_EQ(answers([&] {
                  // The two checks would answer differently, "0" for the held album and none for
                  // the other, so the single expected answer shows which of them was reported.
                  model.checkCollection(favorAlbum("orvu12"));
                  model.checkCollection(favorAlbum("a130"));
              }),
              (FavorAnswers{{std::nullopt, 1}}));
    // Another exchange after both; the first check's reply, had it not been dropped, came before it.
    EXPECT_EQ(answers([&] { model.removeCollection(favorAlbum("a130")); }), (FavorAnswers{{"00002", 3}}));
}

TEST_F(FavorModelTest, AFailedExchangeAnswersTheEmptyText) {
    DevServer::Override cut;
    // The body is a successful reply on purpose. Had it got through, the answer would be "0"; the
    // empty text shows that the exchange itself failed. Empty text is also distinct from none,
    // which is how a check reports an album that is not held.
    cut.body = R"({"code":"0"})";
    cut.cutAfterBytes = 0;
    server().setOverride("/tovik/addcollection", cut);
    EXPECT_EQ(answers([&] { QVFavorModel::shared().addCollection(favorAlbum("a130")); }),
              (FavorAnswers{{"", 2}}));
}

}  // namespace
