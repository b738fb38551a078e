#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"

namespace {

nlohmann::json liveRouteGet(httplib::Client& client, const std::string& target, int status = 200) {
    auto res = client.Get(target);
    EXPECT_TRUE(res) << target;
    if (!res) {
        return nullptr;
    }
    EXPECT_EQ(res->status, status) << target;
    return nlohmann::json::parse(res->body, nullptr, false);
}

TEST(LiveRoutes, DayListsAreTitledWithTheDaysAroundTheDateAcrossMonthAndYearEnds) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* target;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"/tovik/livechannellist?cid=1&date=20260301", {"20260228", "20260301", "20260302"}},
        {"/tovik/livechannellist?cid=1&date=20261231", {"20261230", "20261231", "20270101"}},
        {"/tovik/livechannellist?cid=2&date=202603", {"202603"}},
        {"/tovik/livechannellist?cid=5&date=2026x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto reply = liveRouteGet(client, c.target);
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply["page_titles"].get<std::vector<std::string>>(), c.titles);
        EXPECT_EQ(reply["rows"].size(), 3u);
    }
    auto unknown = liveRouteGet(client, "/tovik/livechannellist?cid=9&date=20260301");
    EXPECT_EQ(unknown.value("status", ""), "404");
}

TEST(LiveRoutes, FixturesNameTodayAndThisServerAndStreamsFollowTheChannel) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    auto localDay = [] {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
        return std::string(text);
    };
    auto before = localDay();
    auto hall = liveRouteGet(client, "/tovik/livehall");
    auto after = localDay();
    ASSERT_TRUE(hall.is_object());
    auto day = hall["rows"][0].value("beginTime", "").substr(0, 10);
    // The day may turn while the request runs.
    EXPECT_TRUE(day == before || day == after) << day;
    EXPECT_EQ(hall.dump().find("{{"), std::string::npos);
    EXPECT_NE(hall.dump().find(server.baseURL()), std::string::npos);

    auto own = liveRouteGet(client, "/tovik/livestream?channelId=1001");
    ASSERT_EQ(own["rows"].size(), 1u);
    EXPECT_EQ(own["rows"][0]["streamUrl"], server.baseURL() + "/cdn/live/cctv1.m3u8");
    auto other = liveRouteGet(client, "/tovik/livestream?channelId=-1");
    EXPECT_EQ(other["rows"].size(), 2u);
    EXPECT_EQ(liveRouteGet(client, "/tovik/livestream?channelId=9999")["rows"].size(), 0u);
}

// Every poster and logo the live screens are sent is a picture of this server, logos square.
TEST(LiveRoutes, ThePicturesTheLiveRepliesNameAreServed) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    std::vector<std::pair<std::string, std::string>> pictures;
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& node) {
        if (node.is_object()) {
            for (const char* key : {"poster", "icon", "homeImgUrl", "guestImgUrl"}) {
                if (node.contains(key) && !node[key].get<std::string>().empty()) {
                    pictures.emplace_back(key, node[key].get<std::string>());
                }
            }
        }
        if (node.is_structured()) {
            for (const auto& child : node) {
                collect(child);
            }
        }
    };
    collect(liveRouteGet(client, "/tovik/livehall"));
    collect(liveRouteGet(client, "/tovik/livechannellist?cid=4&date=202601"));
    ASSERT_GE(pictures.size(), 4u);
    for (const auto& [key, address] : pictures) {
        SCOPED_TRACE(address);
        ASSERT_EQ(address.rfind(server.baseURL() + "/", 0), 0u);
        auto res = client.Get(address.substr(server.baseURL().size()));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        auto type = res->get_header_value("Content-Type");
        EXPECT_EQ(type.rfind("image/", 0), 0u) << type;
        if (type == "image/png" && key != "poster") {
            ASSERT_GE(res->body.size(), 24u);
            // The width and height words of the header chunk.
            EXPECT_EQ(res->body.substr(16, 4), res->body.substr(20, 4)) << "a logo that is not square";
        }
    }
}

}  // namespace
