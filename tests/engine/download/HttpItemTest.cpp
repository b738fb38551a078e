// Free numbered names for a download whose file path is taken.

#include "engine/download/HttpItem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

TEST(HttpItemTest, ATakenPathGetsTheNextFreeNumberedName) {
    testing_support::TempHome home(false);
    const std::string dir = home.path().string();
    // All five exist before the first call, so each asked path is taken; makeFreePath's results
    // are not created, so the cases don't affect each other.
    for (const char* name : {"a.mp4", "a(1).mp4", "readme", "b(x).txt", "c(2)"})
        testing_support::writeFile(home.path() / name, "x");
    struct Case {
        const char* asked;
        const char* free;
    };
    // A trailing number is replaced, not nested: a(1) moves on to a(2), and c(2) drops to the free
    // c(1). The x in b(x) is no number, so it stays.
    const Case cases[] = {
        {"a.mp4", "a(2).mp4"},       {"a(1).mp4", "a(2).mp4"}, {"readme", "readme(1)"},
        {"b(x).txt", "b(x)(1).txt"}, {"c(2)", "c(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::download::HttpItem::makeFreePath(dir + "/" + c.asked), dir + "/" + c.free)
            << c.asked;
}

}  // namespace
