#include "engine/transport/Bitmap.h"

#include <gtest/gtest.h>

namespace core::tarnel {
namespace {

TEST(BitmapTest, SetGrowsAndReportsPreviousState) {
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.set(0));
    ASSERT_EQ(bitmap.bits.size(), 1u);
    EXPECT_EQ(bitmap.bits[0], '\x01');
    EXPECT_TRUE(bitmap.set(0));
    EXPECT_FALSE(bitmap.set(80000 + 3));
    EXPECT_TRUE(bitmap.test(3));
    EXPECT_EQ(bitmap.bits.size(), 1u);
}

TEST(BitmapTest, NegativeAndOutOfRangeNumbersChangeNothing) {
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.set(-5));
    EXPECT_FALSE(bitmap.test(-5));
    EXPECT_TRUE(bitmap.bits.empty());
    bitmap.bits.assign(10, '\0');
    EXPECT_FALSE(bitmap.test(800));
    EXPECT_EQ(bitmap.bits.size(), 10u);
}

TEST(BitmapTest, ClearKeepsOrDropsSize) {
    Bitmap bitmap;
    bitmap.set(20);
    bitmap.clear(true);
    EXPECT_EQ(bitmap.bits, std::string(3, '\0'));
    bitmap.clear(false);
    EXPECT_TRUE(bitmap.bits.empty());
}

}  // namespace
}  // namespace core::tarnel
