/*
 * Checks how URL parses, refuses and extends addresses, and how URLComponents takes a URL apart
 * and builds one. Decoded forms such as path() and queryItems() are checked beside encoded ones
 * such as percentEncodedPath() and absoluteString(), since mixing them up would encode twice or
 * change the address.
 */
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

#include "platform/foundation/URLComponents.h"

namespace {

TEST(URLTest, ParsesItsParts) {
    auto url = URL::URLWithString("http://user:pw@Example.com:8080/a%20b/c.m3u8?x=1&y=%E4%B8%AD#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pw");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/a b/c.m3u8");
    EXPECT_EQ(url->percentEncodedPath(), "/a%20b/c.m3u8");
    // Unlike path(), the query stays encoded. The host above keeps its capital letter.
    EXPECT_EQ(url->query(), "x=1&y=%E4%B8%AD");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->lastPathComponent(), "c.m3u8");
    EXPECT_EQ(url->pathExtension(), "m3u8");
    EXPECT_EQ(url->absoluteString(), "http://user:pw@Example.com:8080/a%20b/c.m3u8?x=1&y=%E4%B8%AD#frag");

    auto v6 = URL::URLWithString("http://[::1]:6990/play");
    ASSERT_TRUE(v6);
    // The brackets are part of the URL syntax, not of the host.
    EXPECT_EQ(v6->host(), "::1");
    EXPECT_EQ(v6->port(), 6990);
    // A port that is not written stays empty; the default 80 is not filled in.
    EXPECT_FALSE(URL::URLWithString("http://127.0.0.1/")->port());
}

TEST(URLTest, RefusesTextThatIsNoURL) {
    // 99999 is over the highest port, 65535.
    for (const char* bad : {"", "http://a b/", "http://host/中", "http://h/%zz", "http://h:99999/",
                            "http://h:8a/", "http://h/\"q\"", "http://[::1/"}) {
        EXPECT_FALSE(URL::URLWithString(bad)) << bad;
    }
}

TEST(URLTest, FileURLsAndAppending) {
    URL file = URL::fileURLWithPath("/tmp/a b/v.mp4");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/v.mp4");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), "/tmp/a b/v.mp4");
    auto base = URL::URLWithString("http://h/dir?q=1");
    // The name goes after the path with a slash added and its space encoded, and the query is
    // dropped.
    EXPECT_EQ(base->URLByAppendingPathComponent("x y.ts").absoluteString(), "http://h/dir/x%20y.ts");
}

TEST(URLComponentsTest, QueryItemsAreEncodedAndDecoded) {
    auto components = URLComponents::componentsWithString("http://h/p?a=1&flag&a=2");
    ASSERT_TRUE(components);
    // A name without "=" has no value, and repeated names keep their order.
    EXPECT_EQ(components->queryItems(),
              (std::vector<URLQueryItem>{{"a", "1"}, {"flag", std::nullopt}, {"a", "2"}}));
    components->appendQueryItem({"q", "中 &=+/?"});
    // In a value &, = and + are encoded because they could be read as separators or a space, while
    // / and ? stay.
    EXPECT_EQ(components->percentEncodedQuery(), "a=1&flag&a=2&q=%E4%B8%AD%20%26%3D%2B/?");
    EXPECT_EQ(components->queryItems().back(), (URLQueryItem{"q", "中 &=+/?"}));
    EXPECT_EQ(components->string(), "http://h/p?a=1&flag&a=2&q=%E4%B8%AD%20%26%3D%2B/?");

    // An empty list removes the "?" too.
    components->setQueryItems({});
    EXPECT_EQ(components->string(), "http://h/p");
}

TEST(URLComponentsTest, BuildsFromParts) {
    URLComponents components;
    components.scheme = "http";
    components.host = "127.0.0.1";
    components.port = 6990;
    components.path = "/play/a b";
    components.setQueryItems({{"url", "http://x/y?z=1"}});
    EXPECT_EQ(components.string(), "http://127.0.0.1:6990/play/a%20b?url=http://x/y?z%3D1");
    // With a host set, a path without a leading slash would run into the port, so no string is
    // given.
    components.path = "relative";
    EXPECT_FALSE(components.string());
}

}  // namespace
