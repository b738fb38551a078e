#include "engine/front/common/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace core::common;

TEST(TextTest, ToIntReadsDecimalAndPrefixedTexts) {
    const std::pair<const char*, int32_t> cases[] = {
        {"X1f", 31}, {"B101", 5},   {" 42", 42}, {"X", 0},     {"Xg", 0}, {"x1f", -7}, {"abc", -7},
        {"", -7},    {"-12z", -12}, {"+3", 3},   {"b101", -7}, {"B", 0},  {"B12", 1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(toInt(text, -7), expected) << text;
    }
    EXPECT_EQ(toInt64("X100000000", -1), 4294967296LL);
    EXPECT_EQ(toInt64("-9000000000", 0), -9000000000LL);
    EXPECT_EQ(toInt64("q", 5), 5);
}

TEST(TextTest, ToUIntTakesOnlyLeadingDigits) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"-1", 99}, {" 1", 99}, {"12ab", 12}, {"", 99}, {"XFF", 255}, {"B11", 3}, {"4294967295", 4294967295u},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(toUInt(text, 99), expected) << text;
    }
    EXPECT_DOUBLE_EQ(toDouble("", 1.5), 1.5);
    EXPECT_DOUBLE_EQ(toDouble("2.25x", 1.5), 2.25);
    EXPECT_DOUBLE_EQ(toDouble("x", 1.5), 0.0);
}

struct SplitCase {
    const char* text;
    const char* separator;
    int maxParts;
    bool skipEmpty;
    int64_t limit;
    std::vector<std::string> parts;
};

TEST(TextTest, SplitFollowsItsEdgeRules) {
    const SplitCase cases[] = {
        {"a:b:c", ":", 2, false, -1, {"a", "b:c"}},
        {"a::b", ":", -1, true, -1, {"a", "b"}},
        {"a::b", ":", -1, false, -1, {"a", "", "b"}},
        {"", ",", -1, false, -1, {}},
        {"a,", ",", -1, false, -1, {"a"}},
        {",a", ",", -1, false, -1, {"", "a"}},
        {",a", ",", -1, true, -1, {"a"}},
        {"a,b,c", "", -1, false, -1, {}},
        {"a,b,c", ",", -1, false, 3, {"a", "b"}},
        {"a,b,c", ",", -1, false, 0, {"a", "b", "c"}},
        {"a<>b<>", "<>", -1, false, -1, {"a", "b"}},
        {"::a", ":", 2, true, -1, {"a"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> parts = {"stale"};
        EXPECT_EQ(split(c.text, parts, c.separator, c.maxParts, c.skipEmpty, c.limit), c.parts.size());
        EXPECT_EQ(parts, c.parts);
    }
    std::set<std::string> set;
    EXPECT_EQ(splitSet("b;a;b;", set, ';'), 3u);
    EXPECT_EQ(set, (std::set<std::string>{"a", "b"}));
    std::list<std::string> list;
    EXPECT_EQ(splitList("x y", list, ' '), 2u);
    EXPECT_EQ(list.back(), "y");
}

TEST(TextTest, ReplaceTrimAndCase) {
    std::string text = "aaa";
    EXPECT_EQ(replaceAll(text, "a", "aa"), 3u);
    EXPECT_EQ(text, "aaaaaa");
    EXPECT_EQ(replaceAll(text, "", "x"), 0u);

    std::string spaces = " \t\r\n\v\f";
    EXPECT_EQ(trim(spaces), "");
    std::string padded = "  a b \n";
    EXPECT_EQ(trim(padded), "a b");

    EXPECT_EQ(toUpper("ab\xC3\xA9z"), "AB\xC3\xA9Z");
    std::string lower = "MiXeD";
    EXPECT_EQ(makeLower(lower), "mixed");
    EXPECT_EQ(compareString("abc", "ABD", true), -1);
    EXPECT_EQ(compareString("abc", "ABC", true), 0);
    EXPECT_GT(compareString("abc", "ABC", false), 0);
    EXPECT_LT(compareString("ab", "abc", false), 0);
    EXPECT_FALSE(isSpace(0));
    EXPECT_FALSE(isDigit(-1));
}

TEST(TextTest, NumberTextsAndFormatting) {
    EXPECT_EQ(toString(18446744073709551615UL), "18446744073709551615");
    EXPECT_EQ(toString(-5L), "-5");
    EXPECT_EQ(toString(0.1), "0.1");
    EXPECT_EQ(ipToString(0x7F000001), "127.0.0.1");
    std::string longText(5000, 'x');
    EXPECT_EQ(format("<%s>", longText.c_str()).size(), 5002u);
    std::string text = "a";
    appendFormat(text, "%d-%s", 7, "b");
    EXPECT_EQ(text, "a7-b");
}

}  // namespace
