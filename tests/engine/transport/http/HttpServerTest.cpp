#include "engine/transport/http/HttpServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <future>
#include <thread>

#include "engine/front/common/Time.h"
#include "engine/transport/http/FileBody.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using transport_testing::LogCapture;
using transport_testing::runUntil;

// 3 MiB, more than a loopback socket takes at once, of bytes that differ from their neighbours, so
// a body sent from the wrong offset or with a piece missing or repeated shows.
std::string patternBytes() {
    std::string bytes(3 * 1048576, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::shared_ptr<const FileBody> memoryFile(const std::string& bytes) {
    int descriptor = ::memfd_create("body", MFD_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return std::make_shared<const FileBody>(descriptor);
}

struct Handler : HttpConnectionListener {
    bool onRequest(const std::shared_ptr<HttpConnection>& connection) override {
        ++requests;
        seenParams.push_back(connection->params.size());
        seenTargets.push_back({connection->method, connection->url, connection->protocol, connection->path});
        lastParams = connection->params;
        seenHeaders.push_back(connection->headers);
        if (connection->path == "/big" || connection->path == "/small") {
            connection->allowCompression = true;
            std::string body(connection->path == "/big" ? 2000 : 100, 'z');
            connection->sendResponse(200, "OK", "text/plain", body);
            connection->allowCompression = false;
            return true;
        }
        if (connection->path == "/chunks") {
            connection->sendChunkResponse(200, "OK", "text/plain", "first-", {});
            connection->sendChunkData("second");
            connection->sendChunkData("");
            return true;
        }
        if (connection->path == "/echo") {
            connection->sendResponse(200, "OK", "text/plain", connection->body);
            return true;
        }
        if (connection->path == "/shared") {
            connection->sendResponseWithHeaders(200, "OK", "text/plain", sharedBody, {});
            return true;
        }
        if (connection->path == "/piece") {
            connection->sendPieceResponse(200, "OK", "application/octet-stream", "abc", 6, {});
            connection->sendPieceData("def");
            connection->sendPieceData("");
            return true;
        }
        if (connection->path == "/mebi") {
            connection->sendResponseWithHeaders(200, "OK", "application/octet-stream", mebiBody, {});
            return true;
        }
        if (connection->path == "/open-piece") {
            connection->sendPieceResponse(200, "OK", "application/octet-stream", "abc", 6, {});
            connection->sendPieceData("def");
            return true;
        }
        if (connection->path == "/end-piece") {
            ++endPieceCalls;
            connection->sendPieceData("");
            return true;
        }
        if (connection->path == "/file") {
            // ?offset=&length= of the pattern file; a length past its end promises bytes it lacks.
            uint64_t offset = std::stoull(connection->params["offset"]);
            uint64_t length = std::stoull(connection->params["length"]);
            connection->sendFileResponse(200, "OK", "application/octet-stream", file, offset, length, {});
            return true;
        }
        if (connection->path == "/hold") {
            held.push_back(connection);
            return true;
        }
        return false;
    }
    std::shared_ptr<const std::string> sharedBody = std::make_shared<const std::string>(300000, 's');
    std::shared_ptr<const std::string> mebiBody = std::make_shared<const std::string>(1048576, 'm');
    std::string pattern = patternBytes();
    std::shared_ptr<const FileBody> file = memoryFile(pattern);
    std::vector<std::shared_ptr<HttpConnection>> held;
    int requests = 0;
    int endPieceCalls = 0;
    std::vector<size_t> seenParams;
    std::vector<std::map<std::string, std::string>> seenHeaders;
    std::vector<std::array<std::string, 4>> seenTargets;
    std::map<std::string, std::string> lastParams;
};

// Runs a shell command on its own thread while the test's I/O service serves it.
std::string runWhileServing(asio::io_context& io, const std::string& command) {
    std::atomic<bool> finished{false};
    std::string output;
    std::thread worker([&] {
        testing_support::runCommand(command + " 2>&1", &output);
        finished = true;
    });
    runUntil(
        io, [&] { return finished.load(); }, std::chrono::seconds(30));
    worker.join();
    return output;
}

// A blocking client on its own thread: sends raw bytes, half-closes its sending side and collects
// what comes back until the server closes. A server that never closes fails the test instead of
// blocking it: the client's socket is shut down from outside, which ends its read. With
// `endOnRequest`, the half-close waits for endStream(), so the server can see the bytes and the end
// apart.
class HalfClosingClient {
  public:
    HalfClosingClient(uint16_t port, std::string bytes, bool endOnRequest = false) : socket_(clientIo_) {
        socket_.open(tcp::v4());
        if (!endOnRequest)
            endStream();
        worker_ = std::thread([this, port, bytes = std::move(bytes)] {
            boost::system::error_code error;
            socket_.connect({asio::ip::make_address("127.0.0.1"), port}, error);
            if (!error) {
                asio::write(socket_, asio::buffer(bytes), error);
                endNow_.get_future().wait();
                // The half-close tells the server no more bytes come, so nothing waits forever.
                socket_.shutdown(tcp::socket::shutdown_send, error);
                char buffer[4096];
                for (;;) {
                    size_t n = socket_.read_some(asio::buffer(buffer), error);
                    if (error)
                        break;
                    reply_.append(buffer, n);
                }
            }
            finished_ = true;
        });
    }
    ~HalfClosingClient() {
        if (worker_.joinable()) {
            endStream();
            ::shutdown(socket_.native_handle(), SHUT_RDWR);
            worker_.join();
        }
    }
    HalfClosingClient(const HalfClosingClient&) = delete;
    HalfClosingClient& operator=(const HalfClosingClient&) = delete;

    void endStream() {
        if (!ended_.exchange(true))
            endNow_.set_value();
    }

    // Serves until the server has closed the connection; returns every byte received.
    std::string finish(asio::io_context& io) {
        if (!runUntil(io, [&] { return finished_.load(); }))
            ADD_FAILURE() << "the server did not close the connection after the client's end of stream";
        ::shutdown(socket_.native_handle(), SHUT_RDWR);
        worker_.join();
        return reply_;
    }

  private:
    asio::io_context clientIo_;
    tcp::socket socket_;
    std::thread worker_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> ended_{false};
    std::promise<void> endNow_;
    std::string reply_;
};

std::string exchange(asio::io_context& io, uint16_t port, const std::string& bytes) {
    HalfClosingClient client(port, bytes);
    return client.finish(io);
}

// A client that sends the start of a request head and then one more byte every 50 ms, never the blank
// line that would end it, until the server closes the connection.
class Trickler {
  public:
    Trickler(asio::io_context& io, uint16_t port,
             const std::string& start = "GET /small HTTP/1.1\r\nX-Slow: ")
        : socket_(io), timer_(io) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        asio::write(socket_, asio::buffer(start));
        socket_.async_read_some(asio::buffer(sink_), [this](const boost::system::error_code& error, size_t) {
            if (error)
                ended_ = true;
        });
        tick();
    }
    ~Trickler() {
        boost::system::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }
    bool ended() const { return ended_; }

  private:
    void tick() {
        timer_.expires_after(std::chrono::milliseconds(50));
        timer_.async_wait([this](const boost::system::error_code& error) {
            if (error || ended_)
                return;
            boost::system::error_code ignored;
            socket_.write_some(asio::buffer("a", 1), ignored);
            tick();
        });
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::array<char, 512> sink_{};
    bool ended_ = false;
};

// A kept connection on the test's I/O service that sends in order and collects every byte received.
class RawStream {
  public:
    RawStream(asio::io_context& io, uint16_t port) : socket_(io) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        read();
    }
    void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }
    const std::string& received() const { return received_; }

  private:
    void read() {
        socket_.async_read_some(asio::buffer(buffer_),
                                [this](const boost::system::error_code& error, size_t n) {
                                    received_.append(buffer_.data(), n);
                                    if (!error)
                                        read();
                                });
    }

    tcp::socket socket_;
    std::array<char, 4096> buffer_{};
    std::string received_;
};

class HttpServerTest : public ::testing::Test {
  protected:
    LogCapture logs;
    asio::io_context io;
    Handler handler;
};

TEST_F(HttpServerTest, AnswersCurlWithKeepAliveCompressionAnd404) {
    if (testing_support::findTool("curl").empty())
        GTEST_SKIP() << "curl not installed";
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string out =
        runWhileServing(io, "curl -sv --compressed " + base + "/big " + base + "/small " + base + "/none");
    EXPECT_NE(out.find(std::string(2000, 'z')), std::string::npos) << out;
    EXPECT_NE(out.find("Content-Encoding: deflate"), std::string::npos);
    EXPECT_NE(out.find("Server: Tarnel HLS/1.0.22"), std::string::npos);
    EXPECT_NE(out.find("Connection: keep-alive"), std::string::npos);
    EXPECT_NE(out.find("Re-using existing connection"), std::string::npos);
    EXPECT_NE(out.find("404 - Page Not Found"), std::string::npos);
    EXPECT_NE(out.find("HTTP/1.1 404 Not Found"), std::string::npos);
    EXPECT_EQ(out.find("Access-Control-Allow-Origin"), std::string::npos);
    EXPECT_EQ(handler.requests, 3);

    std::string gzip =
        runWhileServing(io, "curl -sv -H 'Accept-Encoding: gzip' " + base + "/big -o /dev/null");
    EXPECT_NE(gzip.find("Content-Encoding: gzip"), std::string::npos);
    std::string chunks = runWhileServing(io, "curl -s " + base + "/chunks");
    EXPECT_EQ(chunks, "first-second");
    server.close();
}

TEST_F(HttpServerTest, FallsBackToBackupThenRandomPort) {
    tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0});
    tcp::acceptor takenBackup(io, {asio::ip::make_address("127.0.0.1"), 0});
    uint32_t busy = taken.local_endpoint().port();
    uint32_t busyBackup = takenBackup.local_endpoint().port();
    tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    uint32_t freeBackup = probe.local_endpoint().port();
    probe.close();

    HttpServer first("HLS", io, &handler);
    first.backupPort = freeBackup;
    uint32_t port = busy;
    ASSERT_TRUE(first.open("127.0.0.1", port, true, false));
    EXPECT_EQ(port, freeBackup);
    EXPECT_TRUE(logs.contains("Bind tcp port at address"));

    HttpServer second("HLS", io, &handler);
    second.backupPort = busyBackup;
    port = busy;
    ASSERT_TRUE(second.open("127.0.0.1", port, true, false));
    EXPECT_NE(port, busy);
    EXPECT_NE(port, busyBackup);
    EXPECT_GT(port, 0u);

    HttpServer third("HLS", io, &handler);
    port = busy;
    EXPECT_FALSE(third.open("127.0.0.1", port, false, false));
    EXPECT_FALSE(first.open("127.0.0.1", port, true, true));
}

