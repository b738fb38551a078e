// An HLS download task holds the TS-to-MP4 converter of its item and is the converter's listener: the
// end of a conversion ends the task, finished for code 0 and failed with the code otherwise, and the
// queue hears of it.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/channels/base/ChannelManager.h"
#include "engine/download/Channel.h"
#include "engine/download/HttpManager.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Enviroment.h"
#include "tests/engine/channels/QuietLoopback.h"
#include "tests/engine/download/ManualQueue.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(DownloadConverterTest, TheTaskListensToItsConverterAndEndsWithItsConversion) {
    testing_support::TempHome home(false);
    boost::asio::io_context io;
    core::tarnel::Enviroment enviroment;
    channel_testing::QuietLoopback quiet(enviroment);
    download_testing::manualQueueUnder(enviroment, home.path());
    logic::base::Manager channels(io, enviroment);
    auto manager = std::make_shared<logic::download::HttpManager>(io, channels, enviroment, nullptr);
    ASSERT_TRUE(manager->initialize());
    json::Value params(json::objectValue);
    params["downloadtype"] = json::Value(1);
    params["mediatype"] = json::Value("m3u8");
    params["taskid"] = json::Value("converted");
    params["filepath"] = json::Value((home.path() / "home" / "show.s1").string());

    struct Case {
        int code;
        int state;
        const char* stateName;
    };
    for (const Case& c : {Case{0, 2, "finished"}, Case{7, 4, "failed"}}) {
        SCOPED_TRACE(c.code);
        auto channel = std::make_shared<logic::download::Channel>(*manager, params,
                                                                  "http://127.0.0.1:9/index.m3u8", false);
        EXPECT_EQ(channel->converter().getListener(),
                  static_cast<tools::mp4tool::ConvertListener*>(channel.get()));
        // No conversion has run: the task's own text is what it reports.
        EXPECT_TRUE(channel->converter().getErrorDetails().empty());
        channel->onConvertEvent(1);
        json::Value before(json::objectValue);
        channel->saveJson(before);
        EXPECT_EQ(before["state"].asInt(), logic::download::kStatePending);

        channel->onConvertComplete(c.code);
        json::Value after(json::objectValue);
        channel->saveJson(after);
        EXPECT_EQ(after["state"].asInt(), c.state);
        EXPECT_EQ(after["stateName"].asString(), c.stateName);
        EXPECT_EQ(after["errorCode"].asInt(), c.code);
        EXPECT_GT(after["finishedTime"].asInt64(), 0);
        io.restart();
        io.poll();
        channel->close();
        EXPECT_TRUE(channel->converter().isStopped());
    }
    manager->close();
    io.restart();
    io.poll();
}

}  // namespace
