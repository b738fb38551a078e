#include "engine/tools/reports/ReportClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/front/common/Log.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/tools/reports/CdnQuality.h"
#include "engine/tools/reports/ClientTraffic.h"
#include "engine/tools/reports/VendorReport.h"
#include "engine/transport/Clock.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/playlist/MetaData.h"
#include "tests/support/IoLoop.h"

using namespace tools::collector;

namespace {

struct Received {
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> fields;  // body fields of a POST, query fields of a GET
    std::string body;
};

// A report service on 127.0.0.1 that records every request and answers 200.
class ReportServer {
  public:
    ReportServer() {
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            Received r;
            r.method = request.method;
            r.path = request.path;
            r.body = request.body;
            const size_t mark = request.target.find('?');
            r.query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
            const std::string form =
                request.method == "POST" ? request.body : request.target.substr(request.target.find('?') + 1);
            core::common::QueryMap fields;
            core::common::parseQueryString(form, fields, '&', '=');
            for (auto& [key, value] : fields) {
                r.fields[key] = request.method == "POST" ? value : core::common::urlDecode(value);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(std::move(r));
            response.set_content("ok", "text/plain");
        };
        server_.Get(".*", record);
        server_.Post(".*", record);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ReportServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<Received> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

class LogLines {
  public:
    LogLines() {
        ownsLog_ = core::common::Log::getInstance() == nullptr;
        log_ = core::common::Log::createInstance();
        previousType_ = log_->getType();
        log_->setType(0);
        log_->setHook(&LogLines::hook, this);
    }
    ~LogLines() {
        log_->setHook(nullptr, nullptr);
        log_->setType(previousType_);
        if (ownsLog_) {
            core::common::Log::destroyInstance();
        }
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    static void hook(void* self, unsigned, const char* format, va_list args) {
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(std::max(length, 0)));
        auto* capture = static_cast<LogLines*>(self);
        std::lock_guard<std::mutex> lock(capture->mutex_);
        capture->lines_.push_back(std::move(text));
    }
    core::common::Log* log_ = nullptr;
    bool ownsLog_ = false;
    int previousType_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ReportClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.testReport = true;
        settings.testReportAddress = "127.0.0.1:" + std::to_string(server.port());
        settings.playFrameStageReport = true;
        settings.networkType = 7;
        context.playType = "vod";
        context.platformId = "10";
        context.uid = "viewer-42";
        context.token = "secret-token-1";
        context.geo = "CN.1.2";
        meta.channelType = 0;
        meta.totalDuration = 125000;
        meta.p2pGroupId = "group-1";
        meta.channelName = "channel-1";
        client = std::make_shared<ReportClient>(io, settings, context, meta);
    }

    // Runs the engine's service until the server has seen `count` requests (or a minute passed).
    std::vector<Received> waitFor(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (server.received().size() < count && std::chrono::steady_clock::now() < deadline) {
            io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
        return server.received();
    }

    ReportServer server;
    boost::asio::io_context io;
    core::tarnel::Enviroment settings;
    core::tarnel::Context context;
    core::tarnel::MetaData meta;
    std::shared_ptr<ReportClient> client;
};

std::vector<std::string> keysOf(const std::map<std::string, std::string>& fields) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields) {
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> sorted(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

TEST_F(ReportClientTest, QueuedReportsReachTheServerOneAtATimeInTheirFormats) {
    LogLines log;
    cdnQualityClientStage gslb(11);
    gslb.utime = 250000;
    gslb.stage = 2;
    gslb.errcnt = 1;
    gslb.quality.httpInfo.totalTime = 120000;
    gslb.quality.httpInfo.responseCode = 200;
    gslb.quality.httpInfo.addressValue = 16909060;
    gslb.quality.httpInfo.port = 80;
    gslb.quality.httpInfo.extraTime = -1;
    cdnQualityClientIndex index;
    ClientTraffic traffic;
    traffic.addDownload(*client, ClientTraffic::kCdn, 0, 4000, false);
    traffic.addDownload(*client, ClientTraffic::kRtmfp, ClientTraffic::kTv, 300, false);
    traffic.addDownload(*client, ClientTraffic::kWebsocket, 9, 70, false);
    traffic.addDownload(*client, ClientTraffic::kCdn, 0, -5, false);
    auto quality = std::make_shared<CDNQuality>();
    quality->httpInfo.totalTime = 3000;
    quality->httpInfo.responseCode = 206;
    traffic.addHttpInfo(*client, quality, false);

    client->sendStageReport(gslb);
    client->sendIndexReport(index);
    traffic.flush(*client);
    EXPECT_EQ(client->pendingCount(), 2u);
    const auto got = waitFor(3);
    ASSERT_EQ(got.size(), 3u);

    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/act/vrn");
    EXPECT_EQ(got[0].query, "act=gslb");
    auto expectedKeys = gslb.fieldNames;
    expectedKeys.push_back("httpinfo");
    EXPECT_EQ(keysOf(got[0].fields), sorted(expectedKeys));
    EXPECT_EQ(got[0].fields.at("ilu"), "");
    EXPECT_EQ(got[0].fields.at("sn"), "1");
    EXPECT_EQ(got[0].fields.at("nt"), "4g");
    EXPECT_EQ(got[0].fields.at("utime"), "250");
    EXPECT_EQ(got[0].fields.at("stage"), "2");
    EXPECT_NE(got[0].body.find("&httpinfo={1,(200,16909060:80,120,0,0,0,0)}"), std::string::npos)
        << got[0].body;

    EXPECT_EQ(got[1].path, "/index");
    EXPECT_EQ(got[1].query, "act=index");
    EXPECT_EQ(got[1].fields.size(), 48u);
    EXPECT_EQ(got[1].fields.at("dur"), "125");
    EXPECT_GE(std::stoi(got[1].fields.at("dccn")), 1);

    EXPECT_EQ(got[2].path, "/hb");
    EXPECT_EQ(got[2].query, "act=traffic");
    EXPECT_EQ(got[2].fields.size(), traffic.fieldNames.size() + 1) << "the listed keys and the timing list";
    EXPECT_EQ(got[2].fields.at("csize"), "4000");
    EXPECT_EQ(got[2].fields.at("tsize"), "300");
    EXPECT_EQ(got[2].fields.at("dsize-vrn"), "70");
    EXPECT_EQ(got[2].fields.at("sn"), "1");
    EXPECT_EQ(got[2].fields.count("play"), 0u);
    EXPECT_NE(got[2].fields.at("dam"), "");
    EXPECT_NE(got[2].body.find("&httpinfo={1,(206,0:0,3,0,0,0,0)}"), std::string::npos) << got[2].body;
    EXPECT_EQ(traffic.downloadSizeFromCdn, 0) << "a flush starts a new period";

    // Credentials of the play address never reach the log in clear.
    int postLines = 0;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("secret-token-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("viewer-42"), std::string::npos) << line;
        postLines += line.find("post param(") != std::string::npos;
    }
    EXPECT_EQ(postLines, 3);
    // ... while the server gets them.
    EXPECT_EQ(got[1].fields.at("token"), "secret-token-1");
    EXPECT_EQ(got[1].fields.at("uid"), "viewer-42");
}

TEST_F(ReportClientTest, TheIndexReportDescribesTheProcessorTheSettingsKnow) {
    struct Case {
        uint64_t rate;
        std::string type;
        int32_t cores;
        std::string dcr;
    };
    const Case cases[] = {{0, "", 0, "0.0"}, {(uint64_t{2} << 20) | 400000, "arm64 v8", 6, "2.400000"}};
    for (const auto& item : cases) {
        settings.systemInfoValue = static_cast<int64_t>(item.rate);
        settings.systemInfoText = item.type;
        settings.systemInfoCount = item.cores;
        cdnQualityClientIndex index;
        client->sendIndexReport(index);
    }
    const auto got = waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].fields.at("dcr"), cases[i].dcr);
        EXPECT_EQ(core::common::urlDecode(got[i].fields.at("dct")), cases[i].type);
    }
    EXPECT_GE(std::stoi(got[0].fields.at("dccn")), 1) << "without a core count the sampler's stands in";
    EXPECT_EQ(got[1].fields.at("dccn"), "6");
}

TEST_F(ReportClientTest, OlderFormatSendsGetsWithEveryKey) {
    settings.playFrameStageReport = false;
    ClientTraffic traffic;
    traffic.addDownload(*client, ClientTraffic::kCdn, 0, 10, false);
    traffic.flush(*client);
    client->reportClientStage(0, 3, "10.1.2.3:8080", 42000);
    meta.channelType = 1;
    ClientStage liveStage;
    client->sendClientStage(liveStage);
    const auto got = waitFor(3);
    ASSERT_EQ(got.size(), 3u);

    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].path, "/ClientTrafficInfo");
    EXPECT_EQ(got[0].fields.at("play"), "1");
    EXPECT_EQ(got[0].fields.at("upnp"), "2");
    EXPECT_EQ(got[0].fields.at("csize"), "10");
    EXPECT_EQ(got[0].fields.at("gdur"), "125");
    EXPECT_EQ(got[0].fields.count("sn"), 0u);

    EXPECT_EQ(got[1].path, "/ClientStageInfo");
    EXPECT_EQ(got[1].fields.at("act"), "0");
    EXPECT_EQ(got[1].fields.at("err"), "3");
    EXPECT_EQ(got[1].fields.at("ip"), "10.1.2.3");
    EXPECT_EQ(got[1].fields.at("port"), "8080");
    EXPECT_EQ(got[1].fields.at("utime"), "42");
    EXPECT_EQ(got[2].fields.count("gdur"), 0u) << "a live channel's report has no duration";
}

