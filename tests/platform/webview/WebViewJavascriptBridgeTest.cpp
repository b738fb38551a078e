#include "platform/webview/WebViewJavascriptBridge.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"

namespace {

// A page in the shape the extraction rules use: handlers registered by plain script.
constexpr const char* kBridgePage = R"HTML(<html><head></head><body><script>
var calls = 0;
WebViewJavascriptBridge.registerHandler("echo", function (data, respond) { calls++; respond(data); });
WebViewJavascriptBridge.registerHandler("count", function (data, respond) { respond("" + calls); });
WebViewJavascriptBridge.registerHandler("object", function (data, respond) { respond({state: "Success", n: 2}); });
WebViewJavascriptBridge.registerHandler("nothing", function (data, respond) { respond(); });
WebViewJavascriptBridge.registerHandler("silent", function (data, respond) { });
WebViewJavascriptBridge.registerHandler("loop", function (data, respond) { for (;;) { } });
WebViewJavascriptBridge.registerHandler("loopCatching", function (data, respond) {
    for (;;) { try { for (;;) { } } catch (e) { } }
});
var hoard = [];
WebViewJavascriptBridge.registerHandler("allocate", function (data, respond) {
    var s = "0123456789abcdef";
    for (;;) { hoard.push(s); s = s + s; }
});
WebViewJavascriptBridge.registerHandler("throws", function (data, respond) { throw new Error("bad"); });
WebViewJavascriptBridge.registerHandler("recurseCatching", function (data, respond) {
    function dive() { try { dive(); } catch (e) { dive(); } }
    dive();
});
WebViewJavascriptBridge.registerHandler("backtrack", function (data, respond) {
    respond(String(/^(a|a)+$/.exec(new Array(60).join("a") + "b")));
});
WebViewJavascriptBridge.registerHandler("length", function (data, respond) { respond("" + data.length); });
WebViewJavascriptBridge.registerHandler("reach", function (data, respond) {
    var names = ["Duktape", "require", "print", "alert", "XMLHttpRequest", "process", "fetch", "setTimeout"];
    var seen = [];
    for (var i = 0; i < names.length; i++) { if (typeof this[names[i]] !== "undefined" ||
        typeof eval("typeof " + names[i]) === "string" && eval("typeof " + names[i]) !== "undefined") seen.push(names[i]); }
    respond(seen.join(","));
});
WebViewJavascriptBridge.registerHandler("tell", function (data, respond) {
    WebViewJavascriptBridge.send({said: data}); respond("told");
});
</script></body></html>)HTML";

class WebViewJavascriptBridgeTest : public ::testing::Test {
  protected:
    // Long enough for a page process to start and a run to reach its limit on a loaded machine; a handler
    // that never answers is answered by the bridge after it.
    static constexpr double kResponseTimeout = 15.0;

    void SetUp() override { RunLoop::main().bindToCurrentThread(); }

    std::shared_ptr<WebViewJavascriptBridge> makeBridge(bool load = true) {
        ScriptWebView::Limits limits;
        limits.scriptTimeout = 1.0;
        limits.memoryLimit = 8u << 20;
        view = std::make_shared<ScriptWebView>(limits);
        auto bridge = WebViewJavascriptBridge::bridgeForWebView(
            view, [this](const std::optional<std::string>& message) { messages.push_back(message); },
            kResponseTimeout);
        if (load) {
            view->loadHTMLString(kBridgePage);
        }
        return bridge;
    }

    // Calls a handler and waits on the main loop for its one answer.
    std::optional<std::string> call(WebViewJavascriptBridge& bridge, const std::string& name,
                                    const nlohmann::json& data = "hello") {
        int answers = 0;
        std::optional<std::string> response;
        bridge.callHandler(name, data, [&](const std::optional<std::string>& reply) {
            EXPECT_TRUE(RunLoop::main().isCurrentThread());
            ++answers;
            response = reply;
        });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answers > 0; }, 60)) << name;
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(answers, 1) << name;
        return response;
    }

    std::shared_ptr<ScriptWebView> view;
    std::vector<std::optional<std::string>> messages;
};

TEST_F(WebViewJavascriptBridgeTest, AnswersAsTextObjectsAsJsonAndNothingAsAbsent) {
    auto bridge = makeBridge();
    EXPECT_EQ(call(*bridge, "echo", "plain text"), "plain text");
    EXPECT_EQ(call(*bridge, "echo", nlohmann::json{{"k", "ü"}}), R"({"k":"ü"})");
    EXPECT_EQ(call(*bridge, "object"), R"({"state":"Success","n":2})");
    EXPECT_EQ(call(*bridge, "nothing"), std::nullopt);
    EXPECT_EQ(call(*bridge, "missing"), std::nullopt);
    EXPECT_EQ(call(*bridge, "throws"), std::nullopt);
}

