/*
 * Runs URLSession against a local DevServer over real HTTP and checks what the completion handler
 * receives. The fixture binds the main run loop to the test's thread and starts the server;
 * start() resumes a task whose completion copies its arguments into a SessionOutcome, and
 * waitFor() turns the loop until that has happened. Completions arrive through that loop, so an
 * outcome stays untouched until a test runs it. The server's request log shows the other side:
 * what was really sent, and when a slow request has arrived.
 */
#include "platform/net/URLSession.h"

#include <gtest/gtest.h>

#include <thread>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPTransport.h"
#include "platform/net/HTTPURLResponse.h"
#include "tests/support/Compressed.h"
#include "tests/support/DripServer.h"
#include "tests/support/TestSupport.h"

namespace {

namespace ts = testing_support;

// What one completion delivered. `called` is kept apart from the pointers because a completion
// that never ran also leaves `error` null, which would otherwise look like success.
struct SessionOutcome {
    bool called = false;
    bool onMainThread = false;
    std::string body;
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> error;
};

class URLSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main loop is shared by the whole process, so whatever an earlier test left in it is
        // cleared before this thread is bound.
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        // Port 0 asks the system for a free port, so addresses have to be built from baseURL()
        // once the server runs.
        ASSERT_TRUE(server.start(0));
    }
    void TearDown() override { RunLoop::main().reset(); }

    // The parsed URL is dereferenced unchecked, so the argument must begin with a slash and
    // already be percent-encoded where needed.
    URL url(const std::string& pathAndQuery) { return *URL::URLWithString(server.baseURL() + pathAndQuery); }

    // The completion writes through a reference, so `outcome` must stay alive until the completion
    // has run or been dropped. Some tests ignore the returned task and still get their completion;
    // those that cancel or inspect it keep it.
    std::shared_ptr<URLSessionDataTask> start(URLRequest request, SessionOutcome& outcome) {
        auto task = URLSession::sharedSession()->dataTaskWithRequest(
            std::move(request), [&outcome](const std::string& body, auto response, auto error) {
                outcome.called = true;
                outcome.onMainThread = RunLoop::main().isCurrentThread();
                outcome.body = body;
                outcome.response = response;
                outcome.error = error;
            });
        task->resume();
        return task;
    }

    // Gives up at the limit of 60. The ASSERT ends only this helper, not the calling test, so
    // tests check the pointers in the outcome before following them.
    void waitFor(const SessionOutcome& outcome) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.called; }, 60));
    }

    DevServer server;
};

TEST_F(URLSessionTest, AsyncGetCompletesOnTheMainLoopWithTheReply) {
    URLRequest request(url("/tovik/getindex?gaid=1&name=%E4%B8%AD"));
    request.setValue("http://example.invalid/page", "Referer");
    SessionOutcome outcome;
    auto task = start(request, outcome);
    // Nothing has turned the loop since resume(), so the completion cannot have run, however fast
    // the server answered.
    EXPECT_FALSE(outcome.called);
    waitFor(outcome);

    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.error, nullptr);
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(outcome.response->statusCode(), 200);
    EXPECT_EQ(outcome.body, ts::readFile(DevServer::defaultFixturesDir() / "tovik" / "getindex.json"));
    EXPECT_NE(outcome.response->valueForHTTPHeaderField("content-type")->find("application/json"),
              std::string::npos);
    EXPECT_EQ(task->state(), URLSessionTask::State::Completed);

    auto logged = server.requestsFor("/tovik/getindex");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "GET");
    // The query reaches the server still percent-encoded, neither decoded nor encoded a second
    // time.
    EXPECT_EQ(logged[0].query, "gaid=1&name=%E4%B8%AD");
    EXPECT_EQ(logged[0].header("Referer"), "http://example.invalid/page");
}

TEST_F(URLSessionTest, SendsMethodBodyAndNoInjectedHeaders) {
    URLRequest request(url("/tovik/addcomment"));
    request.setHTTPMethod("POST");
    request.setHTTPBody("{\"text\":\"hi\"}");
    request.setValue("application/json", "Content-Type");
    // Sent as it stands, the CR LF would end the X-Note line and make the rest a header of its
    // own. The check below is that no X-Injected header arrives; what becomes of X-Note is left
    // open.
    request.setValue("a\r\nX-Injected: 1", "X-Note");
    SessionOutcome outcome;
    start(request, outcome);
    waitFor(outcome);

    auto logged = server.requestsFor("/tovik/addcomment");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].body, "{\"text\":\"hi\"}");
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    EXPECT_EQ(logged[0].header("X-Injected"), "");
}

