/*
 * Checks how a missing tool is reported with CI set to different values, and how pollUntil ends by
 * timeout and by success. The first test changes the real environment through CiVariable and
 * catches the reported result in an array, so that an expected failure does not fail the test
 * itself.
 */
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets CI for the object's life, or unsets it, and puts back what was there.
class CiVariable {
  public:
    // No value unsets CI, while an empty string sets it to nothing; the test below covers both.
    explicit CiVariable(const std::optional<std::string>& value) {
        if (const char* previous = std::getenv("CI"))
            previous_ = previous;
        if (value)
            ::setenv("CI", value->c_str(), 1);
        else
            ::unsetenv("CI");
    }
    ~CiVariable() {
        if (previous_)
            ::setenv("CI", previous_->c_str(), 1);
        else
            ::unsetenv("CI");
    }
    CiVariable(const CiVariable&) = delete;
    CiVariable& operator=(const CiVariable&) = delete;

  private:
    std::optional<std::string> previous_;
};

void lacksATool() {
    SKIP_FOR_MISSING_TOOL() << "frobnicate is not installed";
}

TEST(MissingToolTest, SkipsOnADevelopersMachineAndFailsUnderCi) {
    struct Case {
        std::optional<std::string> ci;
        ::testing::TestPartResult::Type expected;
    };
    const Case cases[] = {
        {std::nullopt, ::testing::TestPartResult::kSkip},
        {"", ::testing::TestPartResult::kSkip},
        {"false", ::testing::TestPartResult::kSkip},
        {"true", ::testing::TestPartResult::kFatalFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("CI=" + c.ci.value_or("(unset)"));
        // Lives for one round of the loop, so CI is back to its outer value before the next case
        // starts.
        CiVariable ci(c.ci);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            lacksATool();
        }
        // The fake reporter is gone by now, so these checks report to the real test again and not
        // into the array.
        ASSERT_EQ(results.size(), 1);
        const ::testing::TestPartResult& result = results.GetTestPartResult(0);
        EXPECT_EQ(result.type(), c.expected);
        // The reason reaches the log either way, so a failed CI run names the tool.
        EXPECT_NE(std::string(result.message()).find("frobnicate is not installed"), std::string::npos)
            << result.message();
    }
}

TEST(PollUntilTest, GivesUpAtItsBoundAndAnswersAsSoonAsTheConditionHolds) {
    int asks = 0;
    const auto start = std::chrono::steady_clock::now();
    // The count never drops below zero, so only the bound can end this wait.
    EXPECT_FALSE(testing_support::pollUntil([&] { return ++asks < 0; }, std::chrono::seconds(1)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_GT(asks, 1);

    asks = 0;
    // Holds on the third ask alone; a further ask after success would leave the count at 4.
    EXPECT_TRUE(testing_support::pollUntil([&] { return ++asks == 3; }));
    EXPECT_EQ(asks, 3);
}

}  // namespace
