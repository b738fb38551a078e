/*
 * Checks how a PageWebView loads pages: what it tells its delegate and in which order, what it
 * keeps, and how a load is refused, timed out, outgrown or replaced. The fixture serves a page
 * from a local DevServer, a recorder notes each delegate call, and tests run the main loop until
 * the last recorded event is an end. FloodServer is a bare socket server on its own thread for a
 * reply that is far too long. Most expectations compare the whole event list, so an extra or
 * missing call fails too.
 */
#include "platform/webview/PageWebView.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devserver/DevServer.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes down what the view tells, in order.
class LoadRecorder : public PageWebViewDelegate {
  public:
    std::vector<std::string> events;
    // Read inside the finish call, which lets a test see that the title was already set when the
    // finish was told.
    std::vector<std::string> titles;
    // The latest failure, or null while there was none. It is a copy, so it can be read after the
    // delegate call has returned.
    std::shared_ptr<Error> error;

    void webViewDidStartLoad(PageWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(PageWebView& view) override {
        events.push_back("finish");
        titles.push_back(view.pageTitle());
    }
    void didFailLoadWithError(PageWebView&, const Error& failure) override {
        events.push_back("fail");
        error = std::make_shared<Error>(failure);
    }
    // Looks at the last event only, so it turns false again as soon as another load records its
    // start.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }
};

// A hostile page on 127.0.0.1: every reply is a 200 whose body goes on, as fast as the client reads, for
// `bodyBytes` (far past any page) or until the client goes away.
class FloodServer {
  public:
    explicit FloodServer(std::uint64_t bodyBytes) : bodyBytes_(bodyBytes) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at zero, which lets the system pick a free one; getsockname() reads it
        // back below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because serve() uses the listening socket at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Shutting down the listener makes a blocked accept() fail, which ends the loop in
        // serve(). A reply still under way has to end first, through the client leaving or the
        // body reaching its size.
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Body bytes over all connections, without the headers. Atomic because the serving thread adds
    // to it while a test reads it.
    std::uint64_t sent() const { return sent_; }

  private:
    void serve() {
        // Serves one client at a time and ends when accept() fails.
        for (int fd; (fd = ::accept(listener_, nullptr, nullptr)) >= 0;) {
            std::string head;
            char buffer[4096];
            // A request may arrive in pieces, so the end of its header is searched for in
            // everything received so far.
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(got));
            }
            // No length is announced, so the client learns where the body ends only from the
            // connection closing and cannot refuse it beforehand.
            std::string chunk =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                "<html><head><title>endless</title></head><body>";
            // MSG_NOSIGNAL turns writing to a client that has gone into a failed send(), which
            // ends the reply. Without it the SIGPIPE signal would end the whole test process.
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
                chunk.assign(64 * 1024, 'x');
                while (sent_<bodyBytes_&& ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)> 0) {
                    sent_ += chunk.size();
                }
            }
            ::close(fd);
        }
    }

    std::uint64_t bodyBytes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

// The title has blanks and a line break around it and an escaped ampersand, so trimming and
// decoding both show in the result.
constexpr const char* kPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
    "<title>  远山 &amp; 星火\n</title></head><body><video></video></body></html>";

class PageWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(server.start());
        DevServer::Override page;
        page.body = kPage;
        page.contentType = "text/html; charset=utf-8";
        server.setOverride("/watch/1.html", page);
        view = std::make_shared<PageWebView>(CGRectMake(0, 0, 375, 603));
        view->delegate = recorder;
    }
    void TearDown() override {
        // Released first, while the server and the loop are still up, in case a load is still in
        // progress.
        view.reset();
        server.stop();
        RunLoop::main().reset();
    }

    void load(const std::string& address) {
        auto url = URL::URLWithString(address);
        ASSERT_TRUE(url.has_value()) << address;
        view->loadRequest(URLRequest(*url));
    }
    // The server logs on its own threads, which the main loop does not hear.
    bool pollRequests(const std::string& path) {
        return testing_support::pollUntil([&] { return !server.requestsFor(path).empty(); });
    }
    // Returns at once if the last event is already an end. Between loads, a new start must have
    // been recorded or the events cleared, or it would answer for the earlier load.
    bool waitForEnd() {
        return RunLoop::main().runUntil([this] { return recorder->ended(); }, 60);
    }

    DevServer server;
    PageWebViewPtr view;
    std::shared_ptr<LoadRecorder> recorder = std::make_shared<LoadRecorder>();
};

TEST_F(PageWebViewTest, LoadsThePageAndKeepsItsHTMLAndTitle) {
    std::string address = server.baseURL() + "/watch/1.html";
    load(address);
    // The main loop has not run since the request, so the load is still open here, whatever the
    // server has sent.
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(recorder->events, std::vector<std::string>{"start"}) << "the start is told at once";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->HTML(), kPage);
    EXPECT_EQ(view->pageTitle(), "远山 & 星火");
    EXPECT_EQ(recorder->titles, std::vector<std::string>{"远山 & 星火"})
        << "the title is there at the finish";
    EXPECT_EQ(view->loadedURLs(), std::vector<std::string>{address});
    EXPECT_EQ(server.requestsFor("/watch/1.html").size(), 1u);
    EXPECT_NE(view->debugText().find("远山 & 星火"), std::string::npos);
}

