/*
 * Checks downloads that write straight to a file and can continue from a byte offset. Each test
 * starts a task through the shared session against a local server, then runs the main loop until
 * the completion handler or a progress report has been heard. The server's reply is a repeatable
 * byte pattern, so a file put together from two requests can be compared with the whole. Overrides
 * make the server cut or stall the first attempt and must be cleared before the second.
 */
#include "platform/net/URLSessionDownloadTask.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devserver/DevServer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSession.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// Must equal the number at the end of kPath, which tells the server how many bytes to send.
constexpr std::size_t kSize = 1000000;
const std::string kPath = "/dev/bytes/1000000";

// Filled in by the completion handler through a reference, so it has to outlive the task. `called`
// tells a completion without an error from no completion at all.
struct Outcome {
    bool called = false;
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> error;
};

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        ASSERT_TRUE(server.start(0));
        file = (home.path() / "movie.mp4").string();
    }
    void TearDown() override { RunLoop::main().reset(); }

    // `offset` is the number of bytes already in the file; 0 asks for the whole content.
    std::shared_ptr<URLSessionDownloadTask> download(std::uint64_t offset, Outcome& outcome,
                                                     const std::string& path = kPath) {
        URLRequest request(*URL::URLWithString(server.baseURL() + path), 30);
        return URLSession::sharedSession()->downloadTaskWithRequest(request, file, offset,
                                                                    [&outcome](auto response, auto error) {
                                                                        outcome.called = true;
                                                                        outcome.response = response;
                                                                        outcome.error = error;
                                                                    });
    }

    // ASSERT_TRUE can only be used in a function returning void, so the result travels through
    // `outcome`.
    void run(const std::shared_ptr<URLSessionDownloadTask>& task, Outcome& outcome) {
        task->resume();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.called; }, 60));
    }

    ts::TempHome home{false};
    DevServer server;
    std::string file;
};

// The first 300000 bytes stay on disk after the failure. The file's size then becomes the offset,
// the request carries "bytes=300000-", and the 206 reply adds the remaining 700000.
TEST_F(DownloadTest, ResumesAfterALostConnectionToAnIdenticalFile) {
    DevServer::Override cut;
    cut.cutAfterBytes = 300000;
    server.setOverride(kPath, cut);
    Outcome first;
    run(download(0, first), first);
    ASSERT_NE(first.error, nullptr);
    EXPECT_EQ(first.error->code(), URLErrorNetworkConnectionLost);
    std::string expected = DevServer::patternBytes(kSize);
    EXPECT_EQ(ts::readFile(file), expected.substr(0, 300000));

    server.clearOverride(kPath);
    Outcome second;
    run(download(fs::file_size(file), second), second);
    EXPECT_EQ(second.error, nullptr);
    ASSERT_NE(second.response, nullptr);
    EXPECT_EQ(second.response->statusCode(), 206);
    EXPECT_EQ(server.requestsFor(kPath).back().header("Range"), "bytes=300000-");
    // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of data.
    EXPECT_TRUE(ts::readFile(file) == expected);
}

TEST_F(DownloadTest, ResumesAfterACancelMidWay) {
    // The server sends part of the file and then goes silent, so the cancel surely lands mid-way.
    DevServer::Override stall;
    stall.cutAfterBytes = 400000;
    stall.stallSeconds = 600;
    server.setOverride(kPath, stall);
    Outcome first;
    auto task = download(0, first);
    std::uint64_t reported = 0;
    bool cancelled = false;
    // `bytes` is the size of the latest piece, `total` the running sum and `expected` the full
    // length, even though the server stops early. The handler holds `task` by reference, so the
    // task does not own itself.
    task->setProgressHandler([&](std::uint64_t bytes, std::uint64_t total, std::int64_t expected) {
        EXPECT_EQ(expected, static_cast<std::int64_t>(kSize));
        reported += bytes;
        EXPECT_EQ(reported, total);
        if (total == 400000 && !cancelled) {
            cancelled = true;
            task->cancel();
        }
    });
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return cancelled; }, 60));
    // Lets anything still queued run first; otherwise `called` could be false only because the
    // handler had not had its turn. A cancelled task calls no completion handler and keeps its
    // error on itself.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(first.called);
    EXPECT_EQ(task->error()->code(), URLErrorCancelled);

    std::uint64_t kept = fs::file_size(file);
    EXPECT_EQ(kept, 400000u);
    server.clearOverride(kPath);
    Outcome second;
    run(download(kept, second), second);
    EXPECT_EQ(second.error, nullptr);
    EXPECT_TRUE(ts::readFile(file) == DevServer::patternBytes(kSize));
}

// The offset 7 is the length of "partial". An HTTP error status is not a transport error, so
// `error` stays null, and the body of the 404 must not be appended to the file.
TEST_F(DownloadTest, AnErrorReplyLeavesThePartialFileAlone) {
    ts::writeFile(file, "partial");
    Outcome outcome;
    run(download(7, outcome, "/dev/status/404"), outcome);
    EXPECT_EQ(outcome.error, nullptr);
    ASSERT_NE(outcome.response, nullptr);
    EXPECT_EQ(outcome.response->statusCode(), 404);
    EXPECT_EQ(ts::readFile(file), "partial");
}

TEST_F(DownloadTest, AWholeReplyReplacesTheFile) {
    // The old file is longer than the 1000 byte reply, so writing over it without shortening it
    // would leave 4000 old bytes at the end.
    ts::writeFile(file, std::string(5000, 'x'));
    Outcome outcome;
    run(download(0, outcome, "/dev/bytes/1000"), outcome);
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.response->statusCode(), 200);
    EXPECT_TRUE(ts::readFile(file) == DevServer::patternBytes(1000));
}

}  // namespace
