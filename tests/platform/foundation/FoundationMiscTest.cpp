/*
 * Covers four small helpers: errors, a size-limited cache, date formatting and regular
 * expressions. None of the tests share objects, so they can run in any order. The date tests use
 * seconds since 1970 and mostly pin the time zone offset, which keeps expected texts the same on
 * every machine. The regular expression tests also settle what happens with patterns that don't
 * compile and texts that are too long.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/Cache.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RegularExpression.h"

namespace {

TEST(ErrorTest, DescriptionsAndUserInfo) {
    Error timeout(URLErrorDomain, URLErrorTimedOut);
    EXPECT_EQ(timeout.localizedDescription(), "The request timed out.");
    EXPECT_TRUE(timeout.userInfo().is_object());
    EXPECT_TRUE(timeout.is(URLErrorDomain, -1001));
    // Domain and code must both match; an equal code in another domain is a different error.
    EXPECT_FALSE(Error("other", -1001).is(URLErrorDomain, -1001));

    auto mine = Error::make("com.tovik.error", 0, {{"info", "bad"}});
    Error copy = *mine;
    EXPECT_EQ(copy.userInfo().at("info"), "bad");
    // The user info has only "info", which isn't used as a description, so the text is put
    // together from domain and code.
    EXPECT_EQ(copy.localizedDescription(),
              "The operation couldn\u2019t be completed. (com.tovik.error error 0.)");
    auto described = Error::withDescription("Fatal Error", 0, "empty url");
    EXPECT_EQ(described->description(), "Error Domain=Fatal Error Code=0 \"empty url\"");
}

TEST(CacheTest, CountLimitLetsTheLeastRecentlyUsedGo) {
    Cache<std::string, int> cache;
    cache.setCountLimit(2);
    cache.setObject(1, "a");
    cache.setObject(2, "b");
    // Reading "a" makes it the more recently used of the two, so adding "c" pushes out "b",
    // although "a" was stored first.
    EXPECT_EQ(cache.objectForKey("a"), 1);
    cache.setObject(3, "c");
    EXPECT_FALSE(cache.objectForKey("b"));
    EXPECT_EQ(cache.objectForKey("a"), 1);
    EXPECT_EQ(cache.objectForKey("c"), 3);
    cache.setCountLimit(1);
    // Lowering the limit trims the cache right away, without waiting for the next insertion.
    EXPECT_EQ(cache.count(), 1u);
    cache.removeAllObjects();
    EXPECT_FALSE(cache.objectForKey("c"));
}

TEST(DateFormatterTest, FormatsAndParsesAtAFixedOffset) {
    DateFormatter formatter;
    // A fixed offset of 28800 seconds makes the expected texts independent of the machine's own
    // zone.
    formatter.setTimeZoneOffset(8 * 3600);
    // 2016-03-31 11:17:31.250 at +08:00.
    const double date = 1459394251.25;
    struct Case {
        const char* pattern;
        const char* text;
    };
    for (const Case& c :
         {Case{"yyyy-MM-dd", "2016-03-31"}, Case{"HH:mm", "11:17"}, Case{"yyyy年MM月dd日", "2016年03月31日"},
          Case{"MM月dd日 HH:mm", "03月31日 11:17"}, Case{"yyyy/MM/dd HH:mm:ss", "2016/03/31 11:17:31"},
          Case{"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2016-03-31T11:17:31.250+0800"}, Case{"h:mm a", "11:17 AM"}}) {
        formatter.setDateFormat(c.pattern);
        EXPECT_EQ(formatter.stringFromDate(date), c.text) << c.pattern;
    }
    formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
    EXPECT_DOUBLE_EQ(formatter.dateFromString("2016-03-31T11:17:31.250+0800").value(), date);
    // An offset written in the text wins over the formatter's: 03:17:31 UTC is the same instant as
    // 11:17:31 at +08:00.
    EXPECT_DOUBLE_EQ(formatter.dateFromString("2016-03-31T03:17:31.250Z").value(), date);
    formatter.setDateFormat("yyyy-MM-dd");
    // Without a time the result is midnight at the formatter's offset: 1459394251 less 40651
    // seconds (11:17:31) is 1459353600.
    EXPECT_DOUBLE_EQ(formatter.dateFromString("2016-03-31").value(), 1459353600.0);
    // Impossible dates are refused, not rolled over into the next month, and so is text that is
    // left over or missing.
    for (const char* bad : {"2016-02-30", "2016-13-01", "2016-03-31x", "16-03", ""}) {
        EXPECT_FALSE(formatter.dateFromString(bad)) << bad;
    }
}

TEST(DateFormatterTest, LocalTimeZoneRoundTrips) {
    DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
    const double date = 1459394251;
    // The text in between depends on the machine's zone, so only the round trip can be compared.
    EXPECT_DOUBLE_EQ(formatter.dateFromString(formatter.stringFromDate(date)).value(), date);
}

TEST(RegularExpressionTest, CaseInsensitiveMatching) {
    RegularExpression phone("^1[0-9]{10}$");
    EXPECT_TRUE(phone.matches("13800138000"));
    // One digit short: the pattern needs ten digits after the leading 1.
    EXPECT_FALSE(phone.matches("1380013800"));

    RegularExpression tag("<SCRIPT>(.*?)</script>", true);
    // The lazy group ends at the first closing tag. A greedy one would run on to the last tag and
    // turn the two matches counted below into one.
    auto match = tag.firstMatch("x<script>a()</Script>y<script>b()</script>");
    ASSERT_TRUE(match);
    EXPECT_EQ((*match)[1], "a()");
    EXPECT_EQ(tag.numberOfMatches("x<script>a()</Script>y<script>b()</script>"), 2u);
    EXPECT_EQ(RegularExpression("&AMP;", true).stringByReplacingMatches("a&amp;b", "&"), "a&b");

    RegularExpression broken("(unclosed");
    // A pattern that doesn't compile leaves an object that matches nothing, so callers need not
    // catch anything.
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.matches("(unclosed"));
}

// The matcher recurses per repeated character: a long outside text must not take the stack down with it.
TEST(RegularExpressionTest, TextsBeyondTheLimitMatchNothingInsteadOfExhaustingTheStack) {
    RegularExpression value("(^|&|\\?)+id=+([^&]*)(&|$)", true);
    std::string prefix = "tovik://x?type=1&id=";
    // Padded to exactly the limit, which still counts as allowed: the second group captures all of
    // the padding.
    std::string longest = prefix + std::string(RegularExpression::kMaxTextLength - prefix.size(), 'a');
    auto match = value.firstMatch(longest);
    ASSERT_TRUE(match);
    EXPECT_EQ((*match)[2].size(), RegularExpression::kMaxTextLength - prefix.size());

    std::string hostile = prefix + std::string(50000, 'a');
    // Above the limit each call gives its own form of "no match": an empty optional, false, zero,
    // or the text returned unchanged.
    EXPECT_FALSE(value.firstMatch(hostile));
    EXPECT_FALSE(value.search(hostile));
    EXPECT_FALSE(value.matches(hostile));
    EXPECT_EQ(value.numberOfMatches(hostile), 0u);
    EXPECT_EQ(value.stringByReplacingMatches(hostile, "x"), hostile);
}

}  // namespace
