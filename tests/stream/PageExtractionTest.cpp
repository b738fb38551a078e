#include <gtest/gtest.h>

#include <filesystem>

#include "App/API/Models/QVJSParseRuleResponse.h"
#include "App/API/QVMapper.h"
#include "devserver/DevServer.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "stream/QVJSParseRuleRequest.h"
#include "stream/QVLocalExtractParser.h"
#include "stream/QVParseSpyResult.h"
#include "tests/stream/StreamTestEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

using stream_test::server;

std::string documentsFile(const std::string& name) {
    return Sandbox::documentsDirectory() + "/" + name;
}

// A rule that misbehaves on request, to show one bad run does not hold up the next extraction.
constexpr const char* kMisbehavingRule = R"JS(
var hoard = [];
connectWebViewJavascriptBridge(function (bridge) {
    bridge.registerHandler("dealWithRequest", function (data, respond) {
        var request = JSON.parse(data);
        var mode = request.rule ? request.rule.mode : "";
        if (mode === "silent") { return; }
        if (mode === "loop") { for (;;) { } }
        if (mode === "allocate") { var s = "0123456789"; for (;;) { hoard.push(s); s = s + s; } }
        if (mode === "echo") { respond(JSON.stringify({state: "Success", stream: data})); return; }
        if (mode === "lower") { respond(JSON.stringify({state: "success", stream: "http://127.0.0.1/x"})); return; }
        respond(JSON.stringify({state: "Success", stream: "http://127.0.0.1/ok/" + mode}));
    });
});
function connectWebViewJavascriptBridge(callback) { callback(WebViewJavascriptBridge); }
)JS";

class PageExtractionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server().clearOverrides();
        server().clearRequests();
        std::filesystem::remove(documentsFile(QVJSParseRuleRequest::kRuleFileName));
        std::filesystem::remove(documentsFile(QVJSParseRuleRequest::kRulePageFileName));
        UserDefaults::standardUserDefaults()->removeObjectForKey(QVJSParseRuleRequest::kVersionKey);
    }

    // The shared extraction page of later suites must not start from a rule one of these tests left.
    void TearDown() override { SetUp(); }

    void updateRule() {
        bool finished = false;
        auto request = QVJSParseRuleRequest::startRuleUpdate([&] { finished = true; });
        ASSERT_TRUE(stream_test::runMainLoopUntil([&] { return finished; }));
    }

    static std::optional<std::string> extract(QVLocalExtractParser& parser, const std::string& page,
                                              const nlohmann::json& rule, const std::string& direct = "") {
        bool done = false;
        std::optional<std::string> found;
        parser.parse(page, "http://127.0.0.1/page", direct, rule,
                     [&](const std::optional<std::string>& stream) {
                         EXPECT_TRUE(RunLoop::main().isCurrentThread());
                         EXPECT_FALSE(done) << "the completion runs once";
                         found = stream;
                         done = true;
                     });
        EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return done; }));
        return found;
    }

    // Long enough for the page process to start on a loaded machine; only a silent script waits it out.
    static constexpr double kResponseSeconds = 15.0;

    static ScriptWebView::Limits shortLimits() {
        ScriptWebView::Limits limits;
        limits.scriptTimeout = 2.0;
        limits.memoryLimit = 8u << 20;
        return limits;
    }
};

TEST_F(PageExtractionTest, RuleUpdateStoresScriptPageAndVersion) {
    updateRule();
    auto query = stream_test::decodeQuery(server().requestsFor(QVJSParseRuleRequest::kPath).back().query);
    EXPECT_EQ(query.count("jsv"), 0u) << "an empty version is left out of the query";
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("jsv"), 3);

    auto fixture = nlohmann::json::parse(
        testing_support::readFile(DevServer::defaultFixturesDir() / "tovik" / "extractjs.json"));
    auto script = removingPercentEncoding(fixture["code"].get<std::string>()).value();
    auto stored = testing_support::readFile(documentsFile("final_extract.js"));
    EXPECT_EQ(stored.rfind(script, 0), 0u) << "the script first";
    EXPECT_NE(stored.find("function connectWebViewJavascriptBridge", script.size()), std::string::npos)
        << "then the bundle's bridge script, as the rule lacks it";
    EXPECT_EQ(testing_support::readFile(documentsFile("parse_rule.html")), script);

    updateRule();
    query = stream_test::decodeQuery(server().requestsFor(QVJSParseRuleRequest::kPath).back().query);
    EXPECT_EQ(query["jsv"], "3");

    // The stored rule is what a new extraction page runs: it knows a rule the bundle's default does not.
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    EXPECT_EQ(
        extract(parser, R"({"m3u8": "http://127.0.0.1/json.m3u8"})", {{"take", "json"}, {"key", "m3u8"}}),
        "http://127.0.0.1/json.m3u8");
}