TEST_F(ReportClientTest, AFinishedClientDeliversWhatItQueuedAfterItsOwnerLetsGo) {
    settings.playFrameStageReport = false;
    ClientTraffic traffic;
    traffic.addDownload(*client, ClientTraffic::kCdn, 0, 512, false);
    client->reportClientStage(0, 0, "10.1.2.3:80", 1000);
    traffic.flush(*client);
    client->finish();
    std::weak_ptr<ReportClient> weak = client;
    client.reset();
    EXPECT_FALSE(weak.expired()) << "the report in flight holds the client";
    const auto got = waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].path, "/ClientTrafficInfo");
    EXPECT_EQ(got[1].fields.at("csize"), "512");
    // The last completion lets the client go.
    io.restart();
    while (!weak.expired() && io.run_one() > 0) {
    }
    EXPECT_TRUE(weak.expired());
}

TEST_F(ReportClientTest, ErrorReportsSumUpFailuresAgainstOneServer) {
    std::vector<std::shared_ptr<ServerErrorInfo>> errors;
    auto failure = [](int kind, int code) {
        auto e = std::make_shared<ServerErrorInfo>();
        e->kind = kind;
        e->code = code;
        e->act = 1;
        e->ip = "10.0.0.9";
        e->port = 80;
        return e;
    };
    for (int i = 0; i < 3; ++i) {
        errors.push_back(failure(ServerErrorInfo::kNoStatus, 60));
    }
    errors.push_back(failure(ServerErrorInfo::kHttpStatus, 404));
    errors.push_back(failure(ServerErrorInfo::kChannelError, 5));
    cdnQualityClientError record;
    record.buildQuery(errors);
    LogLines log;
    client->sendErrorReport(record);
    client->sendUrl("/vendor?uid=viewer-42&token=secret-token-1&x=1");
    const auto got = waitFor(2);
    for (const auto& line : log.lines()) {
        if (line.find("tools::collector") == std::string::npos) {
            continue;
        }
        EXPECT_EQ(line.find("secret-token-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("viewer-42"), std::string::npos) << line;
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].path, "/vendor");
    EXPECT_EQ(got[0].path, "/err/s");
    EXPECT_EQ(got[0].query, "act=err&etype=glsb");
    EXPECT_EQ(got[0].fields.size(), 9u);
    EXPECT_EQ(got[0].fields.at("ip"), "10.0.0.9");
    EXPECT_EQ(got[0].fields.at("act"), "glsb");
    EXPECT_EQ(got[0].fields.at("errorinfo"), "{1,(1005,1),(20,3),(404,1)}");
}

TEST_F(ReportClientTest, AdMonitorUrlsAreRequestedOnceEachTheVendorsFilledIn) {
    const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
    const logic::base::VendorReportItem items[] = {
        {"cu-1", "UU-9", "7", here + "/adm/ydx?vendor=ydx&data=ORVU_TV_UUID_PADDING-x&rt=3"},
        {"cu-1", "UU-9", "7", here + "/adm/other?vendor=tv2&data=ORVU_TV_UUID_PADDING"},
        {"cu-1", "UU-9", "7", "/adm/relative?k=v"},
    };
    for (const auto& item : items) {
        EXPECT_TRUE(client->reportVendorUrl(item));
    }
    const auto got = waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    for (const auto& request : got) {
        EXPECT_EQ(request.method, "GET");
    }
    EXPECT_EQ(got[0].path, "/adm/ydx");
    EXPECT_EQ(got[0].fields.at("data"), "UU-9-x");
    EXPECT_EQ(got[0].fields.at("cuid"), "cu-1");
    EXPECT_EQ(got[0].fields.at("vrn"), "1022.7");
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%x", logic::base::vendorUrlChecksum("http://h/?rt=3&data=UU-9-x"));
    EXPECT_EQ(got[0].fields.at("s"), hex);
    // Another vendor's URL goes out exactly as given; a path goes to the report service.
    EXPECT_EQ(got[1].path, "/adm/other");
    EXPECT_EQ(got[1].query, "vendor=tv2&data=ORVU_TV_UUID_PADDING");
    EXPECT_EQ(got[2].path, "/adm/relative");
    EXPECT_EQ(got[2].query, "k=v");
}

TEST(ReportRecords, FormatsAndKeyLists) {
    HttpInfo info;
    EXPECT_EQ(info.format(), "");
    info.totalTime = 1999;
    info.extraTime = -1;
    info.responseCode = 200;
    EXPECT_EQ(info.format(), "(200,0:0,1,0,0,0,0)");

    EXPECT_STREQ(networkTypeName(7), "4g");
    EXPECT_STREQ(networkTypeName(-1), "un");
    EXPECT_STREQ(cdnQualityClientStage::actName(4), "unknow");
    EXPECT_TRUE(cdnQualityClientStage(4).fieldNames.empty());
    EXPECT_EQ(cdnQualityClientStage(3).fieldNames.size(), 37u);
    EXPECT_EQ(cdnQualityClientStage(12).fieldNames.size(), 36u);
    EXPECT_EQ(cdnQualityClientStage(19).fieldNames.size(), 18u);

    core::tarnel::Url url;
    url.path = "/p";
    url.query["b"] = "2";
    ClientBase base;
    base.fieldNames = {"a", "b"};
    base.mergeQueryText(url, " C = 3 &b=4");
    EXPECT_EQ(url.rawQuery(), "a=&b=4");
}

TEST(ReportRecords, FormBodyRedaction) {
    EXPECT_EQ(redactFormBody("a=1&token=abc&uid=u1&key2=x"), "a=1&token=***&uid=***&key2=***");
    EXPECT_EQ(redactFormBody(""), "");
}

TEST_F(ReportClientTest, AFullQueuePushesOutItsOldestReports) {
    constexpr size_t kExtra = 5;
    const size_t total = 1 + ReportClient::kMaxPending + kExtra;
    // The first goes in flight at once; the others wait, and the five oldest of them are pushed out.
    for (size_t i = 0; i < total; ++i)
        client->sendUrl("/r?n=" + std::to_string(i));
    EXPECT_EQ(client->pendingCount(), ReportClient::kMaxPending);
    EXPECT_EQ(client->droppedCount, kExtra);
    const auto got = waitFor(1 + ReportClient::kMaxPending);
    ASSERT_EQ(got.size(), 1 + ReportClient::kMaxPending);
    EXPECT_EQ(got[0].query, "n=0");
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i].query, "n=" + std::to_string(i + kExtra)) << i;
    EXPECT_EQ(client->pendingCount(), 0u);
}

