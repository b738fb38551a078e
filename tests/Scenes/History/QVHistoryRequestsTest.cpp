// The play-history request objects against the devserver standing in for the user service.
#include "Scenes/History/QVHistoryRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVSingleHistoryResponse.h"
#include "App/API/Models/QVSyncHistoryResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/GlobalSingleton.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Scenes/VideoDetail/DetailTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

struct CommitOutcome {
    int calls = 0;
    std::shared_ptr<QVCommitHistoryResponse> model;
    std::shared_ptr<Error> error;
};


class HistoryRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        detail_test::useDetailBundle();
        server().clearRequests();
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
    }
    void TearDown() override {
        server().clearOverrides();
        GlobalSingleton::setupUserinfo(nullptr);
    }
    DevServer& server() { return detail_test::server(); }
    static void answer(const std::string& path, const std::string& body) { detail_test::answer(path, body); }
    static void logIn(const std::string& token) {
        auto user = std::make_shared<QVUserinfoModel>();
        user->userId = 5;
        user->token = token;
        GlobalSingleton::setupUserinfo(user);
        detail_test::openSession(token, 5);
    }
    // Makes a bundle of another version the main one, as long as it lives.
    struct VersionBundle {
        explicit VersionBundle(const std::string& version) {
            std::string plist;
            EXPECT_TRUE(PropertyListSerialization::dataWithPropertyList(
                nlohmann::json{{"CFBundleShortVersionString", version}}, PropertyListFormat::XML, plist));
            testing_support::writeFile(home.path() / "Info.plist", plist);
            Bundle::setMainBundle(std::make_shared<Bundle>(home.path().string()));
        }
        ~VersionBundle() { detail_test::useDetailBundle(); }
        testing_support::TempHome home{false};
    };
    // Sends a batch and waits for its handler.
    CommitOutcome commit(bool withToken, const std::string& body) {
        auto request = std::make_shared<QVCommitHistoryRequest>();
        request->data = body;
        CommitOutcome outcome;
        request->startRequest(withToken, [&](auto model, auto error) {
            ++outcome.calls;
            outcome.model = std::move(model);
            outcome.error = std::move(error);
        });
        EXPECT_TRUE(detail_test::runMainLoopUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }
};

// The GET requests go to their path on the "user" host with what the sender put in, beside the common
// parameters.
TEST_F(HistoryRequestsTest, ListAndSingleRecordAskTheirPathsWithTheSendersParameters) {
    struct Case {
        std::shared_ptr<QVGetBaseRequest> request;
        std::string path;
    };
    for (const auto& c : {Case{std::make_shared<QVSyncHistoryRequest>(), "/tovik/playlist"},
                          Case{std::make_shared<QVSingleHistoryRequest>(), "/tovik/syncplayrecord"}}) {
        SCOPED_TRACE(c.path);
        server().clearRequests();
        EXPECT_EQ(c.request->urlHeader, server().baseURL() + c.path);
        c.request->dynamicParameters = {{"token", "tk"}, {"start", 50}};
        bool done = false;
        c.request->startRequest([&](const std::any& model, std::shared_ptr<Error> error) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(model.has_value());
            done = true;
        });
        ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
        auto sent = server().requestsFor(c.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "GET");
        auto query = detail_test::decodeQuery(sent[0].query);
        EXPECT_EQ(query["token"], "tk");
        EXPECT_EQ(query["start"], "50");
        EXPECT_EQ(query["appv"], TovikAPI::sharedInstance().params().at("appv"))
            << "common parameters go too";
    }
}

TEST_F(HistoryRequestsTest, EveryRequestIsThePathAloneWithoutAUserHost) {
    auto& api = TovikAPI::sharedInstance();
    auto before = api._hosts;
    api._hosts->user.clear();
    EXPECT_EQ(QVSyncHistoryRequest().urlHeader, "/tovik/playlist");
    EXPECT_EQ(QVSingleHistoryRequest().urlHeader, "/tovik/syncplayrecord");
    EXPECT_EQ(QVCommitHistoryRequest().urlHeader, "/tovik/batchplayrecord");
    api._hosts = before;
}

