#include "engine/transport/http/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

#include "engine/front/common/Time.h"
#include "engine/transport/http/FileBody.h"
#include "engine/transport/http/HttpConnection.h"
#include "engine/transport/http/HttpConnectionListener.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/support/ConnectionFlood.h"
#include "tests/support/MissingTool.h"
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
        if (connection->path == "/state/ok") {
            connection->sendResponse(200, "OK", "text/plain", "ok");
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
        if (connection->path == "/pattern") {
            connection->sendResponseWithHeaders(200, "OK", "application/octet-stream",
                                                std::make_shared<const std::string>(pattern), {});
            return true;
        }
        if (connection->path == "/mebi") {
            connection->sendResponseWithHeaders(200, "OK", "application/octet-stream", mebiBody, {});
            return true;
        }

        if (connection->path == "/open-piece") {
            connection->sendPieceResponse(200, "OK", "application/octet-stream", "abc", 6, {});
            connection->sendPieceData("def");
            held.push_back(connection);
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
        if (connection->path == "/endless") {
            // An answer of pieces or chunks that the test goes on feeding through `held`.
            if (connection->params["via"] == "chunk") {
                connection->sendChunkResponse(200, "OK", "application/octet-stream", *mebiBody, {});
            } else {
                connection->sendPieceResponse(200, "OK", "application/octet-stream", *mebiBody,
                                              uint64_t{1} << 40, {});
            }
            held.push_back(connection);
            return true;
        }
        if (connection->path == "/ranged") {
            // Answers every Range with its last byte, as a caller clamping an offset past the end would.
            std::map<std::string, std::string> range = {{"Content-Range", "bytes 99-99/100"}};
            const std::string& via = connection->params["via"];
            if (via == "piece") {
                connection->sendPieceResponse(206, "Partial Content", "application/octet-stream", "", 1,
                                              range);
                connection->sendPieceData("x");
                connection->sendPieceData("");
            } else if (via == "file") {
                connection->sendFileResponse(206, "Partial Content", "application/octet-stream", file, 99, 1,
                                             range);
            } else {
                connection->sendResponseWithHeaders(206, "Partial Content", "application/octet-stream",
                                                    std::make_shared<const std::string>("x"), range);
            }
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
                sent_ = true;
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

    // The request has been written (connected and sent, whether or not the server runs).
    bool sent() const { return sent_; }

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
    std::atomic<bool> sent_{false};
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
             const std::string& start = "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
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
    // The server ended the connection (or it failed).
    bool ended() const { return ended_; }

  private:
    void read() {
        socket_.async_read_some(asio::buffer(buffer_),
                                [this](const boost::system::error_code& error, size_t n) {
                                    received_.append(buffer_.data(), n);
                                    if (!error)
                                        read();
                                    else
                                        ended_ = true;
                                });
    }

    tcp::socket socket_;
    std::array<char, 4096> buffer_{};
    std::string received_;
    bool ended_ = false;
};

// Answers on one kept connection split at their Content-Length: status line, head and body of each.
struct Answer {
    std::string status;
    std::string head;
    std::string body;
};

std::vector<Answer> splitAnswers(const std::string& reply) {
    std::vector<Answer> answers;
    for (size_t at = 0; at < reply.size();) {
        size_t end = reply.find("\r\n\r\n", at);
        if (end == std::string::npos)
            break;
        Answer answer;
        answer.head = reply.substr(at, end + 4 - at);
        answer.status = answer.head.substr(0, answer.head.find("\r\n"));
        size_t lengthAt = answer.head.find("Content-Length: ");
        size_t length = lengthAt == std::string::npos ? 0 : std::stoul(answer.head.substr(lengthAt + 16));
        answer.body = reply.substr(end + 4, length);
        answers.push_back(answer);
        at = end + 4 + length;
    }
    return answers;
}

class HttpServerTest : public ::testing::Test {
  protected:
    LogCapture logs;
    asio::io_context io;
    Handler handler;
};

TEST_F(HttpServerTest, AnswersCurlWithKeepAliveCompressionAnd404) {
    if (testing_support::findTool("curl").empty())
        SKIP_FOR_MISSING_TOOL() << "curl not installed";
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
        {"huge header",
         "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(102400, 'a') + "\r\n\r\n"},
        {"negative length", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\nabc"},
        {"absurd length",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999999\r\n\r\nabc"},
        {"text length", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ten\r\n\r\nabc"},
        {"foreign host", "GET /big HTTP/1.1\r\nHost: evil.example\r\n\r\n"},
        {"foreign origin", "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n\r\n"},
        {"opaque origin", "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: null\r\n\r\n"},
        {"truncated body", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nabc"},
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
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /a b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(handler.requests, 1);
    EXPECT_EQ(handler.seenTargets[0], (std::array<std::string, 4>{"GET", "/a", "b HTTP/1.1", "/a"}));
    // The status line names our protocol, whatever token the request ended with.
    EXPECT_EQ(reply.rfind("HTTP/1.1 404 Not Found", 0), 0u) << reply;

    exchange(io, static_cast<uint16_t>(port), "GET //state/ok?x=%41+b&y HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(handler.requests, 2);
    EXPECT_EQ(handler.seenTargets[1][3], "/state/ok");
    EXPECT_EQ(handler.lastParams, (std::map<std::string, std::string>{{"x", "A b"}, {"y", ""}}));
    EXPECT_FALSE(logs.contains("query full url(/state/ok"));

    exchange(io, static_cast<uint16_t>(port), "GET /play?token=abc&x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(logs.contains("query full url(/play?token=***&x=1), method(GET), 2 params"));
    EXPECT_FALSE(logs.contains("abc"));
    server.close();
}

TEST_F(HttpServerTest, CompressesOnlyBodiesAboveOneHundredBytes) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string small = exchange(io, static_cast<uint16_t>(port),
                                 "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n\r\n");
    EXPECT_EQ(small.find("Content-Encoding"), std::string::npos) << small;
    EXPECT_NE(small.find("Content-Length: 100\r\n"), std::string::npos);
    std::string big =
        exchange(io, static_cast<uint16_t>(port),
                 "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, deflate\r\n\r\n");
    EXPECT_NE(big.find("Content-Encoding: deflate\r\n"), std::string::npos) << big;
    server.close();
}

TEST_F(HttpServerTest, KeptAliveRequestsDoNotInheritParameters) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port),
                                 "GET /small?a=1&b=2 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-First: 1\r\n\r\n"
                                 "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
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
                                 "HEAD /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nHEAD /piece HTTP/1.1\r\nHost: "
                                 "127.0.0.1\r\n\r\nHEAD /chunks "
                                 "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nHEAD /shared HTTP/1.1\r\nHost: "
                                 "127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
    std::string reply =
        exchange(io, static_cast<uint16_t>(port),
                 "GET /shared HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: "
                 "127.0.0.1\r\n\r\nGET /shared "
                 "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /piece HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
    HalfClosingClient client(static_cast<uint16_t>(port), "GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                             true);
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
    client.endStream();
    ASSERT_TRUE(runUntil(io, [&] { return logs.contains("Read failed from("); }));
    ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
    std::string reply = client.finish(io);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 4), "late") << reply;
    server.close();
}

// On a connection that is not kept the end of the last answer is held back to leave with the close:
// every answer must still arrive whole and the connection end, whether the answer fits the socket at
// once or not, comes later, or has further requests behind it.
TEST_F(HttpServerTest, AnswersOnAClosingConnectionArriveWholeBeforeItsEnd) {
    struct Case {
        const char* name;
        std::string requests;
        bool answerLater;
        std::vector<std::string> bodies;
    };
    const std::vector<Case> cases = {
        {"one answer", "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false, {std::string(100, 'z')}},
        // The first answer says the connection closes: the request behind it is not handled.
        {"two requests in one write",
         "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         false,
         {std::string(100, 'z')}},
        {"more than the socket takes",
         "GET /pattern HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         false,
         {handler.pattern}},
        {"answered later", "GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true, {"late"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        handler.held.clear();
        HttpServer server("HLS", io, &handler);
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        RawStream client(io, static_cast<uint16_t>(port));
        client.send(test.requests);
        if (test.answerLater) {
            ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
            ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
        }
        ASSERT_TRUE(runUntil(io, [&] { return client.ended(); }));
        const std::string& reply = client.received();
        std::vector<std::string> bodies;
        for (size_t at = 0; (at = reply.find("\r\n\r\n", at)) != std::string::npos;) {
            size_t lengthAt = reply.rfind("Content-Length: ", at);
            ASSERT_NE(lengthAt, std::string::npos);
            size_t length = std::stoul(reply.substr(lengthAt + 16));
            EXPECT_NE(reply.rfind("Connection: close\r\n", at), std::string::npos);
            bodies.push_back(reply.substr(at + 4, length));
            at += 4 + length;
        }
        EXPECT_EQ(bodies, test.bodies);
        server.close();
    }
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
        requests += "GET /mebi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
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

// Answers leave in the order of the requests: a request behind one whose answer is still owed waits
// for that answer, however soon its own could be given.
TEST_F(HttpServerTest, AnswersLeaveInTheOrderOfTheirRequests) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    RawStream client(io, static_cast<uint16_t>(port));
    client.send(
        "GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
    ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
    ASSERT_TRUE(
        runUntil(io, [&] { return client.received().find(std::string(100, 'z')) != std::string::npos; }));
    std::vector<Answer> answers = splitAnswers(client.received());
    ASSERT_EQ(answers.size(), 2u) << client.received();
    EXPECT_EQ(answers[0].body, "late");
    EXPECT_EQ(answers[1].body, std::string(100, 'z'));
    EXPECT_EQ(handler.requests, 2);
    server.close();
}

// An answer of pieces ended from outside a handler, while the next request waits in the connection's
// buffered input (it came in two parts), lets that request be handled then, and once.
TEST_F(HttpServerTest, EndingAnOwedAnswerLaterDispatchesTheRequestBehindItOnce) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    RawStream client(io, static_cast<uint16_t>(port));
    client.send("GET /open-piece HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return client.received().find("abcdef") != std::string::npos; }));
    client.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return server.connections.front()->input_.holds(); }));
    client.send("\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return server.connections.front()->input_.size() >= 40; }));
    ASSERT_TRUE(handler.held.front()->sendPieceData(""));
    ASSERT_TRUE(
        runUntil(io, [&] { return client.received().find(std::string(100, 'z')) != std::string::npos; }));
    std::vector<Answer> answers = splitAnswers(client.received());
    ASSERT_EQ(answers.size(), 2u) << client.received();
    EXPECT_EQ(answers[0].body, "abcdef");
    EXPECT_EQ(handler.requests, 2);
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
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                     "HEAD /file?offset=7&length=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                     "GET /file?offset=1000003&length=4096 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                     "GET /file?offset=5&length=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /piece "
                     "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
    std::string reply = exchange(
        io, static_cast<uint16_t>(port),
        "GET /file?offset=" + std::to_string(whole - 10) +
            "&length=20 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
    const std::string request = "GET /file?offset=0&length=" + std::to_string(handler.pattern.size()) +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
        tcp::socket client(io);
        client.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
        asio::write(client, asio::buffer(request));
        client.close();
        ASSERT_TRUE(runUntil(io, [&] { return handler.requests == i + 1 && server.connectionCount() == 0; }));
    }
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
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
        requests += "GET /file?offset=0&length=" + std::to_string(handler.pattern.size()) +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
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

// The listening socket of this process bound to `port`, found among its descriptors; -1 when none is.
int listeningSocketOnPort(uint16_t port) {
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        int listening = 0;
        socklen_t length = sizeof(listening);
        sockaddr_in address{};
        socklen_t addressLength = sizeof(address);
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0 &&
            ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            return descriptor;
        }
    }
    return -1;
}

// Seconds the system holds a new client of a listening socket back until its request has come.
int deferredAcceptSeconds(int listening) {
    int seconds = -1;
    socklen_t length = sizeof(seconds);
    EXPECT_EQ(::getsockopt(listening, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, &length), 0);
    return seconds;
}

// While clients come one at a time, each is taken as it connects, before its request; once clients
// pile up in the listen queue, the system hands them over only with their request, until they come
// one at a time again.
TEST_F(HttpServerTest, ClientsAreTakenAsTheyConnectUnlessTheyPileUp) {
    HttpServer server("HLS", io, &handler);
    server.eagerAfterSingleAccepts = 3;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const int listening = listeningSocketOnPort(static_cast<uint16_t>(port));
    ASSERT_GE(listening, 0);
    EXPECT_EQ(deferredAcceptSeconds(listening), 0);
    for (int i = 0; i < 2; ++i) {
        const std::string reply =
            exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    }
    EXPECT_EQ(deferredAcceptSeconds(listening), 0);

    // Clients that connect and send while the server's thread is busy elsewhere wait in the queue
    // together.
    std::vector<std::unique_ptr<RawStream>> pile;
    for (int i = 0; i < 8; ++i) {
        pile.push_back(std::make_unique<RawStream>(io, static_cast<uint16_t>(port)));
        pile.back()->send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    const std::string end(100, 'z');
    ASSERT_TRUE(runUntil(io, [&] {
        return std::all_of(pile.begin(), pile.end(),
                           [&](const auto& c) { return c->received().find(end) != std::string::npos; });
    }));
    EXPECT_GT(deferredAcceptSeconds(listening), 0);

    for (int i = 0; i < server.eagerAfterSingleAccepts; ++i) {
        const std::string reply =
            exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    }
    EXPECT_EQ(deferredAcceptSeconds(listening), 0);
    server.close();
}

// While the system holds clients back until their request, one that sends nothing is still handed
// over after a while: a request it sends late is answered, and one that never sends expires.
TEST_F(HttpServerTest, AClientHeldBackForItsRequestIsAnsweredWhenItComesLate) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
    std::vector<std::unique_ptr<RawStream>> pile;
    for (int i = 0; i < 4; ++i) {
        pile.push_back(std::make_unique<RawStream>(io, static_cast<uint16_t>(port)));
        pile.back()->send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    ASSERT_TRUE(runUntil(
        io, [&] { return std::all_of(pile.begin(), pile.end(), [](const auto& c) { return c->ended(); }); }));
    const int listening = listeningSocketOnPort(static_cast<uint16_t>(port));
    ASSERT_GE(listening, 0);
    ASSERT_GT(deferredAcceptSeconds(listening), 0);

    RawStream late(io, static_cast<uint16_t>(port));
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == 1; }));
    late.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return late.ended(); }));
    EXPECT_EQ(late.received().rfind("HTTP/1.1 200 OK", 0), 0u) << late.received();

    server.expireTime = 200000;
    tcp::socket silent(io);
    silent.connect(endpoint);
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == 1; }));
    EXPECT_TRUE(runUntil(io, [&] { return server.connectionCount() == 0; }));
    EXPECT_TRUE(logs.contains("Close expired or inactived connection"));
    server.close();
}

