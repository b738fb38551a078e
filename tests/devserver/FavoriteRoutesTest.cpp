// The favourites service stand-in keeps each user's favourites as the routes change them, and takes a
// request only with the token of a session the user service holds.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

// Reports a failure through EXPECT, since ASSERT cannot be used in a function that returns a
// value. Without a reply the result is JSON null, and a body that does not parse gives a discarded
// value instead of an exception. A refusal by the service also arrives with status 200, its reason
// in "code".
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
        // Id and kind are joined because one id may be held under two kinds. "orvu14_v1_2" is the
        // id "orvu14_v1" with kind 2.
        ids.push_back(entry["id"].get<std::string>() + "_" +
                      std::to_string(entry["content_type"].get<int>()));
    }
    return ids;
}

TEST(FavoriteRoutes, AddCheckRemoveAndBatchChangeOnlyThatUsersList) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/dev/session?token=u1&uid=1"));
    ASSERT_TRUE(client.Get("/dev/session?token=u2&uid=2"));
    // A user the service has not met before starts with these three favourites, in this order.
    const std::vector<std::string> seed{"orvu12_1", "orvu14_v1_2", "film2_1"};
    ASSERT_EQ(favouriteIds(client, "u1"), seed);

    auto added =
        favouritesGet(client, "/tovik/addcollection?type=1&aid=a130&vid=a130_v1&cid=1&source=orvu&token=u1");
    EXPECT_EQ(added["code"], "0");
    // Adding a favourite that is already held is answered with its own code and does not make a
    // second entry.
    EXPECT_EQ(favouritesGet(client, "/tovik/addcollection?type=1&aid=a130&token=u1")["code"], "20001");
    // In this reply 0 means that the favourite is held and 1 that it is not.
    EXPECT_EQ(favouritesGet(client, "/tovik/checkcollection?id=a130&type=1&token=u1")["data"]["existing"], 0);
    // The same id as another kind is another favourite.
    EXPECT_EQ(favouritesGet(client, "/tovik/checkcollection?id=a130&type=2&token=u1")["data"]["existing"], 1);
    auto page = favouritesGet(client, "/tovik/collectionlist?start=0&limit=1&token=u1");
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["title"], "标题a130");
    // The count covers the whole list, three seeded and one added, although the page was limited
    // to one entry. That entry is the newest, as additions go to the front.
    EXPECT_EQ(page["data_count"], 4);
    // Only ids of kind 1 are listed, so "orvu14_v1", held as kind 2, is left out.
    EXPECT_EQ(favouritesGet(client, "/tovik/collectionidlist?token=u1")["aids"],
              (nlohmann::json{"a130", "orvu12", "film2"}));

    EXPECT_EQ(favouritesGet(client, "/tovik/removecollection?id=film2&type=1&token=u1")["code"], "0");
    EXPECT_EQ(favouritesGet(client, "/tovik/removecollection?id=film2&type=1&token=u1")["code"], "00002");
    // Action 1 removes. The second entry names a favourite that is not held, which must not make
    // the batch fail or keep the first entry from taking effect.
    nlohmann::json batch{{"token", "u1"},
                         {"data",
                          {{{"type", 2}, {"relatedId", "orvu14_v1"}, {"time", 1}, {"action", 1}},
                           {{"type", 1}, {"relatedId", "nothing"}, {"action", 1}}}}};
    auto res = client.Post("/tovik/batchcollection", batch.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "0");
    // Of the four, film2 went by the single route and orvu14_v1 by the batch; the other two keep
    // their order.
    EXPECT_EQ(favouriteIds(client, "u1"), (std::vector<std::string>{"a130_1", "orvu12_1"}));
    // Another user still has the seed; a second session of the same user sees that user's list.
    EXPECT_EQ(favouriteIds(client, "u2"), seed);
    ASSERT_TRUE(client.Get("/dev/session?token=u1-again&uid=1"));
    EXPECT_EQ(favouriteIds(client, "u1-again"), (std::vector<std::string>{"a130_1", "orvu12_1"}));
}

