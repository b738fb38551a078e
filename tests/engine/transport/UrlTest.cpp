#include "engine/transport/Url.h"

#include <gtest/gtest.h>

#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {
namespace {

struct ParseCase {
    const char* text;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* directory;
    const char* path;
    const char* fragment;
    const char* written;
};

TEST(UrlTest, ParsesAndWritesBackTable) {
    const ParseCase cases[] = {
        {"http://host", "http", "host", 0, "/", "/", "", "http://host/"},
        {"HTTP://Host:80/a/b/c.m3u8?x=1", "http", "Host", 80, "/a/b/", "/a/b/c.m3u8", "",
         "http://Host/a/b/c.m3u8?x=1"},
        {"https://h:80/a", "https", "h", 80, "/", "/a", "", "https://h:80/a"},
        {"https://h:443/a", "https", "h", 443, "/", "/a", "", "https://h/a"},
        {"127.0.0.1:6990/play", "", "127.0.0.1", 6990, "/", "/play", "", "http://127.0.0.1:6990/play"},
        {"http://h/p#f?a=1", "http", "h", 0, "/", "/p", "f?a=1", "http://h/p#f?a=1"},
        {"http://h?a=1", "http", "h?a=1", 0, "/", "/", "", "http://h?a=1/"},
        {"http://h/a/./b//c/../d", "http", "h", 0, "/a/b/", "/a/b/d", "", "http://h/a/b/d"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        Url url;
        EXPECT_TRUE(url.parse(item.text));
        EXPECT_EQ(url.scheme, item.scheme);
        EXPECT_EQ(url.host, item.host);
        EXPECT_EQ(url.port, item.port);
        EXPECT_EQ(url.directory, item.directory);
        EXPECT_EQ(url.path, item.path);
        EXPECT_EQ(url.fragment, item.fragment);
        EXPECT_EQ(url.toString(), item.written);
    }
}

TEST(UrlTest, SchemeLikeHostTakesPortAsHost) {
    Url url;
    url.parse("localhost:8080/x");
    EXPECT_EQ(url.scheme, "localhost");
    EXPECT_EQ(url.host, "8080");
}

TEST(UrlTest, QueryPairsDecodeAndLaterDuplicatesWin) {
    Url url;
    url.parse("http://h/p?a=1&b=&c&&d=x=y&a=2&e=%zz1&f=a+b%41");
    EXPECT_EQ(url.query.size(), 6u);
    EXPECT_EQ(url.query["a"], "2");
    EXPECT_EQ(url.query["b"], "");
    EXPECT_EQ(url.query["c"], "");
    EXPECT_EQ(url.query["d"], "x=y");
    EXPECT_EQ(url.query["e"], "");
    EXPECT_EQ(url.query["f"], "a bA");
}

TEST(UrlTest, EncodedQueryEscapesAndSortsKeys) {
    Url url;
    url.parse("http://h/p");
    url.query["z"] = "1";
    url.query["a"] = "a b&c";
    EXPECT_EQ(url.encodedQuery(), "?a=a%20b%26c&z=1");
    EXPECT_EQ(url.rawQuery(), "a=a b&c&z=1");
    url.fragment = "frag";
    EXPECT_EQ(url.toString(), "http://h/p?a=a%20b%26c&z=1#frag");
}

TEST(UrlTest, SecondParseMergesQueryAndKeepsFragment) {
    Url url;
    url.parse("http://h/a?x=1#f");
    url.parse("http://h/b?y=2");
    EXPECT_EQ(url.path, "/b");
    EXPECT_EQ(url.query["x"], "1");
    EXPECT_EQ(url.query["y"], "2");
    EXPECT_EQ(url.fragment, "f");
}

// Ports outside 16 bits used to wrap into another port (65616 became 80); they are refused, and the
// URL then names no host that a request could reach.
TEST(UrlTest, OutOfRangePortsAreRefused) {
    for (const char* text : {"http://h.test:65616/a", "http://h.test:99999/a", "http://h.test:-1/a",
                             "http://h.test:4294967376/a", "http://h.test:99999999999999999999/a",
                             "h.test:65536", "127.0.0.1:70000/play"}) {
        SCOPED_TRACE(text);
        Url url;
        EXPECT_FALSE(url.parse(text));
        EXPECT_EQ(url.port, 0);
        EXPECT_EQ(url.host, "");
        EXPECT_EQ(url.toString().find("h.test"), std::string::npos);

        std::string scheme, host, directory, path;
        uint16_t port = 1;
        EXPECT_FALSE(core::common::parseUrl(text, scheme, host, port, directory, path, true));
        EXPECT_EQ(host, "");
        EXPECT_EQ(port, 0);
    }
    const struct {
        const char* text;
        uint16_t port;
    } accepted[] = {{"http://h.test:65535/a", 65535},
                    {"http://h.test:0/a", 0},
                    {"http://h.test:/a", 0},
                    {"http://h.test:080/a", 80},
                    // Decimal only: no radix prefixes, reading stops at the first non-digit.
                    {"http://h.test:XD/a", 0},
                    {"http://h.test:0x50/a", 0},
                    {"http://h.test:B11/a", 0}};
    for (const auto& item : accepted) {
        SCOPED_TRACE(item.text);
        Url url;
        EXPECT_TRUE(url.parse(item.text));
        EXPECT_EQ(url.host, "h.test");
        EXPECT_EQ(url.port, item.port);
    }
}

}  // namespace
}  // namespace core::tarnel
