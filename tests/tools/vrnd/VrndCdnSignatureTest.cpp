// The engine daemon signs every segment request it sends a CDN node, so the devserver's CDN, which serves
// segments only to signed requests as the product's CDN does, gives them to it.

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/CdnRoutes.h"
#include "devserver/DevServer.h"
#include "devserver/FixtureFile.h"
#include "devserver/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

// The slice addresses of the CDN folder's playlist as the engine answers its play; a failed play fails the
// test.
void playSlices(const testing_support::VrndEngine& engine, const DevServer& cdn,
                std::vector<std::string>& slices) {
    const auto play = engine.get("/play?enc=raw&url=" +
                                 testing_support::percentEncoded(cdn.baseURL() + "/cdn/media/index.m3u8"));
    ASSERT_EQ(play.status, 200) << play.body;
    std::istringstream lines(play.body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("/play/slices/", 0) == 0)
            slices.push_back(line);
    }
}

// Three segments of transport-stream packets with bytes of their own, in a folder the CDN serves.
class CdnFolder {
  public:
    explicit CdnFolder(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder);
        std::ofstream playlist(folder / "index.m3u8");
        playlist << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
        for (int i = 0; i < 3; ++i) {
            std::string data(188 * 8, static_cast<char>(0x20 + i));
            for (size_t at = 0; at < data.size(); at += 188)
                data[at] = 0x47;
            std::ofstream(folder / ("seg" + std::to_string(i) + ".ts"), std::ios::binary) << data;
            segments.push_back(data);
            playlist << "#EXTINF:2.000,\nseg" << i << ".ts\n";
        }
        playlist << "#EXT-X-ENDLIST\n";
        setCdnMediaFolder(folder);
    }
    ~CdnFolder() { setCdnMediaFolder({}); }

    std::vector<std::string> segments;

  private:
    std::filesystem::path folder_;
};

TEST(VrndCdnSignatureTest, SegmentRequestsCarryTheEngineSignature) {
    testing_support::TempHome home(false);
    CdnFolder media(home.path() / "media");
    DevServer cdn;
    ASSERT_TRUE(cdn.start(0));
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data");
    ASSERT_GT(engine.port, 0);

    std::vector<std::string> slices;
    ASSERT_NO_FATAL_FAILURE(playSlices(engine, cdn, slices));
    ASSERT_EQ(slices.size(), media.segments.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const auto slice = engine.get(slices[i]);
        EXPECT_EQ(slice.status, 200) << i << ": " << slice.body;
        EXPECT_EQ(slice.body, media.segments[i]) << i;
    }

    // Each segment went out signed, with an expiry ahead of now.
    for (size_t i = 0; i < media.segments.size(); ++i) {
        const auto requests = cdn.requestsFor("/cdn/media/seg" + std::to_string(i) + ".ts");
        ASSERT_FALSE(requests.empty()) << i;
        for (const auto& request : requests) {
            EXPECT_EQ(testing_support::queryValue(request.query, "vrn"), "1022") << request.query;
            EXPECT_EQ(testing_support::queryValue(request.query, "vrnkey").size(), 32u) << request.query;
            EXPECT_GT(std::stoll("0" + testing_support::queryValue(request.query, "vrntm")),
                      static_cast<long long>(std::time(nullptr)))
                << request.query;
        }
    }
}

// A deployment gives the engine the suffix its play service checks: the key is made with it.
TEST(VrndCdnSignatureTest, TheSignatureIsMadeWithTheSuffixTheStartValuesGive) {
    testing_support::TempHome home(false);
    CdnFolder media(home.path() / "media");
    DevServer cdn;
    ASSERT_TRUE(cdn.start(0));
    testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                       home.path() / "data", "&signature_suffix=deployment-suffix");
    ASSERT_GT(engine.port, 0);
    std::vector<std::string> slices;
    ASSERT_NO_FATAL_FAILURE(playSlices(engine, cdn, slices));
    ASSERT_FALSE(slices.empty());
    const std::string& slice = slices.front();
    // The devserver's CDN checks the engine's default suffix, so it refuses this one.
    EXPECT_NE(engine.get(slice).status, 200);
    const auto requests = cdn.requestsFor("/cdn/media/seg0.ts");
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        std::string text;
        for (const char* key : {"vrnid", "splatid", "vrn", "vrntm"})
            text += testing_support::queryValue(request.query, key) + ",";
        EXPECT_EQ(testing_support::queryValue(request.query, "vrnkey"), md5Hex(text + "deployment-suffix"))
            << request.query;
    }
    // The secret never reaches the engine's log.
    std::ifstream log(home.path() / "data" / "vrn.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find("deployment-suffix"), std::string::npos);
}

// While the CDN challenges segment requests, it serves them only to answers made with its secret.
class CdnChallenge {
  public:
    explicit CdnChallenge(const std::string& secret) { setCdnChallengeSecret(secret); }
    ~CdnChallenge() { setCdnChallengeSecret({}); }
    CdnChallenge(const CdnChallenge&) = delete;
    CdnChallenge& operator=(const CdnChallenge&) = delete;
};