TEST_F(HttpServerTest, SurvivesMalformedRequestsTable) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const std::pair<const char*, std::string> cases[] = {
        {"one word", "GARBAGE\r\n\r\n"},
        {"two words", "GET /x\r\n\r\n"},
        {"empty lines", "\r\n\r\n\r\n\r\n"},
        {"binary", std::string("\x00\x01\x02\xff\r\n\r\n", 8)},
        // Complete, so that only the size limit keeps it from the handler.
        {"huge header", "GET /small HTTP/1.1\r\nX: " + std::string(102400, 'a') + "\r\n\r\n"},
        {"negative length", "POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\nabc"},
        {"absurd length", "POST /echo HTTP/1.1\r\nContent-Length: 99999999999999\r\n\r\nabc"},
        {"text length", "POST /echo HTTP/1.1\r\nContent-Length: ten\r\n\r\nabc"},
        {"foreign host", "GET /big HTTP/1.1\r\nHost: evil.example\r\n\r\n"},
        {"foreign origin", "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n\r\n"},
        {"truncated body", "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string reply = exchange(io, static_cast<uint16_t>(port), bytes);
        EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << reply;
    }
    EXPECT_EQ(handler.requests, 0);
    std::string refused =
        exchange(io, static_cast<uint16_t>(port), "GET /big HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    EXPECT_EQ(refused.rfind("HTTP/1.1 403 Forbidden", 0), 0u);
    std::string good = exchange(io, static_cast<uint16_t>(port),
                                "POST /echo HTTP/1.1\r\nHost: localhost:1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(good.rfind("HTTP/1.1 200 OK", 0), 0u) << good;
    EXPECT_NE(good.find("\r\n\r\nhello"), std::string::npos);
    server.close();
}

TEST_F(HttpServerTest, SplitsRequestLinesAndLogsOnlyLoudPaths) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port), "GET /a b HTTP/1.1\r\n\r\n");
    ASSERT_EQ(handler.requests, 1);
    EXPECT_EQ(handler.seenTargets[0], (std::array<std::string, 4>{"GET", "/a", "b HTTP/1.1", "/a"}));
    EXPECT_EQ(reply.rfind("b HTTP/1.1 404 Not Found", 0), 0u) << reply;

    exchange(io, static_cast<uint16_t>(port), "GET //state/ok?x=%41+b&y HTTP/1.1\r\n\r\n");
    ASSERT_EQ(handler.requests, 2);
    EXPECT_EQ(handler.seenTargets[1][3], "/state/ok");
    EXPECT_EQ(handler.lastParams, (std::map<std::string, std::string>{{"x", "A b"}, {"y", ""}}));
    EXPECT_FALSE(logs.contains("query full url(/state/ok"));

    exchange(io, static_cast<uint16_t>(port), "GET /play?token=abc&x=1 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(logs.contains("query full url(/play?token=***&x=1), method(GET), 2 params"));
    EXPECT_FALSE(logs.contains("abc"));
    server.close();
}

