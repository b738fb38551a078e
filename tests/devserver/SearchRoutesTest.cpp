#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

nlohmann::json searchRouteGet(httplib::Client& client, const std::string& target) {
    auto res = client.Get(target);
    EXPECT_TRUE(res) << target;
    if (!res) {
        return nullptr;
    }
    EXPECT_EQ(res->status, 200) << target;
    return nlohmann::json::parse(res->body, nullptr, false);
}

TEST(SearchRoutes, PagesTheMatchingTitlesUntilAShortPage) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* query;
        std::size_t items;
        const char* firstTitle;
    };
    const Case cases[] = {
        {"wd=%E9%95%BF%E6%AD%8C&pn=1&ps=10", 10, "\x01长歌\x02"},
        {"wd=%E9%95%BF%E6%AD%8C&pn=2&ps=10", 3, "\x01长歌\x02 第11部"},
        {"wd=%E9%95%BF%E6%AD%8C&pn=3&ps=10", 0, ""},
        {"wd=%20%26%20&pn=1&ps=10", 1, "远山\x01 & \x02近水"},
        {"wd=%23&pn=1&ps=10", 1,
         "星火 Star \x01#\x02"
         "1?"},
        {"wd=nothing&pn=1&ps=10", 0, ""},
        {"wd=&pn=1&ps=10", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto reply = searchRouteGet(client, std::string("/tovik/search?") + c.query);
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply["status"], "200");
        ASSERT_EQ(reply["items"].size(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(reply["items"][0]["title"], c.firstTitle);
        }
    }
    // Addresses in the catalogue point at the server that answers.
    auto first = searchRouteGet(client, "/tovik/search?wd=%E9%95%BF%E6%AD%8C");
    EXPECT_EQ(first["items"][0]["videos"][0].value("url", ""), server.baseURL() + "/dev/page/h5-a130");
}

TEST(SearchRoutes, SuggestsAtMostTenTitlesWithTheTypedStretchMarked) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    auto reply = searchRouteGet(client, "/tovik/suggest?q=%E6%AD%8C");
    ASSERT_TRUE(reply.is_object());
    EXPECT_EQ(reply["status"], "200");
    ASSERT_EQ(reply["items"].size(), 10u);
    EXPECT_EQ(reply["items"][1]["title"], "长\x01歌\x02 第2部");
    EXPECT_EQ(reply["items"][1]["keyword"], "长歌 第2部");
    auto emoji = searchRouteGet(client, "/tovik/suggest?q=%F0%9F%8E%A4");
    ASSERT_EQ(emoji["items"].size(), 1u);
    EXPECT_EQ(emoji["items"][0]["keyword"], "周末好声音 🎤 现场");
}

}  // namespace
