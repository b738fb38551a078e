#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "devserver/FixtureFile.h"

namespace {

// The query of the engine's signature by module `vrnid` with the expiry text `expiry`.
std::string signature(const std::string& vrnid, const std::string& expiry) {
    return "?vrn=1022&vrnid=" + vrnid + "&vrntm=" + expiry +
           "&vrnkey=" + md5Hex(vrnid + ",,1022," + expiry + "," + kEngineSignatureSuffix);
}
std::string signature(const std::string& vrnid, long long time) {
    return signature(vrnid, std::to_string(time));
}

// A media folder of two segments, served as the CDN while the test runs.
class CdnRoutes : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("cdn-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "index.m3u8") << "#EXTM3U\r\n#EXTINF:1.0,\r\nseg000.ts\r\n#EXTINF:1.0,\r\n"
                                                "http://elsewhere/seg001.ts\r\n#EXT-X-ENDLIST\r\n";
        std::ofstream(folder / "seg000.ts", std::ios::binary) << std::string("\x47\x00\x11", 3);
        setCdnMediaFolder(folder);
        ASSERT_TRUE(server.start(0));
    }
    void TearDown() override {
        server.stop();
        setCdnMediaFolder({});
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    DevServer server;
};

TEST_F(CdnRoutes, PlaylistsSegmentsAndSchedulingAnswers) {
    httplib::Client client("127.0.0.1", server.port());
    std::string origin = server.baseURL();
    std::string playlist = "#EXTM3U\n#EXTINF:1.0,\n" + origin +
                           "/cdn/media/seg000.ts\n#EXTINF:1.0,\nhttp://elsewhere/seg001.ts\n#EXT-X-ENDLIST\n";
    // Any level or mirror answers the folder's playlist, also with parameters appended to the path.
    for (const char* path :
         {"/cdn/51/main.m3u8?v=1", "/cdn/13/b1.m3u8&p1=0&p2=0l&p3=", "/cdn/media/index.m3u8"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->body, playlist) << path;
    }
    // Such an address taken for a scheduling request is told where the playlist lies.
    auto scheduled = client.Get("/cdn/22/main.m3u8&p1=0&p2=0l&p3=?format=1&m3v=1");
    ASSERT_TRUE(scheduled);
    auto reply = nlohmann::json::parse(scheduled->body);
    EXPECT_EQ(reply["location"], origin + "/cdn/media/index.m3u8");
    EXPECT_EQ(reply["nodelist"][0]["location"], origin + "/cdn/media/index.m3u8");

    const std::string signedQuery = signature("m1", static_cast<long long>(std::time(nullptr)) + 300);
    auto segment = client.Get("/cdn/media/seg000.ts" + signedQuery);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->status, 200);
    EXPECT_EQ(segment->body, std::string("\x47\x00\x11", 3));
    for (const char* path :
         {"/cdn/media/seg009.ts", "/cdn/media/..%2F..%2Fetc%2Fpasswd", "/cdn/media/.hidden"}) {
        auto missing = client.Get(path + signedQuery);
        ASSERT_TRUE(missing) << path;
        EXPECT_EQ(missing->status, 404) << path;
    }

    // A segment goes only to a request the engine signed, and only until its expiry.
    const long long now = static_cast<long long>(std::time(nullptr));
    struct Case {
        const char* what;
        std::string query;
    };
    std::string otherModule = signature("m1", now + 300);
    otherModule.replace(otherModule.find("vrnid=m1"), 8, "vrnid=m2");
    std::string otherVersion = signature("m1", now + 300);
    otherVersion.replace(otherVersion.find("vrn=1022"), 8, "vrn=1021");
    const Case refused[] = {
        {"unsigned", ""},
        {"signed by another module's key", otherModule},
        {"another signature version", otherVersion},
        {"expired", signature("m1", now - 60)},
        {"expiry not a number", signature("m1", std::to_string(now + 300) + "x")},
    };
    for (const auto& c : refused) {
        auto reply = client.Get("/cdn/media/seg000.ts" + c.query);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, 403) << c.what;
    }

    // Without a media folder there is no CDN.
    setCdnMediaFolder({});
    auto none = client.Get("/cdn/51/main.m3u8");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404);
}

