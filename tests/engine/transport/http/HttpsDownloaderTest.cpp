/*
 * Runs HttpsDownloader against TLS servers on the loopback interface and checks its results, its
 * listener calls and its log lines. Certificates are generated with openssl once and shared, while
 * each test gets its own event loop, recorder and log capture. A test builds a server, makes a
 * client bound to the fixture's recorder, and calls fetch, which starts the request and drives the
 * event loop until the completion count rises. The cpp-httplib server answers from its own
 * threads, so what it records is guarded by a mutex. Cases that need a malformed, truncated or
 * silent peer use a raw TLS server or a bare acceptor on the fixture's event loop instead.
 */
#include "engine/transport/http/HttpsDownloader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/asio/ip/tcp.hpp>
#include <mutex>
#include <set>
#include <thread>

#include "engine/front/common/Singleton.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/TlsContext.h"
#include "tests/engine/transport/TransportTestSupport.h"
#include "tests/engine/transport/http/RawTlsServer.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

using transport_testing::LogCapture;
using transport_testing::RawTlsServer;
using transport_testing::runUntil;

// A private authority, a server certificate it signed for "localhost" only, and a self-signed
// certificate for "localhost" that nobody trusts; made once for the suite.
struct Certificates {
    testing_support::TempHome folder{false};
    std::string caFile, serverCert, serverKey, strangerCert, strangerKey;
    bool made = false;

    Certificates() {
        auto dir = folder.path();
        caFile = (dir / "ca.pem").string();
        serverCert = (dir / "server.pem").string();
        serverKey = (dir / "server.key").string();
        strangerCert = (dir / "stranger.pem").string();
        strangerKey = (dir / "stranger.key").string();
        // Signing a request with openssl x509 does not take the host name from the subject, so the
        // alternative name is supplied through this extension file. The self-signed certificate
        // gets the same name through -addext further down.
        testing_support::writeFile(dir / "san.cnf", "subjectAltName=DNS:localhost\n");
        // Shared by the three key-making commands. The leading space matters because the text is
        // appended directly to other arguments.
        std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The && chain stops at the first failing step, and its order is fixed: the authority's
        // key and certificate must exist before they can sign server.csr.
        std::string script = "cd '" + dir.string() + "' && openssl req -x509 -days 2" + key +
                             " -keyout ca.key -out ca.pem -subj '/CN=Palvue Test CA'" + " && openssl req" +
                             key + " -keyout server.key -out server.csr -subj '/CN=localhost'" +
                             " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial" +
                             " -days 2 -extfile san.cnf -out server.pem && openssl req -x509 -days 2" + key +
                             " -keyout stranger.key -out stranger.pem -subj '/CN=localhost'" +
                             " -addext subjectAltName=DNS:localhost";
        // The parentheses make the redirection cover the whole chain, not just its last command.
        // Only an exit status of 0 sets made, so a partial set of files counts as none.
        made = testing_support::runCommand("(" + script + ") > /dev/null 2>&1") == 0;
    }
};

Certificates& certificates() {
    // A function-local static is built on the first call and reused afterwards, so the openssl
    // commands run once per process.
    static Certificates instance;
    return instance;
}

// Counts listener calls so that a test can tell how often the client reported back. The same
// recorder serves every client a test makes, so its counters run on across fetches and are
// compared with an earlier value or a running total.
struct HttpsRecorder : HttpsDownloaderListener {
    bool onHttpsDownloadData(HttpsDownloader*) override {
        ++dataCalls;
        return false;
    }
    bool onHttpsDownloadCompleted(HttpsDownloader* client) override {
        ++completions;
        last = client;
        return false;
    }
    int dataCalls = 0;
    int completions = 0;
    HttpsDownloader* last = nullptr;
};

