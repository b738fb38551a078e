// The user service stand-in's play history and the tracker's configuration route: a history request counts
// only with the token of a session the service holds, and then changes that user's history alone.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

// Posts one batch and returns the parsed answer. Without a reply the result is JSON null, and a
// body that does not parse does not throw.
nlohmann::json historyBatch(httplib::Client& client, const nlohmann::json& body) {
    auto res = client.Post("/tovik/batchplayrecord", body.dump(), "application/json");
    EXPECT_TRUE(res);
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

// Reads a user's history back through a "/dev/" route, so the tests see what was stored and not
// only what the batch answered.
std::vector<std::string> servedAlbums(httplib::Client& client, const std::string& token) {
    auto res = client.Get("/dev/history?token=" + token);
    std::vector<std::string> ids;
    if (res) {
        auto reply = nlohmann::json::parse(res->body);
        for (const auto& row : reply["rows"]) {
            ids.push_back(row["aid"].get<std::string>());
        }
    }
    return ids;
}

TEST(HistoryRoutes, OnlyASessionsTokenChangesThatUsersHistory) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/dev/session?token=t1&uid=1"));
    ASSERT_TRUE(client.Get("/dev/session?token=t2&uid=2"));
    // The second row names no album. The batch is still accepted with code 0, and only "a1"
    // appears in the history afterwards.
    auto rows =
        nlohmann::json::array({nlohmann::json{{"cid", "2"}, {"aid", "a1"}, {"vid", "a1_v1"}, {"action", 0}},
                               nlohmann::json{{"cid", "2"}, {"action", 0}}});
    // No token, an empty token and an unknown one are refused alike, and the check after the loop
    // shows that none of them stored a row.
    for (const auto& refused : {nlohmann::json{{"data", rows}}, nlohmann::json{{"token", ""}, {"data", rows}},
                                nlohmann::json{{"token", "nobody"}, {"data", rows}}}) {
        EXPECT_EQ(historyBatch(client, refused)["code"], "100005") << refused.dump();
    }
    EXPECT_TRUE(servedAlbums(client, "t1").empty());

    EXPECT_EQ(historyBatch(client, {{"token", "t1"}, {"data", rows}})["code"], "0");
    EXPECT_EQ(servedAlbums(client, "t1"), std::vector<std::string>{"a1"});
    EXPECT_TRUE(servedAlbums(client, "t2").empty()) << "another user's history";
    // With a valid token but "data" that is no array, the answer is a different code from the one
    // for a bad session.
    EXPECT_EQ(historyBatch(client, {{"token", "t1"}, {"data", "x"}})["code"], "100003");

    // The token in the address serves as well; a delete takes the album away.
    auto remove = nlohmann::json::object();
    // Action 0 stores a play and action 1 deletes it; the album id alone is enough to name it. The
    // body has no token, so the one in the address has to be used.
    remove["data"] = nlohmann::json::array({nlohmann::json{{"aid", "a1"}, {"action", 1}}});
    auto res = client.Post("/tovik/batchplayrecord?token=t1", remove.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "0");
    EXPECT_TRUE(servedAlbums(client, "t1").empty());

    // A refusal asked for by a test, then the service takes batches again.
    ASSERT_TRUE(client.Get("/dev/history/refuse?count=1"));
    EXPECT_EQ(historyBatch(client, {{"token", "t1"}, {"data", rows}})["code"], "9");
    EXPECT_EQ(historyBatch(client, {{"token", "t1"}, {"data", rows}})["code"], "0");

    // This route reports a single play by GET and follows the same session rule: the refused call
    // leaves nothing behind, so user 2 ends with "a9" alone.
    auto single = client.Get("/tovik/syncplayrecord?token=nobody&id=v9&aid=a9");
    ASSERT_TRUE(single);
    EXPECT_EQ(nlohmann::json::parse(single->body)["code"], "100005");
    single = client.Get("/tovik/syncplayrecord?token=t2&id=v9&aid=a9");
    ASSERT_TRUE(single);
    EXPECT_EQ(nlohmann::json::parse(single->body)["code"], "0");
    EXPECT_EQ(servedAlbums(client, "t2"), std::vector<std::string>{"a9"});
}

TEST(HistoryRoutes, TheTrackerConfigurationAnswersADeviceIdentifierOnly) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    // The identifier sent here is 32 hexadecimal digits. A missing one, or one holding an
    // apostrophe, written as %27, gets status 400 instead of a configuration.
    auto res = client.Get("/orlis_home/config/query?imei=0123456789ABCDEF0123456789ABCDEF");
    ASSERT_TRUE(res);
    auto reply = nlohmann::json::parse(res->body);
    EXPECT_EQ(reply["res"]["value"]["ext"], 1);
    EXPECT_EQ(reply["res"]["value"]["sync"]["interval"], 60);
    for (const char* bad : {"/orlis_home/config/query", "/orlis_home/config/query?imei=x%27"}) {
        res = client.Get(bad);
        ASSERT_TRUE(res) << bad;
        EXPECT_EQ(res->status, 400) << bad;
    }
}

}  // namespace