void narrowWindow(tcp::socket& socket);

// At the limit the server accepts no more: a new client waits in the listen backlog, the answers in
// flight, even one its client is slow to take, are written whole, and the client gets in once one ends.
TEST_F(HttpServerTest, AtTheLimitANewClientWaitsInTheBacklogAndNoAnswerIsCut) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 2;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
    tcp::socket holder(io);
    holder.connect(endpoint);
    asio::write(holder, asio::buffer(std::string("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
    tcp::socket slow(io);
    narrowWindow(slow);
    slow.connect(endpoint);
    asio::write(slow, asio::buffer(std::string("GET /mebi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
    ASSERT_TRUE(runUntil(io, [&] {
        return handler.held.size() == 1 && server.connectionCount() == 2 &&
               std::any_of(server.connections.begin(), server.connections.end(),
                           [](const auto& c) { return c->writeStalledSince() != 0; });
    }));

    HalfClosingClient waiting(static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return logs.contains("new clients wait in the backlog"); }));
    EXPECT_EQ(handler.requests, 2);
    EXPECT_FALSE(logs.contains("to make room"));

    // The slow client now reads its whole answer: nothing of it was cut.
    std::string received;
    std::array<char, 65536> buffer{};
    bool ended = false;
    std::function<void()> readMore = [&] {
        slow.async_read_some(asio::buffer(buffer), [&](const boost::system::error_code& error, size_t n) {
            received.append(buffer.data(), n);
            if (error)
                ended = true;
            else
                readMore();
        });
    };
    readMore();
    ASSERT_TRUE(runUntil(io, [&] { return ended; }));
    const size_t blank = received.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(received.size() - blank - 4, handler.mebiBody->size());

    const std::string reply = waiting.finish(io);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
    server.close();
}

// Many more clients than the limit, each sending its request just after it was let in: none of them
// is closed to make room before its request came, and each gets its whole answer.
TEST_F(HttpServerTest, AtTheLimitClientsJustAcceptedKeepTheirPlace) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 4;
    // Longer than this test's clients may take, on a loaded machine, to send once they are let in.
    server.headGiveWay = 2000000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    constexpr size_t kClients = 40;
    std::vector<std::unique_ptr<RawStream>> clients;
    for (size_t i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<RawStream>(io, static_cast<uint16_t>(port)));
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == server.maxConnections; }));
    for (auto& client : clients)
        client->send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string end(100, 'z');
    EXPECT_TRUE(runUntil(io, [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [&](const auto& c) { return c->received().find(end) != std::string::npos; });
    }));
    for (size_t i = 0; i < kClients; ++i)
        EXPECT_EQ(clients[i]->received().rfind("HTTP/1.1 200 OK", 0), 0u) << i << clients[i]->received();
    EXPECT_FALSE(logs.contains("to make room"));
    server.close();
}