// A cpp-httplib TLS server on 127.0.0.1 serving the routes the tests fetch.
class LoopbackHttps {
  public:
    LoopbackHttps(const std::string& cert, const std::string& key) : server(cert.c_str(), key.c_str()) {
        // The handlers capture this and run on the server's threads, so the object must stay in
        // place until the destructor has joined them.
        server.Get("/plain", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("hello tls body", "text/plain");
        });
        server.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            // The provider is called repeatedly with the number of body bytes produced so far.
            // Offsets 0, 10000 and 20000 give blocks of 'a', 'b' and 'c', and offset 30000 ends
            // the body. Returning true means carry on; false would abort the response.
            response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 30000) {
                    sink.done();
                    return true;
                }
                std::string part(10000, static_cast<char>('a' + offset / 10000));
                sink.write(part.data(), part.size());
                return true;
            });
        });
        server.Get("/range", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // The handler sets all 16 bytes even for a range request. cpp-httplib cuts out the
            // requested part and changes the status to 206.
            response.set_content("0123456789abcdef", "application/octet-stream");
        });
        server.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            // The location has no scheme, host or port, so the client has to resolve it against
            // the URL it just fetched.
            response.set_header("Location", "/plain");
        });
        server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "/loop");
        });
        server.Post("/gslb", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("{\"nodes\":[]}", "application/json");
        });
        // Binding happens before the thread starts, so the port chosen by the system is known to
        // url() as soon as the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waiting here keeps a test from connecting, or the destructor from calling stop(), before
        // the accept loop runs. The check is non-fatal because a constructor cannot use a fatal
        // assertion.
        EXPECT_TRUE(testing_support::pollUntil([this] { return server.is_running(); }))
            << "the loopback server did not start";
    }
    ~LoopbackHttps() {
        // stop() makes listen_after_bind return, which lets join finish. Both must come before the
        // members are destroyed, since the handlers use the mutex and the recorded data.
        server.stop();
        thread.join();
    }
    // The host can be replaced to reach the same server under a name its certificate does not
    // cover.
    std::string url(const std::string& path, const std::string& host = "localhost") const {
        return "https://" + host + ":" + std::to_string(port) + path;
    }
    // Returns a copy made under the lock, so the caller can read it while the server goes on
    // handling requests.
    httplib::Request lastRequest() {
        std::lock_guard<std::mutex> lock(mutex);
        return last;
    }
    // Counts distinct client ports among recorded requests. Two requests over one kept-alive
    // connection would share a port and count once, and routes that do not call record() add
    // nothing.
    size_t connections() {
        std::lock_guard<std::mutex> lock(mutex);
        return remotePorts.size();
    }

    httplib::SSLServer server;
    int port = 0;
    std::thread thread;

  private:
    void record(const httplib::Request& request) {
        std::lock_guard<std::mutex> lock(mutex);
        last = request;
        remotePorts.insert(request.remote_port);
    }

    std::mutex mutex;
    httplib::Request last;
    std::set<int> remotePorts;
};

class HttpsDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!certificates().made)
            SKIP_FOR_MISSING_TOOL() << "openssl could not make the test certificates";
        core::common::Singleton<Enviroment>::createInstance();
    }
    void TearDown() override { core::common::Singleton<Enviroment>::destroyInstance(); }

    // The client gets a raw pointer to the recorder and uses the caller's TLS context, so a
    // context made inside a test is declared before the client that uses it.
    std::shared_ptr<HttpsDownloader> makeClient(TlsContext& context) {
        auto client = std::make_shared<HttpsDownloader>(io, context.context(), &recorder);
        client->tag = "test";
        client->channel = "c1";
        return client;
    }
    bool fetch(const std::shared_ptr<HttpsDownloader>& client, const std::string& url) {
        // The count is taken before start, so a completion at any later moment is noticed and one
        // client can be fetched with repeatedly. False means the request did not complete in time;
        // a failed download still completes and returns true.
        int before = recorder.completions;
        client->start(url, false);
        return runUntil(io, [&] { return recorder.completions > before; });
    }

    LogCapture logs;
    boost::asio::io_context io;
    HttpsRecorder recorder;
    // This initializer runs when the fixture is constructed, so the certificates are already made,
    // or have failed, by the time SetUp looks at them.
    TlsContext trusted{certificates().caFile};
};

TEST_F(HttpsDownloaderTest, FetchesLengthChunkedGzipAndRangeBodiesOverVerifiedTls) {
    ASSERT_TRUE(trusted.valid());
    LoopbackHttps https(certificates().serverCert, certificates().serverKey);
    auto client = makeClient(trusted);
    // cpp-httplib may compress text bodies for a client that offers gzip. Turning the offer off
    // keeps the first two replies plain.
    client->acceptEncoding = false;
    ASSERT_TRUE(fetch(client, https.url("/plain")));
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->responseCode, 200);
    EXPECT_EQ(client->responseBody, "hello tls body");
    EXPECT_GE(recorder.dataCalls, 1);
    EXPECT_EQ(https.lastRequest().get_header_value("Connection"), "close");
    EXPECT_GE(client->connectedTime, 0);
    EXPECT_TRUE(client->closed);

    ASSERT_TRUE(fetch(client, https.url("/chunked")));
    EXPECT_TRUE(client->chunked);
    EXPECT_EQ(client->responseBody,
              std::string(10000, 'a') + std::string(10000, 'b') + std::string(10000, 'c'));

    // cpp-httplib compresses a chunked text body when the client accepts gzip.
    client->acceptEncoding = true;
    int dataBefore = recorder.dataCalls;
    ASSERT_TRUE(fetch(client, https.url("/chunked")));
    EXPECT_EQ(client->contentEncoding, "gzip");
    EXPECT_TRUE(client->chunked);
    EXPECT_EQ(client->responseBody,
              std::string(10000, 'a') + std::string(10000, 'b') + std::string(10000, 'c'));
    // A gzip body reaches the test only through responseBody; the data callback is not called for
    // it.
    EXPECT_EQ(recorder.dataCalls, dataBefore);

    // Both range ends are inclusive, so 2-5 selects four of the sixteen bytes: "2345".
    client->requestHeaders["Range"] = "bytes=2-5";
    ASSERT_TRUE(fetch(client, https.url("/range")));
    EXPECT_EQ(client->responseCode, 206);
    EXPECT_EQ(client->responseBody, "2345");
    EXPECT_TRUE(logs.contains("range(bytes=2-5)"));
    // One connection per request: nothing is kept alive between them.
    EXPECT_EQ(https.connections(), 2u);
}

