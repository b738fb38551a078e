#include "stream/OvJavascriptParser.h"

#include <gtest/gtest.h>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using stream_test::server;

// Answers by the "type" it is asked for; "addresses" reads the fetched JSON page.
constexpr const char* kRulePage = R"HTML(<html><body><script>
WebViewJavascriptBridge.registerHandler("retrieveStreamaddress", function (data, respond) {
    var input = JSON.parse(data);
    var type = decodeURIComponent(input.type);
    if (type === "addresses") {
        var page = JSON.parse(decodeURIComponent(input.apiContent));
        respond(JSON.stringify({state: "success", data: {m3u8: {
            low: page.m3u8 + "?a=1&amp;b=2", middle: "", high: "http://127.0.0.1/a b",
            superHigh: decodeURIComponent(input.requestUrl)}}}));
    } else if (type === "nothing") {
        respond(JSON.stringify({state: "success"}));
    } else if (type === "failed") {
        respond(JSON.stringify({state: "failed"}));
    } else if (type === "mute") {
        respond(JSON.stringify({message: "no state"}));
    } else {
        respond("not json");
    }
});
</script></body></html>)HTML";

class OvJavascriptParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearRequests();
        ScriptWebView::Limits limits;
        limits.scriptTimeout = 2;
        // The answer's time-out also covers starting the page process, slow on a loaded machine.
        parser = std::make_shared<OvJavascriptParser>(limits, 15.0);
        parser->setJsscript(kRulePage);
        parser->apiUrl = server().baseURL() + "/dev/page/ext2";
        parser->refererUrl = "http://127.0.0.1/watch?id=7";
    }

    // Runs a parse; false when the completion was not called once the script had answered.
    bool parse(const std::string& type) {
        parser->parseType = type;
        called = false;
        parser->startParseWithCompleteBlock(
            [this](const std::shared_ptr<JSApiOut_data>& data, std::shared_ptr<Error> e) {
                called = true;
                result = data;
                error = e;
            });
        EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return called || parser->stepCounter() == 1; }));
        RunLoop::main().runUntilIdle();
        return called;
    }

    std::shared_ptr<OvJavascriptParser> parser;
    bool called = false;
    std::shared_ptr<JSApiOut_data> result;
    std::shared_ptr<Error> error;
};

TEST_F(OvJavascriptParserTest, SuccessDecodesEntitiesAndEscapesAddresses) {
    ASSERT_TRUE(parse("addresses"));
    ASSERT_FALSE(error);
    ASSERT_TRUE(result && result->m3u8);
    EXPECT_EQ(result->m3u8->low, server().baseURL() + "/ext/from-page2.m3u8?a=1&b=2");
    EXPECT_EQ(result->m3u8->middle, "");
    EXPECT_EQ(result->m3u8->high, "http://127.0.0.1/a%20b");
    EXPECT_EQ(result->m3u8->superHigh, "http://127.0.0.1/watch?id=7");
    EXPECT_FALSE(result->mp4);
    EXPECT_EQ(server().requestsFor("/dev/page/ext2").back().header("Referer"), "http://127.0.0.1/watch?id=7");
}

TEST_F(OvJavascriptParserTest, OutcomesOfTheOtherAnswers) {
    ASSERT_TRUE(parse("nothing"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->m3u8 || result->mp4);

    ASSERT_TRUE(parse("failed"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "javascreipt parser");
    EXPECT_EQ(error->code(), 2);
    EXPECT_EQ(error->userInfo().value("detail", ""), "script returned failed");

    ASSERT_TRUE(parse("garbage"));
    EXPECT_TRUE(error);
    EXPECT_FALSE(result);

    EXPECT_FALSE(parse("mute")) << "an answer without a state leaves the parse unanswered";
}

TEST_F(OvJavascriptParserTest, MissingOrFailingApiAddress) {
    parser->apiUrl.reset();
    ASSERT_TRUE(parse("addresses"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0);
    EXPECT_EQ(error->userInfo().value("detail", ""), "no init url provided");

    parser->apiUrl = server().baseURL() + "/dev/page/missing";
    called = false;
    parser->startParseWithCompleteBlock(
        [this](const std::shared_ptr<JSApiOut_data>&, std::shared_ptr<Error> e) {
            called = true;
            error = e;
        });
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return called; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "javascript parser");
    EXPECT_EQ(error->code(), 1);
}

// A fetched reply larger than the script's memory cap fails the parse cleanly, and the next one works.
TEST_F(OvJavascriptParserTest, ReplyLargerThanTheMemoryCapFails) {
    parser->parseType = "addresses";
    called = false;
    parser->startParseWithCompleteBlock(
        [this](const std::shared_ptr<JSApiOut_data>& data, std::shared_ptr<Error> e) {
            called = true;
            result = data;
            error = e;
        });
    parser->dealWithInit(std::string(17u << 20, 'x'));
    EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return called; }));
    EXPECT_FALSE(result);
    EXPECT_TRUE(error);

    ASSERT_TRUE(parse("addresses"));
    EXPECT_FALSE(error);
    EXPECT_TRUE(result && result->m3u8);
}

}  // namespace