// An idle connection, with no byte of a request yet, gives way to a client waiting at the limit.
TEST_F(HttpServerTest, AtTheLimitAnIdleConnectionGivesWayToAWaitingClient) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 2;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
    tcp::socket holder(io);
    holder.connect(endpoint);
    asio::write(holder, asio::buffer(std::string("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
    tcp::socket idle(io);
    idle.connect(endpoint);
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1 && server.connectionCount() == 2; }));

    const std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(logs.contains("without a whole first request to make room"));
    EXPECT_TRUE(handler.held.front()->isOpen());
    ASSERT_TRUE(handler.held.front()->sendResponse(200, "OK", "text/plain", "late"));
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
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(logs.contains("to make room"));
    EXPECT_TRUE(runUntil(io, [&] {
        return std::any_of(tricklers.begin(), tricklers.end(), [](const auto& t) { return t->ended(); });
    }));
    server.close();
}

// The player polls its state, a new connection each time, while a thousand clients hold connections
// without sending a byte beside three hundred that trickle request heads a byte at a time, and while
// three thousand trickle: each poll is answered, and every connection of the flood is closed, while the
// flood's connections could not yet have timed out on their own. A head that keeps trickling holds its
// place no longer than one that never comes, however long it waited to be taken.
TEST_F(HttpServerTest, PollsAreAnsweredPromptlyThroughAFloodOfIdleAndTricklingClients) {
    struct Case {
        size_t idle;
        size_t trickling;
    };
    for (const Case& c : {Case{1000, 300}, Case{0, 3000}}) {
        SCOPED_TRACE(std::to_string(c.idle) + " idle, " + std::to_string(c.trickling) + " trickling");
        testing_support::ConnectionFlood flood(c.idle, c.trickling);
        if (!flood.unavailable().empty())
            SKIP_FOR_UNCHECKABLE() << flood.unavailable();
        asio::io_context serverIo;
        HttpServer server("HLS", serverIo, &handler);
        // While the polls go on the flood's connections would time out on their own only after a
        // minute: a poll answered within its exchange's 20 s is owed to the connections giving way.
        // Before they gave way at once no poll got in before the flood timed out.
        server.headTimeout = 60000000;
        server.requestTimeout = 60000000;
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        std::thread serving([&] { serverIo.run(); });
        EXPECT_EQ(flood.open(static_cast<uint16_t>(port)), 0u);

        using Clock = std::chrono::steady_clock;
        const auto pollingEnd = Clock::now() + std::chrono::seconds(4);
        std::vector<int64_t> latencies;
        while (Clock::now() < pollingEnd) {
            flood.trickle();
            const auto sent = Clock::now();
            const std::string reply = testing_support::exchangeOnce(
                static_cast<uint16_t>(port), "GET /state/ok HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                std::chrono::seconds(20));
            latencies.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
            EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << "poll " << latencies.size() << ": " << reply;
            if (reply.empty())
                break;
        }
        std::printf("%zu polls through the flood, slowest %lld ms\n", latencies.size(),
                    static_cast<long long>(*std::max_element(latencies.begin(), latencies.end())));
        // The flood's connections left below the limit, with nobody to give way to, still time out on
        // their own, once their time-out is again the usual one: none is left to the expiry of idle
        // connections.
        asio::post(serverIo, [&] {
            server.headTimeout = 5000000;
            server.requestTimeout = 10000000;
        });
        EXPECT_EQ(flood.openAfter(std::chrono::seconds(20)), 0u);
        std::promise<void> closedServer;
        asio::post(serverIo, [&] {
            server.close();
            closedServer.set_value();
        });
        closedServer.get_future().wait();
        serverIo.stop();
        serving.join();
    }
}

// A connection that does not bring the whole head of its first request in time is closed, whether it
// sends nothing or trickles the head; a kept connection idle between its requests is not.
TEST_F(HttpServerTest, AConnectionWithoutAWholeFirstHeadInTimeIsClosed) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    server.headTimeout = 300000;
    server.requestTimeout = 60000000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const std::string end(100, 'z');
    RawStream kept(io, static_cast<uint16_t>(port));
    kept.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return kept.received().find(end) != std::string::npos; }));
    RawStream silent(io, static_cast<uint16_t>(port));
    Trickler trickler(io, static_cast<uint16_t>(port));
    EXPECT_TRUE(runUntil(io, [&] { return silent.ended() && trickler.ended(); }));
    EXPECT_TRUE(logs.contains("no whole request head"));
    EXPECT_EQ(handler.requests, 1);
    EXPECT_FALSE(kept.ended());
    kept.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(runUntil(io, [&] { return splitAnswers(kept.received()).size() == 2; })) << kept.received();
    server.close();
}

