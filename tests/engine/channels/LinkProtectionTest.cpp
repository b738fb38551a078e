#include "engine/channels/base/LinkProtection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using logic::base::LinkProtection;

TEST(LinkProtectionTest, StripKeepsEverythingButTheStampKeys) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/a.m3u8", "http://h/a.m3u8"},
        {"http://h/a.m3u8?x=1", "http://h/a.m3u8?x=1"},
        {"http://h/a.m3u8?qldg=abc&x=1&qltm=5", "http://h/a.m3u8?x=1"},
        {"http://h/a.m3u8?qlbv=1&qldg=a&qlst=2&qlsv=1&qltm=2", "http://h/a.m3u8"},
        // Only whole parameter names count: "qldgx" is not a stamp key.
        {"http://h/a?qldgx=1&y=qldg=2", "http://h/a?qldgx=1&y=qldg=2"},
        {"http://h/a?x=1&qldg=2#frag", "http://h/a?x=1#frag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkProtection::stripKeys(c.in), c.out) << c.in;
}

TEST(LinkProtectionTest, WithoutTheGrantNothingIsStamped) {
    LinkProtection::grantAll = false;
    std::string out = "untouched";
    EXPECT_EQ(LinkProtection::protect("http://h/a.m3u8?x=1", 1500000000, out), 0);
    EXPECT_EQ(out, "untouched");
}

TEST(LinkProtectionTest, AGrantedStampReplacesAnEarlierOne) {
    LinkProtection::grantAll = true;
    std::string first;
    std::string second;
    ASSERT_NE(LinkProtection::protect("http://h/a.m3u8?x=1", 1500000000, first), 0);
    ASSERT_NE(LinkProtection::protect(first, 1500000600, second), 0);
    LinkProtection::grantAll = false;
    EXPECT_NE(first.find("qldg="), std::string::npos);
    EXPECT_NE(first.find("qltm=1500000000"), std::string::npos);
    // One stamp only, for the later time, over the same address.
    EXPECT_EQ(second.find("qltm=1500000000"), std::string::npos);
    EXPECT_NE(second.find("qltm=1500000600"), std::string::npos);
    EXPECT_EQ(second.find("qldg="), second.rfind("qldg="));
    EXPECT_EQ(LinkProtection::stripKeys(second), "http://h/a.m3u8?x=1");
}

}  // namespace
