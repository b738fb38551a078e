#include "engine/front/entrance/LogPipe.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <regex>

#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"
#include "engine/front/entrance/LogPipeDefault.h"
#include "engine/front/json/Value.h"

namespace {

using core::entrance::LogPipe;

// Levels 1, 2, 4, 8, 16 in turn, contents "record N".
void fill(LogPipe& pipe, int count) {
    for (int i = 1; i <= count; ++i) {
        pipe.append(1 << ((i - 1) % 5), "", "record " + std::to_string(i));
    }
}

TEST(LogPipeTest, KeepsTheNewestThousandRecords) {
    LogPipe pipe;
    fill(pipe, 1005);
    EXPECT_EQ(pipe.getRecordCount(), 1000u);
    EXPECT_EQ(pipe.getCounter(), 1005);
    json::Value results;
    int64_t lastTime = 0;
    pipe.queryJson(0, 0, 31, "", "", -1, lastTime, results);
    ASSERT_EQ(results.size(), 1000u);
    EXPECT_EQ(results[0]["id"].asInt64(), 1005);
    EXPECT_EQ(results[999]["id"].asInt64(), 6);
    EXPECT_EQ(lastTime, results[0]["absTime"].asInt64());
    EXPECT_EQ(results[0].getMemberNames(),
              (json::Value::Members{"absTime", "content", "id", "level", "localTime"}));
}

TEST(LogPipeTest, JsonQueryRunsNewestFirstAndStopsAtTheLimit) {
    LogPipe pipe;
    fill(pipe, 7);  // levels 1 2 4 8 16 1 2
    json::Value results;
    int64_t lastTime = 0;
    pipe.queryJson(0, 0, 254, "", "", 1, lastTime, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["content"].asString(), "record 7");
    EXPECT_EQ(results[0]["level"].asInt(), 2);

    // The limit is tested after the append: 0 still returns one record.
    pipe.queryJson(0, 0, 254, "", "", 0, lastTime, results);
    EXPECT_EQ(results.size(), 1u);

    pipe.queryJson(0, 0, 1, "", "", -1, lastTime, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["id"].asInt64(), 6);
    EXPECT_EQ(results[1]["id"].asInt64(), 1);

    // A client passing the largest id it has seen gets only newer records.
    pipe.queryJson(5, 0, 31, "", "", -1, lastTime, results);
    EXPECT_EQ(results.size(), 2u);
    pipe.queryJson(7, 0, 31, "", "", -1, lastTime, results);
    EXPECT_EQ(results.size(), 0u);
    EXPECT_EQ(results.type(), json::arrayValue);

    int64_t untouched = 12345;
    pipe.queryJson(0, 0, 31, "", "no such text", -1, untouched, results);
    EXPECT_EQ(untouched, 12345);
    pipe.queryJson(0, 0, 31, "", "record 3", -1, lastTime, results);
    ASSERT_EQ(results.size(), 1u);

    // Nothing is newer than a since time in the future.
    pipe.queryJson(0, core::common::getCurrentTime() + 60000000, 31, "", "", -1, lastTime, results);
    EXPECT_EQ(results.size(), 0u);
}

TEST(LogPipeTest, TagsSelectRecords) {
    LogPipe pipe;
    pipe.append(2, "", "untagged");
    pipe.append(2, "net", "tagged");
    json::Value results;
    int64_t lastTime = 0;
    pipe.queryJson(0, 0, 31, "net", "", -1, lastTime, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["content"].asString(), "tagged");
    pipe.queryJson(0, 0, 31, ";", "", -1, lastTime, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["content"].asString(), "untagged");
    // A trailing separator gives no empty part; a leading one does.
    pipe.queryJson(0, 0, 31, "net;", "", -1, lastTime, results);
    EXPECT_EQ(results.size(), 1u);
    pipe.queryJson(0, 0, 31, ";net", "", -1, lastTime, results);
    EXPECT_EQ(results.size(), 2u);
}

TEST(LogPipeTest, TextQueryRunsOldestFirst) {
    LogPipe pipe;
    fill(pipe, 3);
    std::string text = "stale";
    pipe.queryText(0, 31, "", "", 10, text);
    std::regex lines(
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} - TRC\\] record 1\r\n"
        "\\[[^\\]]+ - INF\\] record 2\r\n"
        "\\[[^\\]]+ - WRN\\] record 3\r\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;

    pipe.queryText(0, 31, "", "", 0, text);
    EXPECT_EQ(text.substr(text.size() - 10), "record 3\r\n");
    EXPECT_EQ(text.find("record 2"), std::string::npos);
    pipe.queryText(core::common::getTimeOfDay() + 60000000, 31, "", "", 10, text);
    EXPECT_EQ(text, "");
}

TEST(LogPipeTest, DefaultPipeHearsTheEngineLogWhileOpen) {
    core::common::Log* log = core::common::Log::createInstance();
    log->open(0, "", false, false);
    boost::asio::io_context io;
    {
        core::entrance::LogPipeDefault pipe(io);
        core::common::Log::info("core::Test(%d)::before open", 1);
        EXPECT_EQ(pipe.getRecordCount(), 0u);
        EXPECT_TRUE(pipe.open());
        core::common::Log::info("core::Test(%d)::heard %s", 2, "this");
        core::common::Log::trace("core::Test(%d)::masked", 3);
        json::Value results;
        int64_t lastTime = 0;
        pipe.queryJson(0, 0, 31, "", "", -1, lastTime, results);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]["content"].asString(), "core::Test(2)::heard this");
        EXPECT_TRUE(pipe.close());
        core::common::Log::info("core::Test(%d)::after close", 4);
        EXPECT_EQ(pipe.getRecordCount(), 1u);
        pipe.open();
    }
    // The destroyed pipe removed its hook: logging must not reach it.
    core::common::Log::info("core::Test(%d)::after destruction", 5);
    core::common::Log::destroyInstance();
}

}  // namespace