TEST_F(HttpServerTest, CompressesOnlyBodiesAboveOneHundredBytes) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string small =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
    EXPECT_EQ(small.find("Content-Encoding"), std::string::npos) << small;
    EXPECT_NE(small.find("Content-Length: 100\r\n"), std::string::npos);
    std::string big = exchange(io, static_cast<uint16_t>(port),
                               "GET /big HTTP/1.1\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
    EXPECT_NE(big.find("Content-Encoding: deflate\r\n"), std::string::npos) << big;
    server.close();
}

TEST_F(HttpServerTest, KeptAliveRequestsDoNotInheritParameters) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port),
                                 "GET /small?a=1&b=2 HTTP/1.1\r\nX-First: 1\r\n\r\n"
                                 "GET /small HTTP/1.1\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(handler.requests, 2);
    EXPECT_EQ(handler.seenParams[0], 2u);
    EXPECT_EQ(handler.seenParams[1], 0u);
    EXPECT_EQ(handler.seenHeaders[1].count("x-first"), 0u);
    server.close();
}

TEST_F(HttpServerTest, ResponsesCarryRtspProtocolAndTenthClosesKeepAlive) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string requests;
    for (int i = 0; i < 10; ++i)
        requests += "GET /small RTSP/1.0\r\n\r\n";
    std::string reply = exchange(io, static_cast<uint16_t>(port), requests);
    EXPECT_EQ(reply.rfind("RTSP/1.0 200 OK", 0), 0u);
    size_t keepAlive = 0;
    for (size_t at = reply.find("Connection: keep-alive"); at != std::string::npos;
         at = reply.find("Connection: keep-alive", at + 1)) {
        ++keepAlive;
    }
    EXPECT_EQ(keepAlive, 9u);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
    server.close();
}

