#include "engine/channels/gslb/GslbKwal.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/channels/gslb/GslbClient.h"
#include "engine/front/common/Log.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/engine/channels/GslbTestListener.h"
#include "tests/engine/channels/LoopbackHttp.h"
#include "tests/engine/channels/gslb/PartnerGslb.h"
#include "tests/support/IoLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// Every log record of the test, formatted.
class PartnerLog {
  public:
    PartnerLog() {
        owns_ = core::common::Log::getInstance() == nullptr;
        log_ = core::common::Log::createInstance();
        previousType_ = log_->getType();
        previousLevel_ = log_->getLevel();
        log_->setType(0);
        log_->setLevel(255);
        log_->setHook(&PartnerLog::hook, this);
    }
    ~PartnerLog() {
        log_->setHook(nullptr, nullptr);
        log_->setType(previousType_);
        log_->setLevel(previousLevel_);
        if (owns_)
            core::common::Log::destroyInstance();
    }
    std::string all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

  private:
    static void hook(void* self, unsigned, const char* format, va_list args) {
        char line[8192];
        std::vsnprintf(line, sizeof(line), format, args);
        auto* log = static_cast<PartnerLog*>(self);
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->text_ += line;
        log->text_ += "\n";
    }

    bool owns_ = false;
    core::common::Log* log_ = nullptr;
    int previousType_ = 0;
    int previousLevel_ = 0;
    std::mutex mutex_;
    std::string text_;
};

class GslbKwalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(channel_testing::partnerCertificates().made);
        logic::gslb::GslbKwal::defaultSessionKey = "0123456789abcdef0123456789abcdef";
        logic::gslb::GslbKwal::defaultTenantId = "31";
        logic::gslb::GslbKwal::defaultChannelId = "7";
        logic::gslb::GslbKwal::defaultCredential = "ZGVmYXVsdDpzZWNyZXQ=";
        context.channelId = "kwal0001";
        context.openParams = json::Value(json::objectValue);
        client = std::make_shared<logic::gslb::GslbKwal>(io, clock, context, meta, &listener);
        client->tlsContext->load_verify_file(channel_testing::partnerCertificates().caFile);
    }
    void TearDown() override {
        client->close();
        client.reset();
    }
    void param(const char* key, const std::string& value) { context.openParams[key] = value; }
    bool runUntil(const std::function<bool()>& done) {
        return testing_support::runIoUntil(io, done, std::chrono::seconds(60));
    }
    bool settled() const { return listener.settled(); }

    PartnerLog log;
    channel_testing::PartnerGslb partner;
    boost::asio::io_context io;
    protocol::base::ManualClock clock;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    channel_testing::GslbTestListener listener;
    std::shared_ptr<logic::gslb::GslbKwal> client;
};

const char* kUrls =
    R"({"ercode":0,"ID":0,"Description":"ok","urls":[)"
    R"({"bitrate":350,"url":"http://127.0.0.1:1/350.m3u8","bkpurl":"http://127.0.0.1:2/350.m3u8"},)"
    R"({"bitrate":1000,"url":"http://127.0.0.1:1/1000.m3u8","bkpurl":"http://127.0.0.1:2/1000.m3u8"},)"
    R"({"bitrate":1300,"url":"http://127.0.0.1:1/1300.m3u8"}]})";

TEST_F(GslbKwalTest, PostsTheSessionWithBasicCredentialsAndNeverLogsThem) {
    partner.answer(200, kUrls);
    param("sessionKey", "feedfacefeedfacefeedfacefeedface");
    param("userId", "u1");
    param("authorization", "dXNlcjpwYXNzd29yZA==");
    client->start(partner.url("id=9&qltm=1&qlbv=2&qlst=3&qlsv=4&qldg=5"));
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    ASSERT_EQ(partner.count(), 1u);
    const auto request = partner.request(0);
    EXPECT_EQ(request.get_header_value("Authorization"), "basic dXNlcjpwYXNzd29yZA==");
    EXPECT_EQ(request.get_header_value("Content-Type"), "Application/json");
    EXPECT_EQ(request.body,
              R"({"sessionKey": "feedfacefeedfacefeedfacefeedface","tenantId": "31","channelId": "7",)"
              R"("userId": "u1","boxNo": ""})");
    for (const char* key : {"qltm", "qlbv", "qlst", "qlsv", "qldg"})
        EXPECT_FALSE(request.has_param(key)) << key;
    EXPECT_EQ(request.get_param_value("id"), "9");
    const std::string logged = log.all();
    EXPECT_NE(logged.find("GslbKwal"), std::string::npos);
    for (const char* secret : {"dXNlcjpwYXNzd29yZA==", "feedfacefeedfacefeedfacefeedface"})
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
}

TEST_F(GslbKwalTest, DefaultsFillWhatTheParametersLeaveEmpty) {
    partner.answer(200, kUrls);
    param("authorization", "");
    client->start(partner.url("id=1"));
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    const auto request = partner.request(0);
    EXPECT_EQ(request.get_header_value("Authorization"), "basic ZGVmYXVsdDpzZWNyZXQ=");
    EXPECT_NE(request.body.find(R"("sessionKey": "0123456789abcdef0123456789abcdef")"), std::string::npos);
    EXPECT_EQ(log.all().find("ZGVmYXVsdDpzZWNyZXQ="), std::string::npos);
}