TEST_F(PageExtractionTest, StoringFollowsTheReply) {
    struct Case {
        std::string name;
        QVJSParseRuleResponse reply;
        std::optional<std::string> script;  // none: no file
        std::optional<std::string> page;
        long version;
    };
    auto reply = [](std::optional<std::string> code, std::int64_t version) {
        QVJSParseRuleResponse r;
        r.code = std::move(code);
        r.version = version;
        return r;
    };
    const std::string bridged = "connectWebViewJavascriptBridge(function(b){});%20// %E4%B8%AD";
    const std::vector<Case> cases{
        {"no version in reply", QVMapper<QVJSParseRuleResponse>::fromJSONString("{}").operator*(),
         std::nullopt, std::nullopt, 1},
        {"empty code", reply("", 4), std::nullopt, "", 4},
        {"code with the bridge", reply(bridged, 5), "connectWebViewJavascriptBridge(function(b){}); // 中",
         "connectWebViewJavascriptBridge(function(b){}); // 中", 5},
        {"bad percent-encoding", reply("%zz", 6), std::nullopt, std::nullopt, 6},
    };
    for (const auto& c : cases) {
        SetUp();
        QVJSParseRuleRequest::storeRule(c.reply);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("jsv"), c.version) << c.name;
        auto script = FileManager::defaultManager().contentsAtPath(documentsFile("final_extract.js"));
        auto page = FileManager::defaultManager().contentsAtPath(documentsFile("parse_rule.html"));
        EXPECT_EQ(script, c.script) << c.name;
        EXPECT_EQ(page, c.page) << c.name;
    }
}

TEST_F(PageExtractionTest, RequestCarriesBase64TextsAndAnswersNeedExactSuccess) {
    testing_support::writeFile(documentsFile("final_extract.js"), kMisbehavingRule);
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    auto echoed = extract(parser, "页面 text", {{"mode", "echo"}}, "http://直接/");
    ASSERT_TRUE(echoed);
    auto request = nlohmann::json::parse(*echoed);
    EXPECT_EQ(request["apiContent"], base64Encode("页面 text"));
    EXPECT_EQ(request["uStream"], base64Encode("http://直接/"));
    EXPECT_EQ(request["requestUrl"], base64Encode("http://127.0.0.1/page"));
    EXPECT_EQ(request["rule"], (nlohmann::json{{"mode", "echo"}}));

    EXPECT_EQ(QVParseSpyResult::streamOfAnswer(R"({"state":"Success","stream":"s"})"), "s");
    EXPECT_EQ(QVParseSpyResult::streamOfAnswer(R"({"state":"success","stream":"s"})"), std::nullopt);
    EXPECT_EQ(QVParseSpyResult::streamOfAnswer("not json"), std::nullopt);
    EXPECT_EQ(QVParseSpyResult::streamOfAnswer(std::nullopt), std::nullopt);
    EXPECT_EQ(extract(parser, "p", {{"mode", "lower"}}), std::nullopt);
}

TEST_F(PageExtractionTest, SilentLoopingAndHoardingScriptsTimeOutAndLeaveTheNextWorking) {
    testing_support::writeFile(documentsFile("final_extract.js"), kMisbehavingRule);
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    for (const char* mode : {"silent", "loop", "allocate"}) {
        EXPECT_EQ(extract(parser, "page", {{"mode", mode}}), std::nullopt) << mode;
        EXPECT_EQ(extract(parser, "page", {{"mode", "next"}}), "http://127.0.0.1/ok/next")
            << "after " << mode;
    }
}

// An outside page larger than the script's memory cap fails its extraction cleanly, as a 12.5 MiB page
// under the default 16 MiB cap would, and the next extraction still works.
TEST_F(PageExtractionTest, PageLargerThanTheMemoryCapFailsCleanly) {
    testing_support::writeFile(documentsFile("final_extract.js"), kMisbehavingRule);
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    EXPECT_EQ(extract(parser, std::string(6500u << 10, 'p'), {{"mode", "huge"}}), std::nullopt);
    EXPECT_EQ(extract(parser, std::string(100u << 10, 'p'), {{"mode", "next"}}), "http://127.0.0.1/ok/next");
}

TEST_F(PageExtractionTest, ExtractionsRunOneAfterAnother) {
    testing_support::writeFile(documentsFile("final_extract.js"), kMisbehavingRule);
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    std::vector<std::string> order;
    parser.parse("p", "", "", nlohmann::json{{"mode", "silent"}},
                 [&](const std::optional<std::string>& s) { order.push_back(s.value_or("none")); });
    parser.parse("p", "", "", nlohmann::json{{"mode", "second"}},
                 [&](const std::optional<std::string>& s) { order.push_back(s.value_or("none")); });
    EXPECT_TRUE(stream_test::runMainLoopUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"none", "http://127.0.0.1/ok/second"}));
}

TEST_F(PageExtractionTest, DefaultScriptFromTheBundleAppliesAPattern) {
    QVLocalExtractParser parser(shortLimits(), kResponseSeconds);
    EXPECT_EQ(extract(parser, "<a data-u=\"http://127.0.0.1/p.m3u8\">", {{"pattern", "data-u=\"([^\"]+)\""}}),
              "http://127.0.0.1/p.m3u8");
    EXPECT_EQ(extract(parser, "nothing here", nlohmann::json::object(), "http://127.0.0.1/direct.m3u8"),
              "http://127.0.0.1/direct.m3u8");
}

}  // namespace