TEST_F(HttpServerTest, HeadRepliesCarryNoBodyOnAKeptConnection) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port),
                                 "HEAD /big HTTP/1.1\r\n\r\nHEAD /piece HTTP/1.1\r\n\r\nHEAD /chunks "
                                 "HTTP/1.1\r\n\r\nHEAD /shared HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\n\r\n");
    std::vector<size_t> starts;
    for (size_t at = reply.find("HTTP/1.1 200 OK"); at != std::string::npos;
         at = reply.find("HTTP/1.1 200 OK", at + 1)) {
        starts.push_back(at);
    }
    ASSERT_EQ(starts.size(), 5u) << reply;
    // Each answer to HEAD ends with its head: the next status line follows its blank line directly.
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        EXPECT_EQ(reply.find("\r\n\r\n", starts[i]) + 4, starts[i + 1]) << i;
    std::string first = reply.substr(0, starts[1]);
    EXPECT_NE(first.find("Content-Length: 2000\r\n"), std::string::npos) << first;
    EXPECT_NE(reply.find("Content-Length: 300000\r\n"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n", starts[4]) + 4), std::string(100, 'z'));
    server.close();
}

TEST_F(HttpServerTest, SharedBodiesGoOutWholeBetweenOtherAnswers) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port),
                                 "GET /shared HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\n\r\nGET /shared "
                                 "HTTP/1.1\r\n\r\nGET /piece HTTP/1.1\r\n\r\n");
    std::vector<std::string> bodies;
    for (size_t at = 0; (at = reply.find("\r\n\r\n", at)) != std::string::npos;) {
        size_t lengthAt = reply.rfind("Content-Length: ", at);
        size_t length = std::stoul(reply.substr(lengthAt + 16));
        bodies.push_back(reply.substr(at + 4, length));
        at += 4 + length;
    }
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], *handler.sharedBody);
    EXPECT_EQ(bodies[1], std::string(100, 'z'));
    EXPECT_EQ(bodies[2], *handler.sharedBody);
    EXPECT_EQ(bodies[3], "abcdef");
    server.close();
}

