/*
 * Checks the blocking form of an HTTP request, which returns the body and fills in a response and
 * an error through pointers. Each request runs on a background thread against a local server while
 * the test waits for it. The tests separate a reply, whatever its status, from a failed exchange,
 * which gives no body and an error code.
 */
#include "platform/net/URLConnection.h"

#include <gtest/gtest.h>

#include <future>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "tests/support/DripServer.h"

namespace {

// An absent body means the exchange failed; an empty string would still be a reply.
struct Result {
    std::optional<std::string> body;
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> error;
};

// Command operations send from background threads; do the same here.
Result sendFromBackground(const URLRequest& request) {
    // The explicit async policy matters: under the default one the call may be deferred and run by
    // get() on the test's own thread. The request is copied into the task.
    return std::async(std::launch::async,
                      [request] {
                          Result result;
                          result.body =
                              URLConnection::sendSynchronousRequest(request, &result.response, &result.error);
                          return result;
                      })
        .get();
}

// A 403 is a complete reply, so it comes with a body and no error; callers have to look at the
// status code themselves.
TEST(URLConnectionTest, ReturnsTheReplyOfAnyStatus) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    struct Case {
        std::string path;
        int status;
    };
    for (const Case& c : {Case{"/tovik/getindex?a=1", 200}, Case{"/dev/status/403", 403}}) {
        SCOPED_TRACE(c.path);
        auto result = sendFromBackground(URLRequest(*URL::URLWithString(server.baseURL() + c.path), 30));
        ASSERT_TRUE(result.body.has_value());
        EXPECT_EQ(result.error, nullptr);
        ASSERT_NE(result.response, nullptr);
        EXPECT_EQ(result.response->statusCode(), c.status);
    }
    // The query is recorded apart from the path and without its question mark.
    EXPECT_EQ(server.requestsFor("/tovik/getindex").at(0).query, "a=1");
}

TEST(URLConnectionTest, ReportsTimeOutAndLostConnection) {
    DevServer server;
    ASSERT_TRUE(server.start(0));
    DevServer::Override cut;
    // The connection drops after 10 bytes, so part of a body arrives; the result must still have
    // no body instead of a short one.
    cut.cutAfterBytes = 10;
    server.setOverride("/tovik/getindex", cut);

    // The reply would take 600 seconds against a limit of 0.3, so only the time-out can end this
    // request.
    auto slow =
        sendFromBackground(URLRequest(*URL::URLWithString(server.baseURL() + "/dev/slow?seconds=600"), 0.3));
    EXPECT_FALSE(slow.body.has_value());
    ASSERT_NE(slow.error, nullptr);
    EXPECT_EQ(slow.error->code(), URLErrorTimedOut);

    auto lost = sendFromBackground(URLRequest(*URL::URLWithString(server.baseURL() + "/tovik/getindex"), 30));
    EXPECT_FALSE(lost.body.has_value());
    ASSERT_NE(lost.error, nullptr);
    EXPECT_EQ(lost.error->code(), URLErrorNetworkConnectionLost);
}

// A server that keeps sending a byte now and then never trips the time-out without data; the request's
// overall time-out still ends the exchange.
TEST(URLConnectionTest, OverallTimeOutEndsAReplyThatDrips) {
    testing_support::DripServer drip;
    ASSERT_NE(drip.port(), 0);
    // The 30 second limit restarts with incoming data, so the 1 second total is what ends the
    // request, with the same error code as an ordinary time-out.
    URLRequest request(*URL::URLWithString(drip.baseURL() + "/tovik/getindex"), 30);
    request.setTotalTimeoutInterval(1);
    auto result = sendFromBackground(request);
    EXPECT_FALSE(result.body.has_value());
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->code(), URLErrorTimedOut);
    // One connection shows that the timed-out request was not sent again.
    EXPECT_EQ(drip.connections(), 1u);
}

}  // namespace