TEST_F(HistoryRequestsTest, ListRepliesMapWithDefaultsForMissingFields) {
    QVSyncHistoryRequest request;
    auto full = request.responseToModel(R"({"items":[{"timestamp":"1765950000000","id":"a1","content_type":1,
        "title":"长歌行","source":"orvu","category_name":"电视剧","category_id":2,"play_time":"1310",
        "duration":"2700","gvid":"a1_v3","image":"p.jpg","is_end":true,"episo_latest":40,"url":"u"},{}]})");
    auto* page = std::any_cast<std::shared_ptr<QVSyncHistoryResponse>>(&full);
    ASSERT_TRUE(page && *page);
    ASSERT_EQ((*page)->items.size(), 2u);
    QVSyncHistoryItem expected{"1765950000000", "a1",   1,       "长歌行", "orvu", "电视剧", 2,
                               "1310",          "2700", "a1_v3", "p.jpg",  true,   40,       "u"};
    EXPECT_EQ(*(*page)->items[0], expected);
    EXPECT_EQ(*(*page)->items[1], QVSyncHistoryItem{}) << "a row of no fields keeps every default";

    struct Case {
        std::optional<std::string> text;
        bool maps;
    };
    for (const auto& c : {Case{"{}", true}, Case{R"({"items":"x"})", true}, Case{"not json", false},
                          Case{"[1]", false}, Case{"", false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        auto model = request.responseToModel(c.text);
        auto* mapped = std::any_cast<std::shared_ptr<QVSyncHistoryResponse>>(&model);
        EXPECT_EQ(mapped != nullptr, c.maps);
        EXPECT_EQ(model.has_value(), c.maps);
        if (mapped) {
            EXPECT_TRUE((*mapped)->items.empty());
        }
    }
}

TEST_F(HistoryRequestsTest, TheServersListPageKeepsTextFieldsOnlyWhereTheServerSendsText) {
    auto request = std::make_shared<QVSyncHistoryRequest>();
    std::any model;
    bool done = false;
    request->startRequest([&](const std::any& m, std::shared_ptr<Error>) {
        model = m;
        done = true;
    });
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return done; }));
    auto* page = std::any_cast<std::shared_ptr<QVSyncHistoryResponse>>(&model);
    ASSERT_TRUE(page && *page);
    ASSERT_EQ((*page)->items.size(), 2u);
    const auto& album = *(*page)->items[0];
    EXPECT_EQ(album.id, "a100");
    EXPECT_EQ(album.contentType, 1);
    EXPECT_EQ(album.vid, "a100_v12");
    EXPECT_EQ(album.playTime, "1310");
    EXPECT_EQ(album.episoNum, 40);
    EXPECT_EQ(album.timestamp, "") << "a time sent as a number is not text";
}

TEST_F(HistoryRequestsTest, RecordAndBatchRepliesMapCodeCostAndData) {
    struct Case {
        std::optional<std::string> text;
        std::optional<QVSingleHistoryResponse> expected;
    };
    const Case cases[] = {
        {R"({"code":"0","cost":3,"data":"ok"})", QVSingleHistoryResponse{"0", 3, "ok"}},
        {R"({"code":"100004"})", QVSingleHistoryResponse{"100004", 0, ""}},
        {"{}", QVSingleHistoryResponse{}},
        {R"({"code":0,"cost":"3"})", QVSingleHistoryResponse{}},
        {"not json", std::nullopt},
        {"[]", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    QVSingleHistoryRequest single;
    QVCommitHistoryRequest batch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        auto model = single.responseToModel(c.text);
        auto* record = std::any_cast<std::shared_ptr<QVSingleHistoryResponse>>(&model);
        auto committed = batch.responseToModel(c.text);
        ASSERT_EQ(record != nullptr, c.expected.has_value());
        ASSERT_EQ(committed != nullptr, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(**record, *c.expected);
            EXPECT_EQ(*committed,
                      (QVCommitHistoryResponse{c.expected->code, c.expected->cost, c.expected->data}));
        }
    }
}

// The batch goes as JSON within its own time-out; the address holds pl2 and the application's version (not
// the common parameters), after the user's token when it is asked for and someone is logged in. The service
// refuses a batch without a token.
TEST_F(HistoryRequestsTest, BatchPostsTheBodyToAnAddressWithOrWithoutTheToken) {
    // The version is read when the batch is sent, not taken from the common parameters.
    VersionBundle bundle("3.4.5");
    ASSERT_NE(TovikAPI::sharedInstance().params().at("appv"), "3.4.5");
    struct Case {
        const char* name;
        std::optional<std::string> token;
        bool withToken;
        std::string query;
    };
    const std::string tail = "pl2=01&appv=3.4.5";
    const Case cases[] = {
        {"with the token", "tok5", true, "token=tok5&" + tail},
        {"a token of query characters stays one value", "a&b=c d", true, "token=a%26b%3Dc%20d&" + tail},
        {"without the token", "tok5", false, tail},
        {"token asked for, nobody logged in", std::nullopt, true, tail},
    };
    const std::string body = R"({"data":[{"cid":"2","action":0}]})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearRequests();
        GlobalSingleton::setupUserinfo(nullptr);
        if (c.token) {
            logIn(*c.token);
        }
        auto outcome = commit(c.withToken, body);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.model);
        // The service takes a batch only with the token of a session it holds.
        bool tokenWent = c.query.rfind("token=", 0) == 0;
        EXPECT_EQ(*outcome.model, (tokenWent ? QVCommitHistoryResponse{"0", 3, ""}
                                             : QVCommitHistoryResponse{"100005", 1, ""}));
        auto sent = server().requestsFor("/tovik/batchplayrecord");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].query, c.query);
        EXPECT_EQ(sent[0].body, body);
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    }
}

