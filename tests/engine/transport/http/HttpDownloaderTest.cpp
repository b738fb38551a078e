#include "engine/transport/http/HttpDownloader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <stdio.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/front/common/Singleton.h"
#include "engine/transport/Compression.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/LinkProtection.h"
#include "engine/transport/http/NetworkError.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/engine/transport/http/RawServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

using transport_testing::LogCapture;
using transport_testing::RawServer;
using transport_testing::runUntil;

struct Recorder : HttpDownloaderListener {
    bool onHttpDownloadData(HttpDownloader*) override {
        ++dataCalls;
        return false;
    }
    bool onHttpDownloadCompleted(HttpDownloader* client) override {
        ++completions;
        last = client;
        return false;
    }
    int dataCalls = 0;
    int completions = 0;
    HttpDownloader* last = nullptr;
};

// A cpp-httplib server on 127.0.0.1 with the routes the tests fetch.
class LoopbackHttp {
  public:
    explicit LoopbackHttp(const std::string& address = "127.0.0.1") {
        server.Get("/plain", [this](const httplib::Request& request, httplib::Response& response) {
            remotePorts.insert(request.remote_port);
            lastAuthorization = request.get_header_value("Authorization");
            response.set_content("hello plain body", "text/plain");
        });
        server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 3000) {
                    sink.done();
                    return true;
                }
                std::string part(1000, static_cast<char>('a' + offset / 1000));
                sink.write(part.data(), part.size());
                return true;
            });
        });
        // cpp-httplib compresses text bodies itself when the client accepts gzip.
        server.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(20000, 'g'), "text/plain");
        });
        server.Get("/range", [this](const httplib::Request& request, httplib::Response& response) {
            lastRange = request.get_header_value("Range");
            response.set_content("0123456789abcdef", "application/octet-stream");
        });
        server.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "/plain");
        });
        server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "/loop");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            response.set_content("late", "text/plain");
        });
        server.Get("/auth", [this](const httplib::Request& request, httplib::Response& response) {
            lastAuthorization = request.get_header_value("Authorization");
            if (lastAuthorization.empty()) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"engine\"");
            } else {
                response.set_content("granted", "text/plain");
            }
        });
        port = server.bind_to_any_port(address);
        thread = std::thread([this] { server.listen_after_bind(); });
        EXPECT_TRUE(testing_support::pollUntil([this] { return server.is_running(); }))
            << "the loopback server did not start";
    }
    ~LoopbackHttp() {
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::set<int> remotePorts;
    std::string lastAuthorization;
    std::string lastRange;
};

class HttpDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override { core::common::Singleton<Enviroment>::createInstance(); }
    void TearDown() override { core::common::Singleton<Enviroment>::destroyInstance(); }

    std::shared_ptr<HttpDownloader> makeClient() {
        auto client = std::make_shared<HttpDownloader>(io, &recorder);
        client->tag = "test";
        client->channel = "c1";
        return client;
    }
    bool fetch(const std::shared_ptr<HttpDownloader>& client, const std::string& url) {
        int before = recorder.completions;
        client->download(url, false, false);
        return runUntil(io, [&] { return recorder.completions > before; });
    }

    LogCapture logs;
    boost::asio::io_context io;
    Recorder recorder;
};

TEST_F(HttpDownloaderTest, FetchesLengthChunkedGzipAndRangeBodies) {
    LoopbackHttp http;
    auto client = makeClient();
    client->acceptEncoding = false;
    ASSERT_TRUE(fetch(client, http.url("/plain")));
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->responseCode, 200);
    EXPECT_EQ(client->responseBody, "hello plain body");
    EXPECT_EQ(client->contentLength, 16);
    EXPECT_GE(recorder.dataCalls, 1);

    ASSERT_TRUE(fetch(client, http.url("/chunked")));
    EXPECT_TRUE(client->chunked);
    EXPECT_EQ(client->responseBody, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));

    client->acceptEncoding = true;
    int dataBefore = recorder.dataCalls;
    ASSERT_TRUE(fetch(client, http.url("/gzip")));
    EXPECT_EQ(client->contentEncoding, "gzip");
    EXPECT_EQ(client->responseBody, std::string(20000, 'g'));
    EXPECT_EQ(recorder.dataCalls, dataBefore);

    client->requestHeaders["Range"] = "bytes=0-9";
    ASSERT_TRUE(fetch(client, http.url("/range")));
    EXPECT_EQ(client->responseCode, 206);
    EXPECT_EQ(http.lastRange, "bytes=0-9");
    EXPECT_EQ(client->responseBody, "0123456789");
    EXPECT_TRUE(logs.contains("range(bytes=0-9)"));
    client->close(true);
}

