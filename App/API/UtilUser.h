#pragma once
// Small user-related services: the age texts of a stored age mark, a random header background, the share
// descriptions and the nickname's character check.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UtilUser {
  public:
    // Two access points, each with its own instance made on first use.
    static std::shared_ptr<UtilUser> shared();
    static std::shared_ptr<UtilUser> sharedInstance();

    // Asset names of the header backgrounds.
    std::vector<std::string> userHeaderBgs{"h_bg_monkey", "h_bg_lion", "h_bg_dream", "h_bg_banger"};
    // One of the backgrounds of the `shared` instance, each with the same chance.
    std::string getRandomUserIconbgPath() const;

    // "1960" ... "2005" and "0" give their group text ("80后", "保密"); anything else "错误".
    static std::string getAgeDesc(const std::optional<std::string>& age);
    // None, empty or "0" give "保密"; any other text is returned unchanged.
    static std::string getAge(const std::optional<std::string>& age);
    static std::string getShareDesc(const std::string& title, const std::string& url);
    static std::string getAboutShareDesc();
    // The typing check of nicknames, as the shared text check answers it.
    static bool isChineseCharacterAndLettersAndNumbersAndUnderScore(const std::string& text);
};