// At the limit, connections that still owe the head of their first request all give way together, and
// a kept client idle between its requests keeps its place while any of them is left.
TEST_F(HttpServerTest, AtTheLimitConnectionsOwingTheirFirstHeadGiveWayBeforeKeptClients) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    server.maxConnections = 3;
    server.idleGiveWay = 100000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    RawStream kept(io, static_cast<uint16_t>(port));
    kept.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return splitAnswers(kept.received()).size() == 1; }));
    RawStream silent(io, static_cast<uint16_t>(port));
    Trickler trickler(io, static_cast<uint16_t>(port));
    ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == 3; }));
    // Both are past their give-way by the time the next client comes.
    const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(server.headGiveWay);
    ASSERT_TRUE(runUntil(io, [&] { return std::chrono::steady_clock::now() > due; }));

    const std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(runUntil(io, [&] { return silent.ended() && trickler.ended(); }));
    EXPECT_TRUE(logs.contains("Close 2 connection(s) without a whole first request to make room"));
    EXPECT_FALSE(kept.ended());
    kept.send("GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(runUntil(io, [&] { return splitAnswers(kept.received()).size() == 2; })) << kept.received();
    server.close();
}

TEST_F(HttpServerTest, RequestMustBeCompleteWithinItsDeadline) {
    HttpServer server("HLS", io, &handler);
    server.requestTimeout = 300000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    Trickler slowHead(io, static_cast<uint16_t>(port));
    Trickler slowBody(io, static_cast<uint16_t>(port),
                      "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n");
    // Every byte a trickler sends is activity; the request's deadline still ends the connection.
    EXPECT_TRUE(runUntil(io, [&] { return slowHead.ended() && slowBody.ended(); }));
    EXPECT_TRUE(logs.contains("request not complete"));
    EXPECT_EQ(server.connectionCount(), 0u);
    EXPECT_EQ(handler.requests, 0);
    // A client that sends its head at once is not affected by the deadline.
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    server.close();
}

