#include <gtest/gtest.h>

#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVExternalStreamResponse.h"
#include "stream/QVNetsStreamResponse.h"
#include "stream/QVStreamFeedbackRequest.h"
#include "stream/QVStreamSecrets.h"
#include "stream/QVStreamURLRequest.h"
#include "stream/ZMOrvuStreamRequestItem.h"
#include "tests/stream/StreamTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using stream_test::server;

class OlderRequestsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stream_test::resetSettings();
        server().clearOverrides();
        server().clearRequests();
    }

    // Runs the older play-address request for `gvid`; the model and error it completed with.
    std::pair<std::any, std::shared_ptr<Error>> legacy(const std::string& gvid) {
        auto request = std::make_shared<QVStreamURLRequest>();
        request->gvid = gvid;
        bool done = false;
        std::pair<std::any, std::shared_ptr<Error>> out;
        request->startRequestWithBlock([&](const std::any& model, std::shared_ptr<Error> error) {
            out = {model, error};
            done = true;
        });
        EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
        return out;
    }
};

TEST_F(OlderRequestsTest, LegacyReplyIsReadAsTheFirstLayoutThatFits) {
    auto [orvuModel, orvuError] = legacy("plain");
    auto* orvu = std::any_cast<std::shared_ptr<ZMOrvuStreamRequestItem>>(&orvuModel);
    ASSERT_TRUE(orvu && *orvu);
    EXPECT_EQ((*orvu)->data->front()->mmsid, "legacy-marker-7001");
    EXPECT_FALSE(orvuError);
    auto query = stream_test::decodeQuery(server().requestsFor("/tovik/geturl").back().query);
    EXPECT_EQ(query["platid"], "17");
    EXPECT_EQ(query["splatid"], "1701");
    EXPECT_EQ(query["src"], "1");
    EXPECT_EQ(query["p2"], "0s");
    EXPECT_EQ(query["gvid"], "plain");
    EXPECT_EQ(query.count("key"), 0u);

    auto [externalModel, externalError] = legacy("external");
    auto* external = std::any_cast<std::shared_ptr<QVExternalStreamModel>>(&externalModel);
    ASSERT_TRUE(external && *external);
    EXPECT_EQ((*external)->siteName, "S");
    ASSERT_TRUE((*external)->m3u8Url);
    EXPECT_EQ((*external)->m3u8Url->low, server().baseURL() + "/l/s.m3u8");
    EXPECT_FALSE((*external)->m3u8Url->middle);
    EXPECT_EQ((*external)->m3u8Param->middle, (nlohmann::json{{"a", "b"}}));

    auto [netsModel, netsError] = legacy("nets");
    auto* video = std::any_cast<std::shared_ptr<QVNetsVideoModel>>(&netsModel);
    ASSERT_TRUE(video && *video) << "a \"nets\" source goes on to the third layout";
    EXPECT_EQ((*video)->mainURL, "http://127.0.0.1/legacy/nets-main.m3u8")
        << "line breaks in base64 are skipped";
    EXPECT_EQ((*video)->backURL1, "http://127.0.0.1/legacy/b1.m3u8");
    EXPECT_FALSE((*video)->backURL2);
    EXPECT_EQ((*video)->width, 1280);

    for (const char* gvid : {"nodefault", "failed"}) {
        auto [model, error] = legacy(gvid);
        EXPECT_FALSE(model.has_value()) << gvid;
        EXPECT_FALSE(error) << gvid << ": the last reading succeeded with another status";
    }
}

TEST_F(OlderRequestsTest, LegacyReplyThatDoesNotDecipherEndsWithTheReadingError) {
    stream_test::resetSettings();
    QVSettings::set(qv_stream_secrets::kLegacyReplyKey, std::string("0000000000000000"));
    auto [model, error] = legacy("plain");
    stream_test::resetSettings();
    EXPECT_FALSE(model.has_value());
    ASSERT_TRUE(error);
}

TEST_F(OlderRequestsTest, DecipheredLegacyReplyIsNotLogged) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto [model, error] = legacy("plain");
    auto out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(model.has_value());
    EXPECT_EQ(out.find("legacy-marker-7001"), std::string::npos) << out;
    EXPECT_EQ(out.find(stream_test::kLegacyKey), std::string::npos);
}

TEST_F(OlderRequestsTest, FeedbackRequestSendsCommonParametersAndHandsTheTextOn) {
    auto request = std::make_shared<QVStreamFeedbackRequest>();
    EXPECT_EQ(request->urlHeader, server().baseURL() + "/tovik/streamfeedback");
    bool done = false;
    std::any reply;
    request->startRequest([&](const std::any& model, std::shared_ptr<Error>) {
        reply = model;
        done = true;
    });
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
    auto* text = std::any_cast<std::string>(&reply);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              testing_support::readFile(DevServer::defaultFixturesDir() / "tovik" / "streamfeedback.json"));
    auto query = stream_test::decodeQuery(server().requestsFor("/tovik/streamfeedback").back().query);
    EXPECT_EQ(query.count("appv"), 1u);
}

}  // namespace
