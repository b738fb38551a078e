#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

nlohmann::json topicRankGet(httplib::Client& client, const std::string& target, int status = 200) {
    auto res = client.Get(target);
    EXPECT_TRUE(res) << target;
    if (!res) {
        return nullptr;
    }
    EXPECT_EQ(res->status, status) << target;
    return nlohmann::json::parse(res->body, nullptr, false);
}

TEST(TopicRankRoutes, TopicListPagesByStartAndLimitUntilAShortPage) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* query;
        std::size_t items;
        const char* firstTid;
    };
    const Case cases[] = {
        {"start=1&limit=20", 20, "42"},
        {"start=2&limit=20", 5, "62"},
        {"start=3&limit=20", 0, ""},
        {"start=2&limit=10", 10, "52"},
        {"", 20, "42"},
        {"start=x&limit=-3", 20, "42"},
        {"start=9223372036854775807&limit=9223372036854775807", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto reply = topicRankGet(client, std::string("/tovik/topiclist?") + c.query);
        ASSERT_TRUE(reply.is_object());
        ASSERT_EQ(reply["items"].size(), c.items);
        if (c.items) {
            EXPECT_EQ(reply["items"][0]["tid"], c.firstTid);
        }
    }
    // The page keys arrive exactly as the app sent them.
    EXPECT_EQ(server.requestsFor("/tovik/topiclist").front().query, "start=1&limit=20");
}

TEST(TopicRankRoutes, TopicAndRankAnswerByTheirIdsAndOthersAreNotFound) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    auto topic = topicRankGet(client, "/tovik/topic?tid=42");
    EXPECT_EQ(topic["title"], "长歌专题");
    // The video page address names this server.
    EXPECT_EQ(topic["items"][0]["videos"][0]["url"], server.baseURL() + "/dev/page/h5-a130");
    EXPECT_EQ(topicRankGet(client, "/tovik/rank?rid=r1&area=rec_0703&platform=3")["title"], "热播排行榜");
    EXPECT_EQ(topicRankGet(client, "/tovik/ranklist")["items"][0]["rid"], "r1");
    for (const char* missing : {"/tovik/topic?tid=nope", "/tovik/topic?tid=..%2F42", "/tovik/topic",
                                "/tovik/rank?rid=r9", "/tovik/rank?rid="}) {
        SCOPED_TRACE(missing);
        topicRankGet(client, missing, 404);
    }
}

}  // namespace
