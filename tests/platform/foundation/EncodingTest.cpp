/*
 * Table-driven checks of the three text codecs: percent escapes, Base64 and UTF-8 validation. Each
 * one is tried with well-formed input and with input that is cut short or malformed. The decoders
 * answer broken input with an empty optional, while the UTF-8 repair function always returns text,
 * which is then fed back to the validator.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UTF8.h"

namespace {

TEST(PercentEncodingTest, EncodesWhatEachSetDoesNotAllow) {
    struct Case {
        const char* text;
        CharacterSet set;
        const char* expected;
    };
    const std::string reserved = ":/?#[]@!$&'()*+,;= \"%-_.~";
    // Escaping works on UTF-8 bytes, so the one character 中 becomes three escapes, E4 B8 AD. The
    // last case shows that characters added to a set are left alone while the colon is still
    // escaped.
    for (const Case& c : {
             Case{reserved.c_str(), CharacterSet::URLQueryAllowedCharacterSet(),
                  ":/?%23%5B%5D@!$&'()*+,;=%20%22%25-_.~"},
             Case{reserved.c_str(), CharacterSet::URLUnreservedCharacterSet(),
                  "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%20%22%25-_.~"},
             Case{"中 a", CharacterSet::URLQueryAllowedCharacterSet(), "%E4%B8%AD%20a"},
             Case{"a[b].c:d", CharacterSet::alphanumericCharacterSet().adding("[]."), "a[b].c%3Ad"},
         }) {
        EXPECT_EQ(addingPercentEncoding(c.text, c.set), c.expected) << c.text;
    }
}

TEST(PercentEncodingTest, DecodesAndRefusesBrokenEscapesOrBytes) {
    // A plus sign stays a plus, unlike in form decoding, and hex digits count in either case.
    EXPECT_EQ(removingPercentEncoding("%E4%b8%AD+%20x"), "中+ x");
    EXPECT_EQ(removingPercentEncoding("plain"), "plain");
    // The last two are proper escapes, but their bytes are not valid UTF-8, so the whole text is
    // refused.
    for (const char* bad : {"%", "%4", "%G1", "abc%2", "%FF", "%C0%AF"}) {
        EXPECT_FALSE(removingPercentEncoding(bad)) << bad;
    }
}

TEST(Base64Test, EncodesOnOneLineWithPadding) {
    struct Case {
        std::string data;
        const char* text;
    };
    // A null text means only the round trip is checked. The 100 bytes encode to 136 characters,
    // long enough for a line-wrapping encoder to show a newline.
    for (const Case& c :
         {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
          Case{std::string("\xff\xfe\x00", 3), "//4A"}, Case{std::string(100, 'x'), nullptr}}) {
        std::string encoded = base64Encode(c.data);
        if (c.text) {
            EXPECT_EQ(encoded, c.text);
        }
        EXPECT_EQ(encoded.find('\n'), std::string::npos);
        EXPECT_EQ(base64Decode(encoded), c.data);
    }
}

TEST(Base64Test, DecodeSkipsBytesOutsideTheAlphabet) {
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(base64Decode(" Z m 9 v Y g = = !"), "foob");
    // Padding is optional: six symbols carry 36 bits, which is four bytes with four bits left
    // over.
    EXPECT_EQ(base64Decode("Zm9vYg"), "foob");
    // Nothing is left after skipping, which is an empty result and not a failure.
    EXPECT_EQ(base64Decode("*&^%"), "");
    // The fifth symbol stands alone with six bits, too few for a byte, so decoding fails.
    EXPECT_FALSE(base64Decode("Zm9vY"));
}

TEST(UTF8Test, ChecksAndReplacesIllFormedSequences) {
    struct Case {
        std::string text;
        bool valid;
        std::string replaced;
    };
    // U+FFFD in UTF-8. A sequence that starts correctly but is cut short gets one mark for all its
    // bytes, as E4 BD does; bytes that can't begin a valid sequence get one each, so ED A0 80
    // yields three.
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", true, "plain"},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", true, "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"a\xff", false, "a" + r},
        {"\xe4\xbd", false, r},                      // cut short at the end
        {"\xe4\xbdx", false, r + "x"},               // cut short before another character
        {"\xc0\xaf", false, r + r},                  // overlong "/"
        {"\xed\xa0\x80", false, r + r + r},          // a surrogate
        {"\xf4\x90\x80\x80", false, r + r + r + r},  // past U+10FFFF
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUTF8(c.text), c.valid) << c.text;
        EXPECT_EQ(replacingInvalidUTF8(c.text), c.replaced) << c.text;
        EXPECT_TRUE(isValidUTF8(replacingInvalidUTF8(c.text))) << c.text;
    }
}

}  // namespace
