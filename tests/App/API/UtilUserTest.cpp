// The user helpers: age texts by exact group code, the share descriptions, the header backgrounds drawn
// from the shared instance, and the nickname check handed to the shared text check.
#include "App/API/UtilUser.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// getAgeDesc() compares the whole code: "1985" has a text, but "1986" and " 1990" with its leading
// space give "错误", as do an empty and an absent code. getAge() instead hands a code back unchanged
// and answers "保密" for empty or absent.
TEST(UtilUserTest, AgeTextsFollowTheExactGroupCodes) {
    const std::pair<std::optional<std::string>, std::string> groups[] = {
        {"1960", "60后及以前"}, {"1985", "85后"},  {"2005", "05后及以后"}, {"0", "保密"},
        {"1986", "错误"},       {" 1990", "错误"}, {"", "错误"},           {std::nullopt, "错误"}};
    for (const auto& [age, text] : groups) {
        EXPECT_EQ(UtilUser::getAgeDesc(age), text) << age.value_or("none");
    }
    EXPECT_EQ(UtilUser::getAge("1990"), "1990");
    EXPECT_EQ(UtilUser::getAge(""), "保密");
    EXPECT_EQ(UtilUser::getAge(std::nullopt), "保密");
    // An empty title still leaves its brackets in the text.
    EXPECT_EQ(UtilUser::getShareDesc("", "http://127.0.0.1/v"),
              "我在Palvue免费观看《》http://127.0.0.1/v【分享来自@Palvue官网】");
    EXPECT_EQ(UtilUser::getAboutShareDesc(), "发现一个免费看大片的APP，还可以语音聊天哦！一起来吧！");
}

// shared() and sharedInstance() are different objects, yet a draw through either one's method must
// use the list held by shared().
TEST(UtilUserTest, TheBackgroundComesFromTheSharedInstancesList) {
    EXPECT_NE(UtilUser::shared(), UtilUser::sharedInstance());
    EXPECT_EQ(UtilUser::shared(), UtilUser::shared());
    EXPECT_EQ(UtilUser::sharedInstance()->userHeaderBgs,
              (std::vector<std::string>{"h_bg_monkey", "h_bg_lion", "h_bg_dream", "h_bg_banger"}));
    std::map<std::string, int> drawn;
    // An even draw gives each of the four names about 100 of 400, with a spread near 9, so the
    // bound of 40 practically can't be missed by chance.
    for (int i = 0; i < 400; ++i) {
        ++drawn[UtilUser::sharedInstance()->getRandomUserIconbgPath()];
    }
    EXPECT_EQ(drawn.size(), 4u) << "every name comes up";
    for (const auto& [name, count] : drawn) {
        EXPECT_GT(count, 40) << name;
    }
    auto kept = UtilUser::shared()->userHeaderBgs;
    UtilUser::shared()->userHeaderBgs = {"only"};
    EXPECT_EQ(UtilUser::sharedInstance()->getRandomUserIconbgPath(), "only")
        << "the shared list is drawn from";
    // Puts the four names back for whatever runs later in this process.
    UtilUser::shared()->userHeaderBgs = kept;
}

// An empty name passes, so a caller that needs one must check for that itself.
TEST(UtilUserTest, TheNicknameCheckIsTheSharedTextCheck) {
    for (const auto& [text, accepted] : std::vector<std::pair<std::string, bool>>{
             {"张三_a1", true}, {"➋", true}, {"", true}, {"a b", false}, {"é", false}, {"😀", false}}) {
        EXPECT_EQ(UtilUser::isChineseCharacterAndLettersAndNumbersAndUnderScore(text), accepted) << text;
    }
}

}  // namespace
