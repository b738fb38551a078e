// Percent-coding, query strings and the URL splitter, normaliser and resolver.

#include "engine/front/common/UrlCodec.h"

#include <gtest/gtest.h>

namespace core::common {
namespace {

TEST(UrlCodecTest, UrlEncodeKeepsOnlyLettersAndDigits) {
    EXPECT_EQ(urlEncode("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(urlEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(urlEncode("AZaz09"), "AZaz09");
    EXPECT_EQ(urlEncode("-_.~"), "%2D%5F%2E%7E");
}

TEST(UrlCodecTest, EscapeQueryValueEscapesOnlySeparatorsAndNonPrinting) {
    EXPECT_EQ(escapeQueryValue("http://h/p?x"), "http://h/p?x");
    EXPECT_EQ(escapeQueryValue("a&b=c%d"), "a%26b%3Dc%25d");
    EXPECT_EQ(escapeQueryValue(std::string("\x00 \x7F\xFF", 4)), "%00%20%7F%FF");
}

TEST(UrlCodecTest, UrlDecodeStopsAtMalformedEscape) {
    struct Case {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {"a+b%41", "a bA"}, {"%e9%C3", "\xE9\xC3"}, {"abc%4", "abc"}, {"abc%", "abc"},
        {"x%zz1", "x"},     {"x%4g", "x"},          {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlDecode(c.text), c.decoded) << c.text;
    }
    EXPECT_EQ(urlDecode(urlEncode(std::string("\x00\x01 z\xFF", 5))), std::string("\x00\x01 z\xFF", 5));
}

TEST(UrlCodecTest, ParseQueryStringKeepsOrderRulesAndOptions) {
    QueryMap map;
    EXPECT_EQ(parseQueryString("a=1&&b=&c", map), 3u);
    EXPECT_EQ(map, (QueryMap{{"a", "1"}, {"b", ""}, {"c", ""}}));

    map = {{"keep", "old"}, {"a", "old"}};
    EXPECT_EQ(parseQueryString("a=1&a=2=3&x=%20", map), 3u);
    EXPECT_EQ(map["a"], "2=3");
    EXPECT_EQ(map["keep"], "old");
    EXPECT_EQ(map["x"], "%20");

    QueryMap header;
    EXPECT_EQ(parseQueryString(" Charset = utf-8 ; Q=1", header, ';', '=', true, true, true), 2u);
    EXPECT_EQ(header, (QueryMap{{"charset", "utf-8"}, {"q", "1"}}));
}

struct UrlCase {
    const char* url;
    bool keepQuery;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* directory;
    const char* path;
};

TEST(UrlCodecTest, ParseUrlSplitsParts) {
    const UrlCase cases[] = {
        {"HTTP://Host:8080/a/./b//c/../d?x=1%202#frag", false, "http", "Host", 8080, "/a/b/", "/a/b/d"},
        {"http://host", false, "http", "host", 0, "/", "/"},
        {"http://host:81", false, "http", "host", 81, "/", "/"},
        {"http://host/a/b?q=1#f", true, "http", "host", 0, "/a/", "/a/b?q=1#f"},
        {"http://host/index.m3u8", false, "http", "host", 0, "/", "/index.m3u8"},
        {"host:8080/p", false, "host", "8080", 0, "/", "/p"},
        {"/just/a/path", false, "", "", 0, "/just/a/", "/just/a/path"},
        {"rtsp://127.0.0.1:6990/stream/x.ts?a=b", false, "rtsp", "127.0.0.1", 6990, "/stream/",
         "/stream/x.ts"},
        {"http://user:secret@host:3128", false, "http", "host", 3128, "/", "/"},
        {"http://user:secret@127.0.0.1:3128/proxy?a=1", false, "http", "127.0.0.1", 3128, "/", "/proxy"},
        {"http://user@host/p", false, "http", "host", 0, "/", "/p"},
        {"http://us%40er:p@ss:w@host:81/", false, "http", "host", 81, "/", "/"},
        {"http://host:82/a@b", false, "http", "host", 82, "/", "/a@b"},
        {"http://host/p?who=a@b", false, "http", "host", 0, "/", "/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string scheme = "old", host = "old", directory = "old", path = "old";
        uint16_t port = 99;
        EXPECT_TRUE(parseUrl(c.url, scheme, host, port, directory, path, c.keepQuery));
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(path, c.path);
    }
}

TEST(UrlCodecTest, ParseUrlFullDecodesQueryAndKeepsFragment) {
    std::string scheme, host, directory, path, fragment = "before";
    uint16_t port = 0;
    QueryMap query{{"old", "1"}};
    parseUrlFull("HTTP://Host:8080/a/./b//c/../d?x=1%202&y+z=%41#frag", scheme, host, port, directory, path,
                 fragment, query, false);
    EXPECT_EQ(fragment, "frag");
    EXPECT_EQ(query, (QueryMap{{"old", "1"}, {"x", "1 2"}, {"y z", "A"}}));

    // Without "#" the fragment stays; a "?" ending the URL gives no query; "#" before "?" hides the query.
    parseUrlParts("http://h/p?", scheme, host, port, directory, path, fragment, query, false);
    EXPECT_EQ(fragment, "frag");
    EXPECT_EQ(path, "/p");
    QueryMap none;
    parseUrlParts("http://h/p#f?x=1", scheme, host, port, directory, path, fragment, none, false);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(fragment, "f?x=1");
}

TEST(UrlCodecTest, NormalizeUrlPath) {
    struct Case {
        const char* in;
        const char* out;
        size_t changes;
    };
    const Case cases[] = {
        {"/a/../b", "/b", 1},
        {"/../b", "/b", 1},
        {"/a/b/..", "/a/b/..", 0},
        {"/a/./b/./c", "/a/b/c", 2},
        {"/a///b", "/a/b", 2},
        {"/a/b/c/../../d", "/a/d", 2},
        {"http://host//a/../b?x=/../#/./", "http://host/b?x=/../#/./", 2},
        {"http://host", "http://host", 0},
        {"/a?http://x//y", "/a?http://x//y", 0},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(normalizeUrlPath(text), c.changes) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// Long request paths built from repeated separators and segments, where every change depends on
// the ones before it.
TEST(UrlCodecTest, NormalizeUrlPathOfLongRepeatedInput) {
    auto repeat = [](const std::string& unit, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    struct Case {
        std::string in;
        std::string out;
        size_t changes;
    };
    const Case cases[] = {
        {std::string(40000, '/'), "/", 39999},
        {repeat("/.", 20000) + "/", "/", 20000},
        {repeat("/a", 1000) + repeat("/..", 1000) + "/b", "/b", 1000},
        {repeat("/../", 10) + "c", "/c", 19},
        {"http://h" + repeat("/x/.", 1000) + "//?q=//", "http://h" + repeat("/x", 1000) + "/?q=//", 1001},
        {"/k" + repeat("//", 5000) + "#" + repeat("//", 3), "/k/#" + repeat("//", 3), 9999},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(normalizeUrlPath(text), c.changes) << c.in.substr(0, 40);
        EXPECT_EQ(text, c.out) << c.in.substr(0, 40);
    }
}

TEST(UrlCodecTest, ResolveUrl) {
    struct Case {
        const char* reference;
        const char* base;
        const char* resolved;
    };
    const Case cases[] = {
        {"seg1.ts", "http://cdn.example:81/live/index.m3u8", "http://cdn.example:81/live/seg1.ts"},
        {"seg1.ts", "http://cdn.example/live/index.m3u8?k=v", "http://cdn.example/live/seg1.ts"},
        {"/root.ts", "https://cdn.example:443/live/index.m3u8", "https://cdn.example:443/root.ts"},
        {"/root.ts", "http://cdn.example/live/index.m3u8", "http://cdn.example/root.ts"},
        {"//other.example/x.ts", "https://cdn.example:81/live/", "https://other.example/x.ts"},
        {"x.ts?next=http://evil/", "http://cdn.example/", "x.ts?next=http://evil/"},
        {"ftp://elsewhere/x", "http://cdn.example/", "ftp://elsewhere/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveUrl(c.reference, c.base), c.resolved) << c.reference;
    }
}

}  // namespace
}  // namespace core::common