namespace {

// Moves the clock to the first report's time-out as that report's answer comes in, so that the answer
// and the time-out fall due in the same turn of the I/O service, the answer handled first.
class ReportAnsweredAtTheTimeOut : public ReportClient {
  public:
    ReportAnsweredAtTheTimeOut(boost::asio::io_context& io, core::tarnel::Enviroment& settings,
                               core::tarnel::Context& context, core::tarnel::MetaData& meta,
                               core::tarnel::ManualClock& clock)
        : ReportClient(io, settings, context, meta, clock), clock_(clock) {}
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* request) override {
        if (answered == 0)
            clock_.advance(10'000'000 - clock_.now());
        answered += 1;
        return ReportClient::onHttpDownloadCompleted(request);
    }
    int answered = 0;

  private:
    core::tarnel::ManualClock& clock_;
};

}  // namespace

// The time-out of a report that was answered as it fell due must not close the report sent next.
TEST_F(ReportClientTest, AnAnswerDueWithTheTimeOutLeavesTheNextReportAlone) {
    core::tarnel::ManualClock clock;
    auto timed = std::make_shared<ReportAnsweredAtTheTimeOut>(io, settings, context, meta, clock);
    timed->sendUrl("/r?n=0");
    timed->sendUrl("/r?n=1");
    ASSERT_TRUE(testing_support::runIoUntil(
        io, [&] { return timed->answered == 2; }, std::chrono::seconds(60)));
    ASSERT_EQ(clock.now(), 10'000'000) << "the first time-out fell due with its answer";
    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].query, "n=1");
    EXPECT_EQ(clock.pendingWaits(), 0u);
}