TEST_F(HistoryRequestsTest, BatchIsLoggedAsAnErrorWithoutTheTokensValue) {
    logIn("secret-token-5");
    std::ostringstream console;
    auto& logger = LevelledLogger::defaultInstance();
    logger.setConsoleStream(&console);
    auto request = std::make_shared<QVCommitHistoryRequest>();
    request->startRequest(true, nullptr);
    logger.setConsoleStream(nullptr);
    const auto line = console.str();
    EXPECT_NE(line.find("/tovik/batchplayrecord"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-token-5"), std::string::npos) << line;
    request->cancelRequest();
    detail_test::drainMainQueue();
}

TEST_F(HistoryRequestsTest, BatchRepliesThatDoNotMapAndFailuresGiveNoModel) {
    DevServer::Override broken;
    broken.status = 503;
    broken.body = "upstream down";
    server().setOverride("/tovik/batchplayrecord", broken);
    auto refused = commit(false, "{}");
    EXPECT_FALSE(refused.model);
    EXPECT_FALSE(refused.error) << "a reply, whatever its status, is not a failure";

    DevServer::Override cut;
    cut.body = R"({"code":"0","cost":3,"data":"a long enough reply"})";
    cut.cutAfterBytes = 4;
    server().setOverride("/tovik/batchplayrecord", cut);
    auto failed = commit(false, "{}");
    EXPECT_FALSE(failed.model);
    EXPECT_TRUE(failed.error);
}

TEST_F(HistoryRequestsTest, BatchGivesUpAfterFiveSeconds) {
    DevServer::Override silent;
    silent.delaySeconds = 30;
    server().setOverride("/tovik/batchplayrecord", silent);
    const auto start = std::chrono::steady_clock::now();
    auto outcome = commit(false, "{}");
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorTimedOut));
    EXPECT_FALSE(outcome.model);
    EXPECT_GE(waited.count(), QVCommitHistoryRequest::kTimeout - 0.5);
}

TEST_F(HistoryRequestsTest, CancelledBatchTellsTheCancellationOnce) {
    DevServer::Override slow;
    slow.delaySeconds = 30;
    server().setOverride("/tovik/batchplayrecord", slow);
    auto request = std::make_shared<QVCommitHistoryRequest>();
    request->data = "{}";
    CommitOutcome outcome;
    request->startRequest(false, [&](auto model, auto error) {
        ++outcome.calls;
        outcome.model = std::move(model);
        outcome.error = std::move(error);
    });
    // The server's log changes on its own thread, which wakes no main loop: it is looked at in turns.
    auto serverSaw = [&](const std::function<bool(const DevServer::LoggedRequest&)>& seen) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            auto sent = server().requestsFor("/tovik/batchplayrecord");
            if (!sent.empty() && seen(sent.front())) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(serverSaw([](const auto&) { return true; }));
    request->cancelRequest();
    ASSERT_TRUE(detail_test::runMainLoopUntil([&] { return outcome.calls == 1; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorCancelled));
    EXPECT_FALSE(outcome.model);
    EXPECT_TRUE(serverSaw([](const auto& logged) { return logged.abandoned; }))
        << "the server sees the client give up";
    request->cancelRequest();
    detail_test::drainMainQueue();
    EXPECT_EQ(outcome.calls, 1);
}

}  // namespace
