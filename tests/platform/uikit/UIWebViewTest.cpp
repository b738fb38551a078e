/*
 * Drives a web view through loads, a refusal, a failure, a cancellation and script calls, then
 * checks the delegate events and the histories it keeps. A load asks the delegate and announces
 * its start within the call, but its outcome arrives only when the main run loop runs. Tests
 * therefore drain the loop before checking how a load ended.
 */
#include "platform/uikit/UIWebView.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"

namespace {

class WebViewRecorder : public UIWebViewDelegate {
  public:
    std::vector<std::string> events;
    // Compared with the whole absolute URL, so only an exact match is turned away.
    std::string refused;
    bool shouldStartLoadWithRequest(UIWebView&, const URLRequest& request, UIWebViewNavigationType) override {
        events.push_back("should " + request.url().absoluteString());
        return request.url().absoluteString() != refused;
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(UIWebView&, const Error& error) override {
        events.push_back("fail " + std::to_string(error.code()));
    }
};

// The parsed URL is dereferenced unchecked, so the text must be a valid URL.
URLRequest requestFor(const std::string& text) {
    return URLRequest(*URL::URLWithString(text));
}

class UIWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main run loop is shared by the whole process; work left queued by an earlier test
        // would otherwise run in this one.
        RunLoop::main().reset();
        web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
        recorder = std::make_shared<WebViewRecorder>();
        web->delegate = recorder;
    }
    void TearDown() override {
        // The evaluator is static and outlives the fixture's view, so it is cleared here to keep
        // it out of later tests.
        UIWebView::setDefaultScriptEvaluator({});
        RunLoop::main().reset();
    }

    UIWebViewPtr web;
    std::shared_ptr<WebViewRecorder> recorder;
};

}  // namespace

TEST_F(UIWebViewTest, LoadsAreRecordedAndFinishOnTheRunLoop) {
    web->loadRequest(requestFor("http://127.0.0.1:8080/agreement.html"));
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"should http://127.0.0.1:8080/agreement.html", "start"}));
    EXPECT_TRUE(web->isLoading());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->loadedURLs(), std::vector<std::string>{"http://127.0.0.1:8080/agreement.html"});
    EXPECT_EQ(web->request()->url().absoluteString(), "http://127.0.0.1:8080/agreement.html");

    // A load the delegate refuses leaves no trace.
    recorder->refused = "http://127.0.0.1:8080/refused";
    recorder->events.clear();
    web->loadRequest(requestFor("http://127.0.0.1:8080/refused"));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"should http://127.0.0.1:8080/refused"});
    EXPECT_EQ(web->loadedURLs().size(), 1u);
}

TEST_F(UIWebViewTest, OutcomeHookFailsLoadsAndStopCancels) {
    // A returned error ends the load with that error's code; null lets it finish.
    web->loadOutcome = [](const URLRequest& request) -> std::shared_ptr<Error> {
        if (request.url().host() == "127.0.0.2") {
            return Error::make(URLErrorDomain, -1001);
        }
        return nullptr;
    };
    web->loadRequest(requestFor("http://127.0.0.2/slow"));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "fail -1001");

    recorder->events.clear();
    web->loadRequest(requestFor("http://127.0.0.1/page"));
    // Stopping before the loop runs catches the load while its outcome is pending. The hook
    // returns null for this host, so only the stop can keep "finish" away.
    web->stopLoading();
    RunLoop::main().runUntilIdle();
    // A cancelled load reports neither "finish" nor "fail".
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should http://127.0.0.1/page", "start"}));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(UIWebViewTest, HTMLStringsAndScripts) {
    web->loadHTMLString("<html><script>var a = 1;</script></html>");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"should about:blank", "start", "finish"}));
    EXPECT_EQ(web->loadedHTMLStrings(), std::vector<std::string>{"<html><script>var a = 1;</script></html>"});
    EXPECT_TRUE(web->loadedURLs().empty());

    // With no evaluator set the result is empty, yet the script is still recorded, as the last
    // check shows.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "");
    UIWebView::setDefaultScriptEvaluator(
        [](UIWebView&, const std::string& script) { return "ran " + script; });
    auto second = std::make_shared<UIWebView>();
    EXPECT_EQ(second->stringByEvaluatingJavaScriptFromString("1+1"), "ran 1+1");
    EXPECT_EQ(second->evaluatedScripts(), std::vector<std::string>{"1+1"});
    EXPECT_EQ(web->evaluatedScripts(), std::vector<std::string>{"document.title"});
}