// The end of the client's stream is seen while an answer is still owed; writing that answer later
// must close the connection without waiting for an end the socket will not signal again.
TEST_F(HttpServerTest, AnAnswerOwedAtTheEndOfTheClientsStreamIsWrittenAndThenTheConnectionCloses) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    HalfClosingClient client(static_cast<uint16_t>(port), "GET /hold HTTP/1.1\r\n\r\n", true);
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
    client.endStream();
    ASSERT_TRUE(runUntil(io, [&] { return logs.contains("Read failed from("); }));
    ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
    std::string reply = client.finish(io);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 4), "late") << reply;
    server.close();
}

TEST_F(HttpServerTest, AClientThatDoesNotReadItsAnswersStopsBeingRead) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    server.maxRequests = 1000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    constexpr int kRequests = 64;
    tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests += "GET /mebi HTTP/1.1\r\n\r\n";
    asio::write(client, asio::buffer(requests));
    ASSERT_TRUE(runUntil(io, [&] {
        return server.connectionCount() == 1 &&
               server.connections.front()->queuedOutput() > HttpConnection::kMaxQueuedOutput;
    }));
    // 64 MiB of answers cannot all be queued: the rest of the requests wait unread.
    EXPECT_LT(handler.requests, kRequests);
    size_t received = 0;
    std::array<char, 65536> buffer{};
    std::function<void()> readMore = [&] {
        client.async_read_some(asio::buffer(buffer), [&](const boost::system::error_code& error, size_t n) {
            received += n;
            if (!error)
                readMore();
        });
    };
    readMore();
    size_t oneAnswer = 1048576;
    EXPECT_TRUE(runUntil(io, [&] { return received > kRequests * oneAnswer; }));
    EXPECT_EQ(handler.requests, kRequests);
    server.close();
}