TEST_F(WebViewJavascriptBridgeTest, CallsBeforeTheLoadAreHeldUntilIt) {
    auto bridge = makeBridge(false);
    std::optional<std::string> response;
    bool answered = false;
    bridge->callHandler("echo", "early", [&](const std::optional<std::string>& reply) {
        response = reply;
        answered = true;
    });
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(answered);
    view->loadHTMLString(kBridgePage);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 60));
    EXPECT_EQ(response, "early");
}

TEST_F(WebViewJavascriptBridgeTest, RunawayScriptsAreStoppedAndLaterCallsStillWork) {
    auto bridge = makeBridge();
    EXPECT_EQ(call(*bridge, "echo"), "hello");
    for (const char* name : {"silent", "loop", "loopCatching", "allocate"}) {
        EXPECT_EQ(call(*bridge, name), std::nullopt) << name;
        EXPECT_EQ(call(*bridge, "echo", name), name) << "after " << name;
    }
    EXPECT_EQ(view->abortedRuns(), 3u) << "the silent handler is answered by the bridge, not stopped";
    EXPECT_EQ(call(*bridge, "count"), "1") << "a stopped run reloads the page";
}

// Scripts the engine's own time-out check cannot stop in time: one that recurses and catches every error
// (each throw while unwinding used to run the engine's collection rounds), and a regular expression that
// backtracks for hours inside one native call. Each run ends near its limit, reported as stopped, and the
// page still answers afterwards. The bound on the wait is generous; nothing is timed.
TEST_F(WebViewJavascriptBridgeTest, HostileScriptsEndAtTheirLimit) {
    auto bridge = makeBridge();
    ASSERT_EQ(call(*bridge, "echo"), "hello");
    for (const char* name : {"recurseCatching", "backtrack"}) {
        std::size_t before = view->abortedRuns();
        EXPECT_EQ(call(*bridge, name), std::nullopt) << name;
        EXPECT_EQ(view->abortedRuns(), before + 1) << name;
        EXPECT_EQ(call(*bridge, "echo", name), name) << "after " << name;
    }
}

// Data the heap could never hold is refused with no answer and counted, and the page is not disturbed.
TEST_F(WebViewJavascriptBridgeTest, DataLargerThanTheMemoryCapIsRefused) {
    auto bridge = makeBridge();
    EXPECT_EQ(call(*bridge, "length", std::string(1000, 'x')), "1000");
    EXPECT_EQ(call(*bridge, "length", std::string(9u << 20, 'x')), std::nullopt);
    EXPECT_EQ(view->abortedRuns(), 1u);
    EXPECT_EQ(call(*bridge, "length", std::string(6u << 20, 'x')), std::nullopt) << "fits, but not twice";
    EXPECT_EQ(call(*bridge, "echo"), "hello");
    EXPECT_EQ(call(*bridge, "count"), "1") << "the page was reloaded after the run over the cap";
}

TEST_F(WebViewJavascriptBridgeTest, PageSeesOnlyTheBridge) {
    auto bridge = makeBridge();
    EXPECT_EQ(call(*bridge, "reach"), "");
}

TEST_F(WebViewJavascriptBridgeTest, PageMessagesReachTheDefaultHandlerOnTheMainLoop) {
    auto bridge = makeBridge();
    EXPECT_EQ(call(*bridge, "tell", "hi"), "told");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !messages.empty(); }, 60));
    EXPECT_EQ(messages.front(), R"({"said":"hi"})");
}

TEST_F(WebViewJavascriptBridgeTest, PageWhoseOwnScriptLoopsStillLoads) {
    ScriptWebView::Limits limits;
    limits.scriptTimeout = 0.3;
    auto loopingView = std::make_shared<ScriptWebView>(limits);
    auto bridge = WebViewJavascriptBridge::bridgeForWebView(loopingView, nullptr, kResponseTimeout);
    loopingView->loadHTMLString(
        "<script>WebViewJavascriptBridge.registerHandler('echo', function (d, r) { r(d); }); for (;;) "
        "{}</script>");
    EXPECT_EQ(call(*bridge, "echo"), "hello");
    EXPECT_EQ(loopingView->abortedRuns(), 1u);
}

}  // namespace