TEST_F(HttpsDownloaderTest, PostsJsonWithAuthorizationAndKeepsItOutOfTheLog) {
    LoopbackHttps https(certificates().serverCert, certificates().serverKey);
    auto client = makeClient(trusted);
    // Verbose logging puts the request itself in the log, which gives the checks for hidden values
    // something to search.
    client->verbose = true;
    client->method = "POST";
    client->requestBody = "{\"q\":1}";
    client->requestHeaders["Content-Type"] = "application/json";
    client->requestHeaders["Authorization"] = "Bearer s3cr3t-value";
    ASSERT_TRUE(fetch(client, https.url("/gslb?token=t0ken-value&x=1")));
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->responseBody, "{\"nodes\":[]}");
    auto request = https.lastRequest();
    EXPECT_EQ(request.body, "{\"q\":1}");
    EXPECT_EQ(request.get_header_value("Authorization"), "Bearer s3cr3t-value");
    // The body {"q":1} is seven bytes long.
    EXPECT_EQ(request.get_header_value("Content-Length"), "7");
    EXPECT_EQ(request.get_param_value("token"), "t0ken-value");

    // These two checks show that the request was logged and its token masked. Without them, the
    // loop below would also pass on an empty log.
    EXPECT_TRUE(logs.contains("send request: POST"));
    EXPECT_TRUE(logs.contains("token=***"));
    for (const auto& record : logs.records()) {
        EXPECT_EQ(record.find("s3cr3t-value"), std::string::npos) << record;
        EXPECT_EQ(record.find("t0ken-value"), std::string::npos) << record;
    }
}

TEST_F(HttpsDownloaderTest, FollowsRedirectsUpToTwenty) {
    LoopbackHttps https(certificates().serverCert, certificates().serverKey);
    auto client = makeClient(trusted);
    ASSERT_TRUE(fetch(client, https.url("/redirect")));
    // The intermediate 302 is not reported to the listener; only the final reply counts as a
    // completion.
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_EQ(client->responseCode, 200);
    EXPECT_EQ(client->url, https.url("/plain"));
    EXPECT_EQ(client->redirectTimes, 1);
    EXPECT_FALSE(logs.contains("Download OK, channel(c1), url(" + https.url("/redirect")));

    ASSERT_TRUE(fetch(client, https.url("/loop")));
    EXPECT_EQ(recorder.completions, 2);
    // At the limit of 20 the client stops following and delivers the last 302 as an ordinary
    // successful reply, not as an error.
    EXPECT_EQ(client->responseCode, 302);
    EXPECT_TRUE(client->succeeded);
    EXPECT_EQ(client->redirectTimes, 20);
}

TEST_F(HttpsDownloaderTest, RefusesAWrongHostNameAndAnUntrustedCertificate) {
    LoopbackHttps https(certificates().serverCert, certificates().serverKey);
    // The certificate names "localhost" only.
    auto client = makeClient(trusted);
    ASSERT_TRUE(fetch(client, https.url("/plain", "127.0.0.1")));
    EXPECT_FALSE(client->succeeded);
    // The handshake is rejected before any HTTP is exchanged, so there is no status and the code
    // is -1.
    EXPECT_EQ(client->responseCode, -1);
    EXPECT_TRUE(logs.contains("Connect to server failed, host(127.0.0.1)"));
    EXPECT_TRUE(logs.contains("Download FAILED"));

    // Built without the private authority's file, so the server's certificate has the right host
    // name but an unknown issuer.
    TlsContext systemRootsOnly;
    auto stranger = makeClient(systemRootsOnly);
    ASSERT_TRUE(fetch(stranger, https.url("/plain")));
    EXPECT_FALSE(stranger->succeeded);
    EXPECT_EQ(stranger->responseCode, -1);

    // The reverse setup: the client trusts the private authority, but this certificate is signed
    // by itself. Its name matches localhost, so only the missing trust can cause the refusal.
    LoopbackHttps selfSigned(certificates().strangerCert, certificates().strangerKey);
    auto untrusted = makeClient(trusted);
    ASSERT_TRUE(fetch(untrusted, selfSigned.url("/plain")));
    EXPECT_FALSE(untrusted->succeeded);
    // No request reached a recording route of the first server, so both refusals came before the
    // client sent its request.
    EXPECT_EQ(https.connections(), 0u);
}