TEST_F(URLSessionTest, AnErrorStatusIsAReplyNotAnError) {
    SessionOutcome outcome;
    start(URLRequest(url("/dev/status/503")), outcome);
    waitFor(outcome);
    // An HTTP error status still completes with a response and a body. `error` is for transfers
    // that failed, so callers have to look at statusCode() themselves.
    EXPECT_EQ(outcome.error, nullptr);
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(outcome.response->statusCode(), 503);
    EXPECT_EQ(outcome.body, "{\"status\":\"503\"}");
}

TEST_F(URLSessionTest, TransportFailuresMapToURLErrorCodes) {
    DevServer closed;
    ASSERT_TRUE(closed.start(0));
    // The address is taken while the server runs and used after it has stopped, so nothing listens
    // on that port and the connection is refused.
    std::string refused = closed.baseURL() + "/tovik/getindex";
    closed.stop();

    DevServer::Override cut;
    // Ends the reply after 1000 bytes, short of the 100000 the path asks for. The part that did
    // arrive is not handed over: the loop below expects an empty body.
    cut.cutAfterBytes = 1000;
    server.setOverride("/dev/bytes/100000", cut);

    struct Case {
        std::string address;
        // Only the slow case gets a short timeout; 30 leaves the others time to fail for their own
        // reason instead.
        double timeout;
        long code;
    };
    const Case cases[] = {
        {server.baseURL() + "/dev/slow?seconds=600", 0.3, URLErrorTimedOut},
        {refused, 30, URLErrorCannotConnectToHost},
        {server.baseURL() + "/dev/bytes/100000", 30, URLErrorNetworkConnectionLost},
        // Requests go to web addresses only, never to local files.
        {"file:///etc/hostname", 30, URLErrorUnsupportedURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        SessionOutcome outcome;
        start(URLRequest(*URL::URLWithString(c.address), c.timeout), outcome);
        waitFor(outcome);
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->domain(), URLErrorDomain);
        EXPECT_EQ(outcome.error->code(), c.code);
        EXPECT_TRUE(outcome.body.empty());
    }
}

TEST_F(URLSessionTest, SessionTimeoutAppliesWhenTheRequestHasNone) {
    URLSessionConfiguration configuration;
    // The task is made from a bare URL, which carries no timeout, so this 0.3 is what ends a wait
    // of 600 seconds.
    configuration.timeoutIntervalForRequest = 0.3;
    auto session = URLSession::sessionWithConfiguration(configuration);
    SessionOutcome outcome;
    auto task =
        session->dataTaskWithURL(url("/dev/slow?seconds=600"), [&](const std::string&, auto, auto error) {
            outcome.called = true;
            outcome.error = error;
        });
    task->resume();
    waitFor(outcome);
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->code(), URLErrorTimedOut);
}

TEST_F(URLSessionTest, OverallTimeOutEndsAReplyThatDrips) {
    ts::DripServer drip;
    ASSERT_NE(drip.port(), 0);
    URLRequest request(*URL::URLWithString(drip.baseURL() + "/tovik/feed"), 30);
    // The request's own timeout is 30 and bytes keep trickling in, so it is the total limit of 1
    // that ends the transfer, with the same timed-out code.
    request.setTotalTimeoutInterval(1);
    SessionOutcome outcome;
    auto task = start(request, outcome);
    waitFor(outcome);
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->code(), URLErrorTimedOut);
}

TEST_F(URLSessionTest, ABodyLongerThanTheRequestsBoundFailsAsTooLong) {
    DevServer::Override reply;
    reply.body = std::string(1000, 'x');
    server.setOverride("/sized", reply);
    struct Case {
        std::uint64_t bound;
        bool kept;
    };
    // The bound is inclusive: 1000 bytes pass a bound of 1000 and fail one of 999. Past the bound
    // the body is dropped whole, not cut to fit.
    for (const auto& c : {Case{1000, true}, Case{999, false}}) {
        SCOPED_TRACE(c.bound);
        URLRequest request(url("/sized"));
        request.setMaxBodyBytes(c.bound);
        SessionOutcome outcome;
        auto task = start(request, outcome);
        waitFor(outcome);
        if (c.kept) {
            EXPECT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.body, reply.body);
        } else {
            ASSERT_NE(outcome.error, nullptr);
            EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorDataLengthExceedsMaximum));
            EXPECT_TRUE(outcome.body.empty());
        }
    }
}

