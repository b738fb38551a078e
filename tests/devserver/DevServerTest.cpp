/*
 * Drives a DevServer over real loopback connections and checks what it answers, what it logs and
 * how it ends connections. The DevServerTest cases work on a server that the fixture starts on a
 * port of its own, so overrides and logged requests do not pass from one test to the next.
 * Ordinary requests go through httplib, while requests that must be given up, held or sent after a
 * pause go through RawClient. Tests that depend on a request having arrived poll the server's log
 * for it before they act. The DevServerProgramTest cases run the built program through a shell
 * instead.
 */
#include "devserver/DevServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <thread>

#include "tests/support/TestSupport.h"

// After <cstdio>: the library's header uses FILE without including it.
#include <jpeglib.h>

namespace {

namespace ts = testing_support;

// A plain TCP client, so a test controls exactly which bytes go out and when.
class RawClient {
  public:
    // Connects at once and keeps the outcome for connected(), since a constructor cannot use
    // ASSERT. If socket() fails, fd_ is -1, connect() fails on it as well, and connected() is
    // false in both cases.
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    // Closing the socket is how a test gives a request up: it lets the client go out of scope
    // while the reply is still held.
    ~RawClient() { ::close(fd_); }

    bool connected() const { return connected_; }
    // True only if one call took all the bytes. MSG_NOSIGNAL turns a write to a closed connection
    // into an error return, where a SIGPIPE would end the whole test program.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the server sends until it has sent a whole reply head and `Content-Length` body bytes,
    // closes, or stays silent for 30 s.
    std::string readReply() {
        std::string received;
        while (true) {
            // The search starts afresh after each chunk, because the blank line that ends the head
            // may be split between two of them.
            auto headEnd = received.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                auto lengthAt = received.find("Content-Length: ");
                // The header must lie before the blank line, so the same words in a body do not
                // count. Its name, colon and space are 16 characters, and stoul stops at the line
                // end. With the blank line at 80 and a length of 5, the reply is whole at 80 + 4 +
                // 5 = 89 bytes.
                if (lengthAt != std::string::npos && lengthAt < headEnd &&
                    received.size() >= headEnd + 4 + std::stoul(received.substr(lengthAt + 16))) {
                    return received;
                }
            }
            pollfd p{fd_, POLLIN, 0};
            // The 30 s start again with each wait, so a slow reply may take longer in total. On a
            // time-out or an error the caller gets what has come so far, which the tests print
            // when they fail.
            if (::poll(&p, 1, 30000) <= 0) {
                return received;
            }
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
            // Zero means the server closed the connection, a negative value that it broke. Both
            // end the reading, and a connection closed without a further byte gives an empty
            // string.
            if (n <= 0) {
                return received;
            }
            received.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    bool connected_ = false;
};

class DevServerTest : public ::testing::Test {
  protected:
    // Port 0 lets the system choose a free port, so tests may run side by side and must ask
    // server.port() for the number. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(server.start(0)); }

    // The read time-out turns a reply that does not come into an empty result after 30 s, so the
    // test fails where it checks that result.
    httplib::Client client() {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(30, 0);
        return c;
    }

    // GoogleTest builds a new fixture object for each test, and with it a new server with its own
    // log and overrides.
    DevServer server;
};

TEST_F(DevServerTest, ServesFixtureJsonAndLogsTheExactRequest) {
    auto c = client();
    auto res = c.Get("/tovik/getindex?gaid=12&name=%E4%B8%AD%20x&gvid=");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The comparison is byte for byte, so it holds only for a fixture that the server sends out
    // unchanged.
    EXPECT_EQ(res->body, ts::readFile(DevServer::defaultFixturesDir() / "tovik" / "getindex.json"));
    // Only part of the value is compared, because a charset may follow the media type.
    EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos);

    auto posted = c.Post("/tovik/getindex", "a=1&b=2", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);

