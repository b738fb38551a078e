// The favourites service stand-in keeps each user's favourites as the routes change them.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

nlohmann::json favouritesGet(httplib::Client& client, const std::string& target) {
    auto res = client.Get(target);
    EXPECT_TRUE(res) << target;
    if (!res) {
        return nullptr;
    }
    EXPECT_EQ(res->status, 200) << target;
    return nlohmann::json::parse(res->body, nullptr, false);
}

std::vector<std::string> favouriteIds(httplib::Client& client, const std::string& token) {
    auto page = favouritesGet(client, "/tovik/collectionlist?start=0&limit=50&token=" + token);
    std::vector<std::string> ids;
    for (const auto& entry : page["items"]) {
        ids.push_back(entry["id"].get<std::string>() + "_" +
                      std::to_string(entry["content_type"].get<int>()));
    }
    return ids;
}

TEST(FavoriteRoutes, AddCheckRemoveAndBatchChangeOnlyThatUsersList) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    const std::vector<std::string> seed{"orvu12_1", "orvu14_v1_2", "film2_1"};
    ASSERT_EQ(favouriteIds(client, "u1"), seed);

    auto added =
        favouritesGet(client, "/tovik/addcollection?type=1&aid=a130&vid=a130_v1&cid=1&source=orvu&token=u1");
    EXPECT_EQ(added["code"], "0");
    EXPECT_EQ(favouritesGet(client, "/tovik/addcollection?type=1&aid=a130&token=u1")["code"], "20001");
    EXPECT_EQ(favouritesGet(client, "/tovik/checkcollection?id=a130&type=1&token=u1")["data"]["existing"], 0);
    // The same id as another kind is another favourite.
    EXPECT_EQ(favouritesGet(client, "/tovik/checkcollection?id=a130&type=2&token=u1")["data"]["existing"], 1);
    auto page = favouritesGet(client, "/tovik/collectionlist?start=0&limit=1&token=u1");
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["title"], "标题a130");
    EXPECT_EQ(page["data_count"], 4);
    EXPECT_EQ(favouritesGet(client, "/tovik/collectionidlist?token=u1")["aids"],
              (nlohmann::json{"a130", "orvu12", "film2"}));

    EXPECT_EQ(favouritesGet(client, "/tovik/removecollection?id=film2&type=1&token=u1")["code"], "0");
    EXPECT_EQ(favouritesGet(client, "/tovik/removecollection?id=film2&type=1&token=u1")["code"], "00002");
    nlohmann::json batch{{"token", "u1"},
                         {"data",
                          {{{"type", 2}, {"relatedId", "orvu14_v1"}, {"time", 1}, {"action", 1}},
                           {{"type", 1}, {"relatedId", "nothing"}, {"action", 1}}}}};
    auto res = client.Post("/tovik/batchcollection", batch.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "0");
    EXPECT_EQ(favouriteIds(client, "u1"), (std::vector<std::string>{"a130_1", "orvu12_1"}));
    // Another user still has the seed, and a request without a token is a lapsed login.
    EXPECT_EQ(favouriteIds(client, "u2"), seed);
    EXPECT_EQ(favouritesGet(client, "/tovik/collectionlist?start=0&limit=50")["code"], "100005");
}

TEST(FavoriteRoutes, PagesStartWhereAsked) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* query;
        std::size_t items;
    };
    for (const auto& c : {Case{"start=0&limit=2", 2}, Case{"start=2&limit=2", 1}, Case{"start=3&limit=2", 0},
                          Case{"start=-4&limit=50", 3}, Case{"start=x&limit=x", 3}}) {
        SCOPED_TRACE(c.query);
        auto page = favouritesGet(client, std::string("/tovik/collectionlist?token=t&") + c.query);
        EXPECT_EQ(page["items"].size(), c.items);
    }
}

}  // namespace