TEST_F(HttpsDownloaderTest, TimesOutASilentHandshakeAndReportsARefusedConnect) {
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    silent.listen();
    boost::asio::ip::tcp::socket accepted(io);
    // The accept runs on the same event loop as the client. The TCP connection succeeds but nobody
    // answers the TLS greeting, which shows that the connect timeout also covers the handshake.
    silent.async_accept(accepted, [](const boost::system::error_code&) {});
    auto client = makeClient(trusted);
    client->connectTimeout = 100;
    ASSERT_TRUE(fetch(client, "https://localhost:" + std::to_string(silent.local_endpoint().port()) + "/"));
    EXPECT_TRUE(client->connectTimedOut);
    EXPECT_FALSE(client->succeeded);
    EXPECT_TRUE(logs.contains("Download connect timeout"));

    uint16_t unused;
    {
        // Binding to port 0 obtains a free port, and leaving the block closes the acceptor, so
        // nothing is listening there when the client connects.
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        unused = probe.local_endpoint().port();
    }
    ASSERT_TRUE(fetch(client, "https://localhost:" + std::to_string(unused) + "/"));
    EXPECT_FALSE(client->succeeded);
    // The same client timed out in the previous fetch, so this also checks that a new start clears
    // the flag.
    EXPECT_FALSE(client->connectTimedOut);
    EXPECT_TRUE(logs.contains("do SSL Handshake failed, host(localhost)"));
}

TEST_F(HttpsDownloaderTest, CancelledRequestNeverCompletes) {
    LoopbackHttps https(certificates().serverCert, certificates().serverKey);
    auto client = makeClient(trusted);
    client->start(https.url("/plain"), false);
    client->logResult("cancel");
    client->close();
    // Drops the test's own reference before the event loop is driven, so anything still pending
    // has to cope without it.
    client.reset();
    // The condition is never true, so the loop runs for the full 200 ms and a late completion
    // would have time to show up. The result is ignored because running out of time is the
    // expected outcome.
    runUntil(
        io, [] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.completions, 0);
    EXPECT_TRUE(logs.contains("Download cancel"));
}

// Replies of a raw TLS server, and whether the server ends with a close notification.
struct RawCase {
    const char* name;
    std::string reply;
    bool closeNotify;
    bool succeeded;
    std::string body;
    const char* logged;
};

TEST_F(HttpsDownloaderTest, ReadsRawRepliesWithinTheLimits) {
    const std::vector<RawCase> cases = {
        {"body until close notification", "HTTP/1.1 200 OK\r\n\r\nuntil the end", true, true, "until the end",
         "Download OK"},
        {"body cut without close notification", "HTTP/1.1 200 OK\r\n\r\nuntil the end", false, false,
         "until the end", "Read failed from"},
        {"header beyond 102400 bytes", "HTTP/1.1 200 OK\r\nX: " + std::string(103000, 'x'), true, false, "",
         "Read invalid shakehand header length"},
        {"content length beyond the body limit", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc",
         true, false, "", "Invalid content length(99999999999)"},
        {"chunk beyond the body limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\nab", true, false, "",
         "Too large chunked content data length"},
        {"one-word status line", "HTTP/1.1\r\n\r\n", true, false, "", "first line error"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row gets a new server and client, so no state passes between them. The log capture
        // is shared by all rows, so each row looks for a message that the others do not expect.
        RawTlsServer server(io, certificates().serverCert, certificates().serverKey, item.reply,
                            item.closeNotify);
        auto client = makeClient(trusted);
        ASSERT_TRUE(fetch(client, "https://localhost:" + std::to_string(server.port()) + "/raw"));
        EXPECT_EQ(client->succeeded, item.succeeded);
        if (item.succeeded) {
            EXPECT_EQ(client->responseBody, item.body);
        }
        EXPECT_TRUE(logs.contains(item.logged));
        EXPECT_TRUE(client->closed);
    }
}

}  // namespace
}  // namespace core::tarnel
