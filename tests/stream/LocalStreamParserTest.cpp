#include "stream/LocalStreamParser.h"

#include <gtest/gtest.h>

#include "App/API/BaseCommand.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/stream/StreamTestEnvironment.h"

namespace {

using stream_test::server;

class LocalStreamParserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
    }

    std::shared_ptr<LocalStreamParser> make(const std::string& page) {
        auto parser =
            LocalStreamParser::initWithApiUrl(server().baseURL() + "/dev/page/" + page, std::nullopt);
        parser->pageUrl = "http://127.0.0.1/watch";
        parser->streamUrl = "";
        parser->rule = nlohmann::json{{"pattern", "(http://[^\"]+\\.m3u8)"}};
        return parser;
    }
};

TEST_F(LocalStreamParserTest, EachParserTakesOnlyItsOwnPage) {
    auto first = make("ext1");
    auto second = make("ext2");
    std::map<std::string, std::optional<std::string>> answers;
    for (const auto& parser : {second, first}) {
        parser->fetchStreamWithBlock(
            [&answers](const std::shared_ptr<LocalStreamParser>& p, const std::optional<std::string>& url) {
                EXPECT_FALSE(answers.count(*p->apiUrl)) << "one answer per parser";
                answers[*p->apiUrl] = url;
            });
    }
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[*first->apiUrl], server().baseURL() + "/ext/from-page1.m3u8");
    EXPECT_EQ(answers[*second->apiUrl], server().baseURL() + "/ext/from-page2.m3u8");
    EXPECT_FALSE(first->spyCommand) << "the page command is dropped once handed on";
}

TEST_F(LocalStreamParserTest, FailedPageAnswersNothingAndReportsTheStatus) {
    std::optional<std::string> reason;
    NotificationCenter::defaultCenter().addObserver(
        this, BaseCommand::kNetworkError, nullptr,
        [&reason](const Notification& n) { reason = n.objectAs<BaseCommand>()->reason; });
    auto parser = make("missing");
    bool answered = false;
    std::optional<std::string> url = "unset";
    parser->fetchStreamWithBlock(
        [&](const std::shared_ptr<LocalStreamParser>&, const std::optional<std::string>& u) {
            answered = true;
            url = u;
        });
    ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return answered; }));
    EXPECT_FALSE(url);
    EXPECT_EQ(reason, "Http Status: 404");
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(LocalStreamParserTest, CancelledParserIsNotCalled) {
    auto parser = make("ext1");
    bool answered = false;
    parser->fetchStreamWithBlock([&](const auto&, const auto&) { answered = true; });
    parser->cancelFetch();
    BaseCommand::operationQueue()->waitUntilAllOperationsAreFinished();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(answered);
    EXPECT_EQ(server().requestsFor("/dev/page/ext1").size(), 1u);
}

}  // namespace