TEST_F(HttpDownloaderTest, KeepAliveReusesTheConnection) {
    LoopbackHttp http;
    auto client = makeClient();
    client->keepAlive = true;
    ASSERT_TRUE(fetch(client, http.url("/plain")));
    ASSERT_TRUE(fetch(client, http.url("/plain")));
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->resolvedTime, 0);
    EXPECT_EQ(http.remotePorts.size(), 1u);
    EXPECT_TRUE(logs.contains("Start alive download"));

    auto closing = makeClient();
    ASSERT_TRUE(fetch(closing, http.url("/plain")));
    ASSERT_TRUE(fetch(closing, http.url("/plain")));
    EXPECT_EQ(http.remotePorts.size(), 3u);
    client->close(true);
    closing->close(true);
}

TEST_F(HttpDownloaderTest, FollowsRedirectsUpToTwenty) {
    LoopbackHttp http;
    auto client = makeClient();
    ASSERT_TRUE(fetch(client, http.url("/redirect")));
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_EQ(client->responseCode, 200);
    EXPECT_EQ(client->url, http.url("/plain"));
    EXPECT_EQ(client->redirectTimes, 1);

    ASSERT_TRUE(fetch(client, http.url("/loop")));
    EXPECT_EQ(recorder.completions, 2);
    EXPECT_EQ(client->responseCode, 302);
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->redirectTimes, 20);
    EXPECT_TRUE(logs.contains("too many times, ignore redirect"));
    client->close(true);
}

TEST_F(HttpDownloaderTest, RedirectToAnotherHostDropsAuthorization) {
    LoopbackHttp target("127.0.0.2");
    RawServer origin(io,
                     "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:" + std::to_string(target.port) +
                         "/plain\r\nContent-Length: 0\r\n\r\n",
                     true);
    auto client = makeClient();
    client->requestHeaders["authorization"] = "Bearer secret-value";
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(origin.port()) + "/start"));
    EXPECT_EQ(client->responseBody, "hello plain body");
    ASSERT_EQ(origin.requests().size(), 1u);
    EXPECT_NE(origin.requests()[0].find("authorization: Bearer secret-value"), std::string::npos);
    EXPECT_EQ(target.lastAuthorization, "");
    client->close(true);
}

TEST_F(HttpDownloaderTest, AProxyWithCredentialsIsReachedAtItsOwnHostAndPort) {
    RawServer proxy(io, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied", true);
    auto* settings = core::common::Singleton<Enviroment>::getInstance();
    settings->setGlobalProxy("http://user:secret@127.0.0.1:" + std::to_string(proxy.port()) + "/");
    ASSERT_FALSE(settings->globalProxyUrl.empty());
    auto client = makeClient();
    // The origin's port is one where nothing listens: only the proxy can answer.
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:9/film.mp4"));
    EXPECT_EQ(client->responseBody, "proxied");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].rfind("GET http://127.0.0.1:9/film.mp4 HTTP/1.1\r\n", 0), 0u)
        << proxy.requests()[0];
    for (const auto& record : logs.records())
        EXPECT_EQ(record.find("secret"), std::string::npos) << record;
    client->close(true);
}

TEST_F(HttpDownloaderTest, VerboseLogsHideCredentials) {
    LoopbackHttp http;
    auto client = makeClient();
    client->verbose = true;
    client->requestHeaders["Authorization"] = "Basic c2VjcmV0";
    ASSERT_TRUE(fetch(client, http.url("/plain?token=tok123&uid=viewer77&x=1")));
    EXPECT_TRUE(logs.contains("send request"));
    // A refused connection logs its URL on the error path too.
    auto refused = makeClient();
    ASSERT_TRUE(fetch(refused, "http://127.0.0.1:9/p.m3u8?uid=viewer77&token=tok123"));
    EXPECT_TRUE(logs.contains("uid=***"));
    for (const auto& record : logs.records()) {
        EXPECT_EQ(record.find("c2VjcmV0"), std::string::npos) << record;
        EXPECT_EQ(record.find("tok123"), std::string::npos) << record;
        EXPECT_EQ(record.find("viewer77"), std::string::npos) << record;
    }
    client->close(true);
    refused->close(true);
}

TEST_F(HttpDownloaderTest, AnswersAChallengeOnlyOverTheKeptConnection) {
    LoopbackHttp http;
    LinkProtection::setProvider(
        [](const std::string& challenge, int32_t& number) -> std::optional<std::string> {
            number = 7;
            return "answer-for-" + challenge;
        });
    auto client = makeClient();
    client->keepAlive = true;
    client->autoAuthorization = true;
    ASSERT_TRUE(fetch(client, http.url("/auth")));
    EXPECT_EQ(client->responseCode, 200);
    EXPECT_EQ(client->authTimes, 1);
    EXPECT_EQ(http.lastAuthorization.rfind("Basic ", 0), 0u);

    auto closing = makeClient();
    closing->autoAuthorization = true;
    ASSERT_TRUE(fetch(closing, http.url("/auth")));
    EXPECT_EQ(closing->responseCode, 401);
    EXPECT_EQ(closing->authTimes, 3);
    LinkProtection::setProvider(nullptr);
    client->close(true);
    closing->close(true);
}