    auto logged = server.requestsFor("/tovik/getindex");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].method, "GET");
    // The log keeps the query as it was sent: still percent-encoded, with the empty "gvid" and
    // without the question mark.
    EXPECT_EQ(logged[0].query, "gaid=12&name=%E4%B8%AD%20x&gvid=");
    EXPECT_EQ(logged[1].method, "POST");
    EXPECT_EQ(logged[1].query, "");
    EXPECT_EQ(logged[1].body, "a=1&b=2");
    // httplib sends this header as "Content-Type", so the lookup by a lower-case name must not
    // depend on the case.
    EXPECT_EQ(logged[1].header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(DevServerTest, TheFirstFeedCardLinksToAWebPageOfTheSameServer) {
    auto c = client();
    auto feed = c.Get("/tovik/rec");
    ASSERT_TRUE(feed);
    auto reply = nlohmann::json::parse(feed->body);
    std::string link = reply["items"][0]["videos"][0].value("url", "");
    // The closing slash belongs to the prefix: without it, port 8080 would also match an address
    // at port 80801.
    std::string self = server.baseURL() + "/";
    ASSERT_EQ(link.rfind(self, 0), 0u) << link;
    // The placeholder in the fixture must have been replaced throughout the reply, not just in the
    // first card.
    EXPECT_EQ(feed->body.find("{{host}}"), std::string::npos);

    // One less than the prefix keeps its slash as the start of the path. For a base address of 21
    // characters, self has 22 and the path starts at index 21.
    auto page = c.Get(link.substr(self.size() - 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->body.find("<title>长歌 第1集 - 网页播放</title>"), std::string::npos) << page->body;
}

// The engine's time source: a GET of "/time" with the device's "timestamp" gets the server's clock.
TEST_F(DevServerTest, TheTimeServiceTellsTheServersClock) {
    auto c = client();
    // The clock is read on both sides of the request, so the check also holds when a second passes
    // in between. The timestamp sent lies years back, so a server that merely echoed it would fail
    // the lower bound.
    const auto before = static_cast<long long>(std::time(nullptr));
    auto res = c.Get("/time?timestamp=1500000000");
    const auto after = static_cast<long long>(std::time(nullptr));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto reply = nlohmann::json::parse(res->body);
    // The type is asserted first, because get() throws on a string and that would hide the reply
    // from the failure message.
    ASSERT_TRUE(reply["stime"].is_number_integer()) << res->body;
    EXPECT_GE(reply["stime"].get<long long>(), before);
    EXPECT_LE(reply["stime"].get<long long>(), after);
}

// The names cover a fixture that does not exist, a climb out of the directory with its slashes
// written as %2F, a plain climb, and a path outside the known routes. Each must get a real 404
// reply, not a dropped connection.
TEST_F(DevServerTest, MissingOrUnsafeFixtureNamesGive404) {
    auto c = client();
    for (const char* path :
         {"/tovik/nosuchendpoint", "/tovik/..%2F..%2FCMakeLists", "/tovik/../DevServer.h", "/elsewhere"}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(DevServerTest, LaunchPicturesAreServedAsPngFromTheFixtures) {
    auto c = client();
    auto res = c.Get("/startimg/launch.png");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(res->body,
              testing_support::readFile(DevServer::defaultFixturesDir() / "startimg" / "launch.png"));
    // Decoded, the second path would lead back to the launch.png that exists. Its 404 therefore
    // shows that the name itself is refused, not that a file was not found.
    for (const char* path :
         {"/startimg/none.png", "/startimg/..%2Fstartimg%2Flaunch.png", "/startimg/launch.jpg"}) {
        auto missing = c.Get(path);
        ASSERT_TRUE(missing) << path;
        EXPECT_EQ(missing->status, 404) << path;
    }
}

// Width, height and RGB rows of JPEG bytes; empty rows for bytes that are no JPEG.
struct DecodedPoster {
    int width = 0;
    int height = 0;
    // Three bytes for each pixel, rows from top to bottom with no padding between them.
    std::vector<unsigned char> rgb;
};

DecodedPoster decodePosterJpeg(const std::string& bytes) {
    DecodedPoster poster;
    // A JPEG starts with the bytes ff d8. Other bytes are turned away here because libjpeg's
    // standard error handler ends the process on input it cannot read, which would take the other
    // tests with it.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xff ||
        static_cast<unsigned char>(bytes[1]) != 0xd8) {
        return poster;
    }
    jpeg_decompress_struct decompress{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the decompressor is created, since creating it may
    // already report an error.
    decompress.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decompress, TRUE);
    // Reading the header sets a default output colour space, so the choice of RGB has to come
    // after it and before decompression starts.
    decompress.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompress);
    // The output size is settled only once decompression has started.
    poster.width = static_cast<int>(decompress.output_width);
    poster.height = static_cast<int>(decompress.output_height);
    poster.rgb.resize(static_cast<size_t>(poster.width) * poster.height * 3);
    while (decompress.output_scanline < decompress.output_height) {
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the
        // next row. At a width of 240, row 2 starts at byte 2 * 240 * 3 = 1440.
        JSAMPROW row = poster.rgb.data() + static_cast<size_t>(decompress.output_scanline) * poster.width * 3;
        jpeg_read_scanlines(&decompress, &row, 1);
    }
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    return poster;
}

TEST_F(DevServerTest, PicturesTheCatalogueNamesAreServedFromItsOwnAddress) {
    auto c = client();
    // The feed's cards name their pictures at this server.
    auto feed = c.Get("/tovik/rec");
    ASSERT_TRUE(feed);
    std::string own = server.baseURL() + "/img/";
    auto at = feed->body.find(own);
    ASSERT_NE(at, std::string::npos) << "the feed names no picture of this server";
    // The address is cut out of the raw reply text: dropping the base address leaves a path from
    // "/img/" on, and the next quote is the end of the JSON string.
    std::string path = feed->body.substr(at + server.baseURL().size());
    path = path.substr(0, path.find('"'));
    auto still = c.Get(path);
    ASSERT_TRUE(still) << path;
    EXPECT_EQ(still->status, 200) << path;
    EXPECT_EQ(still->get_header_value("Content-Type"), "image/jpeg");

    auto poster = c.Get("/img/a130/poster.jpg");
    ASSERT_TRUE(poster);
    DecodedPoster upright = decodePosterJpeg(poster->body);
    EXPECT_EQ(upright.width, 240);
    EXPECT_EQ(upright.height, 320);
    // The pixel comparison below reaches three bytes into the data from both ends, so an undecoded
    // picture has to stop the test here.
    ASSERT_FALSE(upright.rgb.empty());
    // Compares the first pixel, at the top left, with the last one, at the bottom right.
    EXPECT_NE(std::vector<unsigned char>(upright.rgb.begin(), upright.rgb.begin() + 3),
              std::vector<unsigned char>(upright.rgb.end() - 3, upright.rgb.end()))
        << "one colour from top to bottom";
    // The picture must depend on the name in the path, so that cards can be told apart on screen.
    DecodedPoster other = decodePosterJpeg(c.Get("/img/z25/poster.jpg")->body);
    EXPECT_NE(other.rgb, upright.rgb) << "two posters look alike";

    auto banner = c.Get("/img/topic/42.png");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->get_header_value("Content-Type"), "image/png");
    // These eight bytes are the PNG signature, so the body itself is checked and not just its
    // declared type.
    EXPECT_EQ(banner->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // An unknown head, a name with encoded slashes, another file type and a path with no file name
    // are all refused.
    for (const char* path :
         {"/img/head/none.png", "/img/a130/..%2F..%2Fposter.jpg", "/img/a130/poster.gif", "/img/a130/"}) {
        auto missing = c.Get(path);
        ASSERT_TRUE(missing) << path;
        EXPECT_EQ(missing->status, 404) << path;
    }
}

TEST_F(DevServerTest, EveryHeadPictureTheCommentsNameIsAPictureOfTheAskingHost) {
    auto c = client();
    const std::string host = "http://127.0.0.1:" + std::to_string(server.port());
    // A set, so a head that many comments share is fetched once. A comment without a head adds an
    // empty string, which then fails the prefix check below.
    std::set<std::string> heads;
    for (const char* vid : {"orvu12_v1", "paging_v1"}) {
        auto res = c.Get(std::string("/tovik/getcomment?hot=1&vid=") + vid);
        ASSERT_TRUE(res) << vid;
        auto reply = nlohmann::json::parse(res->body);
        for (const char* list : {"hotComments", "comments"}) {
            for (const auto& comment : reply["data"][list]) {
                heads.insert(comment.value("head", ""));
                // "layers" is optional: a comment without it is read as having an empty list of
                // them.
                for (const auto& floor : comment.value("layers", nlohmann::json::array())) {
                    heads.insert(floor.value("head", ""));
                }
            }
        }
    }
    // Without this, replies that held no comments would pass, as the loop below would have nothing
    // to check.
    ASSERT_FALSE(heads.empty());
    for (const auto& head : heads) {
        ASSERT_EQ(head.rfind(host + "/img/head/", 0), 0u) << head;
        auto picture = c.Get(head.substr(host.size()));
        ASSERT_TRUE(picture) << head;
        EXPECT_EQ(picture->status, 200) << head;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << head;
        EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << head;
    }
}

TEST_F(DevServerTest, StatusEndpointAndOverridesShapeTheReply) {
    auto c = client();
    auto res = c.Get("/dev/status/503");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);

    // An override replaces status, body, media type and headers for one path, and it wins over the
    // fixture until it is cleared. The last request shows that the fixture's reply then comes
    // back.
    DevServer::Override o;
    o.status = 500;
    o.body = "not json";
    o.contentType = "text/plain";
    o.headers = {{"X-Test", "yes"}};
    server.setOverride("/tovik/getindex", o);
    res = c.Get("/tovik/getindex");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "not json");
    EXPECT_EQ(res->get_header_value("X-Test"), "yes");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");

    server.clearOverride("/tovik/getindex");
    res = c.Get("/tovik/getindex");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// The library compresses only bare media types, and every JSON reply names its charset: a list of some
// megabytes goes as it stands to a client that takes gzip, so its size costs the server no packing time.
TEST_F(DevServerTest, ALargeJsonReplyIsSentUncompressedToAClientThatTakesGzip) {
    DevServer::Override big;
    // 2 << 20 is 2097152 spaces inside an empty array: still valid JSON, and text that would
    // shrink greatly if it were compressed.
    big.body = R"({"status":"200","aids":[)" + std::string(2 << 20, ' ') + "]}";
    server.setOverride("/tovik/collectionidlist", big);
    auto c = client();
    // With unpacking on, httplib would restore a compressed body before the size is compared, and
    // the check would say nothing about what was sent.
    c.set_decompress(false);
    auto res = c.Get("/tovik/collectionidlist", {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(res->body.size(), big.body->size());
}

TEST_F(DevServerTest, ServesByteRanges) {
    auto c = client();
    std::string all = DevServer::patternBytes(5000);
    // An open range runs to the end: 5000 - 1234 = 3766 bytes. Content-Range names the last byte
    // by its index, hence 4999 and not 5000.
    auto res = c.Get("/dev/bytes/5000", {{"Range", "bytes=1234-"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_EQ(res->body, all.substr(1234));
    EXPECT_EQ(res->get_header_value("Content-Range"), "bytes 1234-4999/5000");

    res = c.Get("/dev/bytes/5000");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, all);
}

TEST_F(DevServerTest, CutOverrideDropsTheConnectionMidBody) {
    DevServer::Override o;
    o.cutAfterBytes = 1000;
    server.setOverride("/dev/bytes/5000", o);
    std::string received;
    auto c = client();
    // The bytes are gathered in a receiver because a request that fails leaves no response to read
    // them from.
    auto res = c.Get("/dev/bytes/5000", [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
    });
    // The connection ends before the announced length is reached, which httplib reports as a
    // failed request. The check after it takes patternBytes(1000) to be the start of the longer
    // pattern.
    EXPECT_FALSE(res);
    EXPECT_EQ(received, DevServer::patternBytes(1000));
}

TEST_F(DevServerTest, StopEndsAPendingSlowReply) {
    // The caller's own time-out is as long as the slow reply, so it is the stop that ends the wait
    // and not the client.
    std::thread caller([port = server.port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(600, 0);
        c.Get("/dev/slow?seconds=600");
    });
    // Stopping before the request has arrived would test nothing, so the log is polled first. This
    // is an EXPECT because an ASSERT would return past the join, and destroying a thread that was
    // not joined ends the program.
    EXPECT_TRUE(testing_support::pollUntil([&] { return !server.requestsFor("/dev/slow").empty(); }));
    // Without an interruptible wait this would block for ten minutes and the test would time out.
    server.stop();
    caller.join();
    EXPECT_FALSE(server.isRunning());
}

TEST_F(DevServerTest, ARequestGivenUpWhileItsReplyIsHeldShowsAsAbandoned) {
    DevServer::Override held;
    held.delaySeconds = 600;
    server.setOverride("/tovik/suggest", held);
    {
        RawClient leaving(server.port());
        ASSERT_TRUE(leaving.connected());
        ASSERT_TRUE(leaving.send("GET /tovik/suggest?q=a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // The request is logged on arrival, while its reply is still held. Waiting for the entry
        // makes sure that the client leaves during the hold and not before it.
        ASSERT_TRUE(ts::pollUntil([&] { return server.requestsFor("/tovik/suggest").size() == 1; }));
        EXPECT_FALSE(server.requestsFor("/tovik/suggest")[0].abandoned);
    }
    // The server notices the closed socket a little later, so the flag is polled for.
    ASSERT_TRUE(ts::pollUntil([&] { return server.requestsFor("/tovik/suggest")[0].abandoned; }));

    // A reply that is waited for is not abandoned, however long it was held.
    held.delaySeconds = 0.2;
    server.setOverride("/tovik/suggest", held);
    RawClient staying(server.port());
    ASSERT_TRUE(staying.send("GET /tovik/suggest?q=ab HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    auto reply = staying.readReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    auto logged = server.requestsFor("/tovik/suggest");
    ASSERT_EQ(logged.size(), 2u);
    // The log keeps both entries in order of arrival, and the later request leaves the flag of the
    // earlier one alone.
    EXPECT_TRUE(logged[0].abandoned);
    EXPECT_FALSE(logged[1].abandoned);
}

TEST_F(DevServerTest, AScriptHoldsRepliesBackAndReadsTheLogOfAPath) {
    auto c = client();
    // Refused are a negative time, a path of the server's own "/dev/" routes, a missing path and a
    // time above 600. The calls further down show that 0 and 600 are themselves accepted.
    for (const char* bad :
         {"/dev/hold?path=/tovik/suggest&seconds=-1", "/dev/hold?path=/dev/requests&seconds=5",
          "/dev/hold?seconds=5", "/dev/hold?path=/tovik/suggest&seconds=601"}) {
        auto refused = c.Get(bad);
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 400) << bad;
    }
    ASSERT_EQ(c.Get("/dev/hold?path=/tovik/suggest&seconds=600")->status, 200);
    {
        RawClient leaving(server.port());
        ASSERT_TRUE(leaving.send("GET /tovik/suggest?q=%E8%8A%88 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_TRUE(ts::pollUntil([&] { return server.requestsFor("/tovik/suggest").size() == 1; }));
    }
    ASSERT_TRUE(ts::pollUntil([&] { return server.requestsFor("/tovik/suggest")[0].abandoned; }));
    // Zero seconds lifts the hold. Otherwise the next request would be held too, and the client
    // would give up after 30 s.
    ASSERT_EQ(c.Get("/dev/hold?path=/tovik/suggest&seconds=0")->status, 200);
    auto answered = c.Get("/tovik/suggest?q=%E8%8A%88%E6%9C%88");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);

    auto listed = c.Get("/dev/requests?path=/tovik/suggest");
    ASSERT_TRUE(listed);
    // Both sides are parsed, so spacing and key order do not matter. The order of the entries
    // does: oldest first, with the queries still percent-encoded.
    EXPECT_EQ(nlohmann::json::parse(listed->body),
              nlohmann::json::parse(R"([{"query":"q=%E8%8A%88","abandoned":true},)"
                                    R"({"query":"q=%E8%8A%88%E6%9C%88","abandoned":false}])"));
}

TEST_F(DevServerTest, AScriptEndingAHoldAnswersTheRepliesHeldByIt) {
    auto c = client();
    ASSERT_EQ(c.Get("/dev/hold?path=/tovik/suggest&seconds=600")->status, 200);
    RawClient waiting(server.port());
    ASSERT_TRUE(waiting.send("GET /tovik/suggest?q=a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(ts::pollUntil([&] { return server.requestsFor("/tovik/suggest").size() == 1; }));
    // Lifting the hold must wake a reply that is already waiting, not only spare the requests that
    // come later.
    ASSERT_EQ(c.Get("/dev/hold?path=/tovik/suggest&seconds=0")->status, 200);
    // Held for ten minutes, the reply comes once the hold ends, long before the test's time-out.
    auto reply = waiting.readReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_FALSE(server.requestsFor("/tovik/suggest")[0].abandoned);
}

TEST_F(DevServerTest, ConnectionsMayWaitBeforeTheirRequest) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.connected());
    // A client that is slow to send its first request, as under load; the pause is the input here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(raw.send("GET /dev/status/204 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string reply = raw.readReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 204", 0), 0u) << reply;

    // The same holds for the next request on a kept connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(raw.send("GET /dev/status/202 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    reply = raw.readReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 202", 0), 0u) << reply;
    // Both requests came over the one connection, and each has its own entry in the log.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(DevServerTest, QueryValuesMayHoldQuestionMarks) {
    struct Case {
        const char* target;
        const char* query;
    };
    // Only the first question mark separates path from query; later ones belong to the values. In
    // the first case the path is "/dev/slow" and "seconds" has the value "0?".
    for (const Case& c : {Case{"/dev/slow?seconds=0?&next=1", "seconds=0?&next=1"},
                          Case{"/dev/slow?next=a?b?&seconds=0", "next=a?b?&seconds=0"}}) {
        SCOPED_TRACE(c.target);
        // Both cases use the same path, so the log is emptied to let the count of one hold in the
        // second round.
        server.clearRequests();
        RawClient raw(server.port());
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        std::string reply = raw.readReply();
        // "/dev/slow" answers at once only when its "seconds" parameter reached it whole.
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        auto logged = server.requestsFor("/dev/slow");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].query, c.query);
    }
}

TEST_F(DevServerTest, StopEndsIdleKeptConnections) {
    RawClient raw(server.port());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(raw.send("GET /dev/status/200 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // The first reply is read whole, so nothing of it is left over for the read that follows the
    // stop.
    EXPECT_EQ(raw.readReply().rfind("HTTP/1.1 200", 0), 0u);
    // The connection is idle and kept; stopping closes it rather than waiting for the client.
    server.stop();
    EXPECT_EQ(raw.readReply(), "");
    EXPECT_FALSE(server.isRunning());
}

TEST(DevServerProgramTest, PrintsItsAddressFirst) {
    ts::TempHome home(false);
    std::string binary = (std::filesystem::path(PALVUE_BIN_DIR) / "devserver").string();
    ASSERT_TRUE(std::filesystem::exists(binary));
    // The program serves until a signal; read its first line, then end it.
    std::string out = (home.path() / "out").string();
    // The shell starts the program in the background and looks at its output up to 200 times, 0.05
    // s apart, so for about 10 s. It then ends the program, waits for it and prints the first
    // line. The status checked is that of the final head. Since stderr goes to the same file, the
    // address must come before any message.
    std::string command = binary + " --port 0 > " + out + " 2>&1 & pid=$!; for i in $(seq 1 200); do " +
                          "[ -s " + out + " ] && break; sleep 0.05; done; kill $pid; wait $pid; head -n1 " +
                          out;
    std::string firstLine;
    ASSERT_EQ(ts::runCommand(command, &firstLine), 0);
    EXPECT_TRUE(firstLine.rfind("http://127.0.0.1:", 0) == 0) << firstLine;
    // The prefix is 17 characters long, so the number starts at index 17. It must be the port the
    // system chose, not the 0 that was asked for.
    EXPECT_GT(std::stoi(firstLine.substr(17)), 0);
}

TEST(DevServerProgramTest, RefusesBadArguments) {
    std::string binary = (std::filesystem::path(PALVUE_BIN_DIR) / "devserver").string();
    // Each would otherwise start a server that never ends; usage errors exit at once with status 2.
    for (const char* arguments :
         {"--port ''", "--port x", "--port 70000", "--port -1", "--port", "--bogus"}) {
        SCOPED_TRACE(arguments);
        // If a server did start, timeout would end it after 10 s and return 124, which fails the
        // comparison with 2.
        EXPECT_EQ(ts::runCommand("timeout 10 " + binary + " " + arguments + " 2>/dev/null"), 2);
    }
}

}  // namespace