TEST_F(HttpServerTest, AcceptResumesAfterRunningOutOfDescriptors) {
    HttpServer server("HLS", io, &handler);
    server.acceptRetryMilliseconds = 100;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    // The client's socket exists before the descriptors run out, and connecting takes no new one: only
    // the server's accept needs a descriptor, and it fails with EMFILE.
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    std::atomic<bool> finished{false};
    std::string reply;
    std::promise<void> go;
    std::promise<void> running;
    // The thread exists and runs before the descriptors run out: starting one then could fail for want of
    // them, and the sanitizer's first check of the thread's call needs a pipe.
    std::thread worker([&, start = go.get_future()] {
        running.set_value();
        start.wait();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string request = "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::write(client, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(client, buffer, sizeof(buffer))) > 0;)
                reply.append(buffer, static_cast<size_t>(n));
        }
        finished = true;
    });
    running.get_future().wait();
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &lowered);
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY))
        fillers.push_back(fd);
    go.set_value();
    bool failed = runUntil(io, [&] { return logs.contains("Accepted new connection failed"); });
    for (int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &original);
    bool answered = runUntil(io, [&] { return finished.load(); });
    // A server that never answers must not leave the client's thread blocked.
    ::shutdown(client, SHUT_RDWR);
    worker.join();
    ::close(client);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(reply.size() > 100 && reply.compare(reply.size() - 100, 100, std::string(100, 'z')) == 0);
    EXPECT_EQ(handler.requests, 1);
    server.close();
}

// The listening socket of a server, found among the process's descriptors by its port.
int listeningDescriptor(uint32_t port) {
    for (int fd = 0; fd < 65536; ++fd) {
        int listening = 0;
        socklen_t size = sizeof(listening);
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            return fd;
        }
    }
    return -1;
}

// A late tick says only that the I/O thread was held up: the server restarts when its listening
// socket no longer works (here replaced under it by a file, as a suspended process may find it), and
// only when it is to restart itself at all.
TEST_F(HttpServerTest, ALateWatchdogTickRestartsOnlyABrokenListeningSocket) {
    struct Case {
        bool autoActive;
        bool broken;
    };
    for (const Case& item : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(item.autoActive) + " " + std::to_string(item.broken));
        size_t before = logs.records().size();
        auto loggedSince = [&](const std::string& text) {
            auto records = logs.records();
            return std::any_of(
                records.begin() + static_cast<std::ptrdiff_t>(before), records.end(),
                [&](const std::string& record) { return record.find(text) != std::string::npos; });
        };
        HttpServer server("HLS", io, &handler);
        server.autoActive = item.autoActive;
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        if (item.broken) {
            int listening = listeningDescriptor(port);
            ASSERT_GE(listening, 0);
            int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::dup2(file, listening), listening);
            ::close(file);
        }
        // As if the process had been suspended for four seconds.
        server.lastTickTime.store(core::common::getSystemUptime() - 4000000);
        ASSERT_TRUE(runUntil(io, [&] { return server.lastStallTime.load() != 0; }));
        // Within three seconds of a stall the application's probe still reports it.
        EXPECT_FALSE(server.detectAcceptor());
        bool restarts = item.autoActive && item.broken;
        EXPECT_EQ(loggedSince("Keep service alive timeout"), restarts);
        EXPECT_EQ(loggedSince("Restarting at address 127.0.0.1:" + std::to_string(port)), restarts);
        EXPECT_FALSE(server.closed);
        // Breaking the socket freed its port, and another process may take it before the restart
        // binds again; the restart then listens on a port of its own.
        if (!restarts)
            EXPECT_EQ(server.port, port);
        EXPECT_NE(server.port, 0u);
        if (!item.broken || restarts) {
            std::string reply = exchange(io, static_cast<uint16_t>(server.port),
                                         "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
        }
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

// Opens a client socket with a small window and small segments: an answer it does not read stalls
// after its first bytes, and the system buffers of the connection stay small.
void narrowWindow(tcp::socket& socket) {
    socket.open(tcp::v4());
    socket.set_option(asio::socket_base::receive_buffer_size(4096));
    int segment = 536;
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof(segment));
}

// A restart (a late watchdog tick, the application's activation) ends the connections of the socket it
// replaces; every client after it is accepted into its own connection and served.
TEST_F(HttpServerTest, ARestartEndsItsConnectionsAndServesTheClientsAfterIt) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    RawStream held(io, static_cast<uint16_t>(port));
    held.send("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
    ASSERT_TRUE(server.restart());
    EXPECT_FALSE(handler.held.front()->isOpen());
    EXPECT_EQ(server.connectionCount(), 0u);
    for (int i = 0; i < 3; ++i) {
        std::string reply =
            exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << i << reply;
    }
    EXPECT_EQ(handler.requests, 4);
    server.close();
}