// A handler that ends an earlier answer whose bytes are all written completes that write at once,
// while the request that reached it is still being handled.
TEST_F(HttpServerTest, EndingAWrittenAnswerFromAHandlerDispatchesEachRequestOnce) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    RawStream client(io, static_cast<uint16_t>(port));
    client.send("GET /open-piece HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return client.received().find("abcdef") != std::string::npos; }));
    // The next request comes in two parts, so that it is handled from the connection's buffered input.
    client.send("GET /end-piece HTTP/1.1\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return !server.connections.front()->input.empty(); }));
    client.send("\r\nGET /small HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(
        runUntil(io, [&] { return client.received().find(std::string(100, 'z')) != std::string::npos; }));
    EXPECT_EQ(handler.endPieceCalls, 1);
    EXPECT_EQ(handler.requests, 3);
    server.close();
}

// Bodies from a file go out in order with the answers around them, each from its own offset, also
// when one is larger than the socket takes at once; HEAD gets the length and no body.
TEST_F(HttpServerTest, FileBodiesGoOutWholeBetweenOtherAnswers) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const size_t whole = handler.pattern.size();
    std::string reply =
        exchange(io, static_cast<uint16_t>(port),
                 "GET /file?offset=0&length=" + std::to_string(whole) +
                     " HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\n\r\n"
                     "HEAD /file?offset=7&length=1000 HTTP/1.1\r\n\r\n"
                     "GET /file?offset=1000003&length=4096 HTTP/1.1\r\n\r\n"
                     "GET /file?offset=5&length=0 HTTP/1.1\r\n\r\nGET /piece HTTP/1.1\r\n\r\n");
    std::vector<std::string> bodies;
    for (size_t at = 0; (at = reply.find("\r\n\r\n", at)) != std::string::npos;) {
        size_t lengthAt = reply.rfind("Content-Length: ", at);
        size_t length = std::stoul(reply.substr(lengthAt + 16));
        bool head = bodies.size() == 2;
        bodies.push_back(head ? reply.substr(lengthAt + 16, reply.find('\r', lengthAt) - lengthAt - 16)
                              : reply.substr(at + 4, length));
        at += 4 + (head ? 0 : length);
    }
    ASSERT_EQ(bodies.size(), 6u) << reply.substr(0, 200);
    EXPECT_TRUE(bodies[0] == handler.pattern);
    EXPECT_EQ(bodies[1], std::string(100, 'z'));
    EXPECT_EQ(bodies[2], "1000");
    EXPECT_TRUE(bodies[3] == handler.pattern.substr(1000003, 4096));
    EXPECT_EQ(bodies[4], "");
    EXPECT_EQ(bodies[5], "abcdef");
    server.close();
}

// A file shorter than the length its answer announced cannot complete the answer: the connection is
// closed after what the file had, instead of leaving the client waiting for the rest.
TEST_F(HttpServerTest, AFileEndingBeforeItsAnnouncedLengthClosesTheConnection) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const size_t whole = handler.pattern.size();
    std::string reply = exchange(io, static_cast<uint16_t>(port),
                                 "GET /file?offset=" + std::to_string(whole - 10) +
                                     "&length=20 HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\n\r\n");
    size_t bodyAt = reply.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_NE(reply.find("Content-Length: 20\r\n"), std::string::npos);
    EXPECT_EQ(reply.substr(bodyAt + 4), handler.pattern.substr(whole - 10));
    EXPECT_TRUE(logs.contains("file ended 10 bytes before the body"));
    server.close();
}

