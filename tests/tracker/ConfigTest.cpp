#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

#include "tests/tracker/TrackerFixture.h"
#include "tracker/Config.h"

namespace tracker_test {
namespace {

// A configuration service on loopback answering with whatever body the test sets.
class ConfigService {
  public:
    ConfigService() {
        server_.Get("/orlis_home/config/query",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        std::lock_guard<std::mutex> lock(lock_);
                        lastImei_ = request.get_param_value("imei");
                        if (drip_) {
                            response.set_chunked_content_provider(
                                "application/json", [](size_t, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                    return sink.write("{", 1);
                                });
                            return;
                        }
                        response.set_content(body_, "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        testing_support::pollUntil([this] { return server_.is_running(); });
    }
    ~ConfigService() {
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(const std::string& body) {
        std::lock_guard<std::mutex> lock(lock_);
        body_ = body;
    }
    void drip() {
        std::lock_guard<std::mutex> lock(lock_);
        drip_ = true;
    }
    std::string lastImei() {
        std::lock_guard<std::mutex> lock(lock_);
        return lastImei_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::string body_;
    std::string lastImei_;
    bool drip_ = false;
};

using TrackerConfigTest = TrackerFixture;

TEST_F(TrackerConfigTest, ReplyInRangeSetsExtAndIntervalOnceAndCarriesTheDeviceId) {
    ConfigService service;
    orlis::TrackerConfig config;
    config.setImei("0123ABCD");
    service.answer(R"({"res":{"value":{"sync":{"interval":30},"ext":1}}})");
    config.getInfo(service.address());
    EXPECT_EQ(service.lastImei(), "0123ABCD");
    EXPECT_EQ(config.getInterval(), 30);
    EXPECT_EQ(config.getExt(), 1);
    EXPECT_TRUE(logged("Config::getInfo interval:30"));

    log_.clear();
    config.getInfo(service.address());
    EXPECT_TRUE(log_.empty());
}

// Values that would make the periodic fetch spin, overflow its wait, or not fit the frame's byte are
// refused one by one; the values before stay.
TEST_F(TrackerConfigTest, MissingValuesReadAsZeroAndOutOfRangeOnesAreRefused) {
    struct Case {
        const char* body;
        int interval;
        int ext;
    } cases[] = {
        {R"({"res":{"value":{"ext":1}}})", 60, 1},
        {R"({"res":{"value":{"sync":{"interval":0},"ext":0}}})", 60, 0},
        {R"({"res":{"value":{"sync":{"interval":-5},"ext":-1}}})", 60, 2},
        {R"({"res":{"value":{"sync":{"interval":99999999999},"ext":300}}})", 60, 2},
        {R"({"res":{"value":{"sync":{"interval":"1e30"},"ext":1e300}}})", 60, 2},
        {R"({"res":{"value":{"sync":{"interval":"45"},"ext":"7"}}})", 45, 7},
        {R"({"res":{"value":{"sync":{"interval":1440},"ext":255}}})", 1440, 255},
        {R"({"res":{"value":{"sync":{"interval":30}}}})", 30, 0},
        {R"({"res":{"value":{"sync":{"interval":30},"ext":true}}})", 30, 0},
        {R"({"res":{"value":{"sync":{"interval":30},"ext":"x"}}})", 30, 0},
        {R"({"res":{}})", 60, 0},
        {R"({"code":0})", 60, 2},
        {"not json", 60, 2},
    };
    for (const auto& c : cases) {
        orlis::TrackerConfig config;
        config.apply(c.body);
        EXPECT_EQ(config.getInterval(), c.interval) << c.body;
        EXPECT_EQ(config.getExt(), c.ext) << c.body;
    }
}

TEST_F(TrackerConfigTest, DrippingServiceCannotHoldTheFetch) {
    setenv("PALVUE_TRACKER_CONFIG_TIMEOUT_MS", "500", 1);
    ConfigService service;
    service.drip();
    orlis::TrackerConfig config;
    config.getInfo(service.address());
    EXPECT_EQ(config.getExt(), 2);
    EXPECT_TRUE(logged("connect:"));
    unsetenv("PALVUE_TRACKER_CONFIG_TIMEOUT_MS");
}

// No configuration is anywhere near 64 KiB: a longer reply is cut off unread, as though the service
// had not answered, and does not grow the fetch's buffer without end.
TEST_F(TrackerConfigTest, AReplyOverSixtyFourKibibytesIsNotRead) {
    const std::string head = R"({"res":{"value":{"sync":{"interval":30},"ext":1}},"pad":")";
    const std::string tail = "\"}";
    struct Case {
        const char* what;
        std::size_t length;
        bool read;
    };
    const Case cases[] = {
        {"exactly 64 KiB", 64 * 1024, true},
        {"one byte more", 64 * 1024 + 1, false},
        {"a megabyte", 1 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigService service;
        std::string body = head + std::string(c.length - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(body.size(), c.length);
        service.answer(body);
        auto fetched = orlis::urlRequest(service.address() + "/orlis_home/config/query", "imei=1");
        EXPECT_EQ(fetched.has_value(), c.read);
        if (fetched) {
            EXPECT_EQ(*fetched, body);
        }
        orlis::TrackerConfig config;
        config.getInfo(service.address());
        EXPECT_EQ(config.getInterval(), c.read ? 30 : 60);
        EXPECT_EQ(config.getExt(), c.read ? 1 : 2);
    }
}

}  // namespace
}  // namespace tracker_test