// The "Authorization" value for `digest`, `challenge` and `number` as the engine's link protection sends it.
std::string basicAnswer(const std::string& digest, const std::string& challenge, const std::string& number) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string text = digest + ":" + challenge + "-" + number;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(text[i]) << 16;
        if (i + 1 < text.size())
            group |= static_cast<uint8_t>(text[i + 1]) << 8;
        if (i + 2 < text.size())
            group |= static_cast<uint8_t>(text[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < text.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < text.size() ? alphabet[group & 63] : '=';
    }
    return "Basic " + out;
}

TEST_F(CdnRoutes, WithASecretSegmentsGoOnlyToAnAnswerOfTheChallenge) {
    const std::string secret = "cdn-secret";
    setCdnChallengeSecret(secret);
    httplib::Client client("127.0.0.1", server.port());
    const std::string path =
        "/cdn/media/seg000.ts" + signature("m1", static_cast<long long>(std::time(nullptr)) + 300);
    // The realm of the challenge a request without a (valid) answer gets.
    auto challenge = [&](const httplib::Headers& headers) {
        auto reply = client.Get(path, headers);
        EXPECT_TRUE(reply);
        if (!reply)
            return std::string();
        EXPECT_EQ(reply->status, 401);
        const std::string value = reply->get_header_value("WWW-Authenticate");
        const std::string prefix = "Basic realm=";
        EXPECT_EQ(value.rfind(prefix + "\"palvue-cdn-", 0), 0u) << value;
        return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : std::string();
    };
    const std::string first = challenge({});
    const std::string second = challenge({});
    EXPECT_NE(first, second);

    struct Case {
        const char* what;
        // Made for the realm of a fresh challenge.
        std::function<std::string(const std::string&)> authorization;
        int status;
    };
    const Case cases[] = {
        {"answered", [&](const std::string& r) { return basicAnswer(md5Hex(r + "|42|" + secret), r, "42"); },
         200},
        {"another secret",
         [&](const std::string& r) { return basicAnswer(md5Hex(r + "|42|other"), r, "42"); }, 401},
        {"another number than the digest's",
         [&](const std::string& r) { return basicAnswer(md5Hex(r + "|42|" + secret), r, "43"); }, 401},
        {"another realm",
         [&](const std::string&) { return basicAnswer(md5Hex("\"x\"|42|" + secret), "\"x\"", "42"); }, 401},
        {"a realm the CDN never gave",
         [&](const std::string&) {
             const std::string made = "\"palvue-cdn-00000000000000000000000000000000\"";
             return basicAnswer(md5Hex(made + "|42|" + secret), made, "42");
         },
         401},
        {"no number", [&](const std::string& r) { return basicAnswer(md5Hex(r + "||" + secret), r, ""); },
         401},
        {"not Base64", [&](const std::string&) { return std::string("Basic %%%%"); }, 401},
        {"not Basic", [&](const std::string& r) { return "Bearer " + md5Hex(r + "|42|" + secret); }, 401},
    };
    // The status of the segment's answer to the request with `authorization`; 0 when none came.
    auto statusWith = [&](const std::string& authorization) {
        auto reply = client.Get(path, {{"Authorization", authorization}});
        return reply ? reply->status : 0;
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusWith(c.authorization(challenge({}))), c.status) << c.what;

    // An answer is good for its own challenge, once: seen by another, it opens nothing.
    const std::string realm = challenge({});
    const std::string answer = basicAnswer(md5Hex(realm + "|7|" + secret), realm, "7");
    EXPECT_EQ(statusWith(answer), 200);
    EXPECT_NE(challenge({{"Authorization", answer}}), realm);
    // Each challenge given out takes the answer made for it, not one made for another, whichever came first.
    const std::string older = challenge({});
    const std::string newer = challenge({});
    EXPECT_EQ(statusWith(basicAnswer(md5Hex(older + "|8|" + secret), newer, "8")), 401);
    EXPECT_EQ(statusWith(basicAnswer(md5Hex(older + "|8|" + secret), older, "8")), 200);

    setCdnChallengeSecret({});
    auto open = client.Get(path);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 200);
}

}  // namespace
