/*
 * Checks that text equality ignores how a character is composed, yet still tells case, accents and
 * trailing spaces apart.
 */
#include "platform/uikit/Unicode.h"

#include <gtest/gtest.h>

namespace {

TEST(Unicode, TextsCompareUnderCanonicalEquivalence) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"caf\u00e9", "cafe\u0301", true},
        {"\uac00", "\u1100\u1161", true},
        {"长歌", "长歌", true},
        {"Ab", "ab", false},
        {"ab", "ab ", false},
        {"cafe", "caf\u00e9", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(unicode::canonicallyEqual(c.a, c.b), c.equal);
        // Swapping the arguments catches a one-sided comparison, such as a prefix match accepting
        // "ab" against "ab ".
        EXPECT_EQ(unicode::canonicallyEqual(c.b, c.a), c.equal);
    }
}

}  // namespace