// The bound counts the unpacked body: a compressed reply of a megabyte that inflates to a gigabyte ends
// as too long before it costs the process more than a few megabytes, with or without a bound of its own.
TEST_F(URLSessionTest, ACompressedReplyInflatingPastTheBoundFailsAsTooLong) {
    DevServer::Override bomb;
    bomb.body = ts::gzipBomb(std::uint64_t{1} << 30);
    bomb.headers.emplace_back("Content-Encoding", "gzip");
    server.setOverride("/bomb", bomb);
    DevServer::Override small;
    small.body = ts::gzip("{\"status\":200}");
    small.headers.emplace_back("Content-Encoding", "gzip");
    server.setOverride("/small", small);

    struct Case {
        std::string path;
        // Without a value, setMaxBodyBytes is not called and the default limit applies, which has
        // to let /small through and stop /bomb.
        std::optional<std::uint64_t> bound;
        bool kept;
    };
    // The small body is 14 characters unpacked, so 14 keeps it and 13 does not. Its gzip form is
    // longer than 14, as header and trailer alone take 18 bytes, so the first of these would fail
    // if packed bytes were counted.
    for (const auto& c :
         {Case{"/small", std::nullopt, true}, Case{"/small", 14, true}, Case{"/small", 13, false},
          Case{"/bomb", std::nullopt, false}, Case{"/bomb", 4 << 20, false}}) {
        SCOPED_TRACE(c.path + " " + (c.bound ? std::to_string(*c.bound) : "unset"));
        URLRequest request(url(c.path));
        if (c.bound) {
            request.setMaxBodyBytes(*c.bound);
        }
        // A process's peak never falls, so each case is measured from the peak it starts with.
        auto peakBefore = ts::peakResidentBytes();
        SessionOutcome outcome;
        auto task = start(request, outcome);
        waitFor(outcome);
        if (c.kept) {
            EXPECT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.body, "{\"status\":200}");
        } else {
            ASSERT_NE(outcome.error, nullptr);
            EXPECT_TRUE(outcome.error->is(URLErrorDomain, URLErrorDataLengthExceedsMaximum));
            EXPECT_TRUE(outcome.body.empty());
        }
        ASSERT_GT(peakBefore, 0u);
        // 64 MiB is a sixteenth of the unpacked gigabyte, so inflating it all before checking the
        // length would fail here.
        EXPECT_LT(ts::peakGrowthSince(peakBefore), std::uint64_t{64} << 20);
    }
}

// Ending every transfer before the process ends gives each completion its failure, so nothing a caller
// kept for the answer is left waiting on a reply that would come after the process.
TEST_F(URLSessionTest, EndingAllTransfersCompletesEachAsCancelled) {
    SessionOutcome slow;
    auto pending = start(URLRequest(url("/dev/slow?seconds=600")), slow);
    // Waits until the server has logged the request, so that endAll meets a transfer in flight and
    // not one yet to begin.
    ASSERT_TRUE(ts::pollUntil([&] { return !server.requestsFor("/dev/slow").empty(); }));
    HTTPTransport::shared().endAll(60);
    // The cancelled completion is delivered by the loop like any other, so the loop must run
    // before `called` is checked.
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(slow.called);
    ASSERT_NE(slow.error, nullptr);
    EXPECT_EQ(slow.error->code(), URLErrorCancelled);

    // Later transfers are sent as usual.
    SessionOutcome next;
    auto later = start(URLRequest(url("/tovik/getindex")), next);
    waitFor(next);
    EXPECT_EQ(next.error, nullptr);
}

TEST_F(URLSessionTest, CancelDropsTheCompletion) {
    SessionOutcome slow;
    auto pending = start(URLRequest(url("/dev/slow?seconds=600")), slow);
    ASSERT_TRUE(testing_support::pollUntil([&] { return !server.requestsFor("/dev/slow").empty(); }));
    pending->cancel();
    // State and error are set by the time cancel() returns, without a turn of the loop. Since the
    // completion is dropped, the task itself is where the cancellation can be read, unlike after
    // endAll, which runs the completion.
    EXPECT_EQ(pending->state(), URLSessionTask::State::Completed);
    ASSERT_NE(pending->error(), nullptr);
    EXPECT_EQ(pending->error()->code(), URLErrorCancelled);

    // A reply that has already arrived but not yet been handed over is dropped as well.
    SessionOutcome fast;
    auto done = start(URLRequest(url("/tovik/getindex")), fast);
    // Received bytes show that the reply is arriving. The loop must not be turned before cancel(),
    // or the completion could run first.
    ASSERT_TRUE(testing_support::pollUntil([&] { return done->countOfBytesReceived() != 0; }));
    done->cancel();

    // cancel returns only once the worker has let go, so a completion, had it been posted, would be queued
    // ahead of this later one.
    SessionOutcome later;
    start(URLRequest(url("/tovik/getindex")), later);
    waitFor(later);
    // Drains what may be queued behind the later completion too, so that the two flags below are
    // final.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(slow.called);
    EXPECT_FALSE(fast.called);
    EXPECT_EQ(done->error()->code(), URLErrorCancelled);
}

}  // namespace