TEST_F(GslbKwalTest, ChoosesTheUrlOfTheBitrateElseTheLastAndAddsBackupNodes) {
    const struct {
        const char* bitrate;
        const char* useBackup;
        const char* location;
        const char* backup;
        bool nodes;
    } cases[] = {
        {"1000", "1", "http://127.0.0.1:1/1000.m3u8", "http://127.0.0.1:2/1000.m3u8", true},
        {"720", "1", "http://127.0.0.1:1/1300.m3u8", "", true},
        {"350", "true", "http://127.0.0.1:1/350.m3u8", "", false},
    };
    partner.answer(200, kUrls);
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        meta.metaUrl.clear();
        param("bitrate", c.bitrate);
        param("useBackupUrl", c.useBackup);
        client->start(partner.url("id=1"));
        ASSERT_TRUE(runUntil([&] { return settled(); })) << c.bitrate;
        EXPECT_EQ(listener.metaRequests, 1) << c.bitrate;
        EXPECT_EQ(meta.metaUrl, c.location) << c.bitrate;
        const json::Value& data = context.gslbResponse;
        ASSERT_EQ(data.isMember("nodelist"), c.nodes) << c.bitrate;
        if (!c.nodes)
            continue;
        const json::Value& nodes = data["nodelist"];
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[0u]["name"].asString(), "PRIMARY");
        EXPECT_EQ(nodes[0u]["location"].asString(), c.location);
        EXPECT_EQ(nodes[1u]["name"].asString(), "SLAVE-1");
        EXPECT_EQ(nodes[2u]["name"].asString(), "SLAVE-2");
        EXPECT_EQ(nodes[1u]["location"].asString(), c.backup);
        EXPECT_EQ(nodes[2u]["location"].asString(), c.backup);
    }
    EXPECT_EQ(context.gslbReloadInterval, 864000000000LL);
}

TEST_F(GslbKwalTest, FailedAnswersEndTheOpenWithTheirCodes) {
    const struct {
        int status;
        const char* body;
        const char* redirect;
        int code;
        const char* details;
        const char* answer;
    } cases[] = {
        {200, "not json", "0", 500, "GSLB Response Failed 52001", ""},
        {200, R"({"ercode":0,"urls":[]})", "0", 500, "GSLB Response Failed 52002", ""},
        {200, R"({"ercode":0,"urls":[{"bitrate":1,"url":"http://127.0.0.1:1/r.m3u8"}]})", "1", 302, "Moved",
         "http://127.0.0.1:1/r.m3u8"},
    };
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        meta.metaUrl.clear();
        context.gslbServerErrorCode = -1;
        partner.answer(c.status, c.body);
        param("redirectMode", c.redirect);
        client->start(partner.url("id=1"));
        ASSERT_TRUE(runUntil([&] { return settled(); })) << c.body;
        EXPECT_EQ(listener.metaRequests, 0) << c.body;
        EXPECT_EQ(listener.respondCode, c.code) << c.body;
        EXPECT_EQ(listener.details, c.details) << c.body;
        EXPECT_EQ(listener.body, c.answer) << c.body;
    }
}

TEST_F(GslbKwalTest, RefusedAnswersAreRetriedUpToTheLimit) {
    const struct {
        const char* retryTimes;
        size_t requests;
    } cases[] = {{nullptr, 6}, {"2", 3}};
    partner.answer(503, "{}");
    size_t before = 0;
    for (const auto& c : cases) {
        listener = channel_testing::GslbTestListener();
        context.gslbWorkValues.failures = 0;
        if (c.retryTimes != nullptr)
            param("retryTimes", c.retryTimes);
        client->start(partner.url("id=1"));
        ASSERT_TRUE(runUntil([&] { return settled(); }));
        EXPECT_EQ(partner.count() - before, c.requests);
        EXPECT_EQ(listener.respondCode, 500);
        EXPECT_EQ(listener.details, "GSLB Request Failed");
        EXPECT_EQ(context.gslbServerErrorCode, 52000);
        before = partner.count();
    }
}

TEST_F(GslbKwalTest, AnUnansweredRequestTimesOutAfterTheRetryInterval) {
    partner.holdAnswers();
    param("retryInterval", "3");
    param("retryTimes", "1");
    client->start(partner.url("id=1"));
    ASSERT_TRUE(runUntil([&] { return partner.count() == 1; }));
    clock.advance(2999000);
    io.restart();
    io.poll();
    EXPECT_EQ(partner.count(), 1u);
    clock.advance(1000);
    ASSERT_TRUE(runUntil([&] { return partner.count() == 2; }));
    clock.advance(3000000);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(listener.respondCode, 500);
    EXPECT_EQ(listener.details, "GSLB Request Failed");
}

}  // namespace