TEST_F(HttpDownloaderTest, TlsUrlsAreRefusedNotSentInClear) {
    RawServer server(io, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true);
    auto client = makeClient();
    ASSERT_TRUE(fetch(client, "https://127.0.0.1:" + std::to_string(server.port()) + "/x"));
    EXPECT_FALSE(client->succeeded);
    EXPECT_FALSE(client->errorName.empty());
    io.restart();
    io.run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpDownloaderTest, CallerCancelDeliversNoCompletion) {
    LoopbackHttp http;
    auto client = makeClient();
    client->download(http.url("/slow"), false, false);
    runUntil(
        io, [&] { return client->requestText.empty() && client->requestSentTime > 0; },
        std::chrono::milliseconds(200));
    client->logResult("timeout");
    client->close(true);
    std::weak_ptr<HttpDownloader> watch = client;
    client.reset();
    io.restart();
    io.run_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(recorder.completions, 0);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(logs.contains("Download timeout"));
}

// Python's own HTTP/1.0 file server on an ephemeral loopback port: it closes the connection after
// every reply and says nothing about it in the reply's head.
class PythonFileServer {
  public:
    explicit PythonFileServer(const std::string& folder) {
        std::string command =
            "sh -c 'echo $$; exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory \"" + folder +
            "\"' 2>/dev/null";
        pipe_ = ::popen(command.c_str(), "r");
        if (pipe_ == nullptr)
            return;
        char line[512];
        if (std::fgets(line, sizeof(line), pipe_) != nullptr)
            pid_ = std::atoi(line);
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        if (std::fgets(line, sizeof(line), pipe_) != nullptr) {
            std::string text = line;
            size_t at = text.find(" port ");
            if (at != std::string::npos)
                port_ = std::atoi(text.c_str() + at + 6);
        }
    }
    ~PythonFileServer() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }
    int port() const { return port_; }

  private:
    FILE* pipe_ = nullptr;
    int pid_ = 0;
    int port_ = 0;
};

// Starts the next fetch from inside the completion, as callers on the engine's thread do: the
// server's close of the previous connection has not been read yet.
struct Chain : HttpDownloaderListener {
    bool onHttpDownloadCompleted(HttpDownloader* client) override {
        results.push_back(client->succeeded ? client->responseBody : "failed:" + client->errorName);
        if (static_cast<int>(results.size()) < wanted)
            client->download(url, false, false);
        return false;
    }
    std::string url;
    int wanted = 0;
    std::vector<std::string> results;
};

TEST_F(HttpDownloaderTest, KeptConnectionThatTheServerClosedIsReplacedOnce) {
    if (testing_support::findTool("python3").empty())
        SKIP_FOR_MISSING_TOOL() << "python3 not installed";
    testing_support::TempHome folder(false);
    testing_support::writeFile(folder.path() / "file.txt", "served by python");
    PythonFileServer python(folder.path().string());
    ASSERT_GT(python.port(), 0);
    Chain chain;
    chain.url = "http://127.0.0.1:" + std::to_string(python.port()) + "/file.txt";
    chain.wanted = 4;
    auto client = std::make_shared<HttpDownloader>(io, &chain);
    client->tag = "test";
    client->keepAlive = true;
    client->download(chain.url, false, false);
    ASSERT_TRUE(runUntil(io, [&] { return static_cast<int>(chain.results.size()) == chain.wanted; }));
    EXPECT_EQ(chain.results, std::vector<std::string>(4, "served by python"));
    EXPECT_TRUE(logs.contains("retry on a new connection"));
    client->close(true);
}

TEST_F(HttpDownloaderTest, AFailureOnANewConnectionIsNotRetried) {
    RawServer server(io, "", true);
    auto client = makeClient();
    client->keepAlive = true;
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_FALSE(client->succeeded);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_FALSE(logs.contains("retry on a new connection"));
    client->close(true);
}

TEST_F(HttpDownloaderTest, EndOfStreamBeforeAReplyIsNamedAsSuch) {
    RawServer server(io, "", true);
    auto client = makeClient();
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_FALSE(client->succeeded);
    EXPECT_EQ(client->errorCode, kEndOfStream);
    EXPECT_EQ(client->errorName, "end_of_stream");
    client->close(true);
}