TEST_F(HttpServerTest, AStallOfTheIoThreadLeavesTheServerAnsweringEveryone) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    constexpr size_t kClients = 8;
    std::vector<std::unique_ptr<HalfClosingClient>> clients;
    // A task holds the I/O thread for five seconds while clients connect and send their requests.
    asio::post(io, [&] {
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<HalfClosingClient>(
                static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        }
        auto allSent = [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->sent(); });
        };
        while (!allSent() && std::chrono::steady_clock::now() < start + std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_until(start + std::chrono::seconds(5));
    });
    ASSERT_TRUE(runUntil(
        io, [&] { return clients.size() == kClients; }, std::chrono::seconds(60)));
    for (size_t i = 0; i < kClients; ++i) {
        std::string reply = clients[i]->finish(io);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << i << reply;
    }
    // The server's next tick finds the stall; the answers above may all have gone out before it.
    EXPECT_TRUE(
        runUntil(io, [&] { return logs.contains("Acceptor detect") || server.lastStallTime.load() != 0; }));
    EXPECT_FALSE(logs.contains("Restarting at address"));
    for (int i = 0; i < 3; ++i) {
        std::string reply =
            exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << i << reply;
    }
    server.close();
}

// At the limit, a request the handler holds (it waits on the engine) gives way to a waiting client once
// it has waited waitingGiveWay, the longest waiting first, and is answered before its connection closes:
// with the handler's answer as things stand where it left one, else 503. The control connection of a
// playing stream keeps its request.
TEST_F(HttpServerTest, RequestsWaitingOnTheirAnswerGiveWayAnsweredUnlessTheyControlAStream) {
    HttpServer server("HLS", io, &handler);
    server.maxConnections = 3;
    server.waitingGiveWay = 100000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::vector<std::unique_ptr<RawStream>> holders;
    auto hold = [&] {
        holders.push_back(std::make_unique<RawStream>(io, static_cast<uint16_t>(port)));
        holders.back()->send("GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const size_t count = holders.size();
        return runUntil(io, [&] { return handler.held.size() == count; });
    };
    auto poll = [&] {
        return exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(hold()) << i;
    // The first held is the oldest: it controls a stream and stays, and the next oldest gives way.
    handler.held[0]->controlsStream = true;
    auto given = handler.held[2];
    given->answerNow = [given] { given->sendResponse(200, "OK", "text/plain", "as it stands"); };
    std::string reply = poll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(runUntil(io, [&] { return holders[1]->ended(); }));
    EXPECT_EQ(holders[1]->received().rfind("HTTP/1.1 503 Service Unavailable", 0), 0u)
        << holders[1]->received();
    EXPECT_NE(holders[1]->received().find("Connection: close"), std::string::npos) << holders[1]->received();
    EXPECT_TRUE(handler.held[0]->isOpen());
    EXPECT_FALSE(holders[0]->ended());
    EXPECT_TRUE(handler.held[2]->isOpen());
    EXPECT_TRUE(logs.contains("Answer waiting connection"));
    // The next to give way is the one its handler left an answer for.
    ASSERT_TRUE(hold());
    reply = poll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(runUntil(io, [&] { return holders[2]->ended(); }));
    const std::string& late = holders[2]->received();
    EXPECT_EQ(late.rfind("HTTP/1.1 200 OK", 0), 0u) << late;
    EXPECT_EQ(late.substr(late.size() < 12 ? 0 : late.size() - 12), "as it stands") << late;
    EXPECT_FALSE(given->answerNow);
    EXPECT_FALSE(holders[0]->ended());
    server.close();
}

// As many clients as the server takes ask for an answer larger than they will ever read: a new client
// still gets in, in the place of the one stalled longest once it has taken nothing for stalledGiveWay,
// and the write time-out ends the others.
TEST_F(HttpServerTest, ClientsThatNeverReadCannotLockOthersOut) {
    HttpServer server("HLS", io, &handler);
    server.stalledGiveWay = 200000;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port));
    std::vector<std::unique_ptr<tcp::socket>> readers;
    for (size_t i = 0; i < server.maxConnections; ++i) {
        auto socket = std::make_unique<tcp::socket>(io);
        narrowWindow(*socket);
        socket->connect(endpoint);
        asio::write(*socket, asio::buffer(std::string("GET /mebi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
        readers.push_back(std::move(socket));
        ASSERT_TRUE(runUntil(io, [&] { return server.connectionCount() == i + 1; }));
    }
    ASSERT_TRUE(runUntil(io, [&] {
        return handler.requests == static_cast<int>(server.maxConnections) &&
               std::all_of(server.connections.begin(), server.connections.end(),
                           [](const auto& c) { return c->writeStalledSince() != 0; });
    }));
    auto longest = *std::min_element(
        server.connections.begin(), server.connections.end(),
        [](const auto& a, const auto& b) { return a->writeStalledSince() < b->writeStalledSince(); });
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_TRUE(logs.contains("to make room"));
    EXPECT_FALSE(longest->isOpen());
    EXPECT_EQ(std::count(server.connections.begin(), server.connections.end(), longest), 0);

    server.writeTimeout = 1000000;
    EXPECT_TRUE(runUntil(
        io, [&] { return server.connectionCount() == 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(logs.contains("no byte of its answer taken"));
    server.close();
}

// Handing a connection more to send is no sign of life of its client; only what the client takes is.
// A client that stops reading while its answer keeps growing is closed as inactive once nothing has
// been taken for the expiry time (the write stall's own limit is set far out of reach here).
TEST_F(HttpServerTest, AnAnswerKeptGrowingForAClientThatStoppedReadingDoesNotKeepItActive) {
    auto expiries = [&] {
        const auto records = logs.records();
        return std::count_if(records.begin(), records.end(), [](const std::string& record) {
            return record.find("Close expired or inactived connection") != std::string::npos;
        });
    };
    for (const char* via : {"piece", "chunk"}) {
        SCOPED_TRACE(via);
        const auto expiredBefore = expiries();
        HttpServer server("HLS", io, &handler);
        server.expireTime = 1000000;
        server.writeTimeout = int64_t{3600} * 1000000;
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        handler.held.clear();
        tcp::socket reader(io);
        narrowWindow(reader);
        reader.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
        asio::write(reader, asio::buffer("GET /endless?via=" + std::string(via) +
                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_TRUE(runUntil(io, [&] { return handler.held.size() == 1; }));
        std::shared_ptr<HttpConnection> connection = handler.held.front();
        // More of the answer every 20 ms, for as long as the connection takes it.
        asio::steady_timer feeder(io);
        const std::string more(4096, 'p');
        std::function<void()> feed = [&] {
            feeder.expires_after(std::chrono::milliseconds(20));
            feeder.async_wait([&](const boost::system::error_code& error) {
                if (error || connection->closed)
                    return;
                if (std::string(via) == "chunk") {
                    connection->sendChunkData(more);
                } else {
                    connection->sendPieceData(more);
                }
                feed();
            });
        };
        feed();
        EXPECT_TRUE(runUntil(
            io, [&] { return server.connectionCount() == 0; }, std::chrono::seconds(30)));
        EXPECT_EQ(expiries(), expiredBefore + 1);
        feeder.cancel();
        server.close();
        io.restart();
        io.poll();
    }
}

// A burst of connections arriving while nothing accepts waits in the system's queue, which is far
// deeper than a few dozen connections.
TEST_F(HttpServerTest, ABurstOfConnectionsWaitsInTheListenQueue) {
    constexpr int kClients = 200;
    std::string somaxconn;
    testing_support::runCommand("cat /proc/sys/net/core/somaxconn", &somaxconn);
    if (std::atoi(somaxconn.c_str()) < kClients)
        GTEST_SKIP() << "the system's listen queue is limited to " << somaxconn;
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> clients;
    for (int i = 0; i < kClients; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ASSERT_TRUE(result == 0 || errno == EINPROGRESS);
        clients.push_back({fd, POLLOUT, 0});
    }
    // The I/O service does not run: every connection must complete in the queue alone.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t connected = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ::poll(clients.data(), clients.size(), 100);
        connected = static_cast<size_t>(std::count_if(clients.begin(), clients.end(), [](const pollfd& p) {
            return (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
        }));
        if (connected == clients.size())
            break;
    }
    EXPECT_EQ(connected, clients.size());
    EXPECT_TRUE(runUntil(io, [&] { return server.connectionCount() == connected; }));
    for (const pollfd& client : clients)
        ::close(client.fd);
    std::string reply =
        exchange(io, static_cast<uint16_t>(port), "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    server.close();
}

TEST_F(HttpServerTest, StatusLinesNameOurProtocolAndAmbiguousRequestsAreRefused) {
    HttpServer server("HLS", io, &handler);
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"HTTP/1.0", "GET /small HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"unknown token", "GET /small HTTX/9.9\r\n\r\n", "HTTP/1.1 200 OK"},
        {"lower case", "GET /small http/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"RTSP", "OPTIONS /small RTSP/1.0\r\n\r\n", "RTSP/1.0 200 OK"},
        {"differing lengths",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
         "HTTP/1.1 400 Bad Request"},
        {"equal lengths",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 400 Bad Request"},
        // What a proxy reading the other length would take for a second request is not one here.
        {"smuggled request",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: 25\r\n\r\nGET "
         "/small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"text length", "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ten\r\n\r\nabc",
         "HTTP/1.1 400 Bad Request"},
        {"length and chunks",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\nTransfer-Encoding: "
         "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"chunks and length",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\ntransfer-encoding: chunked\r\nContent-Length: "
         "8\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        // Read by its length of none, its chunks would be taken for the next request.
        {"chunks alone",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"one host", "GET /small HTTP/1.1\r\nHost: 127.0.0.1:6990\r\n\r\n", "HTTP/1.1 200 OK"},
        {"two hosts", "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: localhost\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        // A proxy routing by the first would have sent elsewhere what the last lets in here.
        {"other host first", "GET /small HTTP/1.1\r\nHost: media.example\r\nhost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        // Field lines a proxy may read otherwise, and an HTTP/1.1 request for no host; the request
        // behind each is not taken either.
        {"blank before the colon",
         "GET /small HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"folded line",
         "GET /small HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: a\r\n b\r\n\r\nGET /small HTTP/1.1\r\nHost: "
         "127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"no host", "GET /small HTTP/1.1\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"other host, then a request",
         "GET /small HTTP/1.1\r\nHost: evil.example\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "HTTP/1.1 403 Forbidden"},
        // Refused before a byte of the body is read.
        {"body above the limit",
         "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16777217\r\n\r\nabc",
         "HTTP/1.1 413 Content Too Large"},
    };
    int handled = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::string reply = exchange(io, static_cast<uint16_t>(port), item.request);
        std::vector<Answer> answers = splitAnswers(reply);
        ASSERT_EQ(answers.size(), 1u) << reply;
        EXPECT_EQ(answers[0].status, item.status);
        bool refused = std::string(item.status).find("200") == std::string::npos;
        if (refused) {
            EXPECT_NE(answers[0].head.find("Connection: close\r\n"), std::string::npos);
        }
        handled += refused ? 0 : 1;
        EXPECT_EQ(handler.requests, handled);
    }
    server.close();
}

// A 206 answer to a Range that starts past the end of the representation becomes 416 with the
// representation's length, by whichever send operation it goes; the kept connection goes on with
// the next answer right after it.
TEST_F(HttpServerTest, UnsatisfiableRangesAreAnswered416WithTheCompleteLength) {
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    struct Case {
        const char* range;
        bool satisfiable;
    };
    const Case cases[] = {
        {"bytes=100-", false},         {"bytes=500-600", false}, {"bytes=-0", false},
        {"bytes=100-,200-300", false}, {"bytes=99-", true},      {"bytes=-10", true},
        {"bytes=100-, 0-1", true},     {"items=500-", true},     {"bytes=abc", true},
    };
    for (const char* via : {"shared", "file", "piece"}) {
        for (const auto& item : cases) {
            SCOPED_TRACE(std::string(via) + " " + item.range);
            std::string reply = exchange(io, static_cast<uint16_t>(port),
                                         "GET /ranged?via=" + std::string(via) +
                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + item.range +
                                             "\r\n\r\nGET /small HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            std::vector<Answer> answers = splitAnswers(reply);
            ASSERT_EQ(answers.size(), 2u) << reply;
            if (item.satisfiable) {
                EXPECT_EQ(answers[0].status, "HTTP/1.1 206 Partial Content");
                EXPECT_NE(answers[0].head.find("Content-Range: bytes 99-99/100\r\n"), std::string::npos);
                EXPECT_EQ(answers[0].body, std::string(via) == "file" ? handler.pattern.substr(99, 1) : "x");
            } else {
                EXPECT_EQ(answers[0].status, "HTTP/1.1 416 Range Not Satisfiable");
                EXPECT_NE(answers[0].head.find("Content-Range: bytes */100\r\n"), std::string::npos);
                EXPECT_NE(answers[0].head.find("Content-Length: 0\r\n"), std::string::npos);
            }
            EXPECT_EQ(answers[1].status, "HTTP/1.1 200 OK");
            EXPECT_EQ(answers[1].body, std::string(100, 'z'));
            EXPECT_EQ(reply.size(), answers[0].head.size() + answers[0].body.size() + answers[1].head.size() +
                                        answers[1].body.size());
        }
    }
    server.close();
}

// The body of a chunked answer, or "" with `complete` false when its last chunk has not come.
std::string unchunk(const std::string& text, size_t& end, bool& complete) {
    std::string body;
    complete = false;
    for (size_t at = 0;;) {
        size_t line = text.find("\r\n", at);
        if (line == std::string::npos)
            return body;
        size_t size = std::stoul(text.substr(at, line - at), nullptr, 16);
        if (size == 0) {
            complete = text.compare(line, 4, "\r\n\r\n") == 0;
            end = line + 4;
            return body;
        }
        if (line + 2 + size + 2 > text.size())
            return body;
        body.append(text, line + 2, size);
        at = line + 2 + size + 2;
    }
}

// A chunked answer ends with its last chunk: on a kept connection the next answer follows right after
// it and HEAD gets the head alone; an answer that says the connection closes ends it, and the request
// sent behind it is not handled.
TEST_F(HttpServerTest, ChunkedAnswersEndWithTheirLastChunkAndNothingFollowsOneThatCloses) {
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "closing");
        handler.requests = 0;
        HttpServer server("HLS", io, &handler);
        server.keepAlive = kept;
        uint32_t port = 0;
        ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
        std::string reply = exchange(io, static_cast<uint16_t>(port),
                                     "GET /chunks HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /small "
                                     "HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nHEAD /chunks HTTP/1.1\r\nHost: "
                                     "127.0.0.1\r\n\r\n");
        size_t head = reply.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos) << reply;
        EXPECT_NE(reply.substr(0, head).find("Transfer-Encoding: chunked"), std::string::npos);
        EXPECT_NE(reply.substr(0, head).find(kept ? "Connection: keep-alive" : "Connection: close"),
                  std::string::npos);
        std::string rest = reply.substr(head + 4);
        size_t end = 0;
        bool complete = false;
        EXPECT_EQ(unchunk(rest, end, complete), "first-second");
        ASSERT_TRUE(complete);
        std::vector<Answer> after = splitAnswers(rest.substr(end));
        if (!kept) {
            EXPECT_EQ(rest.size(), end) << rest.substr(end);
            EXPECT_EQ(handler.requests, 1);
            server.close();
            continue;
        }
        ASSERT_EQ(after.size(), 2u) << rest.substr(end);
        EXPECT_EQ(after[0].body, std::string(100, 'z'));
        EXPECT_EQ(after[1].status, "HTTP/1.1 200 OK");
        EXPECT_NE(after[1].head.find("Transfer-Encoding: chunked"), std::string::npos);
        EXPECT_EQ(rest.substr(end).size(),
                  after[0].head.size() + after[0].body.size() + after[1].head.size());
        EXPECT_EQ(handler.requests, 3);
        server.close();
    }

    // An HTTP/1.0 client knows no chunks: it gets the bare body, ended by the close, even on a server
    // that keeps connections.
    HttpServer server("HLS", io, &handler);
    server.keepAlive = true;
    uint32_t port = 0;
    ASSERT_TRUE(server.open("127.0.0.1", port, true, true));
    std::string reply = exchange(io, static_cast<uint16_t>(port), "GET /chunks HTTP/1.0\r\n\r\n");
    size_t head = reply.find("\r\n\r\n");
    ASSERT_NE(head, std::string::npos) << reply;
    EXPECT_EQ(reply.substr(0, head).find("Transfer-Encoding"), std::string::npos) << reply;
    EXPECT_NE(reply.substr(0, head).find("Connection: close"), std::string::npos) << reply;
    EXPECT_EQ(reply.substr(head + 4), "first-second");
    server.close();
}

}  // namespace
}  // namespace core::tarnel
