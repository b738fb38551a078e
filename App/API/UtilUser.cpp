#include "App/API/UtilUser.h"

#include <map>
#include <random>

#include "App/API/UtilOC.h"

std::shared_ptr<UtilUser> UtilUser::shared() {
    static auto instance = std::make_shared<UtilUser>();
    return instance;
}

std::shared_ptr<UtilUser> UtilUser::sharedInstance() {
    static auto instance = std::make_shared<UtilUser>();
    return instance;
}

std::string UtilUser::getRandomUserIconbgPath() const {
    const auto& names = shared()->userHeaderBgs;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    return names[pick(generator)];
}

bool UtilUser::isChineseCharacterAndLettersAndNumbersAndUnderScore(const std::string& text) {
    return UtilOC::isChineseCharacterAndLettersAndNumbersAndUnderScore(text);
}

std::string UtilUser::getAgeDesc(const std::optional<std::string>& age) {
    static const std::map<std::string, std::string> groups = {
        {"1960", "60后及以前"}, {"1970", "70后"}, {"1980", "80后"},       {"1985", "85后"}, {"1990", "90后"},
        {"1995", "95后"},       {"2000", "00后"}, {"2005", "05后及以后"}, {"0", "保密"}};
    if (!age) {
        return "错误";
    }
    auto found = groups.find(*age);
    return found == groups.end() ? "错误" : found->second;
}

std::string UtilUser::getAge(const std::optional<std::string>& age) {
    if (!age || age->empty() || *age == "0") {
        return "保密";
    }
    return *age;
}

std::string UtilUser::getShareDesc(const std::string& title, const std::string& url) {
    return "我在Palvue免费观看《" + title + "》" + url + "【分享来自@Palvue官网】";
}

std::string UtilUser::getAboutShareDesc() {
    return "发现一个免费看大片的APP，还可以语音聊天哦！一起来吧！";
}