TEST_F(HttpDownloaderTest, ConnectFailureAndResolveFailureComplete) {
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    uint16_t closedPort = probe.local_endpoint().port();
    probe.close();
    auto client = makeClient();
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    EXPECT_FALSE(client->succeeded);
    EXPECT_EQ(client->errorName, "connection_refused");
    // Test runs keep to loopback: the guard refuses an outside name before any lookup, and the download
    // fails as one whose name does not resolve.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(fetch(client, "http://no-such-host.invalid/"));
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(client->succeeded);
    EXPECT_TRUE(logs.contains("Resolve domain failed"));
    EXPECT_NE(refused.find("loopback guard: refused no-such-host.invalid"), std::string::npos) << refused;
}

struct MalformedCase {
    const char* name;
    std::string reply;
    bool succeeded;
    std::string body;
};

TEST_F(HttpDownloaderTest, MalformedAndEdgeResponsesTable) {
    const MalformedCase cases[] = {
        {"eof body", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, "until close"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", false, ""},
        {"absurd length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc", false, ""},
        {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\nab", false, ""},
        {"one word status", "HTTP/1.1\r\nContent-Length: 0\r\n\r\n", false, ""},
        {"no reason phrase", "HTTP/1.1 204\r\nContent-Length: 0\r\n\r\n", true, ""},
        {"oversized header", "HTTP/1.1 200 OK\r\nX: " + std::string(102400, 'x'), false, ""},
        {"bad gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nnope", true,
         "nope"},
        {"unknown coding", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 2\r\n\r\nok", true,
         "ok"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        RawServer server(io, item.reply, true);
        auto client = makeClient();
        ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/m"));
        EXPECT_EQ(client->succeeded, item.succeeded);
        EXPECT_EQ(client->responseBody, item.body);
        client->close(true);
    }
}

// Only a body kept in memory is bound: an owner that takes every piece as it comes (a file download)
// gets a reply of any length, unless it is compressed and so must be held whole.
TEST_F(HttpDownloaderTest, ALengthPastTheHeldBoundReachesOnlyAStreamingOwner) {
    // A body is held in memory up to 64 MiB.
    constexpr int64_t kPastTheBound = 67108864 + 1;
    const std::string length = std::to_string(kPastTheBound);
    struct Case {
        const char* name;
        bool streams;
        std::string coding;
        bool delivered;
    };
    const Case cases[] = {
        {"held", false, "", false},
        {"streamed", true, "", true},
        {"streamed but compressed", true, "Content-Encoding: gzip\r\n", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        RawServer server(
            io, "HTTP/1.1 200 OK\r\n" + item.coding + "Content-Length: " + length + "\r\n\r\nabc", true);
        auto client = makeClient();
        client->streamsBody = item.streams;
        const int dataBefore = recorder.dataCalls;
        ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/m"));
        // The server hangs up long before the announced end, so no case succeeds.
        EXPECT_FALSE(client->succeeded);
        EXPECT_EQ(recorder.dataCalls > dataBefore, item.delivered);
        if (item.delivered) {
            EXPECT_EQ(client->contentLength, kPastTheBound);
            EXPECT_EQ(client->responseBody, "abc");
        }
        client->close(true);
    }
}

TEST_F(HttpDownloaderTest, HeadResponseCompletesWithoutBody) {
    RawServer server(io, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", false);
    auto client = makeClient();
    client->method = "HEAD";
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/a b"));
    EXPECT_TRUE(client->succeeded);
    EXPECT_TRUE(client->responseBody.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("HEAD /a%20b HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
    client->close(true);
}

// The server keeps each connection open after its reply, so a reader that waits for a body the reply
// cannot have never completes.
TEST_F(HttpDownloaderTest, BodilessAndChunkedRepliesIgnoreTheirContentLength) {
    struct Case {
        const char* name;
        const char* method;
        std::string reply;
        int64_t contentLength;
        std::string body;
    };
    const Case cases[] = {
        {"head with chunked coding", "HEAD",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99999999999\r\n\r\n", 0, ""},
        {"head with absurd length", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 0, ""},
        {"no content", "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", 0, ""},
        {"not modified", "GET", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", 0, ""},
        {"chunked beside absurd length", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\nTransfer-Encoding: "
         "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         -1, "abc"},
        {"chunked beside short length", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         -1, "abc"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        RawServer server(io, item.reply, false);
        auto client = makeClient();
        client->method = item.method;
        ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/m"));
        EXPECT_TRUE(client->succeeded);
        EXPECT_EQ(client->contentLength, item.contentLength);
        EXPECT_EQ(client->responseBody, item.body);
        client->close(true);
    }
}

TEST_F(HttpDownloaderTest, LineBreaksInTheUrlCannotAddHeaders) {
    RawServer server(io, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true);
    auto client = makeClient();
    ASSERT_TRUE(fetch(client, "http://127.0.0.1:" + std::to_string(server.port()) + "/a\r\nX-Injected: 1"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("GET /a%0D%0AX-Injected:%201 HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(server.requests()[0].find("\r\nX-Injected"), std::string::npos);
    client->close(true);
}

}  // namespace
}  // namespace core::tarnel