// A client that closes before its file body is written resets the connection under the server's
// write; sendfile then reports a broken pipe, which must end that connection and not the process.
TEST_F(HttpServerTest, AClientClosingDuringAFileBodyEndsOnlyItsConnection) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const std::string request =
        "GET /file?offset=0&length=" + std::to_string(handler.pattern.size()) + " HTTP/1.1\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
        tcp::socket client(io);
        client.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
        asio::write(client, asio::buffer(request));
        client.close();
        ASSERT_TRUE(runUntil(io, [&] { return handler.requests == i + 1 && server.connectionCount() == 0; }));
    }
    std::string reply = exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    server.close();
}

// File bodies count towards what a connection may have queued: a client asking for them without
// reading stops being read, so neither memory nor descriptors grow with its requests.
TEST_F(HttpServerTest, QueuedFileBodiesStopTheReadingOfAClientThatDoesNotRead) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    server.maxRequests = 1000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    constexpr int kRequests = 64;
    tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests +=
            "GET /file?offset=0&length=" + std::to_string(handler.pattern.size()) + " HTTP/1.1\r\n\r\n";
    asio::write(client, asio::buffer(requests));
    ASSERT_TRUE(runUntil(io, [&] {
        return server.connectionCount() == 1 &&
               server.connections.front()->queuedOutput() > HttpConnection::kMaxQueuedOutput;
    }));
    EXPECT_LT(handler.requests, kRequests);
    EXPECT_LT(handler.file.use_count(), kRequests);
    size_t received = 0;
    std::array<char, 65536> buffer{};
    std::function<void()> readMore = [&] {
        client.async_read_some(asio::buffer(buffer), [&](const boost::system::error_code& error, size_t n) {
            received += n;
            if (!error)
                readMore();
        });
    };
    readMore();
    EXPECT_TRUE(runUntil(io, [&] { return received > kRequests * handler.pattern.size(); }));
    EXPECT_EQ(handler.requests, kRequests);
    server.close();
}

TEST_F(HttpServerTest, IdleConnectionsExpireWithoutNewAccepts) {
    HttpServer server("HLS", io, &handler);
    server.expireTime = 200000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    tcp::socket idle(io);
    idle.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == 1; }));
    EXPECT_TRUE(runUntil(
        io, [&] { return server.connectionCount() == 0; }, std::chrono::seconds(5)));
    EXPECT_TRUE(logs.contains("Close expired or inactived connection"));
    server.close();
}

TEST_F(HttpServerTest, ConnectionsOwedAnAnswerAreBoundedByRefusingNewOnes) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 2;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::vector<std::unique_ptr<tcp::socket>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(std::make_unique<tcp::socket>(io));
        clients.back()->connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
        asio::write(*clients.back(), asio::buffer(std::string("GET /hold HTTP/1.1\r\n\r\n")));
    }
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 2; }));
    std::string refused = exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\n\r\n");
    EXPECT_EQ(refused, "");
    EXPECT_TRUE(logs.contains("Refused connection"));
    EXPECT_EQ(server.connectionCount(), 2u);
    server.close();
}

TEST_F(HttpServerTest, ClientsTricklingRequestHeadsCannotLockOthersOut) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 4;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (size_t i = 0; i < server.maxConnections; ++i)
        tricklers.push_back(std::make_unique<Trickler>(io, static_cast<uint16_t>(port)));
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == server.maxConnections; }));
    std::string reply = exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(logs.contains("to make room"));
    EXPECT_TRUE(runUntil(io, [&] {
        return std::any_of(tricklers.begin(), tricklers.end(), [](const auto& t) { return t->ended(); });
    }));
    server.close();
}

TEST_F(HttpServerTest, RequestMustBeCompleteWithinItsDeadline) {
    HttpServer server("HLS", io, &handler);
    server.requestTimeout = 300000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    Trickler slowHead(io, static_cast<uint16_t>(port));
    Trickler slowBody(io, static_cast<uint16_t>(port),
                      "POST /echo HTTP/1.1\r\nContent-Length: 100000\r\n\r\n");
    // Every byte a trickler sends is activity; the request's deadline still ends the connection.
    EXPECT_TRUE(runUntil(io, [&] { return slowHead.ended() && slowBody.ended(); }));
    EXPECT_TRUE(logs.contains("request not complete"));
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_EQ(handler.requests, 0);
    // A client that sends its head at once is not affected by the deadline.
    std::string reply = exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    server.close();
}

