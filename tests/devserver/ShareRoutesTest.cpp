// The share report stand-in keeps only reports that carry every report key, and shows the exact keys each
// kept report carried.
#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"

namespace {

TEST(ShareRoutes, OnlyWholeReportsAreKeptWithExactlyTheirKeys) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    httplib::Client client("127.0.0.1", server.port());
    const std::string keys = "vid=v1&type=2&bucket=&seid=s&source=orvu&rid=&tid=&aid=a1";
    struct Case {
        std::string query;
        int status;
    };
    const Case cases[] = {
        // The common parameters ride along and are not kept.
        {keys + "&cid=35&ver=1.0&udid=x", 200},
        {keys, 200},
        {"vid=v1&type=2&bucket=&seid=s&source=orvu&tid=&aid=a1", 400},  // no rid
        {keys + "&cid=0", 400},
        {"vid=v1&type=two&bucket=&seid=s&source=orvu&rid=&tid=&aid=a1", 400},
    };
    for (const auto& c : cases) {
        auto res = client.Get("/tovik/addshare?" + c.query);
        ASSERT_TRUE(res) << c.query;
        EXPECT_EQ(res->status, c.status) << c.query;
    }
    auto res = client.Get("/dev/shares");
    ASSERT_TRUE(res);
    auto kept = nlohmann::json::parse(res->body, nullptr, false);
    const nlohmann::json report = {{"vid", "v1"},      {"type", "2"}, {"bucket", ""}, {"seid", "s"},
                                   {"source", "orvu"}, {"rid", ""},   {"tid", ""},    {"aid", "a1"}};
    auto withCid = report;
    withCid["cid"] = "35";
    EXPECT_EQ(kept, nlohmann::json::array({withCid, report}));
}

}  // namespace