// A CDN that answers a segment request with a 401 challenge gets, on the same kept-alive connection, the
// answer the link protection makes with the secret the start values give, when they grant it; without
// the grant the challenge is given up and the segment is not played.
TEST(VrndCdnSignatureTest, AChallengingCdnIsAnsweredWhenTheLinkProtectionIsGranted) {
    const std::string secret = "cdn-link-secret-0417";
    struct Case {
        const char* name;
        std::string values;
        bool played;
    };
    const Case cases[] = {
        {"granted", "&link_protect=1&link_secret=" + secret, true},
        {"not granted", "&link_secret=" + secret, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempHome home(false);
        CdnFolder media(home.path() / "media");
        CdnChallenge challenge(secret);
        DevServer cdn;
        ASSERT_TRUE(cdn.start(0));
        testing_support::VrndEngine engine(std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1",
                                           home.path() / "data", c.values);
        ASSERT_GT(engine.port, 0);
        std::vector<std::string> slices;
        ASSERT_NO_FATAL_FAILURE(playSlices(engine, cdn, slices));
        ASSERT_EQ(slices.size(), media.segments.size());
        const auto slice = engine.get(slices[0]);
        const auto requests = cdn.requestsFor("/cdn/media/seg0.ts");
        ASSERT_FALSE(requests.empty());
        // The first request knows of no challenge yet.
        EXPECT_TRUE(requests.front().header("Authorization").empty());
        if (c.played) {
            EXPECT_EQ(slice.status, 200) << slice.body;
            EXPECT_EQ(slice.body, media.segments[0]);
            bool answered = false;
            for (const auto& request : requests)
                answered = answered || answersCdnChallenge(request.header("Authorization"), secret);
            EXPECT_TRUE(answered);
        } else {
            EXPECT_NE(slice.status, 200);
            for (const auto& request : requests)
                EXPECT_TRUE(request.header("Authorization").empty()) << request.query;
        }
        // Neither the secret nor an answer made with it reaches the engine's log.
        std::ifstream log(home.path() / "data" / "vrn.log");
        const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(logged.find(secret), std::string::npos);
        for (const auto& request : requests) {
            const std::string value = request.header("Authorization");
            if (!value.empty())
                EXPECT_EQ(logged.find(value.substr(6)), std::string::npos);
        }
    }
}

// A file download of the download queue meets the same challenge, from a server that checks the answer
// as the CDN does, and ends with the file's bytes.
TEST(VrndCdnSignatureTest, ADownloadFromAChallengingServerIsAnswered) {
    const std::string secret = "download-link-secret-0812";
    const std::string file = DevServer::patternBytes(300000);
    std::atomic<int> challenged{0};
    std::atomic<int> answered{0};
    LoopbackHttpServer server;
    server.routes().Get("/files/film.mp4", [&](const httplib::Request& req, httplib::Response& res) {
        if (!takeCdnChallengeAnswer(req.get_header_value("Authorization"), secret)) {
            ++challenged;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=" + newCdnChallenge());
            res.set_content("401 - Challenge not answered", "text/plain");
            return;
        }
        ++answered;
        res.set_content(file, "video/mp4");
    });
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    testing_support::TempHome home(false);
    const auto downloads = home.path() / "downloads";
    std::filesystem::create_directories(downloads);
    testing_support::VrndEngine engine(
        std::string(PALVUE_BIN_DIR) + "/vrnd", "127.0.0.1", home.path() / "data",
        testing_support::downloadEngineParams(downloads) + "&link_protect=1&link_secret=" + secret);
    ASSERT_GT(engine.port, 0);
    const auto target = downloads / "film.mp4";
    engine.get(
        "/download/add?enc=raw&direct=1&downloadtype=1&mediatype=mp4&taskid=film&url=" +
        testing_support::percentEncoded("http://127.0.0.1:" + std::to_string(port) + "/files/film.mp4") +
        "&filepath=" + testing_support::percentEncoded(target.string()));
    std::string state;
    EXPECT_TRUE(testing_support::pollUntil(
        [&] {
            state = engine.get("/state/downloads").body;
            return state.find("\"stateName\":\"finished\"") != std::string::npos ||
                   state.find("\"stateName\":\"failed\"") != std::string::npos;
        },
        std::chrono::seconds(60)))
        << state;
    EXPECT_NE(state.find("\"stateName\":\"finished\""), std::string::npos) << state;
    const std::string saved = testing_support::readFile(target);
    EXPECT_EQ(saved.size(), file.size());
    EXPECT_TRUE(saved == file);
    EXPECT_GT(challenged.load(), 0);
    EXPECT_GT(answered.load(), 0);
    server.stop();
    std::ifstream log(home.path() / "data" / "vrn.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.find(secret), std::string::npos);
}

}  // namespace

#endif
