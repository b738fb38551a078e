#include "stream/QVFetchStreamCommand.h"

#include <gtest/gtest.h>

#include <mutex>

#include "App/API/Models/QVFetchStreamOrvuResponse.h"
#include "App/API/QVSettings.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "stream/QVStreamSecrets.h"
#include "tests/stream/StreamTestEnvironment.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

using stream_test::decodeQuery;
using stream_test::server;

std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xf];
    }
    return out;
}

class QVFetchStreamCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stream_test::resetSettings();
        server().clearOverrides();
        server().clearRequests();
        for (const char* name : {QVFetchStreamCommand::kCompletionNotification, BaseCommand::kLoginRequired,
                                 BaseCommand::kNetworkError}) {
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification& n) {
                    std::lock_guard lock(mutex);
                    names.push_back(n.name());
                    if (n.name() == QVFetchStreamCommand::kCompletionNotification) {
                        heard = n.objectAs<QVFetchStreamCommand>();
                    }
                });
        }
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        stream_test::resetSettings();
    }

    std::shared_ptr<QVFetchStreamCommand> run(const std::string& vid, QVFetchStreamSource source,
                                              QVFetchStreamFeature feature = QVFetchStreamFeature::Video) {
        auto command = std::make_shared<QVFetchStreamCommand>();
        command->vid = vid;
        command->source = source;
        command->feature = feature;
        command->enqueueOperation();
        BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex);
        return heard;
    }

    std::map<std::string, std::string> lastQuery() {
        auto logged = server().requestsFor("/tovik/geturl");
        return logged.empty() ? std::map<std::string, std::string>{} : decodeQuery(logged.back().query);
    }

    std::mutex mutex;
    std::vector<std::string> names;
    std::shared_ptr<QVFetchStreamCommand> heard;
};

TEST_F(QVFetchStreamCommandTest, ParametersFollowSourceAndFeature) {
    struct Case {
        QVFetchStreamSource source;
        QVFetchStreamFeature feature;
        std::map<std::string, std::string> expected;
        std::vector<std::string> absent;
    };
    const std::string types = QVFetchStreamCommand::kOrvuStreamTypes;
    const std::vector<Case> cases{
        {QVFetchStreamSource::Orvu,
         QVFetchStreamFeature::Video,
         {{"vtype", types}, {"splatid", stream_test::kSplatid}, {"playid", "0"}, {"tss", "ios"}},
         {"format"}},
        {QVFetchStreamSource::Orvu,
         QVFetchStreamFeature::Live,
         {{"splatid", stream_test::kLiveSplatid}, {"playid", "1"}, {"tss", "ios"}},
         {}},
        {QVFetchStreamSource::Orvu,
         QVFetchStreamFeature::Download,
         {{"splatid", stream_test::kSplatid}, {"playid", "2"}, {"tss", "no"}},
         {}},
        {QVFetchStreamSource::Nets,
         QVFetchStreamFeature::Video,
         {{"splatid", stream_test::kNetsSplatid}, {"type", "1"}},
         {"vtype", "tss"}},
        {QVFetchStreamSource::Nets, QVFetchStreamFeature::Download, {{"type", "0"}}, {}},
        {QVFetchStreamSource::Nets, QVFetchStreamFeature::Live, {{"type", ""}}, {}},
        {QVFetchStreamSource::Other,
         QVFetchStreamFeature::Video,
         {{"splatid", stream_test::kSplatid}, {"format", "3,2,1,0"}},
         {"type", "unique_id"}},
    };
    for (const auto& c : cases) {
        server().clearRequests();
        run("v1", c.source, c.feature);
        auto query = lastQuery();
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(query[key], value)
                << key << " of source " << int(c.source) << " feature " << int(c.feature);
        }
        for (const auto& key : c.absent) {
            EXPECT_EQ(query.count(key), 0u) << key;
        }
        EXPECT_EQ(query["platid"], stream_test::kPlatid);
        EXPECT_EQ(query["gvid"], "v1");
        EXPECT_EQ(query.count("appv"), 1u) << "the common parameters go along";
        EXPECT_EQ(c.source == QVFetchStreamSource::Nets, query.count("unique_id") == 1);
    }
}

