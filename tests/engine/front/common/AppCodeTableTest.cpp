// Application codes to scrambled values: lookups unscramble, unknown codes give nothing.

#include "engine/front/common/AppCodeTable.h"

#include <gtest/gtest.h>

namespace core::common {
namespace {

TEST(AppCodeTableTest, LookupUnscramblesKnownCodes) {
    const std::string value32 = "0123456789abcdef0123456789ABCDEF";
    std::string binary(32, '\0');
    for (int i = 0; i < 32; ++i) {
        // The cast wraps each value into one byte: i = 0 gives 200, i = 2 gives 274, kept as 18.
        // The table therefore has to carry bytes above 127 as well as plain text.
        binary[i] = static_cast<char>(i * 37 + 200);
    }
    auto table = AppCodeTable::fromPlainValues("codes", "k3y", {{"A001", value32}, {"B002", binary}});
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.lookup("A001"), value32);
    EXPECT_EQ(table.lookup("B002"), binary);
    EXPECT_EQ(table.lookup("C003"), "");
    EXPECT_EQ(table.lookup(""), "");
    // Entries must survive reset(): the lookup after it still finds A001.
    EXPECT_TRUE(table.reset());
    EXPECT_EQ(table.lookup("A001"), value32);
}

TEST(AppCodeTableTest, ValuesAreNotKeptInClearAndNeedTheKey) {
    const std::string value = "secret-value-of-thirty-two-bytes";
    const std::string scrambled = AppCodeTable::scramble(value, "k3y");
    EXPECT_EQ(scrambled.size(), value.size());
    EXPECT_NE(scrambled, value);
    EXPECT_EQ(AppCodeTable::unscramble(scrambled, "k3y"), value);
    // A wrong key is not reported; it only gives other bytes, so a caller cannot learn from the
    // call that the key was wrong.
    EXPECT_NE(AppCodeTable::unscramble(scrambled, "other"), value);
    EXPECT_EQ(AppCodeTable::unscramble(AppCodeTable::scramble(value, ""), ""), value);

    // The constructor takes values that are already scrambled, whereas fromPlainValues takes them
    // in clear.
    AppCodeTable stored("codes", "k3y", {{"A001", scrambled}});
    EXPECT_EQ(stored.lookup("A001"), value);
}

}  // namespace
}  // namespace core::common