TEST_F(PageWebViewTest, AnHTTPErrorPageIsAPageAndADeadServerAFailure) {
    load(server.baseURL() + "/no/such/page.html");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_FALSE(view->HTML().empty()) << "the server's 404 answer is shown";

    load(server.baseURL() + "/watch/1.html");
    // Counts events over the whole test: each load adds a start and an end, so the second load is
    // over at 4 and the third at 6.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->events.size() == 4; }, 60));
    // The address is taken while the server still runs, and the server is stopped before the load.
    std::string dead = server.baseURL() + "/watch/1.html";
    server.stop();
    load(dead);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->events.size() == 6; }, 60));
    EXPECT_EQ(recorder->events[5], "fail");
    ASSERT_NE(recorder->error, nullptr);
    EXPECT_EQ(recorder->error->domain(), URLErrorDomain);
    EXPECT_NE(recorder->error->code(), URLErrorCancelled);
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->pageTitle(), "远山 & 星火") << "a failed load leaves the page that was shown";
    // Loads that failed on the way are listed too, unlike addresses refused outright.
    EXPECT_EQ(view->loadedURLs().size(), 3u);
}

TEST_F(PageWebViewTest, RefusesEveryAddressThatIsNotAWebAddress) {
    for (const std::string address :
         {"file:///etc/passwd", "javascript:alert(document.cookie)",
          "data:text/html,%3Ctitle%3Ex%3C/title%3E", "ftp://127.0.0.1/page.html", "tovik://x?TYPE=1&id=1",
          "http:/watch/1.html", "file://127.0.0.1/etc/passwd"}) {
        SCOPED_TRACE(address);
        // A refused address records no start, so without this the wait below would be satisfied by
        // the failure of the address before it.
        recorder->events.clear();
        load(address);
        // Nothing is in progress after a refusal, though the failure may be told only once the
        // loop runs.
        EXPECT_FALSE(view->isLoading());
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->events, std::vector<std::string>{"fail"});
        EXPECT_TRUE(recorder->error->is(URLErrorDomain, URLErrorUnsupportedURL));
    }
    EXPECT_TRUE(view->loadedURLs().empty());
    EXPECT_TRUE(view->HTML().empty());
    EXPECT_TRUE(server.requests().empty());
    // The scheme is matched without regard to case.
    for (const std::string address : {"HTTP://127.0.0.1/", "Https://127.0.0.1/a"}) {
        EXPECT_TRUE(PageWebView::canLoadURL(*URL::URLWithString(address))) << address;
    }
}

TEST_F(PageWebViewTest, ALoadThatOutlivesItsDeadlineFailsAsTimedOut) {
    DevServer::Override slow;
    slow.delaySeconds = 120;
    server.setOverride("/slow.html", slow);
    // Far shorter than the server's delay, so nothing but the deadline can end this load.
    view->loadDeadline = 0.3;
    load(server.baseURL() + "/slow.html");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail"}));
    EXPECT_TRUE(recorder->error->is(URLErrorDomain, URLErrorTimedOut));
    EXPECT_FALSE(view->isLoading());
}

TEST_F(PageWebViewTest, APageThatNeverEndsFailsOnceItOutgrowsWhatTheViewKeeps) {
    // Offers sixteen times what the view keeps, so a load that read everything would be plain from
    // the count of bytes sent.
    FloodServer flood(16 * PageWebView::kMaxPageBytes);
    // An ordinary page comes first, so there is something shown that the failed load has to leave
    // alone.
    load(server.baseURL() + "/watch/1.html");
    ASSERT_TRUE(waitForEnd());
    recorder->events.clear();
    // Long enough that the size and not the time ends the load.
    view->loadDeadline = 600;
    load(flood.url("/endless.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "fail"}));
    EXPECT_TRUE(recorder->error->is(URLErrorDomain, URLErrorDataLengthExceedsMaximum));
    // Compared with the whole offer and not with the limit itself, because socket buffers take in
    // bytes that the view never reads.
    EXPECT_LT(flood.sent(), 16 * PageWebView::kMaxPageBytes) << "the load stopped reading";
    EXPECT_EQ(view->pageTitle(), "远山 & 星火") << "the page shown before stays";
    EXPECT_FALSE(view->isLoading());
}

TEST_F(PageWebViewTest, ANewLoadEndsTheOneInProgressUnheard) {
    DevServer::Override slow;
    slow.delaySeconds = 120;
    server.setOverride("/slow.html", slow);
    load(server.baseURL() + "/slow.html");
    // Waits until the server has seen the request, so the next load really interrupts one in
    // progress.
    ASSERT_TRUE(pollRequests("/slow.html"));
    load(server.baseURL() + "/watch/1.html");
    ASSERT_TRUE(waitForEnd());
    // Two starts but one end: the replaced load reports neither a finish nor a failure.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "start", "finish"}));
    EXPECT_EQ(recorder->titles, std::vector<std::string>{"远山 & 星火"});

    load(server.baseURL() + "/slow.html");
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());
    // Cleared after the stop, so that anything told late by the stopped load would stand out in
    // the exact list below.
    recorder->events.clear();
    // Whatever the stopped load would have told is dropped; a later load is heard as usual.
    load(server.baseURL() + "/watch/1.html");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
}

}  // namespace