TEST_F(HttpServerTest, AcceptResumesAfterRunningOutOfDescriptors) {
    if (testing_support::findTool("curl").empty())
        GTEST_SKIP() << "curl not installed";
    HttpServer server("HLS", io, &handler);
    server.acceptRetryMilliseconds = 100;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // The client starts first (its shell needs descriptors here to be spawned) and waits a moment; the
    // server's process then runs out of descriptors and its accept fails with EMFILE.
    std::atomic<bool> finished{false};
    std::string output;
    std::thread worker([&] {
        testing_support::runCommand(
            "sh -c 'sleep 0.5; ulimit -n 1024; curl -s --max-time 10 http://127.0.0.1:" +
                std::to_string(port) + "/small' 2>&1",
            &output);
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
        fillers.push_back(fd);
    bool failed = runUntil(
        io, [&] { return logs.contains("Accepted new connection failed"); }, std::chrono::seconds(5));
    for (int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &original);
    runUntil(
        io, [&] { return finished.load(); }, std::chrono::seconds(15));
    worker.join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(output, std::string(100, 'z'));
    EXPECT_EQ(handler.requests, 1);
    server.close();
}

TEST_F(HttpServerTest, LateWatchdogTickRestartsOnlyWhenAutoActive) {
    for (bool autoActive : {true, false}) {
        SCOPED_TRACE(autoActive);
        size_t before = logs.records().size();
        auto loggedSince = [&](const std::string& text) {
            auto records = logs.records();
            return std::any_of(
                records.begin() + static_cast<std::ptrdiff_t>(before), records.end(),
                [&](const std::string& record) { return record.find(text) != std::string::npos; });
        };
        HttpServer server("HLS", io, &handler);
        server.autoActive = autoActive;
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        // As if the process had been suspended for four seconds.
        server.lastTickTime.store(core::common::getSystemUptime() - 4000000);
        ASSERT_TRUE(runUntil(
            io, [&] { return server.lastStallTime.load() != 0; }, std::chrono::seconds(5)));
        EXPECT_FALSE(server.detectAcceptor());
        EXPECT_EQ(loggedSince("Keep service alive timeout"), autoActive);
        EXPECT_EQ(loggedSince("Restarting at address 127.0.0.1:" + std::to_string(port)), autoActive);
        EXPECT_FALSE(server.closed);
        EXPECT_EQ(server.port, port);
        server.close();
    }
}

TEST_F(HttpServerTest, ClosedConnectionsAreUnlistedAndLoggedUnlessQuiet) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::vector<std::unique_ptr<tcp::socket>> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(std::make_unique<tcp::socket>(io));
        clients.back()->connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    }
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == 2; }));
    auto quiet = server.connections.front();
    auto loud = server.connections.back();
    quiet->path = "/state/ok";
    loud->path = "/play";
    server.onConnectionClosed(quiet);
    EXPECT_EQ(server.connectionCount(), 1u);
    EXPECT_FALSE(logs.contains("url(/state/ok)"));
    server.onConnectionClosed(loud);
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_TRUE(logs.contains("close connection(" + loud->client + "), url(/play)"));
    server.close();
}

TEST_F(HttpServerTest, DefaultListenAddressIsLoopbackForUnparsableText) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("not-an-address", port, true, true));
    EXPECT_TRUE(logs.contains("Listen at address 127.0.0.1:"));
    EXPECT_TRUE(server.detectAcceptor());
    server.close();
    EXPECT_FALSE(server.detectAcceptor());
}

}  // namespace
}  // namespace core::tarnel