TEST(FavoriteRoutes, EveryRouteRefusesATokenWithoutASession) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/dev/session?token=held&uid=3"));
    // A session that a logout ended is refused like one that never was.
    ASSERT_TRUE(client.Get("/dev/session?token=ended&uid=4"));
    ASSERT_TRUE(client.Get("/tovik/logout?token=ended"));
    // Each route already has a query, so a token can be added with "&". The list of ids needs
    // none, hence its "x=1".
    const char* routes[] = {"/tovik/checkcollection?id=film2&type=1", "/tovik/addcollection?type=1&aid=a130",
                            "/tovik/removecollection?id=film2&type=1",
                            "/tovik/collectionlist?start=0&limit=50", "/tovik/collectionidlist?x=1"};
    // In turn: no token at all, an empty one, one that was not registered, and one whose session
    // has ended.
    for (const char* token : {"", "&token=", "&token=nobody", "&token=ended"}) {
        for (const char* route : routes) {
            auto target = std::string(route) + token;
            EXPECT_EQ(favouritesGet(client, target)["code"], "100005") << target;
        }
        nlohmann::json batch{{"data", {{{"type", 1}, {"relatedId", "film2"}, {"action", 1}}}}};
        // The batch route gets its token in the body. The first round leaves the key out; in the
        // others the text after "=" is used, so "&token=ended" gives "ended" and "&token=" gives
        // an empty string.
        if (*token) {
            batch["token"] = std::string(token).substr(std::string(token).find('=') + 1);
        }
        auto res = client.Post("/tovik/batchcollection", batch.dump(), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(nlohmann::json::parse(res->body)["code"], "100005") << batch.dump();
    }
    // Nothing the refused requests named changed the user's list.
    EXPECT_EQ(favouriteIds(client, "held"), (std::vector<std::string>{"orvu12_1", "orvu14_v1_2", "film2_1"}));
}

TEST(FavoriteRoutes, PagesStartWhereAsked) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/dev/session?token=t&uid=1"));
    struct Case {
        const char* query;
        std::size_t items;
    };
    // The list holds the three seeded entries. Starting at 2 leaves one, and starting at 3 gives
    // an empty page and no error. A negative start counts from the beginning, and values that are
    // not numbers still give the whole list.
    for (const auto& c : {Case{"start=0&limit=2", 2}, Case{"start=2&limit=2", 1}, Case{"start=3&limit=2", 0},
                          Case{"start=-4&limit=50", 3}, Case{"start=x&limit=x", 3}}) {
        SCOPED_TRACE(c.query);
        auto page = favouritesGet(client, std::string("/tovik/collectionlist?token=t&") + c.query);
        EXPECT_EQ(page["items"].size(), c.items);
    }
}

}  // namespace

TEST(FavoriteRoutes, ThePostersOfTheListAreThePicturesTheDevserverServes) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_TRUE(client.Get("/dev/session?token=u1&uid=1"));
    // Adds a favourite through the route, so that the pictures of new entries are checked along
    // with those of the seeded ones.
    ASSERT_EQ(favouritesGet(client, "/tovik/addcollection?type=1&aid=a130&token=u1")["code"], "0");
    auto page = favouritesGet(client, "/tovik/collectionlist?start=0&limit=50&token=u1");
    ASSERT_EQ(page["items"].size(), 4u);
    const std::string host = "http://127.0.0.1:" + std::to_string(server.port());
    for (const auto& entry : page["items"]) {
        auto address = entry.value("image", "");
        // An entry without an image yields an empty address and fails here, before the host is cut
        // off to get the path.
        ASSERT_EQ(address.rfind(host + "/", 0), 0u) << address;
        auto picture = client.Get(address.substr(host.size()));
        ASSERT_TRUE(picture) << address;
        EXPECT_EQ(picture->status, 200) << address;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg") << address;
    }
}
