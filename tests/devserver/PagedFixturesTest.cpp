#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

struct PageCase {
    const char* query;
    int status;
    const char* firstOrder;
    size_t episodes;
};

TEST(PagedFixtures, AlbumPagesFollowIdPageAndEpisodeIndex) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    for (const auto& c :
         {PageCase{"id=a130&cid=1&pn=0", 200, "1", 60}, PageCase{"id=a130&cid=1&pn=2", 200, "121", 10},
          PageCase{"id=a130&cid=1&index=120", 200, "61", 60}, PageCase{"id=a130&cid=1&index=0", 200, "1", 60},
          PageCase{"id=z25&cid=4&index=21", 200, "21", 5}, PageCase{"id=film2&cid=2&index=0", 200, "1", 1},
          // A page the album does not have, an unknown album and ids that try to leave the folder
          // fall back to the plain fixture, which does not exist.
          PageCase{"id=a130&cid=1&pn=7", 404, "", 0}, PageCase{"id=nosuch&cid=1&pn=0", 404, "", 0},
          PageCase{"id=..%2Fgetindex&cid=1", 404, "", 0}, PageCase{"cid=1&pn=0", 404, "", 0}}) {
        auto res = client.Get(std::string("/tovik/detail?") + c.query);
        ASSERT_TRUE(res) << c.query;
        EXPECT_EQ(res->status, c.status) << c.query;
        if (c.status != 200) {
            continue;
        }
        auto reply = nlohmann::json::parse(res->body);
        const auto& videos = reply["item"]["videos"];
        ASSERT_EQ(videos.size(), c.episodes) << c.query;
        EXPECT_EQ(videos[0]["order"], c.firstOrder) << c.query;
    }
    auto broken = client.Get("/tovik/detail?id=broken&cid=2&index=0");
    ASSERT_TRUE(broken);
    EXPECT_EQ(nlohmann::json::parse(broken->body)["status"], "500");
    // Other endpoints keep their plain fixtures whatever the query.
    auto index = client.Get("/tovik/getindex?id=a130&pn=1");
    ASSERT_TRUE(index);
    EXPECT_EQ(nlohmann::json::parse(index->body)["item"]["index"], 3);
}

}  // namespace