TEST_F(QVFetchStreamCommandTest, SignatureAndReplyCheckFromOutside) {
    auto md5sum = testing_support::findTool("md5sum");
    auto openssl = testing_support::findTool("openssl");
    auto curl = testing_support::findTool("curl");
    if (md5sum.empty() || openssl.empty() || curl.empty()) {
        SKIP_FOR_MISSING_TOOL() << "md5sum, openssl or curl missing";
    }
    for (const std::string vid : {"ep-42", ""}) {
        server().clearRequests();
        auto command = run(vid, QVFetchStreamSource::Orvu);
        ASSERT_TRUE(command);
        auto query = lastQuery();
        std::string digest;
        ASSERT_EQ(testing_support::runCommand("printf '%s' '" + vid + stream_test::kSalt +
                                                  stream_test::kPlatid + "' | " + md5sum + " | cut -c1-32",
                                              &digest),
                  0);
        EXPECT_EQ(query["key"] + "\n", digest) << "vid '" << vid << "'";
        EXPECT_EQ(query["gvid"], vid);
    }

    auto logged = server().requestsFor("/tovik/geturl");
    ASSERT_FALSE(logged.empty());
    std::string plain;
    std::string url = server().baseURL() + "/tovik/geturl?" + logged.back().query;
    ASSERT_EQ(
        testing_support::runCommand(curl + " -s '" + url + "' | " + openssl +
                                        " enc -d -aes-128-ecb -base64 -A -K " + hexOf(stream_test::kReplyKey),
                                    &plain),
        0);
    auto reply = nlohmann::json::parse(plain);
    EXPECT_EQ(reply["status"], "200");
    EXPECT_EQ(reply["data"][0]["mmsid"], "7001");
}

TEST_F(QVFetchStreamCommandTest, SuccessMapsReplyOfTheSource) {
    auto command = run("ep-1", QVFetchStreamSource::Orvu);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, 1);
    EXPECT_FALSE(command->error);
    auto* reply = std::any_cast<std::shared_ptr<QVFetchStreamOrvuResponse>>(&command->results);
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ((*reply)->status, "200");
    ASSERT_TRUE((*reply)->data);
    EXPECT_EQ((*reply)->data->size(), 2u);
}

TEST_F(QVFetchStreamCommandTest, FailuresReportACopyWithStatusMinusOne) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string vid;
        std::string errorInfo;  // empty: no error object
        std::string alsoPosted;
    };
    const std::vector<Case> cases{
        {"http 403", [] { server().setOverride("/tovik/geturl", stream_test::statusOverride(403)); }, "ep-1",
         "", BaseCommand::kLoginRequired},
        {"http 500", [] { server().setOverride("/tovik/geturl", stream_test::statusOverride(500)); }, "ep-1",
         "", BaseCommand::kNetworkError},
        {"bad signature", [] { QVSettings::set(qv_stream_secrets::kSignSalt, std::string("wrongsalt")); },
         "ep-1", "", BaseCommand::kLoginRequired},
        {"other key", [] { QVSettings::set(qv_stream_secrets::kReplyKey, std::string("0000000000000000")); },
         "ep-1", "decrypt failed, code: -1", ""},
        {"not base64 cipher",
         [] { server().setOverride("/tovik/geturl", stream_test::bodyOverride(std::string("%%%"))); }, "ep-1",
         "decrypt failed, code: -1", ""},
        {"status not 200", [] {}, "failed", "server error, code: 500", ""},
    };
    for (const auto& c : cases) {
        stream_test::resetSettings();
        server().clearOverrides();
        names.clear();
        heard.reset();
        c.arrange();
        auto command = run(c.vid, QVFetchStreamSource::Orvu, QVFetchStreamFeature::Download);
        ASSERT_TRUE(command) << c.name;
        EXPECT_EQ(command->status, -1) << c.name;
        EXPECT_EQ(command->vid, c.vid) << c.name;
        EXPECT_EQ(command->feature, QVFetchStreamFeature::Download) << c.name;
        if (c.errorInfo.empty()) {
            EXPECT_FALSE(command->error) << c.name;
        } else {
            ASSERT_TRUE(command->error) << c.name;
            EXPECT_EQ(command->error->userInfo().value("info", ""), c.errorInfo) << c.name;
        }
        if (!c.alsoPosted.empty()) {
            EXPECT_NE(std::find(names.begin(), names.end(), c.alsoPosted), names.end()) << c.name;
        }
    }
}

TEST_F(QVFetchStreamCommandTest, SilentServerFailsAfterTheTimeOutWithTheTransportError) {
    server().setOverride("/tovik/geturl", stream_test::delayOverride(30));
    auto command = run("ep-1", QVFetchStreamSource::Orvu);
    server().clearOverrides();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, -1);
    ASSERT_TRUE(command->error);
    EXPECT_EQ(command->error->code(), URLErrorTimedOut);
}

TEST_F(QVFetchStreamCommandTest, MissingReplyKeySettingFailsAsUndecipherable) {
    QVSettings::set(qv_stream_secrets::kReplyKey, std::nullopt);
    auto command = run("ep-1", QVFetchStreamSource::Orvu);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->status, -1);
    ASSERT_TRUE(command->error);
    EXPECT_EQ(command->error->userInfo().value("info", ""), "decrypt failed, code: -1");
}

}  // namespace

namespace {

TEST_F(QVFetchStreamCommandTest, SecretsNeverReachTheLog) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run("ep-1", QVFetchStreamSource::Orvu);
    QVSettings::set(qv_stream_secrets::kReplyKey, std::string("0000000000000000"));
    run("ep-1", QVFetchStreamSource::Other);
    auto out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    for (const char* secret : {stream_test::kSalt, stream_test::kReplyKey, "0000000000000000"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
